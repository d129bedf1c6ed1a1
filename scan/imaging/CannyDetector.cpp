/*
 * Finds edges in an 8-bit greyscale image by the Canny steps, which canny_edges runs in a fixed
 * order. First a separable Gaussian blur with weights renormalised at the borders, then
 * central-difference gradients and rounded magnitudes, then non-maximum suppression, then
 * hysteresis with thresholds taken from the histogram of candidate magnitudes. Each stage reads
 * whole buffers written by the one before, and canny_edges frees each working buffer once no later
 * stage reads it. Row loops are split into RowPool slices that write disjoint rows. The bytes 0,
 * 128 and 255 mark edge, candidate and non-edge pixels in every map.
 */
#include "CannyDetector.h"

#include "RowPool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using ImageHelper::RowPool;

namespace {

// Rows per slice of the thread pool: enough work to be worth a hand-over.
constexpr int kMinRows = 16;
// 51 taps: the centre plus 25 on either side.
constexpr int kTaps = 51;
constexpr int kRadius = 25;
// One bin for every non-negative short, so each magnitude has its own bin.
constexpr int kHistogramBins = 32768;
constexpr unsigned char kCandidate = 128;
constexpr unsigned char kNoEdge = 255;
constexpr unsigned char kEdge = 0;

// Pairs with the calloc in allocate, so every Buffer is released with std::free.
struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Buffer = std::unique_ptr<T[], FreeDeleter>;

// Zero-filled working buffer; on failure the caller's message goes to stderr.
template <typename T>
Buffer<T> allocate(size_t count, const char* failure)
{
    // At least one element, because a zero-byte calloc may return null, which would read as a
    // failure.
    Buffer<T> buffer(static_cast<T*>(std::calloc(std::max<size_t>(count, 1), sizeof(T))));
    if (!buffer)
        std::fputs(failure, stderr);
    return buffer;
}

// The exponent -x^2 / 200 gives sigma 10, and the divisor is sqrt(2 pi) * 10. The division by sum
// below makes the taps add up to 1 in any case.
void makeGaussian(float* kernel)
{
    float sum = 0.0f;
    for (int i = 0; i < kTaps; ++i) {
        const double x = i - kRadius;
        kernel[i] = static_cast<float>(std::pow(2.71828, -0.5 * x * x / 100.0) / 25.066282731988807);
        sum += kernel[i];
    }
    for (int i = 0; i < kTaps; ++i)
        kernel[i] /= sum;
}

// Rows, then columns; the kernel is renormalised where it leaves the image.
void gaussianSmooth(const unsigned char* image, int rows, int cols, const float* kernel,
                    float* rowPass, short* smoothed)
{
    float fullSum = 0.0f;
    for (int i = 0; i < kTaps; ++i)
        fullSum += kernel[i];

    // Row pass tap by tap over the whole row: every pixel still sums its taps
    // in kernel order, as a per-pixel loop would, but the inner loop runs
    // along memory and vectorises.
    std::vector<float> used(cols);
    // used[x] is the kernel weight that falls inside the row at column x. At x = 0 only taps 25 to
    // 50 count, so dividing by it keeps a flat row flat up to its ends.
    for (int x = 0; x < cols; ++x) {
        const int j0 = std::max(-kRadius, -x);
        const int j1 = std::min(kRadius, cols - 1 - x);
        if (j0 == -kRadius && j1 == kRadius) {
            used[x] = fullSum;
            continue;
        }
        float sum = 0.0f;
        for (int j = j0; j <= j1; ++j)
            sum += kernel[kRadius + j];
        used[x] = sum;
    }
    RowPool::run(rows, kMinRows, [&](int first, int last) {
        // Each source row is widened to float once, so the tap loops read floats.
        std::vector<float> in(cols);
        for (int y = first; y < last; ++y) {
            const unsigned char* src = image + size_t(y) * cols;
            for (int x = 0; x < cols; ++x)
                in[x] = src[x];
            float* out = rowPass + size_t(y) * cols;
            std::fill(out, out + cols, 0.0f);
            for (int i = 0; i < kTaps; ++i) {
                const int j = i - kRadius;
                // x + j must stay inside the row
                const int x0 = std::max(0, -j);
                // For j = -3, x runs from 3 to cols; for j = 3, from 0 to cols - 3.
                const int x1 = std::min(cols, cols - j);
                const float k = kernel[i];
                const float* row = in.data();
                for (int x = x0; x < x1; ++x)
                    out[x] += row[x + j] * k;
            }
            for (int x = 0; x < cols; ++x)
                out[x] /= used[x];
        }
    });

    // Column pass a whole row at a time, so the inner loop runs along memory.
    RowPool::run(rows, kMinRows, [&](int first, int last) {
        std::vector<float> acc(cols);
        for (int y = first; y < last; ++y) {
            // Taps are clipped at the top and bottom rows, and used sums only the taps kept.
            const int j0 = std::max(-kRadius, -y);
            const int j1 = std::min(kRadius, rows - 1 - y);
            std::fill(acc.begin(), acc.end(), 0.0f);
            float used = 0.0f;
            for (int j = j0; j <= j1; ++j) {
                const float k = kernel[kRadius + j];
                const float* src = rowPass + size_t(y + j) * cols;
                for (int x = 0; x < cols; ++x)
                    acc[x] += src[x] * k;
                used += k;
            }
            short* out = smoothed + size_t(y) * cols;
            // Scaled by 90 and rounded half up: a flat area of 255 gives 22950, and differences
            // and magnitudes of such values stay within a short.
            for (int x = 0; x < cols; ++x)
                out[x] = static_cast<short>(std::trunc(acc[x] * 90.0 / used + 0.5));
        }
    });
}

void derivatives(const short* s, int rows, int cols, short* gx, short* gy)
{
    RowPool::run(rows, kMinRows, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const short* row = s + size_t(y) * cols;
            short* dx = gx + size_t(y) * cols;
            // One-sided differences at the first and last column, and (through the clamped up and
            // down rows) at the first and last row. Both read two pixels, which is why canny_edges
            // rejects smaller images.
            dx[0] = row[1] - row[0];
            for (int x = 1; x < cols - 1; ++x)
                dx[x] = row[x + 1] - row[x - 1];
            dx[cols - 1] = row[cols - 1] - row[cols - 2];

            const short* up = s + size_t(y == 0 ? 0 : y - 1) * cols;
            const short* down = s + size_t(y == rows - 1 ? rows - 1 : y + 1) * cols;
            short* dy = gy + size_t(y) * cols;
            for (int x = 0; x < cols; ++x)
                dy[x] = down[x] - up[x];
        }
    });
}

void magnitudeOf(const short* gx, const short* gy, int rows, int cols, short* magnitude)
{
    RowPool::run(rows, kMinRows, [&](int first, int last) {
        const size_t end = size_t(last) * cols;
        for (size_t i = size_t(first) * cols; i < end; ++i) {
            // Products are taken in int before the float sum: 22950 squared fits in an int, and
            // the root of twice that, 32456, fits in a short.
            const float sq = static_cast<float>(gx[i] * gx[i]) + static_cast<float>(gy[i] * gy[i]);
            magnitude[i] = static_cast<short>(std::trunc(std::sqrt(double(sq)) + 0.5));
        }
    });
}

} // namespace

void non_max_supp(short* magnitude, short* gx, short* gy, int rows, int cols,
                  unsigned char* result)
{
    std::memset(result, 0, size_t(rows) * cols);
    // Slice rows are offset by one, so y runs from 1 to rows - 3, and the outer rows keep the 0
    // written by memset.
    RowPool::run(rows - 3, kMinRows, [&](int first, int last) {
        for (int y = first + 1; y <= last; ++y) {
            for (int x = 1; x <= cols - 3; ++x) {
                const size_t i = size_t(y) * cols + x;
                const short m = magnitude[i];
                // Without a gradient there is nothing to compare, so the pixel is never an edge.
                if (m == 0) {
                    result[i] = kNoEdge;
                    continue;
                }
                const short gxv = gx[i];
                const short gyv = gy[i];
                // xp and yp are gx and gy divided by the magnitude, with x negated, and they
                // weight the neighbour interpolation below.
                const float xp = -static_cast<float>(gxv) / m;
                const float yp = static_cast<float>(gyv) / m;
                const float mf = m;
                const short* mag = magnitude + i;
                const float N = mag[-cols], S = mag[cols], E = mag[1], W = mag[-1];
                const float NE = mag[-cols + 1], NW = mag[-cols - 1];
                const float SE = mag[cols + 1], SW = mag[cols - 1];
                float d1, d2;
                // The signs of gx and gy, and which of them is larger, pick one of eight octants.
                // d1 and d2 compare m with the magnitude interpolated on each side along the
                // gradient.
                if (gxv < 0) {
                    if (gyv < 0) {
                        if (-gyv < -gxv) {
                            d1 = (E - mf) * xp + (E - SE) * yp;
                            d2 = (W - mf) * xp + (W - NW) * yp;
                        } else {
                            d1 = (mf - S) * yp + (SE - S) * xp;
                            d2 = (mf - N) * yp + (NW - N) * xp;
                        }
                    } else {
                        if (-gxv < gyv) {
                            d1 = (N - mf) * yp + (NE - N) * xp;
                            d2 = (S - mf) * yp + (SW - S) * xp;
                        } else {
                            d1 = (E - mf) * xp + (NE - E) * yp;
                            d2 = (W - mf) * xp + (SW - W) * yp;
                        }
                    }
                } else {
                    if (gyv < 0) {
                        if (gxv < -gyv) {
                            d1 = (mf - S) * yp + (S - SW) * xp;
                            d2 = (mf - N) * yp + (N - NE) * xp;
                        } else {
                            d1 = (mf - W) * xp + (W - SW) * yp;
                            d2 = (mf - E) * xp + (E - NE) * yp;
                        }
                    } else {
                        if (gxv < gyv) {
                            d1 = (N - mf) * yp + (N - NW) * xp;
                            d2 = (S - mf) * yp + (S - SE) * xp;
                        } else {
                            d1 = (mf - W) * xp + (NW - W) * yp;
                            d2 = (mf - E) * xp + (SE - E) * yp;
                        }
                    }
                }
                // A candidate needs d1 <= 0 and d2 < 0 together; any other pair marks the pixel as
                // no local maximum.
                result[i] = (d1 > 0 || d2 >= 0) ? kNoEdge : kCandidate;
            }
        }
    });
}

void follow_edges(unsigned char* edgePixel, short* magnitudePixel, short lowThreshold, int cols)
{
    // Neighbour order is E, NE, N, NW, W, SW, S, SE. dy counts upwards, so it is negated into the
    // row offset.
    static const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1};
    static const int dy[8] = {0, 1, 1, 1, 0, -1, -1, -1};
    for (;;) {
        bool moved = false;
        for (int i = 0; i < 8; ++i) {
            const ptrdiff_t offset = -ptrdiff_t(dy[i]) * cols + dx[i];
            // Moves to the first qualifying neighbour only, so other branches of a fork are not
            // followed from here. Each pixel is marked kEdge on entry and is never entered again,
            // so the walk ends.
            if (edgePixel[offset] == kCandidate && magnitudePixel[offset] > lowThreshold) {
                edgePixel += offset;
                magnitudePixel += offset;
                *edgePixel = kEdge;
                moved = true;
                break;
            }
        }
        if (!moved)
            return;
    }
}

void apply_hysteresis(short* magnitude, unsigned char* candidates, int rows, int cols,
                      float lowFraction, float highFraction, unsigned char* edgeMap)
{
    const size_t count = size_t(rows) * cols;
    for (size_t i = 0; i < count; ++i)
        edgeMap[i] = candidates[i] == kCandidate ? kCandidate : kNoEdge;
    // The outer ring is cleared of candidates. Because follow_edges steps only onto candidates,
    // its neighbour reads stay inside the image.
    for (int y = 0; y < rows; ++y) {
        edgeMap[size_t(y) * cols] = kNoEdge;
        edgeMap[size_t(y) * cols + cols - 1] = kNoEdge;
    }
    std::memset(edgeMap, kNoEdge, cols);
    std::memset(edgeMap + size_t(rows - 1) * cols, kNoEdge, cols);

    std::vector<unsigned> hist(kHistogramBins, 0);
    for (size_t i = 0; i < count; ++i) {
        if (edgeMap[i] == kCandidate)
            ++hist[std::clamp<int>(magnitude[i], 0, kHistogramBins - 1)];
    }
    unsigned n = 0;
    int maxMag = 0;
    // Bin 0 is skipped; maxMag ends as the largest magnitude of any candidate.
    for (int r = 1; r < kHistogramBins; ++r) {
        if (hist[r]) {
            n += hist[r];
            maxMag = r;
        }
    }

    // With 1000 candidates and highFraction 0.7, highCount is 700. high becomes the first
    // magnitude with at least 700 candidates at or below it, capped at maxMag - 1, and it stays 1
    // when there are no candidates.
    const unsigned highCount = static_cast<unsigned>(std::trunc(float(n) * highFraction + 0.5));
    int r = 1;
    unsigned running = hist[1];
    while (r < maxMag - 1 && running < highCount) {
        ++r;
        running += hist[r];
    }
    const short high = static_cast<short>(r);
    // low is a fraction of high: high 40 with lowFraction 0.4 gives 16. Chains continue only above
    // it, since follow_edges tests magnitude > low.
    const short low = static_cast<short>(std::trunc(lowFraction * high + 0.5));

    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < cols; ++x) {
            const size_t i = size_t(y) * cols + x;
            // Each strong candidate starts a chain; pixels already marked by an earlier chain are
            // kEdge and are skipped.
            if (edgeMap[i] == kCandidate && magnitude[i] >= high) {
                edgeMap[i] = kEdge;
                follow_edges(edgeMap + i, magnitude + i, low, cols);
            }
        }
    }
    // Candidates no chain reached become non-edges, so the map holds only 0 and 255.
    for (size_t i = 0; i < count; ++i) {
        if (edgeMap[i] != kEdge)
            edgeMap[i] = kNoEdge;
    }
}

bool canny_edges(const unsigned char* image, int rows, int cols, float lowFraction,
                 float highFraction, unsigned char* edgeMap)
{
    // Negative sizes count as zero, so the memset below then writes nothing.
    const size_t count = size_t(std::max(rows, 0)) * size_t(std::max(cols, 0));
    // The differences read a neighbour: smaller images have no edges.
    if (rows < 2 || cols < 2) {
        std::memset(edgeMap, kNoEdge, count);
        return true;
    }

    Buffer<float> kernel = allocate<float>(kTaps, "Error callocing the gaussian kernel array.\n");
    if (!kernel)
        return false;
    makeGaussian(kernel.get());

    Buffer<float> rowPass = allocate<float>(count, "Error allocating the buffer image.\n");
    if (!rowPass)
        return false;
    Buffer<short> smoothed = allocate<short>(count, "Error allocating the smoothed image.\n");
    if (!smoothed)
        return false;
    gaussianSmooth(image, rows, cols, kernel.get(), rowPass.get(), smoothed.get());
    // Freed as soon as no later stage reads it, which lowers peak memory; smoothed goes the same
    // way after the derivatives.
    rowPass.reset();

    Buffer<short> gx = allocate<short>(count, "Error allocating the delta_x image.\n");
    if (!gx)
        return false;
    Buffer<short> gy = allocate<short>(count, "Error allocating the delta_x image.\n");
    if (!gy)
        return false;
    derivatives(smoothed.get(), rows, cols, gx.get(), gy.get());
    smoothed.reset();

    Buffer<short> magnitude = allocate<short>(count, "Error allocating the magnitude image.\n");
    if (!magnitude)
        return false;
    magnitudeOf(gx.get(), gy.get(), rows, cols, magnitude.get());

    Buffer<unsigned char> nms = allocate<unsigned char>(count, "Error allocating the nms image.\n");
    if (!nms)
        return false;
    // gx and gy are kept alive until here because the suppression reads the gradient signs and
    // directions.
    non_max_supp(magnitude.get(), gx.get(), gy.get(), rows, cols, nms.get());

    // The result goes straight into the caller's edgeMap; the remaining local buffers are freed on
    // return.
    apply_hysteresis(magnitude.get(), nms.get(), rows, cols, lowFraction, highFraction, edgeMap);
    return true;
}
