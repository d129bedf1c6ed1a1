/*
 * Collects JPEG pages and custom items in a context behind an opaque handle, then writes them out
 * as an OFD package. add_jpeg_image and add_jpeg_buffer measure each image from its JFIF and frame
 * headers and keep its source. create_document numbers the pages and gives four IDs to each, then
 * Builder writes the images and each page's XML part into a private temporary folder. Builder then
 * writes DocumentRes.xml, Document.xml and OFD.xml and zips the folder to the destination. Each
 * entry point's result is also kept as last_error for get_lasterror, and a context must be
 * released with destory_context.
 */
#include "ofd.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <locale>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CXmlReader.h"
#include "PrivateFolder.h"
#include "ReplacingFile.h"
#include "VonuPaths.h"
#include "ZipCompress.h"
#include "utils.h"

namespace ofd {

namespace {

// new_part binds this URI to the ofd prefix on the root of every part.
const char *const kNamespace = "http://www.ofdspec.org/2016";

// Numbers in the package always use a point, whatever the locale.
std::string fmt_float(float v)
{
    std::ostringstream s;
    s.imbue(std::locale::classic());
    // Fixed notation with six decimals: 210 becomes "210.000000".
    s.setf(std::ios::fixed);
    s.precision(6);
    s << static_cast<double>(v);
    return s.str();
}

std::string fmt_uint(uint32_t v)
{
    return std::to_string(v);
}

// Holds the document-wide page area, taken from the paper size in millimetres.
struct ofd_box
{
    float width = 0;
    float height = 0;

    std::string to_physical_box() const
    {
        return "0 0 " + fmt_float(width) + " " + fmt_float(height);
    }
};

struct ofd_custom_item
{
    std::string name;
    std::string value;
    std::string type;
};

// The fields up to phys_height are filled when a page is added; index and the fields after it are
// assigned by create_document just before building.
struct ofd_page
{
    int kind = 0; // 0 image file, 1 image in memory
    std::string path;
    // Borrowed from the caller of add_jpeg_buffer; used only when kind is 1.
    const unsigned char *data = nullptr;
    unsigned int size = 0;
    int width = 0;
    int height = 0;
    double xres = 0;
    double yres = 0;
    float phys_width = 0;
    float phys_height = 0;

    int index = 0;
    std::string media_file;
    std::string location;
    uint32_t page_id = 0;
    uint32_t res_id = 0;
    uint32_t layer_id = 0;
    uint32_t object_id = 0;
};

struct context
{
    std::string creator;
    std::string creator_version;
    ofd_box area;
    // The highest ID handed out so far, written as MaxUnitID; create_document raises it by four
    // per page.
    uint32_t unit = 0;
    std::vector<ofd_custom_item> customs;
    std::vector<ofd_page> pages;
    ofd_callback *callback = nullptr;
    int last_error = 0;
};

// Refers to strings owned by the context; to_ofd_xml copies their text into the XML pool, so a
// temporary instance may end right after that call.
struct ofd_document
{
    const std::string &creator;
    const std::string &creator_version;
    const std::vector<ofd_custom_item> &customs;

    XML::XmlReader to_ofd_xml() const;
};

// Big-endian read: bytes 0x01 0x2C give 300.
uint16_t be16(const unsigned char *p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}

struct jpeg_info
{
    int width = 0;
    int height = 0;
    // Used when the JFIF header gives no usable density.
    double xres = 300.0;
    double yres = 300.0;
};

// Size from the frame header, resolution from the JFIF header. Never reads
// past the n bytes given.
bool get_jpeg_info(const unsigned char *data, size_t n, jpeg_info &info)
{
    // Needs 18 bytes for the JFIF fields at offsets 13 to 17, which are read on the assumption
    // that the first segment is APP0 JFIF: byte 13 is the unit, 14 to 17 the X and Y density.
    if (n < 18 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF)
        return false;
    const unsigned unit = data[13];
    const double xd = be16(data + 14);
    const double yd = be16(data + 16);
    info.xres = info.yres = 300.0;
    // A zero density would make the page infinitely large; keep the default.
    if (unit == 1 && xd > 0 && yd > 0) {
        info.xres = xd;
        info.yres = yd;
    } else if (unit == 2 && xd > 0 && yd > 0) {
        info.xres = xd * 2.54;
        info.yres = yd * 2.54;
    }

    // The first segment's length, plus 2 for the start marker and 2 for its own marker, points at
    // the next marker: a JFIF length of 16 gives d = 20.
    size_t d = static_cast<size_t>(be16(data + 4)) + 4;
    if (d >= n)
        return false;
    for (;;) {
        if (d + 1 >= n || data[d] != 0xFF)
            return false;
        const unsigned char marker = data[d + 1];
        // In a SOF0, SOF1 or SOF2 header the marker is followed by a length (2 bytes) and a
        // precision (1 byte), so the height sits at d+5 and the width at d+7; d+9 < n keeps byte
        // d+8 in range.
        if (marker == 0xC0 || marker == 0xC1 || marker == 0xC2) {
            if (d + 9 >= n)
                return false;
            info.height = be16(data + d + 5);
            info.width = be16(data + d + 7);
            return true;
        }
        const size_t e = d + 2;
        if (e + 1 >= n)
            return false;
        // A segment length counts itself but not its marker, so the next marker is at e plus the
        // length; d grows by at least 2 each turn, so the loop ends.
        d = e + be16(data + e);
        if (d >= n)
            return false;
    }
}

// Fails on a missing, empty or unreadable file; a short read shrinks out to the bytes actually
// read.
bool read_whole_file(const char *path, std::vector<unsigned char> &out)
{
    if (access(path, F_OK) != 0)
        return false;
    FILE *f = std::fopen(path, "rb");
    if (!f)
        return false;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    if (size <= 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    out.resize(static_cast<size_t>(size));
    out.resize(std::fread(out.data(), 1, out.size(), f));
    std::fclose(f);
    return !out.empty();
}

void fill_page_size(ofd_page &page, const jpeg_info &info)
{
    page.width = info.width;
    page.height = info.height;
    page.xres = info.xres;
    page.yres = info.yres;
    // Millimetres are pixels × 25.4 / dpi: 2480 px at 300 dpi gives about 209.97 mm. The
    // resolution is never zero, since get_jpeg_info keeps 300 when the density is zero.
    page.phys_width = static_cast<float>(info.width * 25.4 / info.xres);
    page.phys_height = static_cast<float>(info.height * 25.4 / info.yres);
}

context *as_context(ofd_context ctx)
{
    return static_cast<context *>(ctx);
}

// Returns the reader that owns the part and sets root to its root element, which already carries
// the namespace.
XML::XmlReader new_part(rapidxml::xml_node<char> *&root, const char *rootName)
{
    XML::XmlReader reader = std::make_shared<XML::CXmlReader>();
    root = XML::Xml_CreateDocument(reader->document(), rootName, "gb2312", "1.0");
    XML::Xml_AppendAttribute(root, "xmlns:ofd", kNamespace);
    return reader;
}

char hex_digit(int v)
{
    // Only the low four bits of v are used.
    return "0123456789abcdef"[v & 15];
}

// Builds 32 hexadecimal digits with digit 12 fixed to '4' and digit 16 taken from 8, 9, a or b,
// the layout of a random UUID without hyphens.
std::string make_doc_id()
{
    srand(static_cast<unsigned>(time(nullptr)));
    std::string id;
    for (int k = 0; k < 16; ++k) {
        const int v = rand() % 255;
        if (k == 6) {
            id += '4';
            id += hex_digit(v % 15);
        } else if (k == 8) {
            const int r = rand();
            id += "89ab"[r & 3];
            id += hex_digit(v % 15);
        } else {
            id += hex_digit(v >> 4);
            id += hex_digit(v);
        }
    }
    return id;
}

// Gives YYYY-MM-DD, or YYYY-MM-DD HH:MM:SS when withTime is set; the month gets 1 because tm_mon
// counts from 0.
std::string local_date(bool withTime)
{
    const time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    char buf[64];
    if (withTime)
        snprintf(buf, sizeof buf, "%d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                 t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    else
        snprintf(buf, sizeof buf, "%d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

// Both dates are the current time. DocRoot must name the Document.xml that Builder::build writes
// into Doc_0.
XML::XmlReader ofd_document::to_ofd_xml() const
{
    rapidxml::xml_node<char> *root = nullptr;
    XML::XmlReader reader = new_part(root, "ofd:OFD");
    XML::Xml_AppendAttribute(root, "DocType", "OFD");
    XML::Xml_AppendAttribute(root, "Version", "1.1");
    rapidxml::xml_node<char> *body = XML::Xml_AppendNode(root, "ofd:DocBody", "");
    rapidxml::xml_node<char> *info = XML::Xml_AppendNode(body, "ofd:DocInfo", "");
    XML::Xml_AppendNode(info, "ofd:DocID", make_doc_id().c_str());
    XML::Xml_AppendNode(info, "ofd:CreationDate", local_date(false).c_str());
    XML::Xml_AppendNode(info, "ofd:ModDate", local_date(true).c_str());
    XML::Xml_AppendNode(info, "ofd:Creator", creator.c_str());
    XML::Xml_AppendNode(info, "ofd:CreatorVersion", creator_version.c_str());
    if (!customs.empty()) {
        rapidxml::xml_node<char> *datas = XML::Xml_AppendNode(info, "ofd:CustomDatas", "");
        for (const ofd_custom_item &item : customs) {
            rapidxml::xml_node<char> *data = XML::Xml_AppendNode(datas, "ofd:CustomData", item.value.c_str());
            XML::Xml_AppendAttribute(data, "Name", item.name.c_str());
            XML::Xml_AppendAttribute(data, "Type", item.type.c_str());
        }
    }
    XML::Xml_AppendNode(body, "ofd:DocRoot", "Doc_0/Document.xml");
    return reader;
}

// MaxUnitID reads c.unit, so this must run after create_document has assigned the IDs; the BaseLoc
// values are relative to Doc_0.
XML::XmlReader make_document_xml(const context &c)
{
    rapidxml::xml_node<char> *root = nullptr;
    XML::XmlReader reader = new_part(root, "ofd:Document");
    rapidxml::xml_node<char> *common = XML::Xml_AppendNode(root, "ofd:CommonData", "");
    XML::Xml_AppendNode(common, "ofd:MaxUnitID", fmt_uint(c.unit).c_str());
    rapidxml::xml_node<char> *area = XML::Xml_AppendNode(common, "ofd:PageArea", "");
    XML::Xml_AppendNode(area, "ofd:PhysicalBox", c.area.to_physical_box().c_str());
    XML::Xml_AppendNode(common, "ofd:DocumentRes", "DocumentRes.xml");
    rapidxml::xml_node<char> *pages = XML::Xml_AppendNode(root, "ofd:Pages", "");
    for (const ofd_page &p : c.pages) {
        rapidxml::xml_node<char> *page = XML::Xml_AppendNode(pages, "ofd:Page", "");
        XML::Xml_AppendAttribute(page, "ID", fmt_uint(p.page_id).c_str());
        XML::Xml_AppendAttribute(page, "BaseLoc", p.location.c_str());
    }
    return reader;
}

// BaseLoc "Res" makes each MediaFile name resolve into Doc_0/Res, where Builder::build places the
// images.
XML::XmlReader make_res_xml(const context &c)
{
    rapidxml::xml_node<char> *root = nullptr;
    XML::XmlReader reader = new_part(root, "ofd:Res");
    XML::Xml_AppendAttribute(root, "BaseLoc", "Res");
    rapidxml::xml_node<char> *medias = XML::Xml_AppendNode(root, "ofd:MultiMedias", "");
    for (const ofd_page &p : c.pages) {
        rapidxml::xml_node<char> *media = XML::Xml_AppendNode(medias, "ofd:MultiMedia", "");
        XML::Xml_AppendAttribute(media, "ID", fmt_uint(p.res_id).c_str());
        XML::Xml_AppendAttribute(media, "Type", "Image");
        XML::Xml_AppendNode(media, "ofd:MediaFile", p.media_file.c_str());
    }
    return reader;
}

// The CTM "w 0 0 h 0 0" scales the image's unit square to w × h millimetres at the origin; Area
// and Boundary use the same box.
XML::XmlReader make_page_xml(const ofd_page &p)
{
    rapidxml::xml_node<char> *root = nullptr;
    XML::XmlReader reader = new_part(root, "ofd:Page");
    const std::string w = fmt_float(p.phys_width);
    const std::string h = fmt_float(p.phys_height);
    rapidxml::xml_node<char> *area = XML::Xml_AppendNode(root, "ofd:Area", "");
    XML::Xml_AppendNode(area, "ofd:PhysicalBox", ("0 0 " + w + " " + h).c_str());
    rapidxml::xml_node<char> *content = XML::Xml_AppendNode(root, "ofd:Content", "");
    rapidxml::xml_node<char> *layer = XML::Xml_AppendNode(content, "ofd:Layer", "");
    XML::Xml_AppendAttribute(layer, "ID", fmt_uint(p.layer_id).c_str());
    rapidxml::xml_node<char> *object = XML::Xml_AppendNode(layer, "ofd:ImageObject", "");
    XML::Xml_AppendAttribute(object, "ID", fmt_uint(p.object_id).c_str());
    XML::Xml_AppendAttribute(object, "CTM", (w + " 0 0 " + h + " 0 0").c_str());
    XML::Xml_AppendAttribute(object, "Boundary", ("0 0 " + w + " " + h).c_str());
    XML::Xml_AppendAttribute(object, "ResourceID", fmt_uint(p.res_id).c_str());
    return reader;
}

class Builder
{
public:
    explicit Builder(context &c) : m_c(c) {}

    // Step messages go out with code 0.
    void send(const char *text)
    {
        if (m_c.callback)
            m_c.callback->showMessage(text, 0);
    }

    // Returns false so that callers can return it directly; a null message, as on cancel, records
    // the code only.
    bool fail(int code, const char *message)
    {
        m_c.last_error = code;
        if (message && m_c.callback)
            m_c.callback->showMessage(message, -1);
        return false;
    }

    bool build(const std::string &root, const char *out, bool replace)
    {
        // Layout: root/OFD.xml, root/Doc_0/Document.xml and DocumentRes.xml, root/Doc_0/Res for
        // the images, and root/Doc_0/Pages for the page parts.
        const std::string docDir = root + "/Doc_0";
        const std::string resDir = docDir + "/Res";
        helper::create_directory(docDir.c_str());
        if (!helper::create_directory(resDir.c_str()))
            return fail(-8, "create res directory error");

        // These parts are built before the loop because they only read IDs and names, which are
        // already fixed.
        XML::XmlReader document = make_document_xml(m_c);
        XML::XmlReader res = make_res_xml(m_c);

        send("copy image files");
        const long long total = static_cast<long long>(m_c.pages.size());
        for (const ofd_page &p : m_c.pages) {
            // The progress position is 1-based out of the page count.
            const long long current = p.index + 1;
            if (m_c.callback) {
                bool cancel = false;
                m_c.callback->onPosChanging(total, current, cancel);
                if (cancel)
                    return fail(-3, nullptr);
            }
            const std::string media = resDir + "/" + p.media_file;
            // A file page is copied from its source path, which must therefore still exist; a
            // buffer page is written from the borrowed bytes.
            if (p.kind == 0) {
                if (!helper::copy_file(p.path.c_str(), media.c_str(), true))
                    return fail(-5, "page image copy failed!");
            } else if (!helper::write_buffer_to_file(media.c_str(), p.data, p.size)) {
                return fail(-5, "page image create error!");
            }
            // For example Doc_0/Pages/Page_0/Context.xml.
            const std::string partPath = helper::combine_path_file(docDir.c_str(), p.location.c_str());
            if (!helper::create_file_directory(partPath.c_str()))
                return fail(-8, "create page context direcotry error");
            if (!make_page_xml(p)->WriteToFile(partPath.c_str(), 0))
                return fail(-7, "create page context xml file error");
            if (m_c.callback)
                m_c.callback->onPosChanged(total, current);
        }

        XML::XmlReader ofdXml = ofd_document{m_c.creator, m_c.creator_version, m_c.customs}.to_ofd_xml();
        send("create ofd document xml files");
        if (!res->WriteToFile((docDir + "/DocumentRes.xml").c_str(), 0))
            return fail(-7, "create res xml file error");
        if (!document->WriteToFile((docDir + "/Document.xml").c_str(), 0))
            return fail(-7, "create root xml file error");
        if (!ofdXml->WriteToFile((root + "/OFD.xml").c_str(), 0))
            return fail(-7, "create root xml file error");

        send("compress files");
        // The package is zipped beside its destination and moved into place
        // only when complete, so a failure never leaves half a document.
        helper::ReplacingFile target(out);
        // strip is true, so entries are relative to root, such as "OFD.xml" and
        // "Doc_0/Document.xml". replace chooses between commit and commitIfNew.
        if (!target.open() || zip::zip_compress(root, target.fdPath(), true) != 0
            || !(replace ? target.commit() : target.commitIfNew()))
            return fail(-9, "compress out file error");
        return true;
    }

private:
    context &m_c;
};

} // namespace

ofd_context init_context(ofd_docinfo *doc, ofd_callback *callback)
{
    // doc->dpi is not read; the paper width and height in millimetres become the page area.
    assert(doc != nullptr);
    context *c = new context;
    c->creator = doc->creator;
    c->creator_version = doc->creator_version;
    c->area.width = static_cast<float>(doc->paper_width);
    c->area.height = static_cast<float>(doc->paper_height);
    c->callback = callback;
    return c;
}

int add_jpeg_image(ofd_context ctx, const char *img_file)
{
    assert(ctx && img_file);
    context *c = as_context(ctx);
    std::vector<unsigned char> data;
    jpeg_info info;
    // The bytes read here are used only for measuring; the file is read again when the document is
    // built.
    if (!read_whole_file(img_file, data) || !get_jpeg_info(data.data(), data.size(), info)) {
        c->last_error = -4;
        return -4;
    }
    ofd_page page;
    page.kind = 0;
    page.path = img_file;
    fill_page_size(page, info);
    c->pages.push_back(page);
    c->last_error = 0;
    return 0;
}

int add_jpeg_buffer(ofd_context ctx, unsigned char *buff, unsigned int size)
{
    // The buffer is not copied; only the pointer and size are kept.
    assert(ctx && buff && size);
    context *c = as_context(ctx);
    jpeg_info info;
    if (!get_jpeg_info(buff, size, info)) {
        c->last_error = -4;
        return -4;
    }
    ofd_page page;
    page.kind = 1;
    page.data = buff;
    page.size = size;
    fill_page_size(page, info);
    c->pages.push_back(page);
    c->last_error = 0;
    return 0;
}

int add_customdata(ofd_context ctx, const char *name, const char *value, const char *type)
{
    assert(ctx != nullptr);
    // name, value and type are copied into strings, so each must be a non-null C string.
    as_context(ctx)->customs.push_back({name, value, type});
    return -1;
}

int create_document(ofd_context ctx, const char *out_ofd_file, bool replace)
{
    assert(ctx && out_ofd_file);
    context *c = as_context(ctx);
    // No pages: fails with -2 before any folder is made.
    if (c->pages.empty()) {
        c->last_error = -2;
        return -2;
    }
    Builder builder(*c);
    builder.send("init");
    // Reset so that the code returned below is 0 unless fail sets another.
    c->last_error = 0;

    // IDs run in fours per page: on a fresh context, page 0 gets 1 to 4 and media file
    // "image_2.jpg", page 1 gets 5 to 8, and MaxUnitID is 8. Another call continues from the
    // current counter.
    for (size_t i = 0; i < c->pages.size(); ++i) {
        ofd_page &p = c->pages[i];
        p.index = static_cast<int>(i);
        p.location = "Pages/Page_" + std::to_string(i) + "/Context.xml";
        p.page_id = ++c->unit;
        p.res_id = ++c->unit;
        p.layer_id = ++c->unit;
        p.object_id = ++c->unit;
        p.media_file = "image_" + fmt_uint(p.res_id) + ".jpg";
    }

    // A private build folder: nobody else can plant files or links in it.
    const helper::PrivateFolder root(VonuPaths::path("scan/tmp").toStdString(), "ofd-");
    if (!root.isValid()) {
        builder.fail(-8, "create res directory error");
        builder.send("cleaup tmp files");
        return c->last_error;
    }

    // The result is carried by last_error, which fail sets.
    builder.build(root.path(), out_ofd_file, replace);

    builder.send("cleaup tmp files");
    return c->last_error;
}

int get_lasterror(ofd_context ctx)
{
    // A null handle gives -1.
    if (!ctx)
        return -1;
    return as_context(ctx)->last_error;
}

void destory_context(ofd_context ctx)
{
    // Deleting null does nothing; the handle is invalid afterwards.
    delete as_context(ctx);
}

} // namespace ofd
