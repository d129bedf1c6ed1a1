#include "FixturePages.h"
#include "ImageFunctions.h"
#include "SkewManager.h"

#include <QPainter>
#include <QtTest>

#include <cmath>
#include <vector>

namespace {

constexpr double kDegree = 3.141592653589793 / 180;

// Rows of "words" (dark bars with gaps) on a noisy light page, turned
// clockwise by angle degrees about the page centre.
QImage textPage(double angle, int thickness, int spacing)
{
    QImage page = Fixture::noisyPage(800, 1000, 300, 236, 12, 21);
    QPainter p(&page);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(400, 500);
    p.rotate(angle);
    p.translate(-400, -500);
    QRandomGenerator rng(22);
    for (int y = 120; y < 880; y += spacing) {
        for (int x = 100; x < 700;) {
            const int word = 20 + rng.bounded(50);
            p.fillRect(QRectF(x, y, std::min(word, 700 - x), thickness), QColor(40, 40, 40));
            x += word + 12;
        }
    }
    return page;
}

// A photo (noisy mid-tone gradient) in a dark frame on a light page, turned
// clockwise by angle degrees.
QImage framedPhoto(double angle)
{
    QImage page = Fixture::noisyPage(800, 1000, 300, 232, 10, 31);
    QImage photo = Fixture::noisyPage(560, 760, 300, 0, 0, 0);
    QRandomGenerator rng(32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const int v = 90 + x * 90 / photo.width() + rng.bounded(-20, 21);
            photo.setPixel(x, y, qRgb(v, v - 10, v + 10));
        }
    QPainter p(&page);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(400, 500);
    p.rotate(angle);
    p.fillRect(QRect(-300, -400, 600, 800), QColor(25, 25, 25));
    p.drawImage(QPoint(-280, -380), photo);
    return page;
}

// An edge map (0 = edge) of w x h with no edges.
std::vector<unsigned char> blankMap(int w, int h)
{
    return std::vector<unsigned char>(size_t(w) * h, 255);
}

// Marks the edge pixel at distance a from the given side on the scan line
// at position p (the side's own coordinates).
void mark(std::vector<unsigned char>& map, int w, int h, SkewManager::EdgeType side, int p, int a)
{
    int x = 0, y = 0;
    switch (side) {
    case SkewManager::EdgeLeft: x = a; y = h - 1 - p; break;
    case SkewManager::EdgeTop: x = p; y = a; break;
    case SkewManager::EdgeRight: x = w - 1 - a; y = h - 1 - p; break;
    case SkewManager::EdgeBottom: x = p; y = h - 1 - a; break;
    }
    if (x >= 0 && x < w && y >= 0 && y < h)
        map[size_t(y) * w + x] = 0;
}

// An edge map whose ImageData counts as already made (BlurToEdges returns
// true at once), so the picture path reads it as it is.
void loadAsEdges(ImageData& data, std::vector<unsigned char>& map, int w, int h)
{
    QVERIFY(data.Load(map.data(), w, h, 1));
    QVERIFY(!data.BlurToEdges(7));
}

double measure(const QImage& page, bool text)
{
    std::vector<unsigned char> gray = Fixture::packedGray(page);
    ImageData data;
    data.Load(gray.data(), page.width(), page.height(), 1);
    SkewManager skew;
    double angle = 99;
    if (!skew.GetSkewAngle(text, data, angle, 0))
        return 99;
    return angle;
}

} // namespace

class TestSkew : public QObject
{
    Q_OBJECT

private slots:
    void isTextImage_data()
    {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<bool>("text");
        QTest::newRow("text lines") << textPage(0, 12, 40) << true;
        // every sampled row bright: blank paper counts as a picture
        QTest::newRow("blank page") << Fixture::noisyPage(400, 300, 300, 240, 8, 1) << false;
        QTest::newRow("framed photo") << framedPhoto(0) << false;
        QTest::newRow("dark page") << Fixture::noisyPage(400, 300, 300, 60, 20, 2) << false;
        // one sampled row only
        QImage strip = textPage(0, 12, 40).copy(0, 100, 800, 10);
        QTest::newRow("10 rows") << strip << false;
    }

    void isTextImage()
    {
        QFETCH(QImage, page);
        QFETCH(bool, text);
        std::vector<unsigned char> gray = Fixture::packedGray(page);
        QCOMPARE(ImageFunctions::IsTextImage(gray.data(), page.width(), page.height()), text);
    }

    void isTextImageInvalid()
    {
        unsigned char px = 255;
        QVERIFY(!ImageFunctions::IsTextImage(nullptr, 10, 100));
        QVERIFY(!ImageFunctions::IsTextImage(&px, 0, 0));
    }

    // Lines falling to the right (content turned clockwise) give a positive angle.
    void textSkew_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::newRow("+3") << 3.0;
        QTest::newRow("-3") << -3.0;
        QTest::newRow("0") << 0.0;
        QTest::newRow("+7.5") << 7.5;
        QTest::newRow("-12.3") << -12.3;
    }

    void textSkew()
    {
        QFETCH(double, degrees);
        // A ray crosses a few rows over the page width, so angles within
        // about half a degree of the true one cover the same dark pixels of a
        // line 8 pixels thick and score alike; the earliest wins.
        const double angle = measure(textPage(degrees, 8, 50), true);
        const QString measured = QString("measured %1 degrees").arg(angle / kDegree);
        QVERIFY2(std::fabs(angle - degrees * kDegree) <= 0.7 * kDegree, qPrintable(measured));
        if (degrees != 0)
            QVERIFY2((angle > 0) == (degrees > 0), qPrintable(measured));
    }

    void pictureSkew_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::newRow("+3") << 3.0;
        QTest::newRow("-3") << -3.0;
        QTest::newRow("+6") << 6.0;
        QTest::newRow("0") << 0.0;
    }

    void pictureSkew()
    {
        QFETCH(double, degrees);
        const double angle = measure(framedPhoto(degrees), false);
        QVERIFY2(std::fabs(angle - degrees * kDegree) <= 0.5 * kDegree,
                 qPrintable(QString("measured %1 degrees").arg(angle / kDegree)));
    }

    // Nothing to measure, or too small to scan 50 lines per side: angle 0.
    void pictureNothingToMeasure_data()
    {
        QTest::addColumn<QImage>("page");
        QTest::newRow("blank page") << Fixture::noisyPage(300, 400, 300, 240, 0, 1);
        QImage small = framedPhoto(5).scaled(40, 48);
        QTest::newRow("40x48 page") << small;
        QTest::newRow("1x1 page") << Fixture::noisyPage(1, 1, 300, 20, 0, 1);
    }

    void pictureNothingToMeasure()
    {
        QFETCH(QImage, page);
        QCOMPARE(measure(page, false), 0.0);
    }

    void failedEdgeMap()
    {
        std::vector<unsigned char> gray(100 * 100, 128);
        ImageData data;
        data.Load(gray.data(), 100, 100, 1);
        SkewManager skew;
        double angle = 42;
        QVERIFY(!skew.GetSkewAngle(false, data, angle, 5));
        QCOMPARE(angle, 42.0);
    }

    // A straight border tilted clockwise by atan(0.1) on each side, scanned
    // every 10 pixels so that every pair of points has the slope 10.
    void sideAngle_data()
    {
        QTest::addColumn<int>("side");
        QTest::newRow("left") << int(SkewManager::EdgeLeft);
        QTest::newRow("top") << int(SkewManager::EdgeTop);
        QTest::newRow("right") << int(SkewManager::EdgeRight);
        QTest::newRow("bottom") << int(SkewManager::EdgeBottom);
    }

    void sideAngle()
    {
        QFETCH(int, side);
        const auto s = SkewManager::EdgeType(side);
        const int w = 500, h = 500;
        std::vector<unsigned char> map = blankMap(w, h);
        // left and top borders move away from their side as p grows; right
        // and bottom ones towards it
        const bool away = s == SkewManager::EdgeLeft || s == SkewManager::EdgeTop;
        for (int p = 0; p < 500; ++p)
            mark(map, w, h, s, p, away ? 60 + p / 10 : 120 - p / 10);
        ImageData data;
        loadAsEdges(data, map, w, h);
        SkewManager skew;
        double ratio = 0, extent = 0;
        const double angle = skew.GetImageSkewAngle(data, 50, s, 1, &ratio, &extent);
        QVERIFY2(std::fabs(angle - std::atan(0.1)) < 1e-9, qPrintable(QString::number(angle)));
        QCOMPARE(ratio, 1.0);
        QCOMPARE(extent, 470.0); // points 1 (p 20) .. 48 (p 490)
    }

    // Border points at p = 10, 20, ... on the left side whose slopes do not
    // line up: the side measures 0, never the line through two arbitrary
    // points.
    void sideWithoutLine_data()
    {
        QTest::addColumn<QVector<int>>("distances");
        QTest::newRow("ragged border") << QVector<int>{10, 13, 19, 28, 40, 55, 73, 94, 118, 145, 175, 208, 244, 283};
        // rounded slopes 10, 5, 3.3, 2.5 after the first point's 0: no pair
        // votes at all (the first and last point would give about 16.7 degrees)
        QTest::newRow("no equal rounded slopes") << QVector<int>{100, 101, 103, 106, 110};
    }
    void sideWithoutLine()
    {
        QFETCH(QVector<int>, distances);
        const int w = 500, h = 500;
        std::vector<unsigned char> map = blankMap(w, h);
        for (int i = 0; i < distances.size(); ++i)
            mark(map, w, h, SkewManager::EdgeLeft, 10 * (i + 1), distances[i]);
        ImageData data;
        loadAsEdges(data, map, w, h);
        SkewManager skew;
        double ratio = -1, extent = -1;
        QCOMPARE(skew.GetImageSkewAngle(data, 50, SkewManager::EdgeLeft, 1, &ratio, &extent), 0.0);
        QCOMPARE(extent, 0.0);
        QCOMPARE(ratio, 1.0);
    }

    void sideCases()
    {
        const int w = 500, h = 500;
        SkewManager skew;
        double ratio = -1, extent = -1;

        // all points at one distance: level pairs, angle 0, full extent
        std::vector<unsigned char> level = blankMap(w, h);
        for (int p = 0; p < h; ++p)
            mark(level, w, h, SkewManager::EdgeLeft, p, 70);
        ImageData levelData;
        loadAsEdges(levelData, level, w, h);
        QCOMPARE(skew.GetImageSkewAngle(levelData, 50, SkewManager::EdgeLeft, 1, &ratio, &extent), 0.0);
        QCOMPARE(extent, 470.0);
        QCOMPARE(ratio, 1.0);

        // a single point: no pair, a ratio that never wins
        std::vector<unsigned char> single = blankMap(w, h);
        mark(single, w, h, SkewManager::EdgeTop, 100, 30);
        ImageData singleData;
        loadAsEdges(singleData, single, w, h);
        QCOMPARE(skew.GetImageSkewAngle(singleData, 50, SkewManager::EdgeTop, 1, &ratio, &extent), 0.0);
        QVERIFY(std::isnan(ratio));
        QCOMPARE(extent, 0.0);

        // crossing 2 passes the first edge and the 3 pixels after it
        std::vector<unsigned char> twoEdges = blankMap(w, h);
        for (int p = 0; p < h; ++p) {
            mark(twoEdges, w, h, SkewManager::EdgeLeft, p, 40);
            mark(twoEdges, w, h, SkewManager::EdgeLeft, p, 43); // skipped with the first
            mark(twoEdges, w, h, SkewManager::EdgeLeft, p, 80 + p / 10);
        }
        ImageData twoData;
        loadAsEdges(twoData, twoEdges, w, h);
        QVERIFY(std::fabs(skew.GetImageSkewAngle(twoData, 50, SkewManager::EdgeLeft, 2, &ratio, &extent)
                          - std::atan(0.1)) < 1e-9);
        QCOMPARE(skew.GetImageSkewAngle(twoData, 50, SkewManager::EdgeLeft, 1, &ratio, &extent), 0.0);

        // an unknown side and sides shorter than the divisions have no scan lines
        QCOMPARE(skew.GetImageSkewAngle(twoData, 50, SkewManager::EdgeType(9), 1, &ratio, &extent), 0.0);
        std::vector<unsigned char> tiny = blankMap(30, 30);
        ImageData tinyData;
        loadAsEdges(tinyData, tiny, 30, 30);
        QCOMPARE(skew.GetImageSkewAngle(tinyData, 50, SkewManager::EdgeLeft, 1, nullptr, nullptr), 0.0);
    }

    // Both left and right agree well: with equal extents the right side
    // wins, otherwise the longer one. Each side is a frame (two edges), as
    // the first round looks for the second edge.
    void sideChoice_data()
    {
        QTest::addColumn<int>("rightLength");
        QTest::addColumn<double>("expected");
        QTest::newRow("equal extents: right") << 500 << std::atan(0.2);
        QTest::newRow("longer left: left") << 250 << std::atan(0.1);
    }

    void sideChoice()
    {
        QFETCH(int, rightLength);
        QFETCH(double, expected);
        const int w = 500, h = 500;
        std::vector<unsigned char> map = blankMap(w, h);
        for (int p = 0; p < h; ++p) {
            mark(map, w, h, SkewManager::EdgeLeft, p, 20);
            mark(map, w, h, SkewManager::EdgeLeft, p, 60 + p / 10);
            if (p < rightLength) {
                mark(map, w, h, SkewManager::EdgeRight, p, 20);
                mark(map, w, h, SkewManager::EdgeRight, p, 180 - p / 5);
            }
        }
        ImageData data;
        loadAsEdges(data, map, w, h);
        SkewManager skew;
        double angle = 99;
        QVERIFY(skew.GetSkewAngle(false, data, angle, 0));
        QVERIFY2(std::fabs(angle - expected) < 1e-9, qPrintable(QString::number(angle)));
    }

    void rounding_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<double>("expected");
        QTest::newRow("0.25") << 0.25 << 1 << 0.3;
        QTest::newRow("-0.25") << -0.25 << 1 << -0.3;
        QTest::newRow("1.04") << 1.04 << 1 << 1.0;
        QTest::newRow("12.345, 2 digits") << 12.345 << 2 << 12.35;
        QTest::newRow("-7.96") << -7.96 << 1 << -8.0;
        QTest::newRow("large slope") << 450.0 << 1 << 450.0;
    }

    void rounding()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(double, expected);
        QVERIFY2(std::fabs(round(value, digits) - expected) < 1e-12,
                 qPrintable(QString::number(round(value, digits), 'g', 17)));
    }

    void bitCountAndRays()
    {
        unsigned char row[] = {0, 127, 128, 255, 10, 200};
        QCOMPARE(SkewManager::bit_count(row, 0, 6), 3u);
        QCOMPARE(SkewManager::bit_count(row, 2, 4), 0u);

        // a 20 x 5 image dark in row 2 only
        std::vector<unsigned char> img(100, 255);
        for (int x = 0; x < 20; ++x)
            img[2 * 20 + x] = 0;
        ImageData data;
        data.Load(img.data(), 20, 5, 1);
        SkewManager skew;
        QCOMPARE(skew.CastRay(data, 2, 20.0, 1), 20u);  // horizontal along the dark row
        QCOMPARE(skew.CastRay(data, 1, 5.0, 1), 5u);    // steps into row 2 for x 5..9
        QCOMPARE(skew.CastRay(data, 4, 5.0, 1), 0u);    // leaves the image after x 0..4
        QCOMPARE(skew.CastRay(data, 5, 5.0, 1), 0u);    // starts outside
        QCOMPARE(skew.CastRay(data, -1, 5.0, 1), 0u);

        // one ray per row and one more: the counts must still fit
        QVERIFY(std::fabs(skew.GetTextSkewAngle(data, 1)) <= 26 * kDegree);
        ImageData flat;
        flat.Load(img.data(), 20, 0, 1);
        SkewManager other;
        QCOMPARE(other.GetTextSkewAngle(flat, 10), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestSkew)
#include "tst_skew.moc"
