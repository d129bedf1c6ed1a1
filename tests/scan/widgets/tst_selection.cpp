// Preview area and its selection overlay: handles, hover cursors, drags,
// the minimum-size repair, the size label, double clicks and the reset.
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "BgWidget.h"
#include "MouseSteps.h"
#include "PaintingWidget.h"
#include "RectWithBorder.h"

// There is no init() here: each test function builds its own BgWidget on the stack, so nothing
// carries over between data rows.
class TestSelection : public QObject
{
    Q_OBJECT
private slots:
    void handlePlacement();
    void settersKeepOppositeSides();
    void hoverCursor_data();
    void hoverCursor();
    void drag_data();
    void drag();
    void sizeLabelFollowsTheDrag();
    void sizeLabelStates();
    void doubleClickAsksForPreviewOnlyOnPlaceholder();
    void doubleClickOnVisibleOverlayIsAPress();
    void nullImageIsIgnored();
    void initUIdataRestoresStartState();

private:
    // Three passes of the event loop, run after each drag and before the rectangle is read.
    static void settle()
    {
        // The minimum-size repair schedules its repaint; let it run.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
};

void TestSelection::handlePlacement()
{
    // A QRect built from two points is inclusive, so 15 to 255 gives width 255 - 15 + 1 = 241 and
    // 15 to 335 gives height 321.
    const RectWithBorder initial(QPoint(15, 15), QPoint(255, 335));
    QCOMPARE(initial.rect, QRect(15, 15, 241, 321));
    QCOMPARE(initial.handleSize, QSize(7, 7));
    // Handle order is the four corners (top-left, top-right, bottom-left, bottom-right), then top
    // and bottom centre, then left and right middle. Corner handles start 3 pixels up and left of
    // their corner, so (15, 15) gives (12, 12); centre handles start at the integer mean, (15 +
    // 255) / 2 = 135, so they span 135 to 141 and hoverCursor aims at 138.
    const QRect expected[8] = {
        QRect(12, 12, 7, 7), QRect(252, 12, 7, 7), QRect(12, 332, 7, 7), QRect(252, 332, 7, 7),
        QRect(135, 12, 7, 7), QRect(135, 332, 7, 7), QRect(12, 175, 7, 7), QRect(252, 175, 7, 7),
    };
    for (int i = 0; i < 8; ++i)
        QCOMPARE(initial.handles[i], expected[i]);

    // Odd sizes: the centre is the integer mean of the inclusive edges.
    RectWithBorder odd(QPoint(10, 20), QPoint(31, 45));
    // (10 + 31) / 2 = 20 and 20 - 3 = 17; (20 + 45) / 2 = 32 places the left-middle handle; 31 - 3
    // and 45 - 3 put the bottom-right handle at (28, 42).
    QCOMPARE(odd.handles[4], QRect(20, 17, 7, 7));
    QCOMPARE(odd.handles[6], QRect(7, 32, 7, 7));
    QCOMPARE(odd.handles[3], QRect(28, 42, 7, 7));

    // A default border has a null rectangle and null handles but already the 7 by 7 handle size.
    const RectWithBorder empty;
    QVERIFY(empty.rect.isNull());
    QCOMPARE(empty.handleSize, QSize(7, 7));
    QVERIFY(empty.handles[0].isNull());
}

void TestSelection::settersKeepOppositeSides()
{
    RectWithBorder b(QPoint(15, 15), QPoint(255, 335));
    // Each setter moves only the sides it names and keeps the opposite ones; the handles follow
    // the new rectangle, as handles[3] = (190 - 3, 280 - 3) shows.
    b.setTopLeft(QPoint(20, 30));
    QCOMPARE(b.rect, QRect(QPoint(20, 30), QPoint(255, 335)));
    b.setBottomRight(QPoint(200, 300));
    QCOMPARE(b.rect, QRect(QPoint(20, 30), QPoint(200, 300)));
    b.setTopRight(QPoint(210, 40));
    QCOMPARE(b.rect, QRect(QPoint(20, 40), QPoint(210, 300)));
    b.setBottomLeft(QPoint(25, 290));
    QCOMPARE(b.rect, QRect(QPoint(25, 40), QPoint(210, 290)));
    b.setTop(50);
    b.setLeft(30);
    b.setRight(190);
    b.setBottom(280);
    QCOMPARE(b.rect, QRect(QPoint(30, 50), QPoint(190, 280)));
    QCOMPARE(b.handles[3], QRect(187, 277, 7, 7));
    // moveTo keeps the size, 190 - 30 + 1 = 161 by 280 - 50 + 1 = 231, and lets handles reach
    // negative coordinates: (0 - 3, 0 - 3).
    b.moveTo(0, 0);
    QCOMPARE(b.rect, QRect(0, 0, 161, 231));
    QCOMPARE(b.handles[0], QRect(-3, -3, 7, 7));
}

void TestSelection::hoverCursor_data()
{
    // pos is given in the area's coordinates and still hits the overlay's handles, so the test
    // expects both to share one origin; cursor holds a Qt::CursorShape as an int.
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("presetFlags");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<bool>("leftHandle");
    QTest::addColumn<bool>("topHandle");

    // Flags are preset to the opposite of what the handle sets, so a row
    // shows that its flag was written.
    QTest::newRow("top-left") << QPoint(15, 15) << false << int(Qt::SizeFDiagCursor) << true << false;
    // (18, 18) is the last pixel of the top-left handle, which spans 12 to 18.
    QTest::newRow("top-left edge of handle") << QPoint(18, 18) << false << int(Qt::SizeFDiagCursor) << true << false;
    QTest::newRow("top-right") << QPoint(255, 15) << true << int(Qt::SizeBDiagCursor) << false << true;
    QTest::newRow("bottom-left") << QPoint(15, 335) << false << int(Qt::SizeBDiagCursor) << true << false;
    QTest::newRow("bottom-right") << QPoint(255, 335) << true << int(Qt::SizeFDiagCursor) << false << true;
    QTest::newRow("top-centre") << QPoint(138, 15) << false << int(Qt::SizeVerCursor) << false << true;
    // (141, 12) is the top-right pixel of the top-centre handle; (134, 15), one column left of it,
    // hits no handle, so the flags keep their preset.
    QTest::newRow("top-centre right edge") << QPoint(141, 12) << false << int(Qt::SizeVerCursor) << false << true;
    QTest::newRow("left of top-centre") << QPoint(134, 15) << true << int(Qt::ArrowCursor) << true << true;
    // Together the rows show that corner and side-middle handles write leftHandle (true on the
    // left, false on the right) while the top and bottom centre handles write topHandle (true at
    // the top, false at the bottom).
    QTest::newRow("bottom-centre") << QPoint(138, 335) << true << int(Qt::SizeVerCursor) << true << false;
    QTest::newRow("left-middle") << QPoint(15, 178) << false << int(Qt::SizeHorCursor) << true << false;
    QTest::newRow("right-middle") << QPoint(255, 178) << true << int(Qt::SizeHorCursor) << false << true;
    QTest::newRow("body keeps flags") << QPoint(100, 100) << true << int(Qt::ArrowCursor) << true << true;
    // (5, 360) lies outside the selection, so hovering there writes neither flag.
    QTest::newRow("outside keeps flags") << QPoint(5, 360) << false << int(Qt::ArrowCursor) << false << false;
}

void TestSelection::hoverCursor()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, presetFlags);
    QFETCH(int, cursor);
    QFETCH(bool, leftHandle);
    QFETCH(bool, topHandle);

    BgWidget area;
    area.show();
    area.paintingWidget->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    PaintingWidget* overlay = area.paintingWidget;
    overlay->leftHandle = presetFlags;
    overlay->topHandle = presetFlags;
    // Every row reaches pos from the same point inside the selection body.
    MouseSteps::move(&area, QPoint(60, 60));
    MouseSteps::move(&area, pos);
    QCOMPARE(int(overlay->cursor().shape()), cursor);
    QCOMPARE(overlay->leftHandle, leftHandle);
    QCOMPARE(overlay->topHandle, topHandle);
    // Hovering changes only the cursor and the flags, never the default rectangle.
    QCOMPARE(overlay->border.rect, QRect(15, 15, 241, 321));
}

void TestSelection::drag_data()
{
    // initial replaces the default selection; path lists the moves made with the left button held;
    // flagSignals counts sigChangeSizeFlag emissions.
    QTest::addColumn<QRect>("initial");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("flagSignals");

    const QRect start(15, 15, 241, 321);
    // A move shifts by the pointer's delta: (110 - 100, 120 - 100) = (10, 20) takes 15, 15 to 25,
    // 35.
    QTest::newRow("move") << start << QPoint(100, 100) << QList<QPoint>{ { 105, 110 }, { 110, 120 } }
                          << QRect(25, 35, 241, 321) << 1;
    // Left and top stay at 0 or more, where 15 - 50 would give -35.
    QTest::newRow("move against left and top") << start << QPoint(100, 100) << QList<QPoint>{ { 50, 50 } }
                                               << QRect(0, 0, 241, 321) << 1;
    // The overlay is 268 by 371, and a moved rectangle keeps left + width at 267 or less: 268 -
    // 241 - 1 = 26; the bottom row likewise stops at 371 - 321 - 1 = 49.
    QTest::newRow("move against right") << start << QPoint(100, 100) << QList<QPoint>{ { 250, 100 } }
                                        << QRect(26, 15, 241, 321) << 1;
    QTest::newRow("move against bottom") << start << QPoint(100, 100) << QList<QPoint>{ { 100, 300 } }
                                         << QRect(15, 49, 241, 321) << 1;
    // A pointer outside the overlay still moves the selection, which stops at the same limits on
    // both axes.
    QTest::newRow("move pointer outside overlay") << start << QPoint(100, 100) << QList<QPoint>{ { 400, 500 } }
                                                  << QRect(26, 49, 241, 321) << 1;
    // The A4 flatbed selection: as tall as the overlay. It slides sideways
    // and never gets a negative top.
    QTest::newRow("full height") << QRect(0, 0, 261, 371) << QPoint(100, 100) << QList<QPoint>{ { 105, 100 } }
                                 << QRect(5, 0, 261, 371) << 1;
    // Left stops at 268 - 261 - 1 = 6, while the top stays 0 even though the same rule would give
    // 371 - 371 - 1 = -1.
    QTest::newRow("full height against right") << QRect(0, 0, 261, 371) << QPoint(100, 100)
                                               << QList<QPoint>{ { 105, 90 }, { 200, 120 } }
                                               << QRect(6, 0, 261, 371) << 1;
    // A full-width selection stays at left 0 and moves only down, by the 50 pixel delta.
    QTest::newRow("full width") << QRect(0, 0, 268, 300) << QPoint(100, 100) << QList<QPoint>{ { 100, 150 } }
                                << QRect(0, 50, 268, 300) << 1;
    // A 100 pixel move down stops at 371 - 300 - 1 = 70.
    QTest::newRow("full width against bottom") << QRect(0, 0, 268, 300) << QPoint(100, 100)
                                               << QList<QPoint>{ { 90, 200 } } << QRect(0, 70, 268, 300) << 1;
    // A selection covering the whole overlay cannot move at all.
    QTest::newRow("whole overlay stays") << QRect(0, 0, 268, 371) << QPoint(100, 100)
                                         << QList<QPoint>{ { 150, 150 } } << QRect(0, 0, 268, 371) << 1;

    // A handle drag puts the dragged corner or side at the pointer, not at its start plus the
    // delta, and the opposite sides stay.
    QTest::newRow("top-left handle") << start << QPoint(15, 15) << QList<QPoint>{ { 40, 50 } }
                                     << QRect(QPoint(40, 50), QPoint(255, 335)) << 1;
    QTest::newRow("top-right handle") << start << QPoint(255, 15) << QList<QPoint>{ { 200, 40 } }
                                      << QRect(QPoint(15, 40), QPoint(200, 335)) << 1;
    QTest::newRow("bottom-left handle") << start << QPoint(15, 335) << QList<QPoint>{ { 30, 300 } }
                                        << QRect(QPoint(30, 15), QPoint(255, 300)) << 1;
    QTest::newRow("bottom-right handle") << start << QPoint(255, 335) << QList<QPoint>{ { 260, 360 } }
                                         << QRect(QPoint(15, 15), QPoint(260, 360)) << 1;
    QTest::newRow("top-centre handle") << start << QPoint(138, 15) << QList<QPoint>{ { 150, 60 } }
                                       << QRect(QPoint(15, 60), QPoint(255, 335)) << 1;
    QTest::newRow("bottom-centre handle") << start << QPoint(138, 335) << QList<QPoint>{ { 150, 350 } }
                                          << QRect(QPoint(15, 15), QPoint(255, 350)) << 1;
    // Side-middle handles change only the x side: the pointer's y of 100 leaves top and bottom
    // alone.
    QTest::newRow("left-middle handle") << start << QPoint(15, 178) << QList<QPoint>{ { 5, 100 } }
                                        << QRect(QPoint(5, 15), QPoint(255, 335)) << 1;
    QTest::newRow("right-middle handle") << start << QPoint(255, 178) << QList<QPoint>{ { 266, 100 } }
                                         << QRect(QPoint(15, 15), QPoint(266, 335)) << 1;
    // (17, 17) lies in both the top-left handle (12 to 18) and the selection, and the handle wins:
    // the corner jumps to (30, 30), where a move would have given 15 + 13 = 28.
    QTest::newRow("handle part inside the selection resizes") << start << QPoint(17, 17)
                                                              << QList<QPoint>{ { 30, 30 } }
                                                              << QRect(QPoint(30, 30), QPoint(255, 335)) << 1;
    // The move to (300, 400) leaves the overlay, so the rectangle keeps the corner from the last
    // move inside it.
    QTest::newRow("resize ignores pointer outside overlay") << start << QPoint(255, 335)
                                                            << QList<QPoint>{ { 260, 360 }, { 300, 400 } }
                                                            << QRect(QPoint(15, 15), QPoint(260, 360)) << 1;

    // Past the opposite corner: the side falls to 15 or less, comes back
    // as 17 and the drag ends; later motion only changes the cursor.
    QTest::newRow("top-left past bottom-right") << start << QPoint(15, 15)
                                                << QList<QPoint>{ { 100, 100 }, { 250, 330 }, { 100, 100 } }
                                                << QRect(250, 330, 17, 17) << 1;
    // In the row before, (250, 330) leaves 255 - 250 + 1 = 6 pixels and the repair gives 17 from
    // the pointer; here the bottom-right corner passes the fixed top-left one, which stays at (15,
    // 15) with 17 by 17.
    QTest::newRow("bottom-right past top-left") << start << QPoint(255, 335)
                                                << QList<QPoint>{ { 10, 10 }, { 200, 200 } }
                                                << QRect(15, 15, 17, 17) << 1;
    // ... and the repaired side stays inside the overlay.
    QTest::newRow("top-left past corner at right edge") << start << QPoint(15, 15)
                                                        << QList<QPoint>{ { 260, 340 } }
                                                        << QRect(251, 340, 17, 17) << 1;
    // A repaired side that would pass the overlay is pulled back inside it: the top becomes 371 -
    // 17 = 354 and, in the next row, the left 268 - 17 = 251, so the right edge reaches 267, one
    // more than a move allows.
    QTest::newRow("top edge past bottom at overlay bottom") << start << QPoint(138, 15)
                                                            << QList<QPoint>{ { 138, 368 } }
                                                            << QRect(15, 354, 241, 17) << 1;
    QTest::newRow("left edge past right at overlay right") << start << QPoint(15, 178)
                                                           << QList<QPoint>{ { 267, 178 } }
                                                           << QRect(251, 15, 17, 321) << 1;

    // A press outside the selection starts nothing and emits no signal.
    QTest::newRow("press outside does nothing") << start << QPoint(5, 360) << QList<QPoint>{ { 50, 50 } }
                                                << start << 0;
}

void TestSelection::drag()
{
    QFETCH(QRect, initial);
    QFETCH(QPoint, start);
    QFETCH(QList<QPoint>, path);
    QFETCH(QRect, expected);
    QFETCH(int, flagSignals);

    BgWidget area;
    area.show();
    PaintingWidget* overlay = area.paintingWidget;
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // The rectangle is set directly, and setCorner is called right after it, before any pointer
    // event.
    overlay->border.rect = initial;
    overlay->border.setCorner();
    // The spy is created after setup, so only signals from the pointer steps are counted.
    QSignalSpy flags(overlay, &PaintingWidget::sigChangeSizeFlag);

    // The pointer hovers at the start point before pressing, as a real pointer would, so the hover
    // state that hoverCursor checks is in place at the press.
    MouseSteps::move(&area, start);
    MouseSteps::press(&area, start);
    for (const QPoint& p : path)
        MouseSteps::move(&area, p, Qt::LeftButton);
    MouseSteps::release(&area, path.last());
    settle();

    QCOMPARE(overlay->border.rect, expected);
    // The handles must match a border built fresh from the expected rectangle, so no drag leaves
    // them describing an older rectangle.
    const RectWithBorder placed(expected.topLeft(), expected.bottomRight());
    for (int i = 0; i < 8; ++i)
        QCOMPARE(overlay->border.handles[i], placed.handles[i]);
    // One sigChangeSizeFlag(true) for each drag that began on the selection, none when the press
    // missed it.
    QCOMPARE(flags.count(), flagSignals);
    for (const QList<QVariant>& args : flags)
        QCOMPARE(args.at(0).toBool(), true);
    // After the release the drag state is cleared and the offsets are back to 0.
    QVERIFY(!overlay->moving);
    QVERIFY(!overlay->resizing);
    QCOMPARE(overlay->offsetX, 0);
    QCOMPARE(overlay->offsetY, 0);
    // The area's sizeChanged follows the overlay's signal.
    QCOMPARE(area.sizeChanged, flagSignals > 0);
}

void TestSelection::sizeLabelFollowsTheDrag()
{
    BgWidget area;
    // The scale maps the overlay's 268 by 371 pixels onto 216 by 297 millimetres.
    area.mmPerPixelX = 216.0 / 268;
    area.mmPerPixelY = 297.0 / 371;
    area.show();
    area.paintingWidget->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));

    MouseSteps::move(&area, QPoint(255, 335));
    MouseSteps::press(&area, QPoint(255, 335));
    // At the press the label shows the size the selection started with.
    QCOMPARE(area.sizeLabel->text(), QStringLiteral("194x257"));
    MouseSteps::move(&area, QPoint(260, 360), Qt::LeftButton);
    MouseSteps::release(&area, QPoint(260, 360));
    // 246 x 346 pixels once the drag is over.
    QCOMPARE(area.sizeLabel->text(), QStringLiteral("198x277"));
    // The rounded sizes are also kept in zoneWidthMm and zoneHeightMm.
    QCOMPARE(area.zoneWidthMm, 198);
    QCOMPARE(area.zoneHeightMm, 277);
}

void TestSelection::sizeLabelStates()
{
    BgWidget area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    area.sizeLabel->setText(QStringLiteral("stale"));
    area.updateSizeLabel();
    // A stale text shows that updateSizeLabel clears the label while the overlay is hidden.
    QVERIFY(area.sizeLabel->text().isEmpty());

    // Set by the main window from the paper size: shown as they are.
    area.paintingWidget->show();
    area.zoneWidthMm = 210;
    area.zoneHeightMm = 297;
    // With sizeChanged false the label shows zoneWidthMm and zoneHeightMm unchanged, not a size
    // measured from the selection.
    area.sizeChanged = false;
    area.updateSizeLabel();
    QCOMPARE(area.sizeLabel->text(), QStringLiteral("210x297"));

    area.changeSizeFlage(true);
    // changeSizeFlage(true) sets the flag that drag() sees follow sigChangeSizeFlag.
    QVERIFY(area.sizeChanged);
}

void TestSelection::doubleClickAsksForPreviewOnlyOnPlaceholder()
{
    BgWidget area;
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // A fresh area starts with the placeholder, not a picture.
    QVERIFY(area.placeholderShown);
    QSignalSpy preview(&area, &BgWidget::scanPreview);

    MouseSteps::doubleClick(&area, QPoint(100, 100));
    QCOMPARE(preview.count(), 1);
    // While the placeholder shows, any button at any point asks for a preview, here the right
    // button at y = 380, below the overlay's 371 rows.
    MouseSteps::doubleClick(&area, QPoint(100, 380), Qt::RightButton);
    QCOMPARE(preview.count(), 2);

    QImage picture(268, 371, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    // A non-null picture replaces the placeholder, after which a double click asks for nothing.
    area.setBgImg(picture);
    QVERIFY(!area.placeholderShown);
    MouseSteps::doubleClick(&area, QPoint(100, 100));
    QCOMPARE(preview.count(), 2);

    // The picture fills the overlay's rectangle under the frame lines.
    const QImage shot = area.grab().toImage();
    QCOMPARE(shot.pixelColor(100, 100), QColor(Qt::darkGreen));
    QCOMPARE(shot.pixelColor(1, 200), QColor(Qt::black));
    QCOMPARE(shot.pixelColor(100, 369), QColor(Qt::black));
}

void TestSelection::doubleClickOnVisibleOverlayIsAPress()
{
    BgWidget area;
    area.show();
    area.paintingWidget->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QSignalSpy preview(&area, &BgWidget::scanPreview);
    QSignalSpy flags(area.paintingWidget, &PaintingWidget::sigChangeSizeFlag);

    // With the overlay shown, the double click is taken as presses on the selection: two
    // sigChangeSizeFlag emissions, no preview request and no move left running.
    MouseSteps::doubleClick(&area, QPoint(100, 100));
    QCOMPARE(preview.count(), 0);
    QCOMPARE(flags.count(), 2);
    QVERIFY(!area.paintingWidget->moving);
}

void TestSelection::nullImageIsIgnored()
{
    BgWidget area;
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The area is never shown here: setBgImg works on a hidden widget.
    area.setBgImg(picture);
    QVERIFY(!area.placeholderShown);
    // The flag is forced back to true so the next call shows whether a null image changes it.
    area.placeholderShown = true;
    area.setBgImg(QImage());
    QVERIFY(area.placeholderShown);
    // The null image neither clears the placeholder flag nor replaces the stored red picture.
    QCOMPARE(area.bgImage->pixelColor(0, 0), QColor(Qt::red));
}

void TestSelection::initUIdataRestoresStartState()
{
    BgWidget area;
    area.show();
    PaintingWidget* overlay = area.paintingWidget;
    overlay->show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QImage picture(268, 371, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    area.setBgImg(picture);
    // A full-height selection, a picture and a label text, so every field the reset touches starts
    // away from its default.
    overlay->border.rect = QRect(0, 0, 261, 371);
    overlay->border.setCorner();
    area.sizeLabel->setText(QStringLiteral("210x297"));

    area.initUIdata(5);
    QVERIFY(overlay->isHidden());
    QVERIFY(area.placeholderShown);
    QVERIFY(area.sizeLabel->text().isEmpty());
    const RectWithBorder fresh(QPoint(15, 15), QPoint(255, 335));
    QCOMPARE(overlay->border.rect, fresh.rect);
    for (int i = 0; i < 8; ++i)
        QCOMPARE(overlay->border.handles[i], fresh.handles[i]);
    // This build carries no placeholder picture: the old preview must
    // not stay on screen in its place.
    if (QImage(QStringLiteral(":/new/resource/preview_bg.png")).isNull())
        QVERIFY(area.bgImage->isNull());
    QSignalSpy preview(&area, &BgWidget::scanPreview);
    // With the placeholder back, a double click asks for a preview again.
    MouseSteps::doubleClick(&area, QPoint(100, 100));
    QCOMPARE(preview.count(), 1);
}

// QTEST_MAIN creates the application object and runs every private slot.
QTEST_MAIN(TestSelection)
#include "tst_selection.moc"
