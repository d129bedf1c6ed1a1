/*
 * Cleans and measures a 32-bit page image: Otsu thresholding, binarisation, background
 * recolouring, speck removal outside the content, and finding the content rectangle on a coarse
 * cell grid. Most steps take a threshold from OTSU_threshold_ex, which builds a histogram and
 * hands it to OtsuOfHistogram, then binarise with Gray2Value. DetectMaxRect and ImageMedianBlurEx
 * do that binarisation on an owned temporary copy, so the wrapped pixels are not binarised by
 * them. Per-row work is split into RowPool slices that each touch only their own rows; the one
 * shared histogram is merged under a mutex. Which constructor set m_image decides whether it is
 * deleted.
 */
#include "CUIImage.h"

#include "ImageHelper.h"
#include "LumaTable.h"
#include "RowPool.h"

#include <QMutex>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace ImageHelper {

namespace {

// Opaque white or black in the three colour bytes; alpha stays.
inline void setLevel(uchar* px, uchar level)
{
    px[0] = level;
    px[1] = level;
    px[2] = level;
}

// True only when all three colour bytes are exactly zero; alpha is ignored, so a binarised pixel
// counts as black whatever its alpha.
inline bool isBlack(const uchar* px)
{
    return px[0] == 0 && px[1] == 0 && px[2] == 0;
}

inline void setColour(uchar* px, QRgb colour)
{
    // Bytes go blue, green, red, alpha, the memory order of a 32-bit QImage pixel on a
    // little-endian machine.
    px[0] = static_cast<uchar>(qBlue(colour));
    px[1] = static_cast<uchar>(qGreen(colour));
    px[2] = static_cast<uchar>(qRed(colour));
    px[3] = static_cast<uchar>(qAlpha(colour));
}

// Otsu over the histogram H with the pixel count n, single precision
// throughout. Only finite scores take part: 0/0 and the x/0 that float
// rounding of the running sum can produce on very large pages mean an empty
// class, never a split.
constexpr int kMinRows = 16;

} // namespace

unsigned char CUIImage::OtsuOfHistogram(const quint64 (&hist)[256], double n, unsigned char& mean)
{
    // An empty histogram has no split; both results are 0.
    if (n <= 0) {
        mean = 0;
        return 0;
    }
    float p[256];
    float w[256];
    float m[256];
    // p is the share of each level, w[k] the share at or below k, and m[k] the first moment up to
    // k, so m[255] is the mean grey level.
    const float count = static_cast<float>(n);
    for (int i = 0; i < 256; ++i)
        p[i] = static_cast<float>(hist[i]) / count;
    w[0] = p[0];
    m[0] = p[0];
    for (int i = 1; i < 256; ++i) {
        w[i] = w[i - 1] + p[i];
        m[i] = m[i - 1] + static_cast<float>(i) * p[i];
    }
    const float total = m[255];
    // Truncated, then clamped: a mean of 127.5 reports 127.
    mean = static_cast<unsigned char>(std::clamp(static_cast<int>(total), 0, 255));

    float best = 0.0f;
    int threshold = 0;
    for (int k = 0; k < 256; ++k) {
        const float score = (m[k] * m[k] / w[k] + (m[k] - total) * (m[k] - total) / (1.0f - w[k]))
                            * (1.0f - p[k]);
        if (std::isfinite(score) && score > best) {
            best = score;
            threshold = k;
        }
    }
    // Stays 0 when no score is both finite and positive. For example, on a page of one grey level
    // every k divides by a zero w or a zero 1 - w.
    return static_cast<unsigned char>(threshold);
}

CUIImage::CUIImage()
    : m_image(nullptr)
    , m_ownsImage(true)
{
}

CUIImage::CUIImage(QImage* image)
    : m_image(image)
    , m_ownsImage(false)
{
}

CUIImage::CUIImage(const QImage& source)
    : m_image(new QImage(source))
    , m_ownsImage(true)
{
    ensure32Bit(m_image);
    // detach now so that later pixel writes never touch the source
    m_image->bits();
    // 39.37 inches per metre: 300 dpi becomes 11811 dots per metre, set on both axes.
    const int dpm = static_cast<int>(dpiX(source) * 39.37);
    m_image->setDotsPerMeterX(dpm);
    m_image->setDotsPerMeterY(dpm);
}

CUIImage::~CUIImage()
{
    // Only an image built here is deleted; a wrapped caller image is left alone.
    if (m_ownsImage)
        delete m_image;
    m_ownsImage = true;
}

void CUIImage::Destory()
{
    if (m_ownsImage)
        delete m_image;
    m_ownsImage = true;
    // Cleared so that isValid reports false and the destructor cannot delete it a second time.
    m_image = nullptr;
}

unsigned char CUIImage::OTSU_threshold(unsigned char& mean)
{
    return OTSU_threshold_ex(mean, nullptr);
}

unsigned char CUIImage::OTSU_threshold_ex(unsigned char& mean, QRect* area)
{
    // Reset first, so an invalid image returns 0 with mean 0.
    mean = 0;
    if (!isValid())
        return 0;
    // RGB32 and ARGB32 hold the same bytes; other formats are read through an
    // ARGB32 conversion.
    QImage converted;
    const QImage* src = m_image;
    if (m_image->format() != QImage::Format_ARGB32 && m_image->format() != QImage::Format_RGB32) {
        converted = m_image->convertToFormat(QImage::Format_ARGB32);
        src = &converted;
    }

    // x2 and y2 are exclusive bounds for the loops below. Without an area every pixel counts, and
    // n is width times height.
    int x1 = 0, y1 = 0, x2 = src->width(), y2 = src->height();
    double n = double(src->width()) * src->height();
    if (area) {
        n = (double(area->right()) - area->left() + 1) * (double(area->bottom()) - area->top() + 1);
        x1 = std::max(area->left(), 0);
        y1 = std::max(area->top(), 0);
        x2 = std::min(area->right(), src->width());
        y2 = std::min(area->bottom(), src->height());
    }

    // Counts are integers: adding up the slices in any order gives the same.
    quint64 hist[256] = {};
    QMutex merge;
    const LumaTable& luma = LumaTable::instance();
    // Slice bounds are row offsets from y1. Each slice fills a private histogram and adds it to
    // hist under merge, so concurrent slices never write the same counts.
    RowPool::run(y2 - y1, kMinRows, [&](int first, int last) {
        quint64 part[256] = {};
        for (int y = y1 + first; y < y1 + last; ++y) {
            // Four bytes per pixel in both accepted formats, so column x1 starts 4 * x1 bytes into
            // the row.
            const uchar* px = src->constScanLine(y) + 4 * x1;
            for (int x = x1; x < x2; ++x, px += 4)
                ++part[luma.luma(px[0], px[1], px[2])];
        }
        QMutexLocker lock(&merge);
        for (int i = 0; i < 256; ++i)
            hist[i] += part[i];
    });
    return OtsuOfHistogram(hist, n, mean);
}

bool CUIImage::Gray2Value(unsigned char t)
{
    if (!isValid())
        return false;
    // Done before taking bits() so that the 4-byte pixel stride below holds.
    ensure32Bit(m_image);
    const LumaTable& luma = LumaTable::instance();
    const int w = m_image->width();
    uchar* bits = m_image->bits();
    const qsizetype bpl = m_image->bytesPerLine();
    // Each slice rewrites only its own rows in place, so no lock is needed.
    RowPool::run(m_image->height(), kMinRows, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            uchar* px = bits + y * bpl;
            for (int x = 0; x < w; ++x, px += 4)
                setLevel(px, luma.luma(px[0], px[1], px[2]) < t ? 0 : 255);
        }
    });
    return true;
}

bool CUIImage::ResetBackcolor(QRgb colour)
{
    if (!isValid())
        return false;
    unsigned char mean = 0;
    // T comes from the image before binarisation. It sets the cut below and also chooses which
    // class is recoloured.
    const int T = OTSU_threshold(mean);
    // The cut is ResetLevel(T, mean), not T itself: T 100 with mean 180 binarises at 80.
    Gray2Value(static_cast<unsigned char>(ResetLevel(T, mean)));

    const LumaTable& luma = LumaTable::instance();
    const int w = m_image->width();
    uchar* bits = m_image->bits();
    const qsizetype bpl = m_image->bytesPerLine();
    RowPool::run(m_image->height(), kMinRows, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            uchar* px = bits + y * bpl;
            for (int x = 0; x < w; ++x, px += 4) {
                const int l = luma.luma(px[0], px[1], px[2]);
                // With a dark threshold (T below 128), pixels at or under the mean are painted;
                // otherwise, pixels at or above T are. The test runs on the two-level pixels
                // Gray2Value left.
                if (T < 128 ? l <= mean : l >= T)
                    setColour(px, colour);
            }
        }
    });
    return true;
}

// Worked cases: T 100, mean 110 gives d 10 and max(35, 20) = 35. T 100, mean 180 gives 80. T 240,
// mean 70 gives d 170, and since 240 > 226 it returns 226. T 200, mean 40 gives d 160, and 200 is
// not above 213, so it returns 200.
int CUIImage::ResetLevel(int T, int mean)
{
    // Very bright thresholds pass through unchanged.
    if (T > 245)
        return T;
    const int d = std::abs(mean - T);
    if (d <= 19)
        return std::max(35, 2 * d);
    if (d <= 128)
        return std::max(35, d);
    if (T > d + d / 3)
        return d + d / 3;
    return std::max(35, T);
}

bool CUIImage::ImageMedianBlurEx(int size)
{
    if (!isValid())
        return false;
    ensure32Bit(m_image);
    const int w = m_image->width();
    const int h = m_image->height();
    // At 300 dpi, size 5 gives 1500 / 127 = 11-pixel cells. Then t is 8, so a cell outside the
    // content needs 64 of its 121 pixels black to stay.
    int c = dpiX(*m_image) * size / 127;
    if (c < 1)
        c = 1;
    // A cell outside the content survives when at least t x t of its pixels
    // are black; with t = 0 every cell survives and there is nothing to do.
    const unsigned t = unsigned(8 * c / 10);
    if (t == 0)
        return true;
    // Rounded up, so partial cells cover the right and bottom edges.
    const int cols = (w + c - 1) / c;
    const int rows = (h + c - 1) / c;

    std::vector<unsigned> count(size_t(cols) * rows, 0);
    {
        // The binarised owned copy lives only inside this block, so it is freed before the wipe
        // pass.
        CUIImage binary(*m_image);
        unsigned char mean = 0;
        binary.Gray2Value(binary.OTSU_threshold(mean));
        const QImage* k = binary.image();
        for (int y = 0; y < h; ++y) {
            const uchar* px = k->constScanLine(y);
            // The count row for this pixel row's cells; pixel columns map to cells by x / c.
            unsigned* cellRow = count.data() + size_t(y / c) * cols;
            for (int x = 0; x < w; ++x, px += 4) {
                if (isBlack(px))
                    ++cellRow[x / c];
            }
        }
    }

    // the content rectangle, widened onto the cell grid
    const QRect found = Image_DetectMaxRect(m_image, true);
    const unsigned uc = unsigned(c);
    // Left and top round down to a multiple of c; right and bottom round up, then step back one
    // pixel. With c = 11, left 15 becomes 11 and right 30 becomes 32.
    const int left = int(uc * (unsigned(found.left()) / uc));
    const int top = int(uc * (unsigned(found.top()) / uc));
    const int right = int(uc * ((unsigned(found.right()) + uc - 1) / uc)) - 1;
    const int bottom = int(uc * ((unsigned(found.bottom()) + uc - 1) / uc)) - 1;
    const QRect content(QPoint(left, top), QPoint(right, bottom));

    std::vector<char> wipe(size_t(cols) * rows, 0);
    bool any = false;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < cols; ++k) {
            const size_t i = size_t(r) * cols + k;
            // A cell is spared when its top-left pixel lies in the content rectangle or when it is
            // dense enough; every other cell is marked.
            if (content.contains(k * c, r * c) || count[i] >= t * t)
                continue;
            wipe[i] = 1;
            any = true;
        }
    }
    // With nothing marked, the pixels are not touched.
    if (!any)
        return true;
    for (int y = 0; y < h; ++y) {
        // Every pixel of a marked cell becomes 0xFFFFFFFF, opaque white in a 32-bit pixel.
        quint32* row = reinterpret_cast<quint32*>(m_image->scanLine(y));
        const char* cellRow = wipe.data() + size_t(y / c) * cols;
        for (int x = 0; x < w; ++x) {
            if (cellRow[x / c])
                row[x] = 0xFFFFFFFFu;
        }
    }
    return true;
}

bool CUIImage::DocumentMedianBlurEx(int size)
{
    // Delegates unchanged, so documents and images share one cell rule.
    return ImageMedianBlurEx(size);
}

QRect CUIImage::DetectMaxRect()
{
    if (!isValid())
        return QRect();
    // An owned copy, so binarising never touches the wrapped image.
    CUIImage binary(*m_image);
    unsigned char mean = 0;
    binary.Gray2Value(binary.OTSU_threshold(mean));

    QVector<QRect> rects;
    binary.DetectRects(rects);
    // With no content cell, the whole image stands in as the content.
    if (rects.isEmpty())
        return QRect(0, 0, m_image->width(), m_image->height());
    QRect best = rects.first();
    for (const QRect& r : rects) {
        // Areas are multiplied in 64 bits so large rectangles cannot overflow; on a tie, the
        // earlier rectangle stays.
        if (qint64(r.width()) * r.height() > qint64(best.width()) * best.height())
            best = r;
    }
    return best;
}

void CUIImage::DetectRects(QVector<QRect>& rects) const
{
    if (!isValid())
        return;
    // the probes read 32-bit pixels
    if (m_image->depth() != 32) {
        // The owned copy is 32 bits wide, so the recursive call takes the path below. Results are
        // appended to the caller's rects, not replacing them.
        CUIImage converted(*m_image);
        converted.DetectRects(rects);
        return;
    }
    const int w = m_image->width();
    const int h = m_image->height();
    // A 3 mm cell, as wide as the white band; below 9 dpi there is no grid.
    const int c = (dpiX(*m_image) * 30 / 2) / 127;
    const QImage* image = m_image;
    // The probe reads the wrapped image directly. At 300 dpi, c is 4500 / 127 = 35, so each cell
    // costs at most 35 probes.
    DetectCellRects(w, h, c, [image](int x, int y) { return isBlack(image->constScanLine(y) + 4 * x); },
                    rects);
}

void CUIImage::DetectCellRects(int w, int h, int c, const std::function<bool(int, int)>& black,
                               QVector<QRect>& rects)
{
    if (c <= 0 || w <= 0 || h <= 0)
        return;
    // Rounded up: w = 100 with c = 35 gives 3 columns, the last only 30 pixels wide.
    const int cols = (w - 1 + c) / c;
    const int rows = (h - 1 + c) / c;
    QVector<uchar> grid(cols * rows, 0);

    // A cell is dark when a black pixel lies on its main diagonal.
    uchar* cells = grid.data();
    // Slices of at least 4 cell rows; each slice writes only the cells of its own rows.
    RowPool::run(rows, 4, [&](int first, int last) {
        for (int r = first; r < last; ++r) {
            for (int k = 0; k < cols; ++k) {
                const int x0 = k * c;
                const int y0 = r * c;
                // In a partial cell, the diagonal stops at the image edge.
                for (int i = 0; i < c && x0 + i < w && y0 + i < h; ++i) {
                    if (black(x0 + i, y0 + i)) {
                        cells[r * cols + k] = 1;
                        break;
                    }
                }
            }
        }
    });

    // Isolated dark cells go; the pass works in place, so cells above and to
    // the left are seen already filtered.
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < cols; ++k) {
            if (!grid[r * cols + k])
                continue;
            // The count includes the cell itself, so a dark cell goes when at most two of its
            // eight neighbours are dark.
            int dark = 0;
            for (int rr = std::max(0, r - 1); rr <= std::min(rows - 1, r + 1); ++rr)
                for (int kk = std::max(0, k - 1); kk <= std::min(cols - 1, k + 1); ++kk)
                    dark += grid[rr * cols + kk];
            if (dark <= 3)
                grid[r * cols + k] = 0;
        }
    }

    // These start values let the first dark cell set all four bounds; maxCol stays -1 when no cell
    // survived.
    int minCol = cols, maxCol = -1, minRow = rows, maxRow = -1;
    for (int r = 0; r < rows; ++r) {
        for (int k = 0; k < cols; ++k) {
            if (grid[r * cols + k]) {
                minCol = std::min(minCol, k);
                maxCol = std::max(maxCol, k);
                minRow = std::min(minRow, r);
                maxRow = std::max(maxRow, r);
            }
        }
    }
    if (maxCol < 0)
        return;

    // One cell of margin on every side.
    const int x1 = std::max(0, (minCol - 1) * c);
    const int y1 = std::max(0, (minRow - 1) * c);
    // Extended by one cell unless already at the last column or row.
    const int c2 = maxCol + 1 < cols ? maxCol + 1 : maxCol;
    const int r2 = maxRow + 1 < rows ? maxRow + 1 : maxRow;
    int x2 = (c2 + 1) * c;
    int y2 = (r2 + 1) * c;
    // With w = 100, c = 35 and maxCol 1, c2 is 2 and x2 = 105, clipped to 99.
    if (x2 >= w)
        x2 = w - 1;
    if (y2 >= h)
        y2 = h - 1;
    // The min keeps the top-left corner inside the image too.
    rects.append(QRect(QPoint(std::min(x1, w - 1), std::min(y1, h - 1)), QPoint(x2, y2)));
}

} // namespace ImageHelper
