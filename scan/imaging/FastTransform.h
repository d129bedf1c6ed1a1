#pragma once

#include <QImage>
#include <QTransform>

namespace ImageHelper {

// The image as QImage::transformed(turn, Qt::FastTransformation) makes it, byte
// for byte, with the rows of the result split over RowPool. For a 32-bit RGB
// page turned by any angle but a right one this redoes what Qt's raster engine
// does on one thread (nearest source pixel of each pixel centre, 16.16 fixed
// point, the turned frame's edges stepped row by row, uncovered pixels 0);
// every other case is left to Qt.
QImage fastTransformed(const QImage& image, const QTransform& turn);

} // namespace ImageHelper
