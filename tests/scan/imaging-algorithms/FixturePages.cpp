/*
 * Draws grey test pages and reads them back as 8-bit luma. noisyPage makes an RGB32 page, sets its
 * resolution and fills it through fillNoisy, which can also repaint a region with another level
 * and seed; packedGray turns any image into width-per-row luma bytes.
 */
#include "FixturePages.h"

#include <QRandomGenerator>

#include <algorithm>

namespace Fixture {

QImage noisyPage(int w, int h, int dpi, int base, int noise, unsigned seed)
{
    QImage page(w, h, QImage::Format_RGB32);
    // Dots per inch to dots per metre, truncated: 300 dpi gives 11811.
    const int dpm = static_cast<int>(dpi * 39.37);
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    fillNoisy(page, page.rect(), base, noise, seed);
    return page;
}

void fillNoisy(QImage& page, const QRect& area, int base, int noise, unsigned seed)
{
    // A fixed seed gives the same noise on every run.
    QRandomGenerator rng(seed);
    // A rectangle past the edge fills only the pixels that exist.
    const QRect r = area & page.rect();
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            // bounded excludes its upper end, so offsets run -noise..noise: base 215, noise 25
            // gives 190..240.
            const int v = std::clamp(base + (noise ? rng.bounded(-noise, noise + 1) : 0), 0, 255);
            row[x] = qRgb(v, v, v);
        }
    }
}

int luma(QRgb pixel)
{
    // The cast truncates: grey 248 yields 247.
    return static_cast<int>((0.71516 * qGreen(pixel) + 0.212671 * qRed(pixel))
                            + 0.072169 * qBlue(pixel));
}

std::vector<unsigned char> packedGray(const QImage& image)
{
    // Converting first lets greyscale or premultiplied images be read as plain QRgb rows.
    const QImage src = image.convertToFormat(QImage::Format_RGB32);
    // No row padding: pixel (x, y) sits at y * width + x.
    std::vector<unsigned char> out(size_t(src.width()) * src.height());
    for (int y = 0; y < src.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        for (int x = 0; x < src.width(); ++x)
            out[size_t(y) * src.width() + x] = static_cast<unsigned char>(luma(row[x]));
    }
    return out;
}

} // namespace Fixture
