/*
 * Estimates a page's skew in radians. For text, it casts slanted rays across the pixels at trial
 * angles, counts the dark pixels on each ray, and picks the angle whose counts vary most: whole
 * degrees from -25 to 25 first, then tenths within a degree of the best. For other pages, it scans
 * each side of an edge map inward to an edge and lets the hits vote by agreeing slope. It then
 * fits a line through the first and last top-voted hit. A side is chosen by how one-sided its
 * slopes are (ratio) and how long its fitted line is (extent).
 */
#include "SkewManager.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kHalfPi = 1.5707963267948966;
// Marks unset fields. Every level step gets this slope, so level points compare equal with each
// other.
constexpr double kUnset = 4294967295.0;
// atan of the level slope marker
constexpr double kLevelChord = 1.570796326562066;

struct EdgePoint
{
    double distance = kUnset;
    double position = kUnset;
    double slope = kUnset;
    double roundedSlope = kUnset;
    // A point that agrees with no other ends with -1, so that a side without
    // any agreeing pair has no point at the top count (which starts at 0) and
    // measures nothing. Starting at 0 would put every point at the top count
    // there and fit the line through the first and last point, turning a
    // page by an arbitrary angle (some 80 degrees on a ragged border).
    int votes = -1;
};

struct SideResult
{
    double angle = 0.0;
    double ratio = 0.0;
    double extent = 0.0;
};

void clear(SideResult& side)
{
    side = SideResult();
}

} // namespace

// Rounds half away from zero: 0.46 to one digit gives 46 + 5 = 51, truncated 51 / 10 = 5, so 0.5.
// For -0.46, -51 gives -5, so -0.5.
double round(double value, int digits)
{
    double a = value * std::pow(10.0, digits + 1);
    a = value < 0 ? a - 5 : a + 5;
    return std::trunc(a / 10) / std::pow(10.0, digits);
}

SkewManager::~SkewManager()
{
    delete[] m_rayCounts;
}

bool SkewManager::GetSkewAngle(bool isText, ImageData& image, double& angle, int edgeMode)
{
    if (isText) {
        // The text path always reports success.
        angle = GetTextSkewAngle(image, 10);
        return true;
    }
    if (!image.BlurToEdges(edgeMode))
        return false;

    SideResult sides[4];
    int uncleared = 0;
    for (int s = 0; s < 4; ++s) {
        // The second edge crossed on each line. A side with a ratio below 0.2999 is cleared to
        // zero angle, ratio and extent.
        sides[s].angle = GetImageSkewAngle(image, 50, EdgeType(s), 2, &sides[s].ratio, &sides[s].extent);
        if (sides[s].ratio < 0.2999)
            clear(sides[s]);
        else
            ++uncleared;
    }
    // With at most one side left, all four are measured again at the first crossing, under the
    // stricter 0.39 cutoff.
    if (uncleared <= 1) {
        for (int s = 0; s < 4; ++s) {
            sides[s].angle = GetImageSkewAngle(image, 50, EdgeType(s), 1, &sides[s].ratio, &sides[s].extent);
            if (sides[s].ratio <= 0.39)
                clear(sides[s]);
        }
    }

    const SideResult& left = sides[EdgeLeft];
    const SideResult& right = sides[EdgeRight];
    int chosen = EdgeLeft;
    // When both are strong, the longer extent wins, and a tie goes to right: 300 against 300 picks
    // right.
    if (left.ratio >= 0.4999 && right.ratio >= 0.4999) {
        chosen = left.extent <= right.extent ? EdgeRight : EdgeLeft;
    } else {
        // Otherwise the walk starts at left. Between two sides of at least 0.6999, the longer
        // extent wins; else the higher ratio wins.
        for (int j : {EdgeTop, EdgeRight, EdgeBottom}) {
            const SideResult& c = sides[chosen];
            if (sides[j].ratio >= 0.6999 && c.ratio >= 0.6999) {
                if (sides[j].extent > c.extent)
                    chosen = j;
            } else if (sides[j].ratio > c.ratio) {
                chosen = j;
            }
        }
    }
    angle = sides[chosen].angle;
    return true;
}

double SkewManager::GetTextSkewAngle(ImageData& image, int rayStep)
{
    // Rows between rays, at least 1.
    m_rayStep = rayStep > 0 ? rayStep : 1;
    double best = 0.0;
    int bestTenths = 0;
    for (int k = -25; k <= 25; ++k) {
        const double score = Histogram(image, k);
        if (score > best) {
            best = score;
            bestTenths = k * 10;
        }
    }
    // the fine pass must beat the coarse best, which is not reset
    const int centre = bestTenths;
    // A coarse best of 3 degrees gives 30, so tenths 20 to 40 are tried.
    for (int t = centre - 10; t <= centre + 10; ++t) {
        const double score = Histogram(image, t / 10.0);
        if (score > best) {
            best = score;
            bestTenths = t;
        }
    }
    m_textAngle = bestTenths / 10.0;
    return m_textAngle * kPi / 180;
}

double SkewManager::Histogram(ImageData& image, double angleDeg)
{
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    const double t = std::tan(angleDeg / 57.29577951308232);
    // The vertical drop over the full width. Width 1000 at 2 degrees gives 34, so rays start at
    // rows 0..height-34 and stay inside.
    const int s = static_cast<int>(std::trunc(width * t));
    const int r0 = std::max(0, -s);
    const int r1 = std::min(height, height - s);

    const int n = (r1 - r0) / m_rayStep + 1;
    if (n < 1)
        return std::numeric_limits<double>::quiet_NaN();

    // one count per ray: with a step of one row there is one ray more than rows
    const int needed = std::max(height, n);
    if (needed > m_rayCapacity) {
        delete[] m_rayCounts;
        m_rayCounts = new unsigned[needed];
        m_rayCapacity = needed;
    }

    const int d = angleDeg >= 0 ? 1 : -1;
    // Pixels a ray runs along a row before moving one row, 28.6 at 2 degrees. Near 0 it stays on
    // one row. For negative angles, d and t are both negative, so the length is positive.
    const double stepLength = (angleDeg > -0.05 && angleDeg < 0.05) ? double(width) : d / t;

    double sum = 0.0;
    for (int i = 0; i < n; ++i) {
        m_rayCounts[i] = CastRay(image, r0 + i * m_rayStep, stepLength, d);
        sum += m_rayCounts[i];
    }
    const double mean = sum / n;
    double variance = 0.0;
    for (int i = 0; i < n; ++i) {
        const double dev = m_rayCounts[i] - mean;
        variance += dev * dev;
    }
    // Population variance of the counts: at the text's angle, rays run along lines or between
    // them, so the counts spread most.
    return variance / n;
}

unsigned SkewManager::CastRay(ImageData& image, int row, const double& stepLength, int direction)
{
    const int width = static_cast<int>(image.GetWidth());
    const int height = static_cast<int>(image.GetHeight());
    unsigned char* data = image.GetPixels();
    if (!data || width <= 0 || row < 0 || row >= height || !(stepLength > 0)
        || !std::isfinite(stepLength))
        return 0;

    unsigned count = 0;
    double x = 0.0;
    int y = row;
    for (;;) {
        const double next = x + stepLength;
        const unsigned rowStart = unsigned(y) * unsigned(width);
        if (next > width) {
            // The last segment is cut at the row's end.
            count += bit_count(data, rowStart + unsigned(x), rowStart + unsigned(width));
            break;
        }
        // Both ends are truncated: x = 28.6 with next = 57.2 counts pixels 28..56.
        count += bit_count(data, rowStart + unsigned(x), rowStart + unsigned(next));
        if (next == width)
            break;
        y += direction;
        // A ray stops when it leaves the top or bottom.
        if (y < 0 || y >= height)
            break;
        x = next;
    }
    return count;
}

unsigned SkewManager::bit_count(unsigned char* data, unsigned from, unsigned to)
{
    unsigned count = 0;
    // One byte per pixel; dark means below 128.
    for (unsigned i = from; i < to; ++i)
        count += data[i] < 128;
    return count;
}

double SkewManager::GetImageSkewAngle(ImageData& edges, int divisions, EdgeType side, int crossing,
                                      double* ratio, double* extent)
{
    const int w = static_cast<int>(edges.GetWidth());
    const int h = static_cast<int>(edges.GetHeight());
    const unsigned char* map = edges.GetPixels();

    int L = 0;
    int length = 0;
    double sign = 1.0;
    switch (side) {
    // L is the side's length, holding the scan lines, and length is the depth scanned inward.
    // Right and bottom flip the sign of the fitted angle.
    case EdgeLeft: L = h; length = w; sign = 1.0; break;
    case EdgeTop: L = w; length = h; sign = 1.0; break;
    case EdgeRight: L = h; length = w; sign = -1.0; break;
    case EdgeBottom: L = w; length = h; sign = -1.0; break;
    default: break;
    }
    // Pixel at distance a from the side on the scan line at position p.
    auto isEdge = [&](int p, int a) {
        switch (side) {
        // Left and right count positions up from the bottom row. Bottom counts the distance up
        // from the last row. An edge pixel is 0.
        case EdgeLeft: return map[size_t(h - 1 - p) * w + a] == 0;
        case EdgeTop: return map[size_t(a) * w + p] == 0;
        case EdgeRight: return map[size_t(h - 1 - p) * w + (w - 1 - a)] == 0;
        default: return map[size_t(h - 1 - a) * w + p] == 0;
        }
    };

    // Sides shorter than the number of divisions have no scan lines.
    const int step = divisions > 0 ? L / divisions : 0;
    std::vector<EdgePoint> points;
    if (map && step > 0) {
        for (int p = step; p < L; p += step) {
            int passed = 0;
            for (int a = 0; a < length;) {
                if (!isEdge(p, a)) {
                    ++a;
                    continue;
                }
                // Each earlier crossing is passed by jumping 4 pixels. With crossing 2, the next
                // edge pixel after that jump is kept.
                if (passed < crossing - 1) {
                    ++passed;
                    a += 4;
                    continue;
                }
                EdgePoint pt;
                pt.distance = a;
                pt.position = p;
                points.push_back(pt);
                // At most one point per line; a line with no hit adds none.
                break;
            }
        }
    }

    int positive = 0, negative = 0, level = 0;
    for (size_t n = 0; n < points.size(); ++n) {
        EdgePoint& pt = points[n];
        if (n == 0) {
            pt.slope = 0.0;
            pt.roundedSlope = 0.0;
            continue;
        }
        const EdgePoint& prev = points[n - 1];
        if (pt.distance == prev.distance) {
            pt.slope = kUnset;
            pt.roundedSlope = kUnset;
            ++level;
        } else {
            // The previous point at (distance 10, position 40) and this one at (12, 80) give 40 /
            // 2 = 20. The sign tallies feed the ratio.
            pt.slope = (pt.position - prev.position) / (pt.distance - prev.distance);
            pt.roundedSlope = round(pt.slope, 1);
            if (pt.slope < 0)
                ++negative;
            else
                ++positive;
        }
    }

    int top = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        EdgePoint& P = points[i];
        for (size_t j = i + 1; j < points.size(); ++j) {
            EdgePoint& Q = points[j];
            // Only pairs with equal rounded slopes can vote.
            if (P.roundedSlope != Q.roundedSlope)
                continue;
            const double chord = Q.distance == P.distance
                                     ? kLevelChord
                                     : std::fabs(std::atan((Q.position - P.position) / (Q.distance - P.distance)));
            // The chord through P and Q must lie within 0.0349 rad, about 2 degrees, of P's own
            // slope angle. Then both get a vote.
            if (std::fabs(chord - std::fabs(std::atan(P.slope))) < 0.0349) {
                ++P.votes;
                ++Q.votes;
                top = std::max(top, P.votes);
            }
        }
    }

    const int pairs = points.size() > 0 ? int(points.size()) - 1 : 0;
    // Level steps join the larger sign. With 9 steps, 7 positive, 1 negative and 1 level, the
    // ratio is |8/9 - 1/9| = 0.78.
    if (positive > negative)
        positive += level;
    else
        negative += level;
    // no pair: 0 / 0, a ratio that never wins a comparison
    const double r = pairs > 0 ? std::fabs(double(positive) / pairs - double(negative) / pairs)
                               : std::numeric_limits<double>::quiet_NaN();

    double angle = 0.0;
    double span = 0.0;
    if (points.size() >= 2) {
        int first = -1, last = -1;
        // Point 0, whose slope is a placeholder, never takes part in the fit.
        for (size_t i = 1; i < points.size(); ++i) {
            if (points[i].votes == top) {
                if (first < 0)
                    first = int(i);
                last = int(i);
            }
        }
        if (first >= 0 && last != first) {
            const EdgePoint& F = points[first];
            const EdgePoint& G = points[last];
            span = std::fabs(G.position - F.position);
            if (G.distance != F.distance) {
                // A tilt of 1 distance per 40 positions gives atan(40) = 1.546 rad. As v, that
                // gives pi/2 - 1.546 = 0.025 rad from the side. Equal distances leave the angle at
                // 0.
                const double theta = std::atan((G.position - F.position) / (G.distance - F.distance));
                const double v = sign * theta;
                angle = v >= 0 ? kHalfPi - v : -(v + kHalfPi);
            }
        }
    }

    // Either output may be null.
    if (ratio)
        *ratio = r;
    if (extent)
        *extent = span;
    return angle;
}
