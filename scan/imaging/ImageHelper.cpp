#include "ImageHelper.h"

#include "CUIImage.h"
#include "LumaTable.h"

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

QRect Image_DetectMaxRect(QImage* image, bool resetBackground)
{
    if (!image || image->isNull())
        return QRect();
    CUIImage work(*image);
    Image_Fillborder(work.image(), 3, 0xFFFFFFFF);
    if (resetBackground)
        work.ResetBackcolor(0xFFFFFFFF);
    return work.DetectMaxRect();
}

void Image_ResetBackcolor(QImage* image, QRgb colour, int borderMm)
{
    if (!image || image->isNull()) {
        qDebug("call Image_ResetBackcolor() failed! invalid image! ");
        return;
    }
    ensure32Bit(image);
    // W is taken before the band is painted: it keeps the scanned edges.
    CUIImage work(*image);
    Image_Fillborder(image, borderMm, 0xFFFFFFFF);

    const int w = image->width();
    const int h = image->height();
    unsigned char mean = 0;
    int T = work.OTSU_threshold(mean);
    if (T > 250 || mean <= 14) {
        QRect r = Image_DetectMaxRect(image, false);
        const int t2 = work.OTSU_threshold_ex(mean, &r);
        const qint64 area = qint64(r.right() - r.left() + 1) * (r.bottom() - r.top() + 1);
        if (area <= qint64(w) * h * 85 / 100)
            T = t2;
    }

    int t = T;
    if (T <= 245) {
        const int d = std::abs(int(mean) - T);
        t = std::max(35, d <= 19 ? 2 * d : d);
    }
    work.Gray2Value(static_cast<unsigned char>(t));

    // mean <= 35: a dark page, whose background is the black class
    const bool paintBlack = mean <= 35;
    const quint32 value = colour;
    for (int y = 0; y < h; ++y) {
        quint32* row = reinterpret_cast<quint32*>(image->scanLine(y));
        const uchar* ref = work.image()->constScanLine(y);
        for (int x = 0; x < w; ++x, ref += 4) {
            const bool black = ref[0] == 0 && ref[1] == 0 && ref[2] == 0;
            if (black == paintBlack)
                row[x] = value;
        }
    }
}

} // namespace ImageHelper
