#include "CannyDetector.h"
#include "ImageData.h"

#include <QtTest>

#include <vector>

class TestEdgeMap : public QObject
{
    Q_OBJECT

private:
    static int countEdges(const ImageData& d)
    {
        int n = 0;
        for (unsigned i = 0; i < d.GetWidth() * d.GetHeight(); ++i) {
            if (d.GetPixels()[i] == 0)
                ++n;
            else if (d.GetPixels()[i] != 255)
                return -1; // only 0 and 255 belong in an edge map
        }
        return n;
    }

private slots:
    void uniformAndTinyImages_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("uniform 64x48") << 64 << 48;
        QTest::newRow("2 rows") << 40 << 2;
        QTest::newRow("3 columns") << 3 << 40;
        QTest::newRow("1 row") << 40 << 1;
        QTest::newRow("1 pixel") << 1 << 1;
        QTest::newRow("no pixels") << 0 << 5;
    }

    // No step, or too small for one: an edge map without edges.
    void uniformAndTinyImages()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        std::vector<unsigned char> pixels(size_t(width) * height + 1, 0);
        // a step inside the tiny ones, which still must not give edges
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = (width > 2 && i % width >= size_t(width) / 2) ? 200 : 90;
        if (width == 64)
            std::fill(pixels.begin(), pixels.end(), 120);
        ImageData data;
        QVERIFY(data.Load(pixels.data(), width, height, 1));
        QVERIFY(data.BlurToEdges(0));
        QVERIFY(data.HasEdges());
        QCOMPARE(countEdges(data), 0);
    }

    // Dark left half, bright right half: the edge lies on the step, never
    // on the first row or column or the last two.
    void verticalStep_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("whole image") << 0;
        QTest::newRow("two halves") << 1;
    }

    void verticalStep()
    {
        QFETCH(int, mode);
        const int w = 200, h = 120, step = 100;
        std::vector<unsigned char> pixels(w * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[y * w + x] = x < step ? 40 : 210;
        ImageData data;
        QVERIFY(data.Load(pixels.data(), w, h, 1));
        QVERIFY(data.BlurToEdges(mode));
        const unsigned char* map = data.GetPixels();
        QVERIFY(map != pixels.data());
        QCOMPARE(pixels[0], (unsigned char)40); // the caller's buffer is left alone

        int rowsWithEdge = 0;
        for (int y = 0; y < h; ++y) {
            bool found = false;
            for (int x = 0; x < w; ++x) {
                if (map[y * w + x] != 0)
                    continue;
                QVERIFY2(x == step || x == step - 1, qPrintable(QString("edge at %1,%2").arg(x).arg(y)));
                QVERIFY(y >= 1 && y <= h - 3);
                found = true;
            }
            rowsWithEdge += found;
        }
        QVERIFY2(rowsWithEdge >= h - 4 - (mode == 1 ? 4 : 0), qPrintable(QString::number(rowsWithEdge)));
    }

    // A noisy framed square: the outline is found.
    void noisyFrame()
    {
        const int w = 160, h = 140;
        std::vector<unsigned char> pixels(w * h);
        QRandomGenerator rng(5);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= 50 && x < 110 && y >= 40 && y < 100;
                pixels[y * w + x] = (inside ? 60 : 220) + rng.bounded(-15, 16);
            }
        ImageData data;
        QVERIFY(data.Load(pixels.data(), w, h, 1));
        QVERIFY(data.BlurToEdges(0));
        // Each side of the square is traced along its middle stretch, on the
        // step between the dark and the light pixels. (Noise far from the
        // square may give short chains too: the thresholds are quantiles.)
        const unsigned char* map = data.GetPixels();
        auto edgeNear = [&](int x, int y, bool alongX) {
            for (int d = -2; d <= 2; ++d)
                if (map[(alongX ? y + d : y) * w + (alongX ? x : x + d)] == 0)
                    return true;
            return false;
        };
        // single-chain tracing may leave a pixel gap here and there
        int left = 0, right = 0, top = 0, bottom = 0;
        for (int t = 52; t <= 88; ++t) {
            left += edgeNear(50, t, false);
            right += edgeNear(109, t, false);
        }
        for (int t = 62; t <= 98; ++t) {
            top += edgeNear(t, 40, true);
            bottom += edgeNear(t, 99, true);
        }
        const QString found = QString("%1 %2 %3 %4").arg(left).arg(right).arg(top).arg(bottom);
        QVERIFY2(left >= 33 && right >= 33 && top >= 33 && bottom >= 33, qPrintable(found));
    }

    void repeatedAndFailingCalls()
    {
        std::vector<unsigned char> pixels(50 * 50, 100);
        for (int i = 0; i < 50 * 50; ++i)
            pixels[i] = (i % 50) < 25 ? 30 : 220;

        ImageData none;
        QVERIFY(!none.BlurToEdges(0));
        QVERIFY(!none.Load(nullptr, 10, 10, 1));

        ImageData twice;
        QVERIFY(twice.Load(pixels.data(), 50, 50, 1));
        QVERIFY(twice.BlurToEdges(0));
        const std::vector<unsigned char> first(twice.GetPixels(), twice.GetPixels() + 2500);
        QVERIFY(twice.BlurToEdges(0));
        QVERIFY(std::equal(first.begin(), first.end(), twice.GetPixels()));

        // an unknown mode fails and leaves the grey pixels as the map
        ImageData odd;
        QVERIFY(odd.Load(pixels.data(), 50, 50, 1));
        QVERIFY(!odd.BlurToEdges(7));
        QVERIFY(odd.BlurToEdges(0));
        QCOMPARE(odd.GetPixels(), pixels.data());

        // loading a new image forgets the old edge map
        QVERIFY(twice.Load(pixels.data(), 50, 50, 1));
        QVERIFY(!twice.HasEdges());
        QCOMPARE(twice.GetPixels(), pixels.data());
    }

    void cloneAndRobustEdges()
    {
        // 3 bytes per pixel: a colour step between columns 3 and 4
        const unsigned w = 8, h = 4;
        std::vector<unsigned char> rgb(w * h * 3);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    rgb[(y * w + x) * 3 + c] = x < 4 ? 10 : 200;
        ImageData data;
        QVERIFY(data.Load(rgb.data(), w, h, 3));
        QCOMPARE(data.GetSize(), w * h * 3);

        ImageData* copy = data.Clone();
        QVERIFY(copy->GetPixels() != rgb.data());
        QVERIFY(std::equal(rgb.begin(), rgb.end(), copy->GetPixels()));
        delete copy;

        data.BlurToEdgesRobust();
        QVERIFY(data.HasEdges());
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const unsigned char expected = (x == 3 && y < h - 1) ? 0 : 255;
                QCOMPARE(data.getpixel(data.GetPixels(), x, y)[0], expected);
            }

        // one byte per pixel has no colour distance to take
        std::vector<unsigned char> gray(16, 0);
        ImageData g;
        QVERIFY(g.Load(gray.data(), 4, 4, 1));
        g.BlurToEdgesRobust();
        QVERIFY(!g.HasEdges());
    }

    // Non-maximum suppression of the pixel (1, 1) of a 4 x 4 magnitude image
    // (the only one examined) with magnitude 50, in each of the eight
    // gradient directions (the minor component 0.4 of the major one). On each
    // side along the gradient the magnitude is interpolated between the
    // nearest neighbour (40) and the diagonal one: 60 gives 48, below the
    // pixel; 100 gives 64, above it, which suppresses the pixel (255). A side
    // equal to the pixel suppresses it only on the second side compared.
    void nonMaximumSuppression_data()
    {
        QTest::addColumn<int>("gx");
        QTest::addColumn<int>("gy");
        QTest::addColumn<QStringList>("side"); // nearest, diagonal
        QTest::addColumn<int>("nearest");
        QTest::addColumn<int>("diagonal");
        QTest::addColumn<int>("expected");
        struct Direction
        {
            int gx, gy;
            QStringList first, second;
        };
        const Direction directions[] = {
            {-10, -4, {"E", "SE"}, {"W", "NW"}}, {-4, -10, {"S", "SE"}, {"N", "NW"}},
            {-4, 10, {"N", "NE"}, {"S", "SW"}},  {-10, 4, {"E", "NE"}, {"W", "SW"}},
            {4, -10, {"S", "SW"}, {"N", "NE"}},  {10, -4, {"W", "SW"}, {"E", "NE"}},
            {4, 10, {"N", "NW"}, {"S", "SE"}},   {10, 4, {"W", "NW"}, {"E", "SE"}},
        };
        for (const Direction& d : directions) {
            const QString name = QString("(%1,%2) ").arg(d.gx).arg(d.gy);
            QTest::newRow(qPrintable(name + "first side below")) << d.gx << d.gy << d.first << 40 << 60 << 128;
            QTest::newRow(qPrintable(name + "first side above")) << d.gx << d.gy << d.first << 40 << 100 << 255;
            QTest::newRow(qPrintable(name + "second side below")) << d.gx << d.gy << d.second << 40 << 60 << 128;
            QTest::newRow(qPrintable(name + "second side above")) << d.gx << d.gy << d.second << 40 << 100 << 255;
        }
        QTest::newRow("first side equal") << -10 << -4 << QStringList{"E", "SE"} << 50 << 50 << 128;
        QTest::newRow("second side equal") << -10 << -4 << QStringList{"W", "NW"} << 50 << 50 << 255;
        QTest::newRow("no gradient") << 0 << 0 << QStringList{"E", "SE"} << 0 << 0 << 255;
    }

    void nonMaximumSuppression()
    {
        QFETCH(int, gx);
        QFETCH(int, gy);
        QFETCH(QStringList, side);
        QFETCH(int, nearest);
        QFETCH(int, diagonal);
        QFETCH(int, expected);
        const int cols = 4;
        const QMap<QString, int> at = {{"N", 1}, {"S", 2 * cols + 1}, {"E", cols + 2}, {"W", cols},
                                       {"NE", 2}, {"NW", 0}, {"SE", 2 * cols + 2}, {"SW", 2 * cols}};
        std::vector<short> mag(16, 0), dx(16, 0), dy(16, 0);
        mag[cols + 1] = (gx || gy) ? 50 : 0;
        dx[cols + 1] = short(gx);
        dy[cols + 1] = short(gy);
        mag[at[side[0]]] = short(nearest);
        mag[at[side[1]]] = short(diagonal);
        std::vector<unsigned char> result(16, 77);
        non_max_supp(mag.data(), dx.data(), dy.data(), 4, cols, result.data());
        QCOMPARE(int(result[cols + 1]), expected);
        for (int i = 0; i < 16; ++i) {
            if (i != cols + 1)
                QCOMPARE(int(result[i]), 0); // not examined
        }
    }

    void hysteresisKeepsStrongChains()
    {
        // Row 2: a strong seed at x 1, weak pixels after it up to a gap at
        // x 6, weak pixels beyond. Row 5 holds stronger candidates that put
        // the high threshold (the 87 % quantile) at 60, the low one at 6.
        const int rows = 8, cols = 40;
        std::vector<short> mag(rows * cols, 0);
        std::vector<unsigned char> cand(rows * cols, 255);
        for (int x = 1; x <= 9; ++x) {
            cand[2 * cols + x] = 128;
            mag[2 * cols + x] = x == 1 ? 100 : (x == 6 ? 2 : 30);
        }
        for (int x = 1; x <= 38; ++x) {
            cand[5 * cols + x] = 128;
            mag[5 * cols + x] = 60;
        }
        std::vector<unsigned char> map(rows * cols);
        apply_hysteresis(mag.data(), cand.data(), rows, cols, 0.1f, 0.87f, map.data());
        for (int x = 0; x < cols; ++x) {
            QCOMPARE(int(map[2 * cols + x]), (x >= 1 && x <= 5) ? 0 : 255);
            QCOMPARE(int(map[5 * cols + x]), (x >= 1 && x <= 38) ? 0 : 255);
        }
    }
};

QTEST_GUILESS_MAIN(TestEdgeMap)
#include "tst_edge_map.moc"
