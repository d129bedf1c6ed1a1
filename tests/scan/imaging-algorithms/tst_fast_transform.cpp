// The band-split rotation against Qt's own QImage::transformed, byte for byte.

#include "FastTransform.h"

#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <random>

Q_DECLARE_METATYPE(QImage::Format)

namespace {

// Noise, so a pixel taken from a neighbour of the right source pixel shows.
QImage noise(int w, int h, unsigned seed)
{
    std::mt19937 rng(seed);
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (rng() & 0xFFFFFFu);
    }
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    return image;
}

// Some pixels with alpha bytes other than 0xFF, which a 32-bit RGB image may
// carry when built over foreign memory: both roads copy them as they are.
QImage strayAlpha(QImage image)
{
    for (int y = 0; y < image.height(); y += 3) {
        auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = y % 5; x < image.width(); x += 7)
            row[x] &= (x % 2) ? 0x00FFFFFFu : 0x80FFFFFFu;
    }
    return image;
}

// What the page's rotation made of Qt's result: part cut out, every pixel of
// alpha 0 white.
QImage cutAndWhitened(const QImage& turned, const QRect& part)
{
    QImage out = turned.copy(part);
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            if ((row[x] >> 24) == 0)
                row[x] = 0xFFFFFFFFu;
        }
    }
    return out;
}

// A window into a larger image that shares its pixels (rows longer than the
// window), as a border crop hands the page on.
QImage sharedWindow(const QImage& whole, const QRect& r)
{
    const uchar* first = whole.constBits() + r.top() * whole.bytesPerLine() + r.left() * 4;
    return QImage(first, r.width(), r.height(), whole.bytesPerLine(), whole.format());
}

// First differing pixel as text, empty when the images are the same.
QByteArray firstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != b.format())
        return QByteArray("size/format ") + QByteArray::number(b.width()) + "x" + QByteArray::number(b.height());
    if (a.dotsPerMeterX() != b.dotsPerMeterX() || a.dotsPerMeterY() != b.dotsPerMeterY())
        return "resolution";
    for (int y = 0; y < a.height(); ++y) {
        const auto* ra = reinterpret_cast<const quint32*>(a.constScanLine(y));
        const auto* rb = reinterpret_cast<const quint32*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (ra[x] != rb[x])
                return "pixel " + QByteArray::number(x) + "," + QByteArray::number(y);
        }
    }
    return QByteArray();
}

} // namespace

class TestFastTransform : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); }

    void sameAsQt_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QList<double>>("angles");
        QTest::addColumn<bool>("window");
        QTest::addColumn<bool>("stray");

        // Small sizes near the 16-pixel limit where Qt draws another way,
        // odd sizes, and a 300-dpi A4 page at the deskew's angles.
        const QList<double> many = {0.3, -0.3, 1, -1, 2, -2, 3.5, 7, -13, 30, 44.9, 45, 60, 89, 90.5,
                                    91, 134, 135.2, 179, 180.5, 200, 226, 269, 271, 300, 315, 359, -91};
        const QList<double> deskew = {1, -2, 4, -7};
        struct Shape {
            const char* name;
            QSize size;
            QList<double> angles;
            bool window, stray;
        };
        const Shape shapes[] = {
            {"15x40", {15, 40}, many, false, false},
            {"16x16", {16, 16}, many, false, false},
            {"17x23", {17, 23}, many, false, false},
            {"64x40", {64, 40}, many, false, false},
            {"333x517", {333, 517}, many, false, false},
            {"200x150 stray alpha", {200, 150}, many, false, true},
            {"991x1402 window", {991, 1402}, deskew, true, false},
            {"2480x3508", {2480, 3508}, deskew, false, false},
        };
        for (int threads : {1, 2, QThread::idealThreadCount()}) {
            for (const Shape& s : shapes) {
                QTest::addRow("%s, %d threads", s.name, threads)
                    << threads << s.size << s.angles << s.window << s.stray;
            }
        }
    }

    void sameAsQt()
    {
        QFETCH(int, threads);
        QFETCH(QSize, size);
        QFETCH(QList<double>, angles);
        QFETCH(bool, window);
        QFETCH(bool, stray);
        QThreadPool::globalInstance()->setMaxThreadCount(threads);

        QImage whole = noise(size.width() + (window ? 37 : 0), size.height() + (window ? 11 : 0), 7);
        if (stray)
            whole = strayAlpha(whole);
        const QImage page = window ? sharedWindow(whole, QRect(QPoint(29, 5), size)) : whole;
        for (double angle : angles) {
            QTransform turn;
            turn.rotate(angle);
            const QImage qt = page.transformed(turn, Qt::FastTransformation);
            QCOMPARE(ImageHelper::transformedSize(page, turn), qt.size());
            QByteArray diff = firstDifference(qt, ImageHelper::fastTransformed(page, turn));
            QVERIFY2(diff.isEmpty(), qPrintable(QString("angle %1: %2").arg(angle).arg(QString(diff))));

            // A part inside, as the rotation with crop keeps it, and the whole.
            for (const QRect& part : {QRect(QPoint(), qt.size()), qt.rect().adjusted(3, 2, -4, -1)}) {
                const QImage own = ImageHelper::fastTransformedPart(page, turn, part, 0xFFFFFFFFu);
                if (own.isNull())
                    continue; // Qt's road: the caller cuts Qt's result itself
                diff = firstDifference(cutAndWhitened(qt, part), own);
                QVERIFY2(diff.isEmpty(), qPrintable(QString("angle %1, part: %2").arg(angle).arg(QString(diff))));
            }
        }
    }

    // Formats and transforms it leaves to Qt give Qt's result as well.
    void otherCasesAsQt_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::addColumn<QTransform>("turn");
        QTest::newRow("gray 8 bits, 3 degrees") << QImage::Format_Grayscale8 << QTransform().rotate(3);
        QTest::newRow("argb, 3 degrees") << QImage::Format_ARGB32 << QTransform().rotate(3);
        QTest::newRow("rgb32, 90 degrees") << QImage::Format_RGB32 << QTransform().rotate(90);
        QTest::newRow("rgb32, 180 degrees") << QImage::Format_RGB32 << QTransform().rotate(180);
        QTest::newRow("rgb32, scaled") << QImage::Format_RGB32 << QTransform().scale(1.5, 0.5);
        QTest::newRow("rgb32, sheared") << QImage::Format_RGB32 << QTransform().shear(0.2, 0.1);
    }

    void otherCasesAsQt()
    {
        QFETCH(QImage::Format, format);
        QFETCH(QTransform, turn);
        const QImage page = noise(120, 90, 3).convertToFormat(format);
        const QByteArray diff = firstDifference(page.transformed(turn, Qt::FastTransformation),
                                                ImageHelper::fastTransformed(page, turn));
        QVERIFY2(diff.isEmpty(), diff.constData());
    }
};

QTEST_GUILESS_MAIN(TestFastTransform)
#include "tst_fast_transform.moc"
