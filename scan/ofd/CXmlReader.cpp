/*
 * Holds one rapidxml document per reader and prints it to a file, with free helpers that build
 * such a document. Xml_CreateDocument resets a document and adds its declaration and root;
 * Xml_AppendNode and Xml_AppendAttribute then hang elements and attributes on any node already in
 * that document. The append helpers copy their strings into the pool of the document that owns the
 * node, so callers may pass temporaries. The pool's extra blocks come from malloc and free, and
 * every node and copied string lives until the document is cleared or destroyed.
 */
#include "CXmlReader.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include <rapidxml/rapidxml_print.hpp>

namespace XML {

namespace {

void *pool_alloc(std::size_t size)
{
    return std::malloc(size);
}

void pool_free(void *p)
{
    std::free(p);
}

} // namespace

CXmlReader::CXmlReader()
{
    // rapidxml only lets the allocator change before the pool has made its first dynamic
    // allocation, so it is set here, before any node exists.
    m_doc.set_allocator(pool_alloc, pool_free);
}

// Does nothing and reports success.
bool CXmlReader::OnParserXML(rapidxml::xml_node<char> &, int)
{
    return true;
}

// Does nothing and reports success.
bool CXmlReader::OnMakeXML(rapidxml::xml_document<char> &, int)
{
    return true;
}

bool CXmlReader::WriteToFile(const char *path, int)
{
    FILE *f = std::fopen(path, "wb");
    if (!f)
        return false;
    std::string text;
    // Flags 0 give indented output; the whole text is built in memory before anything is written.
    rapidxml::print(std::back_inserter(text), m_doc, 0);
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // A close failure counts too, because buffered bytes may only reach the file at close.
    if (std::fclose(f) != 0)
        ok = false;
    return ok;
}

rapidxml::xml_node<char> *Xml_CreateDocument(rapidxml::xml_document<char> &doc, const char *root,
                                             const char *encoding, const char *version)
{
    // Clearing frees all nodes and pool memory, so pointers from an earlier build of this document
    // become invalid.
    doc.clear();
    if (encoding || version) {
        rapidxml::xml_node<char> *decl = doc.allocate_node(rapidxml::node_declaration);
        if (version)
            decl->append_attribute(doc.allocate_attribute("version", version));
        if (encoding)
            decl->append_attribute(doc.allocate_attribute("encoding", encoding));
        doc.append_node(decl);
    }
    // The root name is copied into the pool, unlike the declaration strings.
    rapidxml::xml_node<char> *node = doc.allocate_node(rapidxml::node_element, doc.allocate_string(root));
    doc.append_node(node);
    return node;
}

namespace {

// Name and value copied into the pool of the document that owns node.
struct PooledText
{
    rapidxml::xml_document<char> *doc;
    const char *name;
    const char *value;
};

PooledText pooled(rapidxml::xml_node<char> *node, const char *name, const char *value)
{
    // The node must already be part of a document tree; document() walks up its parents to find
    // the pool.
    rapidxml::xml_document<char> *doc = node->document();
    const char *v = doc->allocate_string(value);
    return {doc, doc->allocate_string(name), v};
}

} // namespace

rapidxml::xml_node<char> *Xml_AppendNode(rapidxml::xml_node<char> *node, const char *name,
                                         const char *value)
{
    if (!node)
        return nullptr;
    const PooledText t = pooled(node, name, value);
    rapidxml::xml_node<char> *child = t.doc->allocate_node(rapidxml::node_element, t.name, t.value);
    node->append_node(child);
    return child;
}

rapidxml::xml_attribute<char> *Xml_AppendAttribute(rapidxml::xml_node<char> *node, const char *name,
                                                   const char *value)
{
    if (!node)
        return nullptr;
    const PooledText t = pooled(node, name, value);
    rapidxml::xml_attribute<char> *attr = t.doc->allocate_attribute(t.name, t.value);
    node->append_attribute(attr);
    return attr;
}

} // namespace XML
