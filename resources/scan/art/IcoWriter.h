#ifndef ICOWRITER_H
#define ICOWRITER_H

#include <QByteArray>
#include <QImage>
#include <QList>

// A Windows icon container holding several images (Qt's writer stores one).
// Entries are 32-bit BMP bitmaps with their AND mask, the form every reader
// understands.
QByteArray writeIco(const QList<QImage> &images);

#endif // ICOWRITER_H
