#include "CUIImage.h"
#include "FixturePages.h"
#include "ImageHelper.h"

#include <QtTest>

using ImageHelper::CUIImage;

Q_DECLARE_METATYPE(QRect)

class TestBackgroundBorder : public QObject
{
    Q_OBJECT

private:
    // 600 x 800 light page at 300 dpi (cell 35 px) with a dark block in
    // x 180..380, y 215..450; the block does not start on a cell boundary.
    static QImage pageWithBlock(int level = 60, int noise = 30)
    {
        QImage page = Fixture::noisyPage(600, 800, 300, 215, 25, 1);
        Fixture::fillNoisy(page, QRect(QPoint(180, 215), QPoint(380, 450)), level, noise, 2);
        return page;
    }

private slots:
    void otsuTwoLevels_data()
    {
        QTest::addColumn<int>("dark");
        QTest::addColumn<int>("bright");
        QTest::addColumn<int>("darkPercent");
        QTest::newRow("black and white, half") << 0 << 255 << 50;
        QTest::newRow("black and white, three quarters") << 0 << 255 << 75;
        QTest::newRow("grey 60 and 200") << 60 << 200 << 30;
        QTest::newRow("grey 100 and 140") << 100 << 140 << 80;
    }

    // A two-level histogram: the first moment starts at p[0], so black makes
    // level 0 score below level 1; above black the split lies one level above
    // the dark class.
    void otsuTwoLevels()
    {
        QFETCH(int, dark);
        QFETCH(int, bright);
        QFETCH(int, darkPercent);
        QImage img(10, 10, QImage::Format_RGB32);
        for (int i = 0; i < 100; ++i) {
            const int v = i < darkPercent ? dark : bright;
            img.setPixel(i % 10, i / 10, qRgb(v, v, v));
        }
        const int lDark = Fixture::luma(qRgb(dark, dark, dark));
        const int lBright = Fixture::luma(qRgb(bright, bright, bright));
        const double share = darkPercent / 100.0;
        // black adds p[0] to the first moment
        const double expectedMean = (dark == 0 ? share : share * lDark) + (1 - share) * lBright;

        CUIImage wrap(&img);
        unsigned char mean = 0;
        const int t = wrap.OTSU_threshold(mean);
        QCOMPARE(t, lDark + 1);
        QVERIFY2(qAbs(mean - int(expectedMean)) <= 1, qPrintable(QString::number(mean)));
    }

    void otsuDegenerate_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("mean");
        QTest::newRow("all black") << 0 << 1;
        QTest::newRow("uniform grey") << 128 << Fixture::luma(qRgb(128, 128, 128));
        QTest::newRow("all white") << 255 << 255;
    }

    void otsuDegenerate()
    {
        QFETCH(int, level);
        QFETCH(int, mean);
        QImage img(13, 7, QImage::Format_RGB32);
        img.fill(qRgb(level, level, level));
        CUIImage wrap(&img);
        unsigned char m = 0;
        QCOMPARE(int(wrap.OTSU_threshold(m)), 0);
        QCOMPARE(int(m), mean);
    }

    void otsuOverArea()
    {
        QImage page = pageWithBlock();
        CUIImage wrap(&page);
        unsigned char m1 = 0, m2 = 0;
        const int whole = wrap.OTSU_threshold(m1);
        QCOMPARE(int(wrap.OTSU_threshold_ex(m2, nullptr)), whole);
        QCOMPARE(m2, m1);
        QVERIFY(whole > 60 && whole < 215);

        // an area reaching past the image is read only where it has pixels
        QRect beyond(-20, -20, 700, 900);
        wrap.OTSU_threshold_ex(m2, &beyond);

        // a light-only area has its own, lighter mean
        QRect light(QPoint(400, 500), QPoint(599, 799));
        wrap.OTSU_threshold_ex(m2, &light);
        QVERIFY2(m2 > m1, qPrintable(QString("%1 %2").arg(m2).arg(m1)));

        // the area's right column and bottom row are not counted, but its
        // pixel count is the inclusive one: on a black 4 x 4 image whose right
        // column and bottom row are white, the whole area reads 9 black
        // pixels of 16 (mean 0), the image 9 black and 7 white (mean 112)
        QImage corner(4, 4, QImage::Format_RGB32);
        corner.fill(qRgb(0, 0, 0));
        for (int i = 0; i < 4; ++i) {
            corner.setPixel(3, i, qRgb(255, 255, 255));
            corner.setPixel(i, 3, qRgb(255, 255, 255));
        }
        CUIImage cornerWrap(&corner);
        QRect all = corner.rect();
        cornerWrap.OTSU_threshold_ex(m2, &all);
        QCOMPARE(int(m2), 0);
        cornerWrap.OTSU_threshold(m2);
        QCOMPARE(int(m2), 112);

        // the ARGB32 reading of another format gives the same answer
        QImage premul = page.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        CUIImage other(&premul);
        QCOMPARE(int(other.OTSU_threshold(m2)), whole);
    }

    void gray2Value()
    {
        QImage img(4, 1, QImage::Format_ARGB32);
        img.setPixel(0, 0, qRgba(10, 10, 10, 100));
        img.setPixel(1, 0, qRgba(99, 99, 99, 255));
        img.setPixel(2, 0, qRgba(100, 100, 100, 255));
        img.setPixel(3, 0, qRgba(0, 255, 0, 7)); // luma 182
        CUIImage wrap(&img);
        QVERIFY(wrap.Gray2Value(Fixture::luma(qRgb(100, 100, 100))));
        QCOMPARE(img.pixel(0, 0), qRgba(0, 0, 0, 100));
        QCOMPARE(img.pixel(1, 0), qRgba(0, 0, 0, 255));
        QCOMPARE(img.pixel(2, 0), qRgba(255, 255, 255, 255));
        QCOMPARE(img.pixel(3, 0), qRgba(255, 255, 255, 7));
    }

    // Grey pages of a few levels (level, count pairs, filled row by row; the
    // first pixel of each level is looked at)
    // whose threshold T and mean put the binarisation level t in each branch
    // of the rule; the levels just below and at t show where it lies. Red
    // marks the background class: the white pixels when T >= 128, the black
    // ones below.
    void resetBackcolorLevel_data()
    {
        QTest::addColumn<QVector<int>>("levels");
        QTest::addColumn<int>("threshold");
        QTest::addColumn<int>("mean");
        QTest::addColumn<QString>("outcome"); // per level: r red, k black, w white
        // T > 245: t = T (grey 248 has luma 247)
        QTest::newRow("very light, t = T") << QVector<int>{248, 6000, 255, 4000} << 248 << 250 << "kr";
        // d <= 19: t = max(35, 2d), here 2 x (149 - 131)
        QTest::newRow("close classes, t = 2d")
            << QVector<int>{35, 10, 36, 10, 130, 4990, 170, 4990} << 131 << 149 << "krrr";
        // 20 <= d <= 128: t = max(35, d), here 174 - 101 (grey 250 has luma 249)
        QTest::newRow("apart, t = d")
            << QVector<int>{72, 10, 73, 10, 100, 4990, 250, 4990} << 101 << 174 << "rwww";
        // d > 128 and T <= d + d / 3: t = max(35, T), here 35
        QTest::newRow("black and light, t = 35")
            << QVector<int>{0, 2000, 20, 10, 150, 10, 250, 7980} << 21 << 199 << "rrww";
    }

    void resetBackcolorLevel()
    {
        QFETCH(QVector<int>, levels);
        QFETCH(int, threshold);
        QFETCH(int, mean);
        QFETCH(QString, outcome);
        int total = 0;
        for (int i = 1; i < levels.size(); i += 2)
            total += levels[i];
        QImage img(100, total / 100, QImage::Format_RGB32);
        int at = 0;
        for (int i = 0; i < levels.size(); i += 2)
            for (int n = 0; n < levels[i + 1]; ++n, ++at)
                img.setPixel(at % 100, at / 100, qRgb(levels[i], levels[i], levels[i]));
        CUIImage wrap(&img);
        unsigned char m = 0;
        // the fixture reaches the branch it is named after
        QCOMPARE(int(wrap.OTSU_threshold(m)), threshold);
        QCOMPARE(int(m), mean);
        const QRgb red = qRgb(255, 0, 0);
        QVERIFY(wrap.ResetBackcolor(red));
        at = 0;
        QString got;
        for (int i = 0; i < levels.size(); i += 2) {
            const QRgb px = img.pixel(at % 100, at / 100);
            got += px == red ? 'r' : px == qRgb(0, 0, 0) ? 'k' : px == qRgb(255, 255, 255) ? 'w' : '?';
            at += levels[i + 1];
        }
        QCOMPARE(got, outcome);
    }

    void fillBorderBand_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("band");
        QTest::newRow("200 dpi") << 200 << 23;
        QTest::newRow("300 dpi") << 300 << 35;
        QTest::newRow("10 dpi, at least one pixel") << 10 << 1;
    }

    // b pixels on the left and top, b - 1 on the right and bottom.
    void fillBorderBand()
    {
        QFETCH(int, dpi);
        QFETCH(int, band);
        QImage img = Fixture::noisyPage(120, 90, dpi, 0, 0, 1);
        QVERIFY(ImageHelper::Image_Fillborder(&img, 3, 0xFFFFFFFF));
        const QRgb white = 0xFFFFFFFF;
        const QRgb black = qRgb(0, 0, 0);
        QCOMPARE(img.pixel(band - 1, 45), white);
        QCOMPARE(img.pixel(band, 45), black);
        QCOMPARE(img.pixel(60, band - 1), white);
        QCOMPARE(img.pixel(60, band), black);
        QCOMPARE(img.pixel(120 - band, 45), black);
        QCOMPARE(img.pixel(60, 90 - band), black);
        if (band > 1) {
            QCOMPARE(img.pixel(120 - band + 1, 45), white);
            QCOMPARE(img.pixel(60, 90 - band + 1), white);
        }
        QVERIFY(!ImageHelper::Image_Fillborder(nullptr, 3, white));
    }

    void detectMaxRect_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("resetBackground");
        QTest::addColumn<QRect>("expected");

        const QImage block = pageWithBlock();
        // cells 5..10 x 6..12 are dark: one cell of margin left and top, one
        // cell and a pixel right and bottom
        const QRect blockRect(QPoint(140, 175), QPoint(420, 490));
        QTest::newRow("dark block") << block << false << blockRect;
        // the dark class ends below 128: the background reset paints it white
        QTest::newRow("dark block, background reset") << block << true << QRect(0, 0, 600, 800);
        // a block of mid-tones 0..130 moves the threshold above 128
        QTest::newRow("mid-tone block, background reset") << pageWithBlock(65, 65) << true << blockRect;
        QTest::newRow("dark block, 8-bit grey")
            << block.convertToFormat(QImage::Format_Grayscale8) << false << blockRect;

        QTest::newRow("blank page") << Fixture::noisyPage(300, 200, 300, 230, 10, 3) << true
                                    << QRect(0, 0, 300, 200);

        QImage speck = Fixture::noisyPage(600, 800, 300, 215, 25, 4);
        Fixture::fillNoisy(speck, QRect(352, 352, 30, 30), 30, 10, 5); // one cell
        QTest::newRow("isolated speck") << speck << false << QRect(0, 0, 600, 800);

        QImage square = Fixture::noisyPage(600, 800, 300, 215, 25, 6);
        Fixture::fillNoisy(square, QRect(350, 350, 70, 70), 30, 10, 7); // cells 10..11
        QTest::newRow("2x2 cells") << square << false << QRect(QPoint(315, 315), QPoint(455, 455));

        // content up to the last cell column (the band is whiter than the page)
        QImage right = Fixture::noisyPage(600, 800, 300, 215, 25, 8);
        Fixture::fillNoisy(right, QRect(QPoint(240, 240), QPoint(599, 400)), 40, 20, 9);
        QTest::newRow("content to the right edge") << right << false
                                                   << QRect(QPoint(175, 175), QPoint(599, 455));

        // below 9 dpi there is no 3 mm cell: no grid, the whole page
        QImage coarse = pageWithBlock();
        coarse.setDotsPerMeterX(300);
        coarse.setDotsPerMeterY(300);
        QTest::newRow("8 dpi") << coarse << false << QRect(0, 0, 600, 800);
    }

    void detectMaxRect()
    {
        QFETCH(QImage, image);
        QFETCH(bool, resetBackground);
        QFETCH(QRect, expected);
        const QImage before = image;
        const QRect r = ImageHelper::Image_DetectMaxRect(&image, resetBackground);
        QCOMPARE(r, expected);
        QCOMPARE(image, before);
    }

    void detectMaxRectInvalid()
    {
        QCOMPARE(ImageHelper::Image_DetectMaxRect(nullptr, true), QRect());
        QImage empty;
        QCOMPARE(ImageHelper::Image_DetectMaxRect(&empty, false), QRect());
        QCOMPARE(ImageHelper::Image_DetectMaxRect(nullptr, false), QRect(QPoint(0, 0), QPoint(-1, -1)));
    }

    // A light page: the white class is the background and takes the colour;
    // the band never keeps its scanned content.
    void resetBackcolorLightPage()
    {
        QImage page = pageWithBlock();
        Fixture::fillNoisy(page, QRect(0, 0, 600, 20), 20, 5, 11); // dark scanner edge
        const QRgb colour = qRgb(200, 230, 255);
        ImageHelper::Image_ResetBackcolor(&page, colour, 3);
        QCOMPARE(page.pixel(300, 600), colour);          // page background
        QCOMPARE(page.pixel(5, 5), 0xFFFFFFFF);          // band over a dark edge: white
        QCOMPARE(page.pixel(300, 100), colour);          // light page inside the band area
        const int inBlock = Fixture::luma(page.pixel(280, 330));
        QVERIFY2(inBlock < 130, qPrintable(QString::number(inBlock))); // content untouched
        QVERIFY(page.pixel(280, 330) != colour);
    }

    // A dark page (mean <= 35): the black class is the background.
    void resetBackcolorDarkPage()
    {
        QImage page = Fixture::noisyPage(400, 400, 300, 15, 10, 12);
        Fixture::fillNoisy(page, QRect(150, 150, 100, 100), 230, 10, 13);
        const QRgb colour = qRgb(0, 0, 255);
        ImageHelper::Image_ResetBackcolor(&page, colour, 3);
        QCOMPARE(page.pixel(100, 100), colour);
        QVERIFY(page.pixel(200, 200) != colour);
        QVERIFY(Fixture::luma(page.pixel(200, 200)) > 200);
        const QRgb band = page.pixel(2, 200);
        QVERIFY(band == colour || band == 0xFFFFFFFF);
    }

    void resetBackcolorInvalid()
    {
        QTest::ignoreMessage(QtDebugMsg, "call Image_ResetBackcolor() failed! invalid image! ");
        ImageHelper::Image_ResetBackcolor(nullptr, 0xFFFFFFFF, 3);
        QImage empty;
        QTest::ignoreMessage(QtDebugMsg, "call Image_ResetBackcolor() failed! invalid image! ");
        ImageHelper::Image_ResetBackcolor(&empty, 0xFFFFFFFF, 3);
        QVERIFY(empty.isNull());
    }

    // A working copy leaves the source alone and carries its resolution.
    void workingCopy()
    {
        QImage page = Fixture::noisyPage(50, 40, 200, 120, 30, 14);
        const QImage before = page;
        CUIImage copy(page);
        QVERIFY(copy.Gray2Value(128));
        QCOMPARE(page, before);
        QCOMPARE(copy.image()->dotsPerMeterX(), int(200 * 39.37));
        copy.Destory();
        QVERIFY(copy.image() == nullptr);
    }
};

QTEST_GUILESS_MAIN(TestBackgroundBorder)
#include "tst_background_border.moc"
