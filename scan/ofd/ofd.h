#pragma once

#include <cstdint>

// Writer of OFD documents (GB/T 33190) made of JPEG page images: a zip
// package of XML parts and the images, built through a context handle.
namespace ofd {

using ofd_context = void *;

struct ofd_docinfo
{
    uint16_t dpi;          // accepted, unused: pages take their size from each image
    uint16_t paper_width;  // millimetres
    uint16_t paper_height; // millimetres
    const char *creator;
    const char *creator_version;
};

// Messages, progress and cancellation of create_document. The caller owns
// the object; it must outlive create_document.
class ofd_callback
{
public:
    // code 0: a step message; code -1: an error message.
    virtual void showMessage(const char *message, int code) = 0;
    // Before a page is placed; setting cancel stops the document with -3.
    virtual void onPosChanging(long long total, long long current, bool &cancel) = 0;
    // After the page's part has been written.
    virtual void onPosChanged(long long total, long long current) = 0;

protected:
    ~ofd_callback() = default;
};

ofd_context init_context(ofd_docinfo *doc, ofd_callback *callback);

// 0, or -4 when the file is not a JPEG that can be measured.
int add_jpeg_image(ofd_context ctx, const char *img_file);

// Like add_jpeg_image for data in memory; the bytes are borrowed and must
// stay valid until create_document has run.
int add_jpeg_buffer(ofd_context ctx, unsigned char *buff, unsigned int size);

// Adds a custom item to the document information. Always returns -1.
int add_customdata(ofd_context ctx, const char *name, const char *value, const char *type);

// Builds the package into out_ofd_file. 0, or a negative code:
// -2 no pages, -3 cancelled, -5 a page image could not be placed,
// -7 an XML part could not be written, -8 a directory could not be made,
// -9 the package could not be written (or, with replace false, something
// already stands at out_ofd_file, which is then left as it is).
int create_document(ofd_context ctx, const char *out_ofd_file, bool replace = true);

int get_lasterror(ofd_context ctx);

void destory_context(ofd_context ctx);

} // namespace ofd
