// The page's pixel operations: the page-bound ones read the page's settings
// and hand over to the shared pixel code.
#include "ScanImage.h"

#include <QDebug>

namespace vonu {

int ScanImage::checkBytesPerPixel(QImage *image)
{
    return PixelAdjust::checkBytesPerPixel(image);
}

void ScanImage::handleContractAndBrightness(QImage *image, int contrast, int brightness)
{
    PixelAdjust::handleContractAndBrightness(image, contrast, brightness);
}

void ScanImage::handleGamma(QImage *image, int gamma)
{
    PixelAdjust::handleGamma(image, gamma);
}

void ScanImage::handleGray(QImage *image, GrayType type, double rw, double gw, double bw)
{
    PixelAdjust::handleGray(image, type, rw, gw, bw);
}

void ScanImage::handleMono(QImage *image, int gate)
{
    PixelAdjust::handleMono(image, gate);
}

// Runs only while the page's median setting is on.
void ScanImage::handleMedianBlur(QImage *image, int size)
{
    if (m_medianBlur)
        PixelAdjust::handleMedianBlur(image, size);
}

void ScanImage::handleRote(QImage *image, int angle, bool crop)
{
    PixelAdjust::handleRote(image, angle, crop);
}

void ScanImage::handleManualElimBorder(QImage *image)
{
    // Crops to the stored rectangle only after setElimBorderRect; m_imageWidth is the width of the
    // stored scan.
    if (m_manualElimBorder)
        PixelAdjust::handleManualElimBorder(image, m_elimBorderRect, m_imageWidth);
}

QSize ScanImage::keepAspectRatio(int width, int height, int boxWidth, int boxHeight)
{
    return PixelAdjust::keepAspectRatio(width, height, boxWidth, boxHeight);
}

// The third argument is ignored. Each side is clamped to 1..10000, so 0 becomes 1 and 20000
// becomes 10000.
void ScanImage::setShowSize(int width, int height, bool)
{
    m_showWidth = qBound(1, width, 10000);
    m_showHeight = qBound(1, height, 10000);
    qDebug("set show image size in (%d, %d) result is (%d, %d)", width, height, m_showWidth,
           m_showHeight);
}

} // namespace vonu
