/*
 * Runs the page's in-place pixel steps: contrast and brightness, gamma, grey, black and white,
 * speck removal, rotation, crop and aspect fitting. The per-pixel steps go through forEachPixel,
 * which uses layoutOf to find the colour bytes of 3- or 4-byte pixels. Most of these steps first
 * build a 256-entry table, so each pixel costs only lookups. They return untouched on a format
 * checkBytesPerPixel rejects; blur and rotation convert to 32 bits instead.
 */
#include "PixelAdjust.h"

#include "CUIImage.h"
#include "FastTransform.h"
#include "ImageHelper.h"
#include "RowPool.h"

#include <QDebug>
#include <QTime>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <utility>

namespace vonu {

namespace {

const char kTag[] = "ScanImage";

QByteArray now()
{
    return QTime::currentTime().toString("HH:mm:ss.zzz").toLatin1();
}

// Byte offsets of the colour channels in one pixel of a 32- or 24-bit image.
struct Layout
{
    int step;
    int red;
    int green;
    int blue;
};

// Any value other than 3 is taken as a 32-bit pixel, whose blue byte comes first and red third.
Layout layoutOf(int bytesPerPixel)
{
    if (bytesPerPixel == 3)
        return {3, 0, 1, 2}; // RGB888 keeps red first in memory
    return {4, 2, 1, 0};
}

// Calls f(red, green, blue) with references to the colour bytes of every pixel.
template <typename F>
void forEachPixel(QImage* image, int bytesPerPixel, F f)
{
    const Layout l = layoutOf(bytesPerPixel);
    const int w = image->width();
    for (int y = 0; y < image->height(); ++y) {
        uchar* px = image->scanLine(y);
        for (int x = 0; x < w; ++x, px += l.step)
            f(px[l.red], px[l.green], px[l.blue]);
    }
}

// int() of a double, kept within int first so that no weight overflows it.
int toInt(double v)
{
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

} // namespace

int clamp(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

int PixelAdjust::checkBytesPerPixel(QImage* image)
{
    if (!image)
        return 0;
    const int format = image->format();
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        qDebug("image format[%d] is xRGB", format);
        return 4;
    case QImage::Format_RGB888:
        qDebug("image format[%d] is RGB", format);
        return 3;
    default:
        qDebug("image format[%d] not support by image process", format);
        return 0;
    }
}

void PixelAdjust::handleContractAndBrightness(QImage* image, int contrast, int brightness)
{
    qDebug("%s[%s] handle contract[%d] & brightness[%d]", now().constData(), kTag, contrast,
           brightness);
    if (!image) {
        qDebug("skip handle contract & brightness, because image is nullptr");
        return;
    }
    // With both at 0 every table entry below would map v to itself, so the two passes are skipped.
    if (contrast == 0 && brightness == 0) {
        qDebug("skip handle contract & brightness");
        return;
    }
    const int bpp = checkBytesPerPixel(image);
    // checkBytesPerPixel gives only 0, 3 or 4, so this turns away the unsupported formats.
    if (bpp <= 2) {
        qDebug("skip handle contract & brightness, because image not format xRGB.");
        return;
    }
    // Counted in double to keep large pages from overflowing; an empty image returns here, before
    // the means divide by it.
    const double pixels = double(image->width()) * image->height();
    if (pixels <= 0)
        return;

    double sumR = 0, sumG = 0, sumB = 0;
    forEachPixel(image, bpp, [&](uchar& r, uchar& g, uchar& b) {
        sumR += r;
        sumG += g;
        sumB += b;
    });
    const int means[3] = {int(sumR / pixels), int(sumG / pixels), int(sumB / pixels)};
    qDebug("rgb means:(%d, %d, %d)", means[0], means[1], means[2]);

    // Worked: contrast 20 and brightness 0 with mean 100 give cf 1.2 and bf 1. Then v 200 maps to
    // 120 + 100 = 220, and v 10 to -108 + 100 = -8, clamped to 0. Each channel gets its own table,
    // built from that channel's truncated mean.
    const double cf = 1 + contrast * 0.01;
    const double bf = 1 + brightness * 0.01;
    uchar table[3][256];
    for (int c = 0; c < 3; ++c) {
        const int m = means[c];
        for (int v = 0; v < 256; ++v)
            table[c][v] = uchar(clamp(toInt((v - m) * cf) + toInt(m * bf)));
    }
    forEachPixel(image, bpp, [&](uchar& r, uchar& g, uchar& b) {
        r = table[0][r];
        g = table[1][g];
        b = table[2][b];
    });
}

void PixelAdjust::handleGamma(QImage* image, int gamma)
{
    qDebug("%s[%s] handle gamma[%d]", now().constData(), kTag, gamma);
    if (!image) {
        qDebug("skip handle gamma, because image is nullptr");
        return;
    }
    if (gamma == 10) {
        qDebug("skip handle gamma, because gamma value is %d", gamma);
        return;
    }
    const int bpp = checkBytesPerPixel(image);
    if (bpp < 3) {
        qDebug("skip handle gamma, because image not format xRGB.");
        return;
    }
    // below 1 the exponent is infinite or negative: the page's own range starts at 1
    const double e = 1.0 / (std::max(gamma, 1) * 0.1);
    // Worked: gamma 20 gives e 0.5, so 64 maps to sqrt(64/255) x 255 + 0.5 = 128.25, stored as
    // 128; the min caps the rounding at 255.
    uchar table[256];
    for (int i = 0; i < 256; ++i)
        table[i] = uchar(std::min(255, int(std::pow(i / 255.0, e) * 255.0 + 0.5)));
    forEachPixel(image, bpp, [&](uchar& r, uchar& g, uchar& b) {
        r = table[r];
        g = table[g];
        b = table[b];
    });
}

void PixelAdjust::handleGray(QImage* image, GrayType type, double rw, double gw, double bw)
{
    qDebug("%s[%s] handle Gray: type[%d], rw[%f], gw[%f], bw[%f]", now().constData(), kTag,
           int(type), rw, gw, bw);
    if (!image) {
        qDebug("skip handle gray, because image nullptr");
        return;
    }
    const int bpp = checkBytesPerPixel(image);
    if (bpp < 3) {
        qDebug("skip handle gray, because image not format xRGB.");
        return;
    }
    switch (type) {
    case GrayMax:
        forEachPixel(image, bpp, [](uchar& r, uchar& g, uchar& b) {
            r = g = b = std::max({r, g, b});
        });
        break;
    case GrayMean:
        // The sum is taken in int, so values up to 765 fit before the division.
        forEachPixel(image, bpp, [](uchar& r, uchar& g, uchar& b) {
            r = g = b = uchar((r + g + b) / 3);
        });
        break;
    case GrayWeighted:
        // The weights are not normalised, so the sum is clamped to 0..255.
        forEachPixel(image, bpp, [&](uchar& r, uchar& g, uchar& b) {
            r = g = b = uchar(clamp(toInt(g * gw + r * rw + b * bw)));
        });
        break;
    default:
        break;
    }
}

void PixelAdjust::handleMono(QImage* image, int gate)
{
    qDebug("%s[%s] handle mono: gateValue[%d]", now().constData(), kTag, gate);
    if (!image)
        return;
    const int bpp = checkBytesPerPixel(image);
    if (bpp < 3) {
        qDebug("skip handle mono, because image not format xRGB.");
        return;
    }
    if (!image->isGrayscale())
        handleGray(image, GrayWeighted, 0.3, 0.59, 0.11);
    // Only blue is tested: once the image is grey the three channels are equal. With gate 128, a
    // grey of 128 becomes black and 129 white.
    forEachPixel(image, bpp, [gate](uchar& r, uchar& g, uchar& b) {
        r = g = b = b > gate ? 255 : 0;
    });
}

void PixelAdjust::handleMedianBlur(QImage* image, int size)
{
    qDebug("%s[%s] handle median blur", now().constData(), kTag);
    if (!image) {
        qDebug("skip handle median blur");
        return;
    }
    if (image->isNull())
        return;
    ImageHelper::ensure32Bit(image);
    ImageHelper::CUIImage(image).ImageMedianBlurEx(size);
}

void PixelAdjust::handleRote(QImage* image, int angle, bool crop)
{
    qDebug("%s handle rote %d", "[ScanImage]", angle);
    // Zero for any whole number of turns, negative ones included.
    if (angle % 360 == 0) {
        qDebug("skip handle rote");
        return;
    }
    if (!image || image->isNull())
        return;
    ImageHelper::ensure32Bit(image);

    // C++ % keeps the sign, so -90 gives -90 here and 270 after the next step.
    int d = angle % 360;
    if (d < 0)
        d += 360;
    int w = image->width();
    int h = image->height();
    // Angles within 44 degrees of 90 or 270 swap the kept frame, so a landscape page turned near a
    // quarter turn keeps a portrait frame.
    if ((d >= 46 && d <= 134) || (d >= 226 && d <= 314))
        std::swap(w, h);

    QTransform turn;
    turn.rotate(d);
    // The same pixels in one pass where it can: the kept frame alone, white filled in.
    const QSize turned = ImageHelper::transformedSize(*image, turn);
    // Half the amount by which the turned size exceeds the frame on each axis. When the turned
    // size equals the swapped frame, both are 0 and the whole result is kept.
    const int e = (turned.width() - w) / 2;
    const int f = (turned.height() - h) / 2;
    const QRect kept = crop && (e != 0 || f != 0) ? QRect(e, f, w, h) : QRect(QPoint(), turned);
    // A null result sends the work through the two-step path below: full turn, crop, then the
    // white fill.
    QImage part = ImageHelper::fastTransformedPart(*image, turn, kept, 0xFFFFFFFFu);
    if (!part.isNull()) {
        *image = std::move(part);
        return;
    }
    *image = ImageHelper::fastTransformed(*image, turn);
    if (kept != image->rect())
        *image = ImageHelper::Image_Crop(std::move(*image), kept);

    // what the turned page does not cover is transparent: make it white
    uchar* bits = image->bits();
    const qsizetype bpl = image->bytesPerLine();
    const int width = image->width();
    ImageHelper::RowPool::run(image->height(), 16, [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            quint32* row = reinterpret_cast<quint32*>(bits + y * bpl);
            for (int x = 0; x < width; ++x) {
                // Only the top byte, alpha, is tested; a partly covered pixel keeps its colour.
                if ((row[x] >> 24) == 0)
                    row[x] = 0xFFFFFFFFu;
            }
        }
    });
}

void PixelAdjust::handleManualElimBorder(QImage* image, const QRect& rect, int imageWidth)
{
    if (!image || imageWidth == 0)
        return;
    // Worked: a 2000-pixel image with imageWidth 1000 gives s 2, so rect (10,20)-(109,69) becomes
    // left 20, top 40, 200 x 100.
    const double s = double(image->width()) / imageWidth;
    const int left = int(s * rect.left());
    const int top = int(rect.top() * s);
    const int width = int((rect.right() - rect.left() + 1) * s);
    const int height = int((rect.bottom() - rect.top() + 1) * s);
    *image = image->copy(left, top, width, height);
}

QSize PixelAdjust::keepAspectRatio(int w, int h, int boxW, int boxH)
{
    // A zero source size has no ratio, so the box itself is returned.
    if (w == 0 || h == 0)
        return QSize(boxW, boxH);
    // Worked: 400x300 into 200x200 gives height 150, which fits, so 200x150. 300x400 gives 266,
    // which is too tall, so the width becomes 150 and the result 150x200.
    const int nh = int(double(boxW) / w * h);
    if (nh <= boxH)
        return QSize(boxW, nh);
    return QSize(int(w * (double(boxH) / h)), boxH);
}

} // namespace vonu
