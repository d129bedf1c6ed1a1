#pragma once

#include <QImage>
#include <QRect>
#include <QTransform>

namespace ImageHelper {

// The image as QImage::transformed(turn, Qt::FastTransformation) makes it, byte
// for byte, with the rows of the result split over RowPool. For a 32-bit RGB
// page turned by any angle but a right one this redoes what Qt's raster engine
// does on one thread (nearest source pixel of each pixel centre, 16.16 fixed
// point, the turned frame's edges stepped row by row, uncovered pixels 0);
// every other case is left to Qt.
QImage fastTransformed(const QImage& image, const QTransform& turn);

// The size of QImage::transformed(turn)'s result for image: the turned
// frame's bounding box.
QSize transformedSize(const QImage& image, const QTransform& turn);

// The rectangle part of fastTransformed(image, turn), every pixel of alpha 0
// in it set to blank, made without the rest of the turned image. A null
// image when part is not inside the turned image or Qt's road applies.
QImage fastTransformedPart(const QImage& image, const QTransform& turn, const QRect& part, quint32 blank);

} // namespace ImageHelper
