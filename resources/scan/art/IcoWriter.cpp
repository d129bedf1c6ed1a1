/*
 * Builds a multi-image .ico file in memory. writeIco first turns each image into a bitmap entry.
 * It then writes the 6-byte header, one 16-byte directory record per image with that entry's size
 * and offset, and finally the entries in the same order.
 */
#include "IcoWriter.h"

#include <QDataStream>

namespace {

QByteArray bitmapEntry(const QImage &source)
{
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    const int w = img.width();
    const int h = img.height();
    // Each mask row holds 1 bit per pixel, padded to whole 32-bit words, so a width of 48 gives 8
    // bytes. For 16x16 the image size field is 1024 + 64 = 1088.
    const int maskStride = ((w + 31) / 32) * 4;

    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    // BITMAPINFOHEADER: the height counts colour rows and mask rows.
    s << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32) << quint32(0)
      << quint32(w * h * 4 + maskStride * h) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
    // Rows are written bottom-up, each pixel as blue, green, red, alpha. A mask bit, most
    // significant bit first, is set only for a fully transparent pixel.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x)
            s << quint8(qBlue(line[x])) << quint8(qGreen(line[x])) << quint8(qRed(line[x]))
              << quint8(qAlpha(line[x]));
    }
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(maskStride, '\0');
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
        }
        s.writeRawData(row.constData(), row.size());
    }
    return out;
}

} // namespace

QByteArray writeIco(const QList<QImage> &images)
{
    QList<QByteArray> entries;
    for (const QImage &img : images)
        entries << bitmapEntry(img);

    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << quint16(0) << quint16(1) << quint16(images.size());
    // Image data starts after the header and the directory, at 6 + 16 * 2 = 38 for two images.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (int i = 0; i < images.size(); ++i) {
        const QImage &img = images.at(i);
        // A size of 256 is stored as 0.
        s << quint8(img.width() & 0xff) << quint8(img.height() & 0xff) << quint8(0) << quint8(0)
          << quint16(1) << quint16(32) << quint32(entries.at(i).size()) << offset;
        offset += quint32(entries.at(i).size());
    }
    for (const QByteArray &e : entries)
        s.writeRawData(e.constData(), e.size());
    return out;
}
