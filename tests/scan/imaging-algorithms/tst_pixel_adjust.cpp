/*
 * Qt Test cases that check PixelAdjust's tone, grey, mono, rotation, speck-wipe, crop and fit
 * operations on small synthetic images with known pixel values. Each `_data` slot fills a table,
 * and the slot of the same name fetches one row per run. The helpers `solid` and `mapGrey` build
 * the inputs, and `Fixture::noisyPage` supplies textured pages. Every operation changes the image
 * in place through a pointer, so each test keeps a `before` copy to compare against.
 */
#include "CUIImage.h"
#include "FixturePages.h"
#include "ImageHelper.h"
#include "PixelAdjust.h"

#include <QPainter>
#include <QtTest>

using vonu::PixelAdjust;

// Registers the enum as a metatype so that `unsupportedFormats_data` can use it as a column type.
Q_DECLARE_METATYPE(QImage::Format)

namespace {

// Builds a w x h image in the given format filled with one colour, for an exact, predictable
// input; `fill(uint)` writes the value as the raw pixel.
QImage solid(int w, int h, QRgb colour, QImage::Format format = QImage::Format_RGB32)
{
    QImage img(w, h, format);
    img.fill(colour);
    return img;
}

// Runs op on a one-pixel image of (v, v, v) and returns the red byte.
template <typename Op>
int mapGrey(int v, Op op)
{
    QImage img = solid(1, 1, qRgb(v, v, v));
    op(&img);
    return qRed(img.pixel(0, 0));
}

} // namespace

class TestPixelAdjust : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls `init` before every test function, so the filter holds for all of them.
    void init()
    {
        // the operations report at debug level; keep the output readable
        QLoggingCategory::setFilterRules("default.debug=false");
    }

    // `clamp` is expected to bound ints to 0..255. `checkBytesPerPixel` should give 4 for both
    // 32-bit formats, 3 for RGB888, and 0 for 8-bit grey and for a null image.
    void clampAndFormats()
    {
        QCOMPARE(vonu::clamp(-5), 0);
        QCOMPARE(vonu::clamp(300), 255);
        QCOMPARE(vonu::clamp(77), 77);

        QImage rgb32 = solid(2, 2, 0), argb = solid(2, 2, 0, QImage::Format_ARGB32_Premultiplied);
        QImage rgb888 = solid(2, 2, 0, QImage::Format_RGB888), gray = solid(2, 2, 0, QImage::Format_Grayscale8);
        QCOMPARE(PixelAdjust::checkBytesPerPixel(&rgb32), 4);
        QCOMPARE(PixelAdjust::checkBytesPerPixel(&argb), 4);
        QCOMPARE(PixelAdjust::checkBytesPerPixel(&rgb888), 3);
        QCOMPARE(PixelAdjust::checkBytesPerPixel(&gray), 0);
        QCOMPARE(PixelAdjust::checkBytesPerPixel(nullptr), 0);
    }

    // Two pixels; the red channel's mean is the midpoint of the two.
    void contrastAndBrightness_data()
    {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("right");
        QTest::addColumn<int>("contrast");
        QTest::addColumn<int>("brightness");
        QTest::addColumn<int>("newLeft");
        QTest::addColumn<int>("newRight");
        // Contrast scales each pixel's distance from the channel mean by (100 + contrast) / 100,
        // and brightness then adds its value. A uniform channel has no distance from its mean, so
        // contrast cannot move it.
        QTest::newRow("uniform, contrast") << 100 << 100 << 50 << 0 << 100 << 100;
        QTest::newRow("uniform, brightness") << 100 << 100 << 0 << 50 << 150 << 150;
        // The mean is 100. A distance of 100 times 1.5 gives 250, and -100 times 1.5 gives -50,
        // which clamps to 0.
        QTest::newRow("contrast 50 about 100") << 200 << 0 << 50 << 0 << 250 << 0;
        // A distance of 50 times 1.5 is 75, giving 100 - 75 = 25 and 100 + 75 = 175.
        QTest::newRow("contrast 50: 50 and 150") << 50 << 150 << 50 << 0 << 25 << 175;
        QTest::newRow("contrast -100 flattens, brightness 100 doubles")
            << 50 << 150 << -100 << 100 << 200 << 200;
        // An additive shift: 150 - 100 = 50, while 50 - 100 = -50 clamps to 0.
        QTest::newRow("brightness -100") << 50 << 150 << 0 << -100 << 0 << 50;
        QTest::newRow("both 0") << 50 << 150 << 0 << 0 << 50 << 150;
    }

    void contrastAndBrightness()
    {
        QFETCH(int, left);
        QFETCH(int, right);
        QFETCH(int, contrast);
        QFETCH(int, brightness);
        QFETCH(int, newLeft);
        QFETCH(int, newRight);
        QImage img = solid(2, 1, 0);
        img.setPixel(0, 0, qRgb(left, 10, 30));
        img.setPixel(1, 0, qRgb(right, 10, 30));
        PixelAdjust::handleContractAndBrightness(&img, contrast, brightness);
        QCOMPARE(qRed(img.pixel(0, 0)), newLeft);
        QCOMPARE(qRed(img.pixel(1, 0)), newRight);
        // Green is 10 in both pixels, so its mean is 10 and contrast leaves it there; any
        // brightness would shift it, hence the guard.
        if (brightness == 0)
            QCOMPARE(qGreen(img.pixel(0, 0)), 10); // a uniform channel keeps its value
    }

    void gammaTable_data()
    {
        QTest::addColumn<int>("gamma");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        // Gamma is given in tenths (20 means 2.0), and out is 255 * (in/255)^(1/gamma) rounded.
        // Here (64/255)^0.5 * 255 = 127.8, which rounds to 128.
        QTest::newRow("2.0: 64") << 20 << 64 << 128;
        QTest::newRow("2.0: 128") << 20 << 128 << 181;
        // With gamma 0.5 the exponent is 2: (128/255)^2 * 255 = 64.25, which rounds to 64.
        QTest::newRow("0.5: 128") << 5 << 128 << 64;
        QTest::newRow("0.5: 192") << 5 << 192 << 145;
        // (192/255)^10 * 255 is about 14.9, which rounds to 15.
        QTest::newRow("0.1: 192") << 1 << 192 << 15;
        QTest::newRow("1.0 leaves alone") << 10 << 77 << 77;
        // Every gamma keeps the endpoints fixed, because 0 and 1 raised to any power stay 0 and 1.
        for (int g : {1, 5, 20, 50}) {
            QTest::newRow(qPrintable(QString("%1: 0").arg(g))) << g << 0 << 0;
            QTest::newRow(qPrintable(QString("%1: 255").arg(g))) << g << 255 << 255;
        }
        // Gamma 0 is expected to give the same 15 as gamma 1, so it is treated as 0.1.
        QTest::newRow("0 taken as 0.1") << 0 << 192 << 15;
    }

    void gammaTable()
    {
        QFETCH(int, gamma);
        QFETCH(int, in);
        QFETCH(int, out);
        QCOMPARE(mapGrey(in, [gamma](QImage* i) { PixelAdjust::handleGamma(i, gamma); }), out);
    }

    void grayConversion_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QRgb>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("weighted white") << 2 << qRgb(255, 255, 255) << 255;
        // Weighted grey uses the weights passed in the test (0.3, 0.59, 0.11). 255 * 0.3 = 76.5
        // truncates to 76, green gives 150.45 → 150, and blue gives 28.05 → 28.
        QTest::newRow("weighted red") << 2 << qRgb(255, 0, 0) << 76;
        QTest::newRow("weighted green") << 2 << qRgb(0, 255, 0) << 150;
        QTest::newRow("weighted blue") << 2 << qRgb(0, 0, 255) << 28;
        QTest::newRow("weighted 100") << 2 << qRgb(100, 100, 100) << 100;
        QTest::newRow("weighted 128 truncates") << 2 << qRgb(128, 128, 128) << 127;
        QTest::newRow("max") << 0 << qRgb(10, 200, 30) << 200;
        // Mean grey: (10 + 200 + 31) / 3 = 80.33, truncated to 80.
        QTest::newRow("mean") << 1 << qRgb(10, 200, 31) << 80;
        // An unknown type is expected to leave red at 10; green and blue are not checked for it.
        QTest::newRow("unknown type") << 7 << qRgb(10, 200, 31) << 10;
    }

    void grayConversion()
    {
        QFETCH(int, type);
        QFETCH(QRgb, in);
        QFETCH(int, out);
        // The same result is required in all three colour formats. RGB888 rows of 3 pixels are 9
        // bytes padded to 12, so reading the bottom-right pixel catches any stride mistake.
        for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_RGB888}) {
            QImage img = solid(3, 2, in, f);
            PixelAdjust::handleGray(&img, vonu::GrayType(type), 0.3, 0.59, 0.11);
            const QRgb px = img.pixel(2, 1);
            QCOMPARE(qRed(px), out);
            if (type <= 2) {
                QCOMPARE(qGreen(px), out);
                QCOMPARE(qBlue(px), out);
            }
            // Alpha must stay opaque, including in ARGB32 where the operation could write it.
            QCOMPARE(qAlpha(px), 255);
        }
    }

    void mono()
    {
        QImage img = solid(3, 1, 0);
        img.setPixel(0, 0, qRgb(128, 128, 128));
        img.setPixel(1, 0, qRgb(129, 129, 129));
        img.setPixel(2, 0, qRgb(129, 129, 129));
        // At threshold 128, a grey equal to the threshold turns black and one above it turns
        // white.
        PixelAdjust::handleMono(&img, 128);
        QCOMPARE(img.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(img.pixel(1, 0), qRgb(255, 255, 255));

        // colour is first turned grey: pure green is 150, pure blue 28
        QImage colour = solid(2, 1, 0);
        colour.setPixel(0, 0, qRgb(0, 255, 0));
        colour.setPixel(1, 0, qRgb(0, 0, 255));
        PixelAdjust::handleMono(&colour, 128);
        QCOMPARE(colour.pixel(0, 0), qRgb(255, 255, 255));
        QCOMPARE(colour.pixel(1, 0), qRgb(0, 0, 0));
    }

    // 8- and 1-bit images are left alone by the tone operations.
    void unsupportedFormats_data()
    {
        QTest::addColumn<QImage::Format>("format");
        QTest::newRow("8-bit grey") << QImage::Format_Grayscale8;
        QTest::newRow("1-bit") << QImage::Format_Mono;
        QTest::newRow("indexed") << QImage::Format_Indexed8;
    }

    void unsupportedFormats()
    {
        QFETCH(QImage::Format, format);
        // The noisy page is converted to each format first, so the input has varied pixels to
        // disturb.
        QImage img = Fixture::noisyPage(20, 10, 300, 120, 60, 3).convertToFormat(format);
        const QImage before = img;
        PixelAdjust::handleContractAndBrightness(&img, 40, 20);
        PixelAdjust::handleGamma(&img, 20);
        PixelAdjust::handleGray(&img, vonu::GrayWeighted, 0.3, 0.59, 0.11);
        PixelAdjust::handleMono(&img, 128);
        // All four operations must leave an unsupported format untouched, and null pointers must
        // return without crashing.
        QCOMPARE(img, before);
        PixelAdjust::handleGamma(nullptr, 20);
        PixelAdjust::handleContractAndBrightness(nullptr, 1, 1);
    }

    void rotation_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("whiteCorners");
        // Multiples of 360 are no turn at all. Quarter turns swap the size, and with cropping,
        // other angles keep the frame, except 100, which is nearer a quarter turn and so swaps it.
        QTest::newRow("360 untouched") << 360 << QSize(100, 50) << false;
        QTest::newRow("-720 untouched") << -720 << QSize(100, 50) << false;
        QTest::newRow("90") << 90 << QSize(50, 100) << false;
        QTest::newRow("-90") << -90 << QSize(50, 100) << false;
        QTest::newRow("180") << 180 << QSize(100, 50) << false;
        QTest::newRow("10, cropped") << 10 << QSize(100, 50) << true;
        QTest::newRow("-3, cropped") << -3 << QSize(100, 50) << true;
        QTest::newRow("100: frame turned") << 100 << QSize(50, 100) << true;
    }

    void rotation()
    {
        QFETCH(int, angle);
        QFETCH(QSize, size);
        QFETCH(bool, whiteCorners);
        // dark page with a marker in the top-left corner
        QImage img = solid(100, 50, qRgb(20, 20, 20));
        img.setPixel(0, 0, qRgb(250, 0, 0));
        const QImage before = img;
        // The third argument selects cropping to a frame of the page's size rather than growing
        // the canvas.
        PixelAdjust::handleRote(&img, angle, true);
        QCOMPARE(img.size(), size);
        if (angle % 360 == 0) {
            QCOMPARE(img, before);
            return;
        }
        // A tilted page leaves the bottom-left and top-right corners of the frame uncovered, and
        // these must be filled opaque white. A quarter turn covers them with page or marker.
        const QRgb corner = img.pixel(0, img.height() - 1);
        if (whiteCorners) {
            QCOMPARE(corner, 0xFFFFFFFFu);
            QCOMPARE(img.pixel(img.width() - 1, 0), 0xFFFFFFFFu);
        } else {
            QVERIFY(corner == qRgb(20, 20, 20) || corner == qRgb(250, 0, 0));
        }
        // nothing transparent is left
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                QVERIFY(qAlpha(img.pixel(x, y)) == 255);
        // the centre keeps the page
        QCOMPARE(img.pixel(img.width() / 2, img.height() / 2), qRgb(20, 20, 20));
        if (angle == 90 || angle == -90) {
            // clockwise: the top-left marker goes to the top-right (90) or bottom-left (270)
            const QPoint marker = angle == 90 ? QPoint(49, 0) : QPoint(0, 99);
            QCOMPARE(img.pixel(marker), qRgb(250, 0, 0));
        }
    }

    void rotationWithoutCrop()
    {
        QImage img = solid(100, 50, qRgb(20, 20, 20));
        // Without cropping, a 45-degree turn grows the canvas to hold the whole page. Its corner
        // lies outside the turned page and is filled white.
        PixelAdjust::handleRote(&img, 45, false);
        QVERIFY(img.width() > 100 && img.height() > 50);
        QCOMPARE(img.pixel(0, 0), 0xFFFFFFFFu);

        // an 8-bit page is turned as a 32-bit one
        QImage gray = solid(60, 40, 0, QImage::Format_Grayscale8);
        // For Grayscale8, `fill(30)` sets the grey level 30, which the centre pixel must keep
        // after turning.
        gray.fill(30);
        PixelAdjust::handleRote(&gray, 7, true);
        QCOMPARE(gray.size(), QSize(60, 40));
        QCOMPARE(gray.pixel(0, 39), 0xFFFFFFFFu);
        QCOMPARE(qRed(gray.pixel(30, 20)), 30);
    }

    // At 300 dpi and size 3 the cells are 7 pixels and a cell outside the
    // content survives with at least 25 black pixels.
    void speckWipe()
    {
        // The page is 700 x 900 at 300 dpi. The painter draws the content and specks on it before
        // the wipe.
        QImage page = Fixture::noisyPage(700, 900, 300, 230, 12, 41);
        QPainter p(&page);
        // content: text-like bars in the middle, with mid-tones (a page of
        // two clean levels is taken as all background by the reset)
        QLinearGradient tones(200, 0, 500, 0);
        tones.setColorAt(0, QColor(10, 10, 10));
        tones.setColorAt(1, QColor(190, 190, 190));
        for (int y = 300; y < 600; y += 30)
            p.fillRect(QRect(200, y, 300, 10), tones);
        p.fillRect(QRect(245, 315, 3, 3), QColor(10, 10, 10)); // speck inside the content
        p.fillRect(QRect(50, 60, 3, 3), QColor(10, 10, 10));   // small speck in the margin
        p.fillRect(QRect(602, 700, 5, 5), QColor(10, 10, 10)); // 5x5 inside one cell (602 = 86 x 7)
        p.fillRect(QRect(600, 800, 5, 5), QColor(10, 10, 10)); // 5x5 over four cells
        p.end();
        const QImage before = page;

        PixelAdjust::handleMedianBlur(&page, 3);
        // The 3 x 3 margin speck has only 9 dark pixels, below the 25 a cell needs, so it is
        // wiped.
        QCOMPARE(page.pixel(51, 61), 0xFFFFFFFFu);
        // All 25 pixels of this speck fall in one 7-pixel cell, so it reaches the count and
        // survives.
        QCOMPARE(page.pixel(604, 702), qRgb(10, 10, 10));
        // This speck's pixels are split between cells so that none reaches 25, so it is wiped.
        QCOMPARE(page.pixel(602, 802), 0xFFFFFFFFu);
        QCOMPARE(page.pixel(246, 316), qRgb(10, 10, 10));
        // nothing inside the content rectangle changes (its right and bottom
        // edges are rounded to the 7-pixel grid and may lose a cell there)
        QImage copy = before;
        // Content detection runs on a copy, so the reference image stays unaltered.
        const QRect content = ImageHelper::Image_DetectMaxRect(&copy, true);
        QVERIFY2(content.contains(QRect(200, 300, 150, 290)), qPrintable(QString("%1,%2 %3x%4")
                 .arg(content.x()).arg(content.y()).arg(content.width()).arg(content.height())));
        for (int y = content.top(); y <= content.bottom() - 7; ++y)
            for (int x = content.left(); x <= content.right() - 7; ++x)
                QCOMPARE(page.pixel(x, y), before.pixel(x, y));
        // margin noise (no black pixels after the threshold) is wiped white
        QCOMPARE(page.pixel(10, 10), 0xFFFFFFFFu);

        // the image class offers the same procedure for photos and documents
        for (bool document : {false, true}) {
            // The wrapper works on `wrapped` in place. Both the photo and the document variant
            // must return true and give the same pixels as `handleMedianBlur`.
            QImage wrapped = before;
            ImageHelper::CUIImage wrap(&wrapped);
            QVERIFY(document ? wrap.DocumentMedianBlurEx(3) : wrap.ImageMedianBlurEx(3));
            QCOMPARE(wrapped, page);
        }

        // cells of one pixel (size 1 below 254 dpi) wipe nothing
        QImage small = before;
        // 200 dpi times 39.37 inches per metre is 7874 dots per metre, which is below 254 dpi, so
        // size 1 gives one-pixel cells.
        small.setDotsPerMeterX(int(200 * 39.37));
        PixelAdjust::handleMedianBlur(&small, 1);
        QCOMPARE(small, before.copy()); // the resolution change is no pixel change
        // Null and empty images must simply return.
        PixelAdjust::handleMedianBlur(nullptr, 3);
        QImage empty;
        PixelAdjust::handleMedianBlur(&empty, 3);
    }

    void manualCrop()
    {
        QImage img = Fixture::noisyPage(400, 500, 300, 128, 100, 51);
        const QImage before = img;
        // The inclusive corners (100,100)–(199,299) give a 100 x 200 rectangle. The last argument,
        // 400, is the width the rectangle refers to.
        PixelAdjust::handleManualElimBorder(&img, QRect(QPoint(100, 100), QPoint(199, 299)), 400);
        QCOMPARE(img.size(), QSize(100, 200));
        QCOMPARE(img, before.copy(100, 100, 100, 200));

        // a processed image half as wide: the rectangle is scaled with it
        QImage half = before.scaled(200, 250);
        // The image is 200 wide against the reference 400, so the rectangle is halved to 50 x 100.
        PixelAdjust::handleManualElimBorder(&half, QRect(QPoint(100, 100), QPoint(199, 299)), 400);
        QCOMPARE(half.size(), QSize(50, 100));

        QImage untouched = before;
        // A reference width of 0 leaves the image unchanged.
        PixelAdjust::handleManualElimBorder(&untouched, QRect(0, 0, 10, 10), 0);
        QCOMPARE(untouched, before);
    }

    void keepAspectRatio_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("fitted");
        // Height limits here: 300 * 200 / 424 = 141.5, which truncates to 141.
        QTest::newRow("tall into square") << QSize(300, 424) << QSize(200, 200) << QSize(141, 200);
        // Width limits here: the scale 600 / 300 = 2 gives a height of 848, which fits in 2000.
        QTest::newRow("into a tall box") << QSize(300, 424) << QSize(600, 2000) << QSize(600, 848);
        // A zero width cannot give a ratio, so the box is returned unchanged.
        QTest::newRow("no width") << QSize(0, 424) << QSize(200, 200) << QSize(200, 200);
        QTest::newRow("wide") << QSize(400, 100) << QSize(200, 200) << QSize(200, 50);
    }

    void keepAspectRatio()
    {
        QFETCH(QSize, image);
        QFETCH(QSize, box);
        QFETCH(QSize, fitted);
        QCOMPARE(PixelAdjust::keepAspectRatio(image.width(), image.height(), box.width(), box.height()),
                 fitted);
    }
};

// Generates `main` with a `QCoreApplication` and runs every private slot of `TestPixelAdjust`.
QTEST_GUILESS_MAIN(TestPixelAdjust)
#include "tst_pixel_adjust.moc"
