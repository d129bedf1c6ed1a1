#pragma once

#include <memory>

#include <rapidxml/rapidxml.hpp>

// Thin XML layer of the OFD writer over rapidxml: one reader holds one
// document; the free helpers build it element by element.
namespace XML {

class CXmlReader
{
public:
    CXmlReader();
    virtual ~CXmlReader() = default;

    // Hooks for derived readers; the writer never calls them.
    virtual bool OnParserXML(rapidxml::xml_node<char> &node, int);
    virtual bool OnMakeXML(rapidxml::xml_document<char> &doc, int);

    // Prints the whole document, indented, into path. False when the file
    // cannot be opened or the text does not reach it completely.
    bool WriteToFile(const char *path, int);

    rapidxml::xml_document<char> &document() { return m_doc; }

private:
    rapidxml::xml_document<char> m_doc;
};

using XmlReader = std::shared_ptr<CXmlReader>;

// Empties doc, adds the declaration (when encoding or version is given; both
// strings are referenced, not copied) and the root element, which it returns.
rapidxml::xml_node<char> *Xml_CreateDocument(rapidxml::xml_document<char> &doc, const char *root,
                                             const char *encoding, const char *version);

// Appends an element with a copied name and text as the last child of node;
// null when node is null.
rapidxml::xml_node<char> *Xml_AppendNode(rapidxml::xml_node<char> *node, const char *name,
                                         const char *value);

// Appends an attribute with a copied name and value as the last attribute of
// node; null when node is null.
rapidxml::xml_attribute<char> *Xml_AppendAttribute(rapidxml::xml_node<char> *node, const char *name,
                                                   const char *value);

} // namespace XML
