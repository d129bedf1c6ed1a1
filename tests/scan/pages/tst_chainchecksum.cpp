// The page chain's results, byte for byte: processed and preview JPEGs,
// skew angle, crop rectangle and the thresholds and rectangles of the
// analysis steps, on drawn pages of text and pictures. The expected values
// were taken from the chain before any of it ran on several threads, so each
// row must come out the same whatever the size of the thread pool.
#include "CUIImage.h"
#include "ImageHelper.h"
#include "ScanImage.h"
#include "TestRoot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QDir>
#include <QtTest>

#include <memory>

using vonu::ScanImage;

namespace {

enum Kind { Text, LightText, Picture, Dark };

// A4 at 120 dpi: large enough for the 3 mm cells and the 50 scan lines per
// side, small enough for the sanitizer build.
constexpr int kWidth = 992;
constexpr int kHeight = 1403;
constexpr unsigned kDpi = 120;

void noisyFill(QImage &image, const QRect &area, int base, int spread, bool colour, unsigned seed)
{
    QRandomGenerator noise(seed);
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x) {
            const int v = base + int(noise.bounded(spread));
            row[x] = colour ? qRgb(v, qMax(0, v - 3), qMax(0, v - 8)) : qRgb(v, v, v);
        }
    }
}

// Drawn scan: paper with noise, content turned clockwise by angle degrees,
// optionally a dark scanner border around the paper.
QImage drawnPage(Kind kind, bool colour, bool border, double angle)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(QColor(22, 22, 24));
    const int margin = border ? 28 : 0;
    if (kind == Dark)
        noisyFill(image, QRect(0, 0, kWidth, kHeight), 2, 6, colour, 7);
    else
        noisyFill(image, QRect(margin, margin, kWidth - 2 * margin, kHeight - 2 * margin), 226, 18, colour, 3);

    QPainter p(&image);
    p.translate(kWidth / 2.0, kHeight / 2.0);
    p.rotate(angle);
    p.translate(-kWidth / 2.0, -kHeight / 2.0);
    QRandomGenerator words(11);
    QColor ink = colour ? QColor(20, 30, 110) : QColor(35, 35, 35);
    if (kind == LightText)
        ink = colour ? QColor(150, 140, 190) : QColor(150, 150, 150);
    if (kind == Text || kind == LightText) {
        for (int y = 140; y < kHeight - 160; y += 30) {
            for (int x = 110; x < kWidth - 120;) {
                const int w = 24 + int(words.bounded(90));
                p.fillRect(x, y, qMin(w, kWidth - 120 - x), 13, ink);
                x += w + 14;
            }
        }
    } else if (kind == Picture) {
        // a mid-tone photo with a caption: three grey classes, as in a
        // magazine page
        QLinearGradient photo(120, 160, kWidth - 120, kHeight / 2);
        photo.setColorAt(0, colour ? QColor(170, 120, 100) : QColor(140, 140, 140));
        photo.setColorAt(1, colour ? QColor(110, 140, 170) : QColor(120, 120, 120));
        p.fillRect(120, 160, kWidth - 240, kHeight / 2 - 160, photo);
        p.setBrush(colour ? QColor(240, 220, 60) : QColor(200, 200, 200));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(kWidth * 0.35, kHeight * 0.3), 120, 90);
        for (int y = kHeight / 2 + 60; y < kHeight - 200; y += 34) {
            for (int x = 120; x < kWidth - 140;) {
                const int w = 30 + int(words.bounded(80));
                p.fillRect(x, y, qMin(w, kWidth - 140 - x), 14, ink);
                x += w + 16;
            }
        }
    } else {
        // a small sheet on a black cover: the page mean is very dark
        p.fillRect(kWidth / 3, kHeight / 3, kWidth / 6, kHeight / 8, QColor(235, 235, 230));
        for (int y = kHeight / 3 + 30; y < kHeight / 3 + kHeight / 8 - 30; y += 24)
            p.fillRect(kWidth / 3 + 25, y, kWidth / 6 - 50, 10, ink);
    }
    p.end();
    if (!colour)
        return image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_RGB32);
    return image;
}

QByteArray md5Of(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "missing";
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex().left(16);
}

QByteArray rectText(const QRect &r)
{
    return QByteArray::number(r.left()) + ',' + QByteArray::number(r.top()) + ','
           + QByteArray::number(r.right()) + ',' + QByteArray::number(r.bottom());
}

// Settings of one row: which steps are on, and the page's turn.
struct Settings {
    bool reset = true;
    bool deskew = true;
    bool border = true;
    QRgb colour = 0xFFFFFFFF;
    int right = 0;
    int fine = 0;
    int median = 0;
};

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestChainChecksum : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); }
    void sameResultsOnAnyPool_data();
    void sameResultsOnAnyPool();

private:
    TestRoot m_root;
};

void TestChainChecksum::sameResultsOnAnyPool_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<bool>("border");
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("steps");
    QTest::addColumn<QByteArray>("expected");

    // steps: 0 reset, deskew and border; 1 deskew and border, 2 coloured
    // reset and deskew with a right angle, 3 median step and a fine angle.
    struct Row {
        const char *name;
        Kind kind;
        bool colour, border;
        double angle;
        int steps;
        const char *expected;
    };
    const Row rows[] = {
        {"text colour border +2", Text, true, true, 2.0, 0,
         "file=6bf9b193ec23a370 handle=3934b04fe0216c4e show=53d5da489f2b61fb skew=0 crop=0,0,991,1402 otsu=51/167 rect=0,0,991,1402 rectReset=0,0,991,1402 reset=8562dd98fda6e4ab"},
        {"text gray plain -3", Text, false, false, -3.0, 0,
         "file=79884c6dc16ddb0c handle=563350dd818ebca9 show=8d509f36b31c298d skew=3 crop=0,0,991,1402 otsu=54/190 rect=56,98,910,1274 rectReset=0,0,991,1402 reset=72b6a9ea803d699e"},
        {"light text gray border -4", LightText, false, true, -4.0, 1,
         "file=579ed654ae3ce7b1 handle=dcfd6c25144cbcd1 show=434d57b5c1a17fb7 skew=0 crop=0,0,991,1402 otsu=171/195 rect=0,0,991,1402 rectReset=0,0,991,1402 reset=51de3bbfaabcd741"},
        {"text gray border +5", Text, false, true, 5.0, 2,
         "file=24b9965b2dce1971 handle=39afcb1a0179f56c show=466092845b494d0c skew=0 otsu=53/170 rect=0,0,991,1402 rectReset=0,0,991,1402 reset=8f8ba932270f6d10"},
        {"picture colour border +4", Picture, true, true, 4.0, 0,
         "file=e3e378ebd2f0d33a handle=c23e0903f9f0734a show=9c3d4c327dc8c392 skew=-4 crop=0,0,991,1402 otsu=150/169 rect=0,0,991,1402 rectReset=0,0,991,1402 reset=a4c98beef510d246"},
        {"picture colour plain +8", Picture, true, false, 8.0, 1,
         "file=151f163362d2bc91 handle=9fceb5dbc67f53d3 show=3785d3aa67b43bdc skew=-8 crop=42,686,840,1246 otsu=150/188 rect=42,98,966,1246 rectReset=42,686,840,1246 reset=101c6de87f1bd15f"},
        {"picture gray plain -6", Picture, false, false, -6.0, 3,
         "file=9a4935634ab1d71b handle=f2dfa3a364750364 show=66efbfa89eb3e08f skew=6 crop=0,0,991,1402 otsu=187/199 rect=42,98,924,1246 rectReset=112,700,910,1232 reset=328db994a100efa0"},
        {"dark colour border +3", Dark, true, true, 3.0, 0,
         "file=88390581c534ba2a handle=6d7d4cfcb175b2fa show=cb1bc9794a65ed09 skew=0 crop=308,434,532,658 otsu=46/5 rect=0,0,991,1402 rectReset=0,0,991,1402 reset=1aba32116ad51512"},
    };
    const int ideal = QThread::idealThreadCount();
    for (int threads : {1, 2, ideal}) {
        for (const Row &r : rows) {
            QTest::addRow("%s, %d threads", r.name, threads)
                << threads << r.kind << r.colour << r.border << r.angle << r.steps << QByteArray(r.expected);
        }
    }
}

void TestChainChecksum::sameResultsOnAnyPool()
{
    QFETCH(int, threads);
    QFETCH(Kind, kind);
    QFETCH(bool, colour);
    QFETCH(bool, border);
    QFETCH(double, angle);
    QFETCH(int, steps);
    QFETCH(QByteArray, expected);
    QVERIFY(m_root.isValid());
    QThreadPool::globalInstance()->setMaxThreadCount(threads);

    Settings s;
    if (steps == 1)
        s.reset = false;
    if (steps == 2) {
        s.border = false;
        s.colour = 0xFFE8F0FF;
        s.right = 90;
    }
    if (steps == 3) {
        s.median = 3;
        s.fine = 7;
    }

    // The same drawing for every pool size.
    static QHash<QString, QImage> drawings;
    const QString drawingKey = QStringLiteral("%1 %2 %3 %4").arg(int(kind)).arg(colour).arg(border).arg(angle);
    if (!drawings.contains(drawingKey))
        drawings.insert(drawingKey, drawnPage(kind, colour, border, angle));
    QImage image = drawings.value(drawingKey);
    QVERIFY(QDir().mkpath(m_root.path(QStringLiteral("scan/tmp"))));
    auto page = std::make_unique<ScanImage>(m_root.path(QStringLiteral("scan/tmp")));
    // Every setting before the page: each setter runs the whole chain again
    // on the stored page, so set after it the chain would run up to six
    // times, and only its last run is what the row checks.
    page->setMedianBlur(s.median > 0, s.median > 0 ? s.median : 3);
    page->setResetBGColor(s.reset, s.colour);
    page->setDeskew(s.deskew);
    page->setElimBorder(s.border);
    if (s.right)
        page->setRightAngle(s.right);
    if (s.fine)
        page->setFineAngle(s.fine);
    page->setImage(&image, kDpi, 90);

    const QString base = QString::fromStdString(page->getFileName());
    QByteArray actual = "file=" + md5Of(base) + " handle=" + md5Of(base + "handle")
                        + " show=" + md5Of(base + "show") + " skew=" + QByteArray::number(page->getSkewAngle());
    if (s.border)
        actual += " crop=" + rectText(page->getElimBorderRect());

    // The analysis steps on their own, on the stored page.
    QImage stored(base);
    QVERIFY(!stored.isNull());
    {
        ImageHelper::CUIImage wrapped(&stored);
        unsigned char mean = 0;
        const int t = wrapped.OTSU_threshold(mean);
        actual += " otsu=" + QByteArray::number(t) + '/' + QByteArray::number(mean);
    }
    actual += " rect=" + rectText(ImageHelper::Image_DetectMaxRect(&stored, false));
    actual += " rectReset=" + rectText(ImageHelper::Image_DetectMaxRect(&stored, true));
    QImage reset = stored;
    ImageHelper::Image_ResetBackcolor(&reset, 0xFFFFFFFF, 3);
    actual += " reset=" + QCryptographicHash::hash(QByteArray(reinterpret_cast<const char *>(reset.constBits()),
                                                              int(reset.sizeInBytes())),
                                                   QCryptographicHash::Md5)
                              .toHex()
                              .left(16);

    if (expected.isEmpty())
        QFAIL(qPrintable("no expected value; this run gives: " + actual));
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(TestChainChecksum)
#include "tst_chainchecksum.moc"
