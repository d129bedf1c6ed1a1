// The content rectangle of a wrapped image on its 3 mm cell grid
// (CUIImage::DetectMaxRect, DetectRects), on small drawn pages at 100 dpi,
// where a cell is 11 pixels: a 200 x 150 page has 19 x 14 cells.
#include "CUIImage.h"
#include "ImageHelper.h"

#include <QPainter>
#include <QtTest>

using ImageHelper::CUIImage;

Q_DECLARE_METATYPE(QRect)

namespace {

constexpr int kCell = 11;

QImage page(int dpi = 100, int ground = 255)
{
    QImage image(200, 150, QImage::Format_RGB32);
    image.fill(qRgb(ground, ground, ground));
    const int dpm = int(dpi * 39.37);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

// Cells (col, row) of the grid, in pixels.
QRect cells(int col, int row, int cols, int rows)
{
    return QRect(col * kCell, row * kCell, cols * kCell, rows * kCell);
}

QImage with(QImage image, const QList<QRect> &blocks, int level = 0)
{
    QPainter painter(&image);
    for (const QRect &block : blocks)
        painter.fillRect(block, QColor(level, level, level));
    return image;
}

} // namespace

class TestContentCells : public QObject
{
    Q_OBJECT

private slots:
    void detectMaxRect_data();
    void detectMaxRect();
    void detectRects_data();
    void detectRects();
    void nullImage();
};

void TestContentCells::detectMaxRect_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QRect>("expected");
    // Image_DetectMaxRect paints a white band of one cell first: away from
    // the edges its fast path must find the same rectangle.
    QTest::addColumn<bool>("sameWithBand");

    const QRect whole(0, 0, 200, 150);
    // Cells 3..6 x 4..7: one cell of margin left and top, one cell and a
    // pixel right and bottom.
    const QImage block = with(page(), {cells(3, 4, 4, 4)});
    const QRect blockRect(QPoint(22, 33), QPoint(88, 99));
    QTest::newRow("block") << block << blockRect << true;
    QTest::newRow("grey block on grey paper") << with(page(100, 200), {cells(3, 4, 4, 4)}, 60) << blockRect << true;
    QTest::newRow("8-bit grey") << block.convertToFormat(QImage::Format_Grayscale8) << blockRect << true;
    QTest::newRow("blank page") << page() << whole << true;
    QTest::newRow("one cell alone") << with(page(), {cells(5, 5, 1, 1)}) << whole << true;
    // Every cell of a row has two dark neighbours at most.
    QTest::newRow("a line one pixel high") << with(page(), {QRect(22, 60, 150, 1)}) << whole << true;
    QTest::newRow("2 x 2 cells") << with(page(), {cells(5, 5, 2, 2)}) << QRect(QPoint(44, 44), QPoint(88, 88))
                                 << true;
    QTest::newRow("two blocks, one rectangle round both")
        << with(page(), {cells(2, 2, 2, 2), cells(12, 9, 3, 3)}) << QRect(QPoint(11, 11), QPoint(176, 143)) << true;
    // No band here: the margin stops at the first pixel.
    QTest::newRow("block in the top-left corner") << with(page(), {cells(0, 0, 3, 3)})
                                                  << QRect(QPoint(0, 0), QPoint(44, 44)) << false;
    // The last column and row are cut by the page's edge (cells 15..18 x
    // 11..13): the rectangle ends on the last pixel.
    QTest::newRow("block to the bottom-right corner") << with(page(), {QRect(QPoint(165, 121), QPoint(199, 149))})
                                                      << QRect(QPoint(154, 110), QPoint(199, 149)) << false;
    // Below 9 dpi a 3 mm cell has no pixel.
    QTest::newRow("8 dpi") << with(page(8), {cells(3, 4, 4, 4)}) << whole << true;
}

void TestContentCells::detectMaxRect()
{
    QFETCH(QImage, image);
    QFETCH(QRect, expected);
    QFETCH(bool, sameWithBand);
    const QImage before = image;
    CUIImage wrap(&image);
    QCOMPARE(wrap.DetectMaxRect(), expected);
    // Binarised on a working copy.
    QCOMPARE(image, before);
    if (sameWithBand)
        QCOMPARE(ImageHelper::Image_DetectMaxRect(&image, false), expected);
}

void TestContentCells::detectRects_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<QList<QRect>>("found");

    const QImage block = with(page(), {cells(3, 4, 4, 4)});
    const QRect blockRect(QPoint(22, 33), QPoint(88, 99));
    QTest::newRow("black block") << block << QList<QRect>{blockRect};
    QTest::newRow("8-bit grey") << block.convertToFormat(QImage::Format_Grayscale8) << QList<QRect>{blockRect};
    QTest::newRow("one bit") << block.convertToFormat(QImage::Format_Mono) << QList<QRect>{blockRect};
    // Only black counts: grey content is found once it is binarised.
    QTest::newRow("grey block") << with(page(), {cells(3, 4, 4, 4)}, 60) << QList<QRect>{};
    QTest::newRow("one cell alone") << with(page(), {cells(5, 5, 1, 1)}) << QList<QRect>{};
}

// Appends what it finds to the rectangles already there.
void TestContentCells::detectRects()
{
    QFETCH(QImage, image);
    QFETCH(QList<QRect>, found);
    const QRect earlier(1, 2, 3, 4);
    QVector<QRect> rects{earlier};
    const QImage before = image;
    CUIImage wrap(&image);
    wrap.DetectRects(rects);
    QCOMPARE(rects.toList(), QList<QRect>{earlier} + found);
    QCOMPARE(image, before);
}

void TestContentCells::nullImage()
{
    CUIImage none;
    QCOMPARE(none.DetectMaxRect(), QRect());
    QVector<QRect> rects;
    none.DetectRects(rects);
    QVERIFY(rects.isEmpty());
    QImage empty;
    CUIImage wrapEmpty(&empty);
    QCOMPARE(wrapEmpty.DetectMaxRect(), QRect());
}

QTEST_GUILESS_MAIN(TestContentCells)
#include "tst_content_cells.moc"
