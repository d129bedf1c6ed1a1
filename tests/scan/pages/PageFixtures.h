#pragma once

#include <QImage>
#include <QString>

// Small page images drawn for the tests.
namespace PageFixtures {

// White page with a black block in its top-left quarter and a gray one in
// its bottom-right corner, so every right-angle turn looks different.
QImage markedPage(int width, int height);

// Noisy light paper with word-like gray bars inside content only.
QImage contentPage(int width, int height, const QRect &content);

// Lines of word-like dark bars on white paper, turned clockwise by angle
// degrees about the centre.
QImage barsPage(int width, int height, double angle);

// A page of English text in a large font, turned clockwise by a right angle.
QImage textPage(int turn);

// Mean absolute difference of the gray levels of two images brought to the
// same small size; 255 when either is null.
double difference(const QImage &a, const QImage &b);

// Inode of the file at path, 0 when there is none: a page file replaced by
// the chain gets a new one.
quint64 inodeOf(const QString &path);

} // namespace PageFixtures
