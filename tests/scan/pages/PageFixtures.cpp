/*
 * Draws test pages from fixed seeds, so each call gives the same pixels, and builds JPEG streams
 * damaged in set ways. The JPEG helpers encode at quality 90 in memory, step over marker and
 * length headers from the start marker to find a segment, then patch or cut bytes at fixed offsets
 * from it. An image that fails to encode gives empty bytes with no segment in them, so those
 * helpers return empty too. The rest measure results: gray difference, a file's DC step, an inode.
 */
#include "PageFixtures.h"

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

#include <sys/stat.h>

namespace {

QByteArray jpegBytes(const QImage &image)
{
    QByteArray data;
    QBuffer out(&data);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "JPG", 90))
        return QByteArray();
    return data;
}

// Offset of the first segment of JPEG data with marker (its FF byte), up to
// the first scan; -1 when there is none.
int segmentOffset(const QByteArray &data, int wanted)
{
    // Reading past the end gives -1, so a truncated header ends the loop instead of indexing out
    // of range.
    auto at = [&](int i) { return i < data.size() ? int(uchar(data.at(i))) : -1; };
    // Segments after the start marker: FF, marker, 16-bit length.
    int i = 2;
    while (at(i) == 0xFF && at(i + 3) >= 0) {
        const int marker = at(i + 1);
        const int length = at(i + 2) * 256 + at(i + 3);
        if (marker == wanted)
            return i;
        // Stop at the scan, since entropy data follows it, and at a length under 2, which cannot
        // cover its own two bytes; otherwise step over marker and length, so FF E0 with length 16
        // at offset 2 moves to 20.
        if (marker == 0xDA || length < 2)
            break;
        i += 2 + length;
    }
    return -1;
}

// Baseline frame header: FF C0, length, precision, height, width, count,
// then per component its id, sampling and table number.
const int kFrame = 0xC0;

// The text fixtures' paper.
QImage whitePage(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// Black text in a font every test machine has, so OCR reads the same.
void setTextPen(QPainter &painter, int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
}

} // namespace

namespace PageFixtures {

QImage markedPage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, Qt::black);
    p.fillRect(width * 3 / 4, height * 3 / 4, width / 4, height / 4, QColor(128, 128, 128));
    return image;
}

QImage contentPage(int width, int height, const QRect &content)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Seed 5 makes the noise the same on each call; levels run from 225 to 244.
    QRandomGenerator noise(5);
    for (int y = 0; y < height; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int v = 225 + int(noise.bounded(20));
            row[x] = qRgb(v, v, v);
        }
    }
    QPainter p(&image);
    // Only whole 10-pixel bars that fit inside content, one every 25 rows: for top 100 and bottom
    // 199 they start at 100, 125, 150 and 175.
    for (int y = content.top(); y + 10 <= content.bottom() + 1; y += 25)
        p.fillRect(content.left(), y, content.width(), 10, QColor(60, 60, 60));
    return image;
}

QImage barsPage(int width, int height, double angle)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.translate(width / 2.0, height / 2.0);
    p.rotate(angle);
    p.translate(-width / 2.0, -height / 2.0);
    QRandomGenerator words(11);
    for (int y = height / 8; y < height * 7 / 8; y += 24) {
        int x = width / 8;
        while (x < width * 7 / 8) {
            const int w = 20 + int(words.bounded(60));
            p.fillRect(x, y, qMin(w, width * 7 / 8 - x), 12, Qt::black);
            x += w + 12;
        }
    }
    return image;
}

QImage textPage(int turn)
{
    QImage image = whitePage(QSize(1100, 1500));
    QPainter p(&image);
    setTextPen(p, 30);
    const QString lines[] = {
        QStringLiteral("The quick brown fox jumps over the lazy dog."),
        QStringLiteral("Scanned pages are kept as three files on disk."),
        QStringLiteral("Every edit runs the chain from the first file."),
        QStringLiteral("Pack my box with five dozen liquor jugs today."),
    };
    int y = 80;
    for (int i = 0; y < 1420; ++i, y += 52)
        p.drawText(60, y, lines[i % 4]);
    p.end();
    return image.transformed(QTransform().rotate(turn));
}

QImage textLine(const QString &text)
{
    QImage image = whitePage(QSize(1200, 200));
    QPainter p(&image);
    setTextPen(p, 32);
    p.drawText(image.rect(), Qt::AlignCenter, text);
    p.end();
    return image;
}

double difference(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull())
        return 255.0;
    const QSize size(64, 64);
    // Both images go to 64 by 64, ignoring aspect ratio, so images of different sizes still
    // compare pixel by pixel.
    const QImage ga = a.convertToFormat(QImage::Format_RGB32).scaled(size).convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_RGB32).scaled(size).convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            sum += qAbs(int(ga.constScanLine(y)[x]) - int(gb.constScanLine(y)[x]));
    }
    return sum / (size.width() * size.height());
}

int jpegLumaDcStep(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray data = file.readAll();
    // libjpeg writes each table in a segment of its own, luma (class 0)
    // first: length, class, then the steps, the DC one first.
    const int table = segmentOffset(data, 0xDB);
    // Byte 4 holds precision and table number; zero means 8-bit steps in table 0, and byte 5 is
    // that table's first, DC, step.
    if (table < 0 || table + 5 >= data.size() || data.at(table + 4) != 0)
        return -1;
    return uchar(data.at(table + 5));
}

QByteArray jpegWithoutTables(const QImage &image)
{
    QByteArray data = jpegBytes(image);
    const int frame = segmentOffset(data, kFrame);
    if (frame < 0)
        return QByteArray();
    // Frame offsets: length 2, precision 4, height 5, width 7, count 9, then the first component's
    // id at 10, sampling at 11 and table at 12, here set to 3.
    data[frame + 12] = char(3);
    return data;
}

QByteArray jpegClaiming(const QImage &image, const QSize &size)
{
    QByteArray data = jpegBytes(image);
    const int frame = segmentOffset(data, kFrame);
    if (frame < 0)
        return QByteArray();
    // Each value is big-endian 16 bits; the char casts keep only the low byte.
    data[frame + 5] = char(size.height() >> 8);
    data[frame + 6] = char(size.height());
    data[frame + 7] = char(size.width() >> 8);
    data[frame + 8] = char(size.width());
    return data;
}

QByteArray jpegCutShort(const QImage &image)
{
    const QByteArray data = jpegBytes(image);
    const int scan = segmentOffset(data, 0xDA);
    if (scan < 0)
        return QByteArray();
    // Keeps the scan marker and half the bytes after it: a scan at 600 in 10600 bytes keeps 5600.
    return data.left(scan + (data.size() - scan) / 2);
}

quint64 inodeOf(const QString &path)
{
    struct stat st;
    // lstat reports a symbolic link's own inode rather than its target's.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return quint64(st.st_ino);
}

} // namespace PageFixtures
