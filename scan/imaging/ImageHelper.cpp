#include "ImageHelper.h"

#include "CUIImage.h"
#include "LumaTable.h"
#include "RowPool.h"

#include <QMutex>

#include <QColorSpace>
#include <QDebug>

#include <algorithm>
#include <cstdlib>

namespace ImageHelper {

void ensure32Bit(QImage* image)
{
    if (!image || image->isNull())
        return;
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return;
    default:
        *image = image->convertToFormat(image->hasAlphaChannel() ? QImage::Format_ARGB32
                                                                 : QImage::Format_RGB32);
    }
}

namespace {

void releaseHolder(void* holder)
{
    delete static_cast<QImage*>(holder);
}

} // namespace

QImage Image_Crop(QImage image, const QRect& rect)
{
    if (image.isNull() || rect.isEmpty() || !image.rect().contains(rect) || image.depth() < 8)
        return image.copy(rect);
    // A page of 35 MB and more is allocated fresh from the system each time;
    // sharing the pixels saves that allocation, its page clearing and the copy.
    auto* holder = new QImage(std::move(image));
    uchar* bits = holder->bits(); // detached: no other image sees the writes
    const qsizetype bpl = holder->bytesPerLine();
    uchar* first = bits + rect.top() * bpl + rect.left() * (holder->depth() / 8);
    QImage part(first, rect.width(), rect.height(), bpl, holder->format(), releaseHolder, holder);
    part.setDotsPerMeterX(holder->dotsPerMeterX());
    part.setDotsPerMeterY(holder->dotsPerMeterY());
    part.setOffset(holder->offset());
    part.setDevicePixelRatio(holder->devicePixelRatio());
    part.setColorSpace(holder->colorSpace());
    for (const QString& key : holder->textKeys())
        part.setText(key, holder->text(key));
    return part;
}

int dpiX(const QImage& image)
{
    return qRound(image.dotsPerMeterX() * 0.0254);
}

bool Image_Fillborder(QImage* image, int mm, QRgb colour)
{
    if (!image || image->isNull())
        return false;
    ensure32Bit(image);
    const int b = std::max(1, mm * dpiX(*image) * 10 / 254);
    const int w = image->width();
    const int h = image->height();
    const quint32 value = colour;
    for (int y = 0; y < h; ++y) {
        quint32* row = reinterpret_cast<quint32*>(image->scanLine(y));
        if (y < b || y > h - b) {
            std::fill(row, row + w, value);
            continue;
        }
        // left band: x < b; right band: x > w - b
        std::fill(row, row + std::min(b, w), value);
        for (int x = std::max(0, w - b + 1); x < w; ++x)
            row[x] = value;
    }
    return true;
}

namespace {

constexpr int kMinRows = 16;

// Resolution a CUIImage working copy of an image of dpi dots per inch reports:
// the copy is stamped with int(dpi x 39.37) dots per metre.
int copiedDpi(int dpi)
{
    return qRound(int(dpi * 39.37) * 0.0254);
}

int bandWidth(int mm, int dpi)
{
    return std::max(1, mm * dpi * 10 / 254);
}

// Inside the band that Image_Fillborder paints b pixels wide.
inline bool inBand(int x, int y, int w, int h, int b)
{
    return x < b || y < b || x > w - b || y > h - b;
}

// Luma histogram of a w x h plane whose band of b pixels counts as white.
void bandedHistogram(const std::vector<unsigned char>& luma, int w, int h, int b, quint64 (&hist)[256])
{
    std::fill(hist, hist + 256, quint64(0));
    QMutex merge;
    RowPool::run(h, kMinRows, [&](int first, int last) {
        quint64 part[256] = {};
        for (int y = first; y < last; ++y) {
            if (y < b || y > h - b) {
                part[255] += quint64(w);
                continue;
            }
            const unsigned char* row = luma.data() + size_t(y) * w;
            const int left = std::min(b, w);
            const int right = std::min(w, std::max(left, w - b + 1));
            part[255] += quint64(left + (w - right));
            for (int x = left; x < right; ++x)
                ++part[row[x]];
        }
        QMutexLocker lock(&merge);
        for (int i = 0; i < 256; ++i)
            hist[i] += part[i];
    });
}

// Image_DetectMaxRect on the luma plane of the page: the working copy's
// white band (b pixels), its optional background reset and the Otsu
// binarisation of the second copy are all functions of a pixel's luma, so
// they are applied through one 256-entry table instead of to copies of the
// page. Pure white has luma 255 and black 0, which is what the copies' pixels
// would give.
QRect contentRect(const std::vector<unsigned char>& luma, int w, int h, int b, int cell, bool reset)
{
    const double n = double(w) * h;
    quint64 hist[256];
    bandedHistogram(luma, w, h, b, hist);

    unsigned char level[256];
    for (int i = 0; i < 256; ++i)
        level[i] = static_cast<unsigned char>(i);
    if (reset) {
        unsigned char mean = 0;
        const int T = CUIImage::OtsuOfHistogram(hist, n, mean);
        const unsigned char t = static_cast<unsigned char>(CUIImage::ResetLevel(T, mean));
        for (int i = 0; i < 256; ++i) {
            const int v = i < t ? 0 : 255;
            // the background class is painted white
            level[i] = static_cast<unsigned char>((T < 128 ? v <= mean : v >= T) ? 255 : v);
        }
    }
    quint64 mapped[256] = {};
    for (int i = 0; i < 256; ++i)
        mapped[level[i]] += hist[i];
    unsigned char unused = 0;
    const unsigned char t2 = CUIImage::OtsuOfHistogram(mapped, n, unused);

    QVector<QRect> rects;
    CUIImage::DetectCellRects(w, h, cell,
                              [&](int x, int y) {
                                  const int l = inBand(x, y, w, h, b) ? 255 : luma[size_t(y) * w + x];
                                  return level[l] < t2;
                              },
                              rects);
    if (rects.isEmpty())
        return QRect(0, 0, w, h);
    return rects.first();
}

} // namespace

QRect Image_DetectMaxRect(QImage* image, bool resetBackground)
{
    std::vector<unsigned char> luma;
    return Image_DetectMaxRect(image, resetBackground, luma);
}

QRect Image_DetectMaxRect(QImage* image, bool resetBackground, std::vector<unsigned char>& luma)
{
    if (!image || image->isNull())
        return QRect();
    QImage page = *image; // shares the pixels unless a conversion is needed
    ensure32Bit(&page);
    // The working copy and the copy DetectMaxRect binarises each carry the
    // resolution stamped from their source.
    const int workDpi = copiedDpi(dpiX(page));
    const int cell = (copiedDpi(workDpi) * 30 / 2) / 127;
    if (luma.empty())
        luma = packedLuma(page);
    return contentRect(luma, page.width(), page.height(), bandWidth(3, workDpi), cell, resetBackground);
}

namespace {

// What Image_ResetBackcolor decides from the page's luma: pixels whose luma
// is below level form the black class; paintBlack tells which class gets the
// colour; band is the width of the white band.
struct ResetPlan
{
    unsigned char level = 0;
    bool paintBlack = false;
    int band = 1;
};

inline bool painted(const ResetPlan& plan, unsigned char luma)
{
    return (luma < plan.level) == plan.paintBlack;
}

ResetPlan planReset(const std::vector<unsigned char>& luma, int w, int h, int dpi, int borderMm)
{
    ResetPlan plan;
    plan.band = bandWidth(borderMm, dpi);

    quint64 hist[256];
    bandedHistogram(luma, w, h, 0, hist);
    unsigned char mean = 0;
    int T = CUIImage::OtsuOfHistogram(hist, double(w) * h, mean);
    if (T > 250 || mean <= 14) {
        // the content rectangle of the page with its band painted, whose
        // own working copy paints a 3 mm band on top
        const int workDpi = copiedDpi(dpi);
        const int cell = (copiedDpi(workDpi) * 30 / 2) / 127;
        const QRect r = contentRect(luma, w, h, std::max(plan.band, bandWidth(3, workDpi)), cell, false);
        // Otsu over r reads W, the page as it was; the right column and the
        // bottom row are not counted
        const int x1 = std::max(r.left(), 0), y1 = std::max(r.top(), 0);
        const int x2 = std::min(r.right(), w), y2 = std::min(r.bottom(), h);
        quint64 area[256] = {};
        for (int y = y1; y < y2; ++y) {
            const unsigned char* row = luma.data() + size_t(y) * w;
            for (int x = x1; x < x2; ++x)
                ++area[row[x]];
        }
        const double n = (double(r.right()) - r.left() + 1) * (double(r.bottom()) - r.top() + 1);
        const int t2 = CUIImage::OtsuOfHistogram(area, n, mean);
        const qint64 size = qint64(r.right() - r.left() + 1) * (r.bottom() - r.top() + 1);
        if (size <= qint64(w) * h * 85 / 100)
            T = t2;
    }

    int t = T;
    if (T <= 245) {
        const int d = std::abs(int(mean) - T);
        t = std::max(35, d <= 19 ? 2 * d : d);
    }
    plan.level = static_cast<unsigned char>(t);
    // mean <= 35: a dark page, whose background is the black class
    plan.paintBlack = mean <= 35;
    return plan;
}

} // namespace

void Image_ResetBackcolor(QImage* image, QRgb colour, int borderMm)
{
    std::vector<unsigned char> luma;
    Image_ResetBackcolor(image, colour, borderMm, luma);
}

void Image_ResetBackcolor(QImage* image, QRgb colour, int borderMm, std::vector<unsigned char>& luma)
{
    if (!image || image->isNull()) {
        qDebug("call Image_ResetBackcolor() failed! invalid image! ");
        return;
    }
    ensure32Bit(image);
    // The luma of the page before the band is painted stands in for the
    // working copy W: thresholds and classes are functions of it.
    if (luma.empty())
        luma = packedLuma(*image);
    const int w = image->width();
    const int h = image->height();
    const ResetPlan plan = planReset(luma, w, h, dpiX(*image), borderMm);

    // The band is white unless its pixel is of the painted class; the luma
    // follows the pixels (white is 255).
    const int b = plan.band;
    const quint32 value = colour;
    const unsigned char valueLuma = static_cast<unsigned char>(
        LumaTable::instance().luma(quint8(qBlue(colour)), quint8(qGreen(colour)), quint8(qRed(colour))));
    uchar* bits = image->bits();
    const qsizetype bpl = image->bytesPerLine();
    const unsigned char level = plan.level;
    const bool paintBlack = plan.paintBlack;
    RowPool::run(h, kMinRows, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            quint32* row = reinterpret_cast<quint32*>(bits + y * bpl);
            unsigned char* ref = luma.data() + size_t(y) * w;
            const bool bandRow = y < b || y > h - b;
            const int left = bandRow ? w : std::min(b, w);
            const int right = bandRow ? w : std::min(w, std::max(left, w - b + 1));
            for (int x = 0; x < left; ++x) {
                const bool p = painted(plan, ref[x]);
                row[x] = p ? value : 0xFFFFFFFFu;
                ref[x] = p ? valueLuma : 255;
            }
            if (paintBlack) {
                for (int x = left; x < right; ++x) {
                    if (ref[x] < level) {
                        row[x] = value;
                        ref[x] = valueLuma;
                    }
                }
            } else {
                for (int x = left; x < right; ++x) {
                    if (ref[x] >= level) {
                        row[x] = value;
                        ref[x] = valueLuma;
                    }
                }
            }
            for (int x = right; x < w; ++x) {
                const bool p = painted(plan, ref[x]);
                row[x] = p ? value : 0xFFFFFFFFu;
                ref[x] = p ? valueLuma : 255;
            }
        }
    });
}

std::vector<unsigned char> Image_ResetLuma(const QImage& image, int borderMm)
{
    std::vector<unsigned char> luma;
    return Image_ResetLuma(image, borderMm, luma);
}

std::vector<unsigned char> Image_ResetLuma(const QImage& image, int borderMm, std::vector<unsigned char>& known)
{
    if (image.isNull())
        return {};
    QImage page = image; // shares the pixels unless a conversion is needed
    ensure32Bit(&page);
    if (known.empty())
        known = packedLuma(page);
    std::vector<unsigned char> luma = known;
    const int w = page.width();
    const int h = page.height();
    const ResetPlan plan = planReset(luma, w, h, dpiX(page), borderMm);
    // painted and band pixels become opaque white, luma 255
    const int b = plan.band;
    RowPool::run(h, kMinRows, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            unsigned char* row = luma.data() + size_t(y) * w;
            const bool bandRow = y < b || y > h - b;
            const int left = bandRow ? w : std::min(b, w);
            const int right = bandRow ? w : std::min(w, std::max(left, w - b + 1));
            std::fill(row, row + left, static_cast<unsigned char>(255));
            const unsigned char level = plan.level;
            if (plan.paintBlack) {
                for (int x = left; x < right; ++x)
                    row[x] = row[x] < level ? 255 : row[x];
            } else {
                for (int x = left; x < right; ++x)
                    row[x] = row[x] >= level ? 255 : row[x];
            }
            std::fill(row + right, row + w, static_cast<unsigned char>(255));
        }
    });
    return luma;
}

} // namespace ImageHelper
