// Page viewer: its form, fitting, zoom limits, wheel, pan with any button
// without a context menu, thumbnail selection and the rotate request.
#include <QApplication>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

#include "ImageView.h"
#include "ImgDetailWidget.h"
#include "MouseSteps.h"
#include "PreviewWidget.h"

namespace {

// A uniform red page, so the drawn picture can be measured by counting red pixels.
QImage page(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// Extent of the red picture on the view's middle row and column.
QSize paintedSize(ImageView& view)
{
    // grab renders the view offscreen. Only the middle row and column are counted, so this
    // measures the picture only when it crosses the view's centre, as a fitted, centred page does.
    const QImage shot = view.grab().toImage();
    int w = 0;
    int h = 0;
    for (int x = 0; x < shot.width(); ++x)
        w += shot.pixelColor(x, shot.height() / 2) == QColor(Qt::red);
    for (int y = 0; y < shot.height(); ++y)
        h += shot.pixelColor(shot.width() / 2, y) == QColor(Qt::red);
    return QSize(w, h);
}

// Counts the context-menu events that reach the object it filters; returning false lets every
// event go on as usual.
class ContextMenuWatch : public QObject
{
public:
    int seen = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        seen += event->type() == QEvent::ContextMenu;
        return false;
    }
};

} // namespace

class TestPageViewer : public QObject
{
    Q_OBJECT
private slots:
    // QSignalSpy and value<PreviewWidget*>() in selectionThenRotate need the pointer type
    // registered.
    void initTestCase() { qRegisterMetaType<PreviewWidget*>(); }
    void form();
    void fit_data();
    void fit();
    void zoomLimits();
    void wheel();
    void panWithAnyButton_data();
    void panWithAnyButton();
    void noContextMenu();
    void newImageStartsOver();
    void selectionThenRotate();
    void rotateButtonState();
};

void TestPageViewer::form()
{
    ImgDetailWidget viewer;
    QCOMPARE(viewer.objectName(), QStringLiteral("ImgDetailWidget"));
    // The mask keeps only the window type, which must be a top-level window.
    QCOMPARE(viewer.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(viewer.size(), QSize(600, 464));
    QCOMPARE(viewer.minimumSize(), QSize(470, 436));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("scanner"));
    QCOMPARE(viewer.currentIndex, 0);

    // The style sheet addresses these by name.
    auto* list = viewer.findChild<QScrollArea*>(QStringLiteral("imageList"));
    QVERIFY(list);
    QCOMPARE(list->maximumWidth(), 160);
    QVERIFY(list->widgetResizable());
    QWidget* contents = list->widget();
    QCOMPARE(contents->objectName(), QStringLiteral("scrollAreaWidgetContents"));
    QCOMPARE(viewer.findChild<ImageView*>(QStringLiteral("imageView")), viewer.getImageView());
    QCOMPARE(viewer.getImageView()->minimumWidth(), 171);
    // The names are checked exactly as spelled, since the style sheet addresses them by name.
    for (const char* name : { "scaleUp", "scalDown", "roat90" }) {
        auto* button = viewer.findChild<QPushButton*>(QLatin1String(name));
        QVERIFY2(button, name);
        QCOMPARE(button->maximumSize(), QSize(32, 32));
        QVERIFY(button->text().isEmpty());
    }

    QGridLayout* grid = viewer.getListLayout();
    QVERIFY(grid);
    // The thumbnail layout sits on the scroll area's contents, so the thumbnails added to it end
    // up inside the list.
    QCOMPARE(grid->parentWidget(), contents);
    QCOMPARE(grid->contentsMargins(), QMargins(0, 5, 0, 0));
    QCOMPARE(grid->alignment(), Qt::AlignTop);
}

void TestPageViewer::fit_data()
{
    QTest::addColumn<QSize>("image");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QSize>("painted");
    // 3508 / 2480 = 1.4145, so height is the limit: 400 tall and 400 / 1.4145 = 282.8, giving 282
    // px wide.
    QTest::newRow("A4 page in a square") << QSize(2480, 3508) << QSize(400, 400) << QSize(282, 400);
    // h = 400 / 1.4145 = 282, then w = 1.4145 * 282 = 398.
    QTest::newRow("landscape page") << QSize(3508, 2480) << QSize(400, 400) << QSize(398, 282);
    // A page smaller than the view keeps its own size.
    QTest::newRow("small page not enlarged") << QSize(100, 50) << QSize(400, 400) << QSize(100, 50);
}

void TestPageViewer::fit()
{
    QFETCH(QSize, image);
    QFETCH(QSize, view);
    QFETCH(QSize, painted);
    ImageView v;
    v.resize(view);
    v.changeBGImg(page(image.width(), image.height()));
    v.show();
    QVERIFY(QTest::qWaitForWindowExposed(&v));
    QCOMPARE(paintedSize(v), painted);
}

void TestPageViewer::zoomLimits()
{
    ImgDetailWidget viewer;
    auto* zoomIn = viewer.findChild<QPushButton*>(QStringLiteral("scaleUp"));
    auto* zoomOut = viewer.findChild<QPushButton*>(QStringLiteral("scalDown"));
    ImageView* view = viewer.getImageView();

    // Four zoom-out clicks leave the scale above 0.2, the fifth reaches 0.2, and further clicks
    // keep it at that floor.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(zoomOut, Qt::LeftButton);
    QVERIFY(view->scale > 0.2);
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    QCOMPARE(view->scale, 0.2);
    QTest::mouseClick(zoomOut, Qt::LeftButton);
    QCOMPARE(view->scale, 0.2);

    // Zooming in starts from whatever scale onPresetImage leaves.
    view->onPresetImage();
    int steps = 0;
    // Clicks until one leaves the scale unchanged; that last click is counted in `steps`, so steps
    // - 1 clicks changed it, and the 200 cap ends the loop if no upper limit is ever reached.
    for (double before = -1; before != view->scale && steps < 200; ++steps) {
        before = view->scale;
        QTest::mouseClick(zoomIn, Qt::LeftButton);
    }
    QCOMPARE(steps - 1, 96);
    // The upper limit lies between 20 and 20.3.
    QVERIFY(view->scale > 20.0 && view->scale < 20.3);
}

void TestPageViewer::wheel()
{
    ImageView view;
    view.resize(200, 200);
    // Sends a wheel event with a vertical angle delta straight to the view.
    auto turn = [&view](int delta) {
        QWheelEvent event(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    };
    turn(120);
    QVERIFY(qAbs(view.scale - 1.2) < 1e-9);
    turn(-120);
    QVERIFY(qAbs(view.scale - 1.0) < 1e-9);
    // A delta of 0 zooms out like -120 (1.0 to 0.8), so any delta that is not positive lowers the
    // scale by 0.2.
    turn(0);
    QVERIFY(qAbs(view.scale - 0.8) < 1e-9);
}

void TestPageViewer::panWithAnyButton_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("left") << int(Qt::LeftButton);
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void TestPageViewer::panWithAnyButton()
{
    QFETCH(int, button);
    // The column holds an int, because the button is stored as a plain number; it is cast back
    // here.
    const auto b = Qt::MouseButton(button);
    ImageView view;
    view.resize(400, 400);
    view.changeBGImg(page(2480, 3508));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Motion without a press does not pan.
    MouseSteps::move(&view, QPoint(50, 50));
    QCOMPARE(view.offsetX, 0);

    MouseSteps::press(&view, QPoint(100, 100), b);
    // The two steps, (20, -5) and (10, -5), add up to the pointer's total travel from the press,
    // (30, -10).
    MouseSteps::move(&view, QPoint(120, 95), b);
    MouseSteps::move(&view, QPoint(130, 90), b);
    QCOMPARE(view.offsetX, 30);
    QCOMPARE(view.offsetY, -10);
    // The cursor shows the move shape while panning, and the release at 624 sets it back to the
    // arrow.
    QCOMPARE(view.cursor().shape(), Qt::SizeAllCursor);
    MouseSteps::release(&view, QPoint(130, 90), b);
    QVERIFY(!view.pressed);
    QCOMPARE(view.cursor().shape(), Qt::ArrowCursor);

    // The picture moved with the pointer: its left edge went from 59 to 89.
    const QImage shot = view.grab().toImage();
    // The fitted page is 282 wide in a 400-wide view, so it starts at (400 - 282) / 2 = 59; after
    // a 30 px pan, column 89 is the first red one and 88 is not.
    QCOMPARE(shot.pixelColor(89, 200), QColor(Qt::red));
    QVERIFY(shot.pixelColor(88, 200) != QColor(Qt::red));
}

void TestPageViewer::noContextMenu()
{
    QWidget parent;
    // The parent owns the view. The filter on the parent would see any context-menu event the view
    // leaves unaccepted, since such events propagate to the parent.
    auto* view = new ImageView(&parent);
    view->resize(200, 200);
    ContextMenuWatch watch;
    parent.installEventFilter(&watch);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(50, 50), view->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(view, &event);
    // The view accepts the event itself: nothing reaches the parent and no popup opens.
    QVERIFY(event.isAccepted());
    QCOMPARE(watch.seen, 0);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestPageViewer::newImageStartsOver()
{
    ImgDetailWidget viewer;
    ImageView* view = viewer.getImageView();
    // The view starts from a zoomed and panned state, so a reset can be told apart from values
    // that were kept.
    view->scale = 3.0;
    view->offsetX = 40;
    view->offsetY = -7;
    // setBigImg swaps the picture but keeps the zoom and the pan.
    viewer.setBigImg(page(20, 30));
    QCOMPARE(view->image.size(), QSize(20, 30));
    QCOMPARE(view->scale, 3.0);
    QCOMPARE(view->offsetX, 40);

    // changeBGImg swaps the picture and resets the scale to 1.0 and both offsets to 0.
    viewer.changeBGImg(page(30, 20));
    QCOMPARE(view->image.size(), QSize(30, 20));
    QCOMPARE(view->scale, 1.0);
    QCOMPARE(view->offsetX, 0);
    QCOMPARE(view->offsetY, 0);
}

void TestPageViewer::selectionThenRotate()
{
    ImgDetailWidget viewer;
    QList<PreviewWidget*> thumbs;
    for (int i = 0; i < 3; ++i) {
        auto* t = new PreviewWidget;
        // Each thumbnail is wired both ways: its click reaches the viewer, and the viewer's change
        // notice reaches every thumbnail so they can update their selection.
        connect(t, &PreviewWidget::iGotClicked, &viewer, &ImgDetailWidget::manageScrollstuff);
        connect(&viewer, &ImgDetailWidget::previewWidgetChanged, t, &PreviewWidget::someoneGotClicked);
        t->addPicLabel(page(79, 112), i);
        viewer.getListLayout()->addWidget(t);
        thumbs << t;
    }
    QCOMPARE(viewer.getListLayout()->rowCount(), 3);
    QCOMPARE(thumbs[2]->parentWidget()->objectName(), QStringLiteral("scrollAreaWidgetContents"));

    QList<int> indexWhenChanged;
    connect(&viewer, &ImgDetailWidget::previewWidgetChanged, &viewer,
            [&](PreviewWidget*) { indexWhenChanged << viewer.currentIndex; });
    QSignalSpy changed(&viewer, &ImgDetailWidget::previewWidgetChanged);
    QSignalSpy rotate(&viewer, &ImgDetailWidget::roat90);
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));

    // The first selection is made by calling sendSignal; the second by a real press and release
    // routed through MouseSteps.
    thumbs[1]->sendSignal();
    MouseSteps::press(thumbs[2], QPoint(3, 3));
    MouseSteps::release(thumbs[2], QPoint(3, 3));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).value<PreviewWidget*>(), thumbs[2]);
    // At the change to 1 the index was still 0, and at the change to 2 it was 1, so currentIndex
    // is updated only after previewWidgetChanged is emitted.
    QCOMPARE(indexWhenChanged, (QList<int>{ 0, 1 }));
    QCOMPARE(viewer.currentIndex, 2);
    // Only the thumbnail clicked last stays selected.
    QVERIFY(thumbs[2]->selected && !thumbs[1]->selected);

    QTest::mouseClick(viewer.findChild<QPushButton*>(QStringLiteral("roat90")), Qt::LeftButton);
    QCOMPARE(rotate.count(), 1);
    // The rotate request carries the current index.
    QCOMPARE(rotate.at(0).at(0).toInt(), 2);
}

void TestPageViewer::rotateButtonState()
{
    ImgDetailWidget viewer;
    // Turning rotation off hides only the rotate button; the zoom buttons stay visible.
    viewer.setRoatState(false);
    QVERIFY(viewer.findChild<QPushButton*>(QStringLiteral("roat90"))->isHidden());
    QVERIFY(!viewer.findChild<QPushButton*>(QStringLiteral("scaleUp"))->isHidden());
    QVERIFY(!viewer.findChild<QPushButton*>(QStringLiteral("scalDown"))->isHidden());
    viewer.setRoatState(true);
    QVERIFY(!viewer.findChild<QPushButton*>(QStringLiteral("roat90"))->isHidden());
}

QTEST_MAIN(TestPageViewer)
#include "tst_pageviewer.moc"
