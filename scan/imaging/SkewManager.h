#pragma once

#include "ImageData.h"

#include <cstdint>

// value rounded to digits decimals, halves away from zero.
double round(double value, int digits);

// Measures how far a page is turned, in radians, positive when the content is
// turned clockwise as displayed. Text pages: variance of dark-pixel counts
// along rays at trial angles. Picture pages: lines fitted to the outermost
// edges on the four sides of the page's edge map.
class SkewManager
{
public:
    enum EdgeType : int { EdgeLeft = 0, EdgeTop = 1, EdgeRight = 2, EdgeBottom = 3 };

    SkewManager() = default;
    virtual ~SkewManager();

    SkewManager(const SkewManager&) = delete;
    SkewManager& operator=(const SkewManager&) = delete;

    // On the picture path image becomes its edge map. False (angle untouched)
    // only when the edge map cannot be made.
    bool GetSkewAngle(bool isText, ImageData& image, double& angle, int edgeMode);
    double GetTextSkewAngle(ImageData& image, int rayStep);
    double GetImageSkewAngle(ImageData& edges, int divisions, EdgeType side, int crossing,
                             double* ratio, double* extent);
    // Variance of the ray counts at angleDeg degrees.
    double Histogram(ImageData& image, double angleDeg);
    unsigned CastRay(ImageData& image, int row, const double& stepLength, int direction);
    static unsigned bit_count(unsigned char* data, unsigned from, unsigned to);

    double textAngle() const { return m_textAngle; }

private:
    // Histogram's work with the ray counts in counts (at least height + 1
    // entries), so several angles can be scored at once. darkBefore, when
    // given, holds per row the number of dark pixels left of each column
    // (width + 1 entries a row), so a ray segment is counted in one step.
    double rayVariance(ImageData& image, double angleDeg, unsigned* counts,
                       const std::uint16_t* darkBefore);

    double m_textAngle = 0.0;
    int m_rayStep = 10;
    int m_rayCapacity = 0;
    unsigned* m_rayCounts = nullptr;
};
