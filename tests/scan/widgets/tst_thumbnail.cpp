// Page thumbnail: filling, picture updates by page index, the selection
// broadcast and the click / double-click signals.
#include <QLabel>
#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

#include "MouseSteps.h"
#include "PreviewWidget.h"

namespace {

// A solid page of one colour, so the colour of any shown pixel tells which picture a label holds.
QImage page(int w, int h, Qt::GlobalColor colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Reads the top-left pixel of a copy of the label's pixmap.
QColor shownColour(const PreviewWidget& w)
{
    return w.pictureLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(0, 0);
}

} // namespace

class TestThumbnail : public QObject
{
    Q_OBJECT
private slots:
    void addPicLabel();
    void setImagePicksItsOwnIndex();
    void selectionBroadcast();
    void clickAndDoubleClick();
};

void TestThumbnail::addPicLabel()
{
    PreviewWidget w;
    // A new thumbnail is page 0 and not selected.
    QCOMPARE(w.pageIndex, 0);
    QVERIFY(!w.selected);
    w.addPicLabel(page(79, 112, Qt::red), 0);
    // The number label shows the page index plus one: 0 gives "1", and 9 gives "10" below.
    QCOMPARE(w.numberLabel->text(), QStringLiteral("1"));
    QCOMPARE(w.numberLabel->alignment(), Qt::AlignCenter);
    QCOMPARE(w.numberLabel->styleSheet(), QStringLiteral("border:none"));
    // The picture label is fixed to the picture's own size, 79 by 112.
    QCOMPARE(w.pictureLabel->minimumSize(), QSize(79, 112));
    QCOMPARE(w.pictureLabel->maximumSize(), QSize(79, 112));
    QCOMPARE(shownColour(w), QColor(Qt::red));

    PreviewWidget tenth;
    tenth.addPicLabel(page(10, 10, Qt::red), 9);
    QCOMPARE(tenth.numberLabel->text(), QStringLiteral("10"));
    QCOMPARE(tenth.pageIndex, 9);
    // A thin page still gets a column 50 pixels wide.
    tenth.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tenth));
    QVERIFY(tenth.width() >= 50);
}

void TestThumbnail::setImagePicksItsOwnIndex()
{
    PreviewWidget w;
    w.addPicLabel(page(79, 112, Qt::red), 3);
    // setImage changes nothing unless its index equals the one given to addPicLabel: 2 is ignored
    // for page 3, while 3 replaces the picture and refits the label to 112 by 79.
    w.setImage(page(112, 79, Qt::blue), 2);
    QCOMPARE(shownColour(w), QColor(Qt::red));
    QCOMPARE(w.pictureLabel->maximumSize(), QSize(79, 112));
    w.setImage(page(112, 79, Qt::blue), 3);
    QCOMPARE(shownColour(w), QColor(Qt::blue));
    QCOMPARE(w.pictureLabel->minimumSize(), QSize(112, 79));
    QCOMPARE(w.pictureLabel->maximumSize(), QSize(112, 79));
}

void TestThumbnail::selectionBroadcast()
{
    QWidget list;
    auto* layout = new QVBoxLayout(&list);
    QList<PreviewWidget*> thumbs;
    for (int i = 0; i < 3; ++i) {
        auto* t = new PreviewWidget(&list);
        t->addPicLabel(page(79, 112, Qt::gray), i);
        layout->addWidget(t);
        thumbs << t;
    }
    // The owner's broadcast: every thumbnail hears every selection.
    for (PreviewWidget* t : thumbs) {
        // Each thumbnail's click reaches someoneGotClicked on every thumbnail, the clicked one
        // included, which is how one selection clears the others.
        connect(t, &PreviewWidget::iGotClicked, &list, [&thumbs](PreviewWidget* chosen) {
            for (PreviewWidget* other : thumbs)
                other->someoneGotClicked(chosen);
        });
    }
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    const QString red = QStringLiteral("border:1px solid red;");
    const QString none = QStringLiteral("border:none;");
    MouseSteps::press(thumbs[1], QPoint(2, 2));
    MouseSteps::release(thumbs[1], QPoint(2, 2));
    // The chosen thumbnail's picture gets a one-pixel red border and the others get none.
    QCOMPARE(thumbs[1]->pictureLabel->styleSheet(), red);
    QVERIFY(thumbs[1]->selected);
    QCOMPARE(thumbs[0]->pictureLabel->styleSheet(), none);
    QCOMPARE(thumbs[2]->pictureLabel->styleSheet(), none);
    QVERIFY(!thumbs[0]->selected && !thumbs[2]->selected);

    // sendSignal acts like a click: repeating it on the selected thumbnail keeps it selected
    // rather than toggling it, and on another thumbnail it moves the selection there.
    thumbs[1]->sendSignal();
    QCOMPARE(thumbs[1]->pictureLabel->styleSheet(), red);
    QVERIFY(thumbs[1]->selected);

    thumbs[2]->sendSignal();
    QCOMPARE(thumbs[1]->pictureLabel->styleSheet(), none);
    QVERIFY(!thumbs[1]->selected);
    QCOMPARE(thumbs[2]->pictureLabel->styleSheet(), red);
    QVERIFY(thumbs[2]->selected);

    // The red frame is drawn round the picture of the selected page only.
    const QImage shot = thumbs[2]->pictureLabel->grab().toImage();
    // Column 0 of the selected picture label is the red border line.
    QCOMPARE(shot.pixelColor(0, 40), QColor(Qt::red));
    QVERIFY(thumbs[0]->pictureLabel->grab().toImage().pixelColor(0, 40) != QColor(Qt::red));
}

void TestThumbnail::clickAndDoubleClick()
{
    PreviewWidget w;
    w.addPicLabel(page(79, 112, Qt::gray), 4);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QStringList heard;
    connect(&w, &PreviewWidget::iGotClicked, &w, [&](PreviewWidget* who) {
        heard << (who == &w ? QStringLiteral("clicked") : QStringLiteral("clicked other"));
    });
    connect(&w, &PreviewWidget::iGotDClicked, &w, [&](int index) { heard << QStringLiteral("double %1").arg(index); });

    // A double click gives one click and then the double-click signal with the page index, 4.
    MouseSteps::doubleClick(&w, QPoint(20, 20));
    QCOMPARE(heard, (QStringList{ "clicked", "double 4" }));

    heard.clear();
    // A right-button press counts as a click too, and the press alone is enough to emit it.
    MouseSteps::press(&w, QPoint(20, 20), Qt::RightButton);
    QCOMPARE(heard, QStringList{ "clicked" });
}

// QTEST_MAIN creates the application object and runs every private slot.
QTEST_MAIN(TestThumbnail)
#include "tst_thumbnail.moc"
