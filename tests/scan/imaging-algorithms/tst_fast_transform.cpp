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

        // Small sizes near the 16-pixel limit where Qt draws another way,
        // odd sizes, and a 300-dpi A4 page at the deskew's angles.
        const QList<double> many = {0.3, -0.3, 1, -1, 2, -2, 3.5, 7, -13, 30, 44.9, 45, 60, 89, 90.5,
                                    91, 134, 135.2, 179, 180.5, 200, 226, 269, 271, 300, 315, 359, -91};
        const QList<double> deskew = {1, -2, 4, -7};
        struct Shape {
            const char* name;
            QSize size;
            QList<double> angles;
            bool window;
        };
        const Shape shapes[] = {
            {"15x40", {15, 40}, many, false},  {"16x16", {16, 16}, many, false},
            {"17x23", {17, 23}, many, false},  {"64x40", {64, 40}, many, false},
            {"333x517", {333, 517}, many, false}, {"991x1402 window", {991, 1402}, deskew, true},
            {"2480x3508", {2480, 3508}, deskew, false},
        };
        for (int threads : {1, 2, QThread::idealThreadCount()}) {
            for (const Shape& s : shapes)
                QTest::addRow("%s, %d threads", s.name, threads) << threads << s.size << s.angles << s.window;
        }
    }

    void sameAsQt()
    {
        QFETCH(int, threads);
        QFETCH(QSize, size);
        QFETCH(QList<double>, angles);
        QFETCH(bool, window);
        QThreadPool::globalInstance()->setMaxThreadCount(threads);

        const QImage whole = noise(size.width() + (window ? 37 : 0), size.height() + (window ? 11 : 0), 7);
        const QImage page = window ? sharedWindow(whole, QRect(QPoint(29, 5), size)) : whole;
        for (double angle : angles) {
            QTransform turn;
            turn.rotate(angle);
            const QByteArray diff = firstDifference(page.transformed(turn, Qt::FastTransformation),
                                                    ImageHelper::fastTransformed(page, turn));
            QVERIFY2(diff.isEmpty(), qPrintable(QString("angle %1: %2").arg(angle).arg(QString(diff))));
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
