#pragma once

#include <QImage>
#include <QtGlobal>

#include <vector>

// Pixels are read as their memory bytes blue, green, red, alpha.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "32-bit pixels are read as B, G, R, A bytes");

// One grey value per pixel for every analysis step: BT.709 weights summed in
// double precision and truncated, so pure white gives exactly 255. The three
// tables hold the same products the formula computes, summed in the same
// order, so looking them up gives bit-identical results.
namespace ImageHelper {

class LumaTable
{
public:
    LumaTable();
    // b, g, r are the channel bytes of one pixel.
    int luma(quint8 b, quint8 g, quint8 r) const
    {
        return static_cast<int>((m_green[g] + m_red[r]) + m_blue[b]);
    }
    static const LumaTable& instance();

private:
    double m_red[256];
    double m_green[256];
    double m_blue[256];
};

// Luma of a 32-bit pixel given as its four memory bytes (blue, green, red, alpha).
inline int lumaOf(const uchar* bgra)
{
    return LumaTable::instance().luma(bgra[0], bgra[1], bgra[2]);
}

// Luma of every pixel of image in packed rows (row y starts at y x width), the
// grey buffer the skew measurement works on. Images of other formats are read
// through a 32-bit conversion.
std::vector<unsigned char> packedLuma(const QImage& image);

} // namespace ImageHelper
