/*
 * Builds one shared table of weighted channel products and uses it to turn any image into a packed
 * buffer of one grey byte per pixel. packedLuma first brings the image to 32 bits, so every row
 * can be read four bytes per pixel, and splits the rows among pool workers.
 */
#include "LumaTable.h"

#include "ImageHelper.h"
#include "RowPool.h"

namespace ImageHelper {

LumaTable::LumaTable()
{
    for (int i = 0; i < 256; ++i) {
        m_red[i] = 0.212671 * i;
        m_green[i] = 0.71516 * i;
        m_blue[i] = 0.072169 * i;
    }
}

const LumaTable& LumaTable::instance()
{
    static const LumaTable table;
    return table;
}

std::vector<unsigned char> packedLuma(const QImage& image)
{
    QImage src = image; // shares the pixels unless a conversion is needed
    ensure32Bit(&src);
    const LumaTable& table = LumaTable::instance();
    const int w = src.width();
    std::vector<unsigned char> gray(size_t(w) * size_t(src.height()));
    RowPool::run(src.height(), 16, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const uchar* px = src.constScanLine(y);
            // Each range of rows writes only its own w-byte stretches of gray, so the workers
            // never share output bytes.
            unsigned char* out = gray.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; ++x, px += 4)
                out[x] = static_cast<unsigned char>(table.luma(px[0], px[1], px[2]));
        }
    });
    return gray;
}

} // namespace ImageHelper
