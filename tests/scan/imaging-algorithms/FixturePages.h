#pragma once

#include <QImage>
#include <QRect>

#include <vector>

// Small page images drawn for the tests: noise and mid-tones, so that the
// threshold and border code see something like a scan, not two clean levels.
namespace Fixture {

// Blank page of w x h at dpi, every pixel a grey level base +- noise.
QImage noisyPage(int w, int h, int dpi, int base, int noise, unsigned seed);

// Adds +- noise to every channel of the pixels inside area.
void fillNoisy(QImage& page, const QRect& area, int base, int noise, unsigned seed);

// Grey luma of a pixel as the analysis steps define it (BT.709 weights, truncated).
int luma(QRgb pixel);

// Packed 8-bit grey rows of a 32-bit image (width bytes per row).
std::vector<unsigned char> packedGray(const QImage& image);

} // namespace Fixture
