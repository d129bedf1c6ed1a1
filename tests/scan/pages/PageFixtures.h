#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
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

// One line of text, centred on a short white page, in that font.
QImage textLine(const QString &text);

// Mean absolute difference of the gray levels of two images brought to the
// same small size; 255 when either is null.
double difference(const QImage &a, const QImage &b);

// DC step of the luma quantisation table of a JPEG file, which tells the
// quality it was written at (libjpeg scaling of the base step 16: 1 at 100,
// 10 at 70, 8 at the default 75); -1 when the file has none.
int jpegLumaDcStep(const QString &path);

// image as a JPEG file whose frame header points its first component at a
// quantisation table the file lacks: the header (the size) reads, the
// decode fails. Empty when image does not encode.
QByteArray jpegWithoutTables(const QImage &image);

// image as a JPEG file whose frame header claims size instead: the header
// reads with that size. Empty when image does not encode.
QByteArray jpegClaiming(const QImage &image, const QSize &size);

// image as a JPEG file cut off halfway through its scan data, so it lacks
// its end marker. Empty when image does not encode.
QByteArray jpegCutShort(const QImage &image);

// Inode of the file at path, 0 when there is none: a page file replaced by
// the chain gets a new one.
quint64 inodeOf(const QString &path);

} // namespace PageFixtures
