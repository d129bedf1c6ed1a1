// The scan window's page panel in-process against the stand-in scanner, with
// drawn pages in the real page list: rebuild and selection, moves, delete,
// the loading guard, gamma, the border dialog and where its crop lands, the
// page viewer, and the pages kept after a failed save from the keep-scanning
// cover.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QThread>
#include <QTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AddFunctionDialog.h"
#include "BgWidget.h"
#include "DialogRequests.h"
#include "ImageView.h"
#include "ImgDetailWidget.h"
#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "PaintingWidget.h"
#include "PreviewWidget.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "TrustedFolder.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

namespace {

// Default script for startWindow: one device line and one parameters line.
// failedCoverSaveShowsPages appends a further line to it rather than writing its own.
const char *const kOneDevice = "device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                               "parameters rgb 100 100\n";

// Answers the next modal window the code under test runs, from the event
// loop it runs in, and counts the windows it saw.
class ModalAnswer
{
public:
    // The timer polls every 20 ms from whatever event loop is running, including the nested loop
    // of a modal exec. So the object must be built before the call that opens the modal, because
    // that call blocks until the action has closed it. If no modal ever appears, seen stays 0 and
    // the action never runs.
    explicit ModalAnswer(std::function<void(QWidget *)> action)
        : m_action(std::move(action))
    {
        // The lambda captures this, and the timer is a member, so it dies with the object. A
        // callback can therefore never reach a destroyed ModalAnswer.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            // The timer stops before the action runs, so a second modal opened later, or while the
            // action runs, is left alone. seen is therefore 0 or 1.
            m_timer.stop();
            ++seen;
            m_action(modal);
        });
        m_timer.start(20);
    }

    // Read by the tests to prove the modal opened exactly once (1), or never (0).
    int seen = 0;

private:
    std::function<void(QWidget *)> m_action;
    QTimer m_timer;
};

// The bounding box of the dark pixels of an image; null when there are none.
QRect darkBox(const QImage &image)
{
    // A default QRect is null, and uniting a null rect with another yields the other. For example,
    // dark pixels at (2,3) and (5,7) give a box from (2,3) to (5,7), that is 4 by 5.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Pixels at most half opaque are ignored. Otherwise a gray level under 100 counts as
            // dark, the same threshold darkShare uses.
            if (qAlpha(p) > 128 && qGray(p) < 100)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Share of dark pixels.
double darkShare(const QImage &image)
{
    // After converting to Grayscale8, each byte of a scan line is one pixel's gray level, so the
    // row can be read directly.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    qint64 dark = 0;
    for (int y = 0; y < gray.height(); ++y) {
        const uchar *row = gray.constScanLine(y);
        for (int x = 0; x < gray.width(); ++x)
            dark += row[x] < 100;
    }
    // A null image yields 0 instead of dividing by zero. For example, a 350 by 450 crop in which
    // 157500 pixels are dark gives 1.0.
    return gray.isNull() ? 0.0 : double(dark) / (double(gray.width()) * gray.height());
}

} // namespace

// The tests drive MainWindow members and its ui directly, so each check sees the window's state
// synchronously after a click.
class TestScanPages : public ScanWindowTest
{
    Q_OBJECT

public:
    TestScanPages() : ScanWindowTest(1) {}

private slots:
    void init();
    void cleanup();
    void rebuildSelectsAndDeleteKeepsLastSelected();
    void movesAtTheEnds();
    void loadingGuardSkipsFirstChange();
    void gammaPairAgrees();
    void togglesForEveryPage();
    void borderDialogCancelled();
    void cropLandsWhereDrawn_data();
    void cropLandsWhereDrawn();
    void pageWithoutPreviewOpensNoDialog();
    void viewerTurnUpdatesEveryPicture();
    void viewerHidesTurnAtResolutionSix();
    void failedCoverSaveShowsPages();
    void cancelAsksBeforeDroppingPages_data();
    void cancelAsksBeforeDroppingPages();
    void badIndexStopsTheProgram();

private:
    bool startWindow(const QString &script = QString::fromLatin1(kOneDevice));
    // Pages of the given sizes, white with a black box where given, then
    // the panel rebuilt with no page selected.
    void addPages(const QList<QSize> &sizes, const QRect &box = QRect());
    // Only direct children of the scroll contents are taken, so widgets nested inside a thumbnail
    // are not counted. The tests index this list by page, relying on its order following page
    // order.
    QList<PreviewWidget *> thumbnails() const;
    QList<int> widths() const;

    // The save folder lies here: below /tmp none passes the check.
    TrustedFolder *m_trusted = nullptr;
};

// The trusted folder is made before the base init, so it exists by the time startWindow writes its
// path into the window.
void TestScanPages::init()
{
    // ForOwnSaves selects the kind of folder that the window's save-folder check accepts. Saves in
    // failedCoverSaveShowsPages depend on this.
    m_trusted = new TrustedFolder(TrustedFolder::ForOwnSaves);
    ScanWindowTest::init();
}

void TestScanPages::cleanup()
{
    // The base cleanup runs first, so the window is gone before the folder its save path names is
    // deleted.
    ScanWindowTest::cleanup();
    delete m_trusted;
    m_trusted = nullptr;
}

// The save path is set whenever a window exists, even if the base call returns false. Its result
// is passed on unchanged.
bool TestScanPages::startWindow(const QString &script)
{
    const bool listed = ScanWindowTest::startWindow(script);
    if (m_window)
        m_window->ui->txt_saveFilePath->setText(m_trusted->path(QStringLiteral("saved")));
    return listed;
}

// A failed append records the failure and returns from this helper only. Tests that call it go on
// to check counts, which then differ.
void TestScanPages::addPages(const QList<QSize> &sizes, const QRect &box)
{
    MainWindow &w = *m_window;
    for (const QSize &size : sizes) {
        QImage page(size, QImage::Format_RGB32);
        page.fill(Qt::white);
        // The same box is drawn on every page. A null box leaves pages plain white.
        if (!box.isNull())
            QPainter(&page).fillRect(box, Qt::black);
        QVERIFY(w.imageprocess.appendImage(&page));
    }
    // With no page selected, the rebuild picks the last page. The tests see selectedPage equal to
    // the last index, for example 2 after three pages.
    w.selectedPage = -1;
    w.showScanResultSlot();
}

QList<PreviewWidget *> TestScanPages::thumbnails() const
{
    return m_window->ui->scrollAreaWidgetContents->findChildren<PreviewWidget *>(QString(),
                                                                                Qt::FindDirectChildrenOnly);
}

// The pages in list order, told apart by their widths.
QList<int> TestScanPages::widths() const
{
    // Each test gives its pages distinct widths, so this list shows the page order. For example,
    // {300, 310, 320} becomes {310, 300, 320} after moving the middle page up.
    QList<int> result;
    for (int i = 0; i < m_window->imageprocess.getImageCount(); ++i)
        result << m_window->imageprocess.getImageSize(i).width();
    return result;
}

void TestScanPages::rebuildSelectsAndDeleteKeepsLastSelected()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{300, 400}, {310, 400}, {320, 400}});
    // After a rebuild with pages, the page panel replaces the main frame.
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(w.ui->widget_mainFrame->isHidden());
    QCOMPARE(w.selectedPage, 2);
    QList<PreviewWidget *> thumbs = thumbnails();
    QCOMPARE(thumbs.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(thumbs[i]->pageIndex, i);
        QCOMPARE(thumbs[i]->numberLabel->text(), QString::number(i + 1));
        QCOMPARE(thumbs[i]->selected, i == 2);
    }
    // Scrolled so that the selected page shows whole.
    QCoreApplication::processEvents();
    const int top = w.ui->previewArea->verticalScrollBar()->value();
    const int bottom = top + w.ui->previewArea->viewport()->height();
    // Both the top and bottom edges of the third thumbnail must lie inside the visible band from
    // top to bottom.
    QVERIFY2(thumbs[2]->y() >= top && thumbs[2]->geometry().bottom() <= bottom,
             qPrintable(QStringLiteral("%1..%2 shows %3").arg(top).arg(bottom).arg(thumbs[2]->y())));

    // Answered No, the page stays.
    QTest::mouseClick(thumbs[1], Qt::LeftButton);
    // A click on a thumbnail selects it and clears the other thumbnails' selected flag.
    QCOMPARE(w.selectedPage, 1);
    QVERIFY(thumbs[1]->selected && !thumbs[2]->selected);
    // The queued answer is consumed by the confirmation that delete opens. With No, the count
    // stays at 3.
    m_dialogs->queueButton(QMessageBox::No);
    w.ui->delete_current_page_btn->click();
    QCOMPARE(w.imageprocess.getImageCount(), 3);
    QCOMPARE(m_dialogs->messageBoxes.last().icon, QMessageBox::Warning);
    // Title and text are compared as the literal strings the window passes to the message box.
    QCOMPARE(m_dialogs->messageBoxes.last().title, QStringLiteral("tip"));
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("confirm_operation"));

    // Yes: page 2 goes and the new last page is selected.
    m_dialogs->queueButton(QMessageBox::Yes);
    // Selected index 1, width 310, goes. The new last index, 1, becomes selected in both the
    // window and the image list.
    w.ui->delete_current_page_btn->click();
    QCOMPARE(widths(), (QList<int>{300, 320}));
    QCOMPARE(w.selectedPage, 1);
    QCOMPARE(w.imageprocess.getSelectedIndex(), 1);
    thumbs = thumbnails();
    QCOMPARE(thumbs.size(), 2);
    QVERIFY(!thumbs[0]->selected && thumbs[1]->selected);
    QCOMPARE(thumbs[1]->numberLabel->text(), QStringLiteral("2"));

    // Nothing selected: a notice, nothing deleted.
    w.selectedPage = -1;
    // The count before the click proves exactly one new box is opened, with no question asked.
    const int boxes = m_dialogs->messageBoxes.size();
    w.ui->delete_current_page_btn->click();
    QCOMPARE(m_dialogs->messageBoxes.size(), boxes + 1);
    QCOMPARE(m_dialogs->messageBoxes.last().icon, QMessageBox::Information);
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("not_item_selected"));
    QCOMPARE(w.imageprocess.getImageCount(), 2);
}

// QPointer tells whether the panel was rebuilt. A rebuild deletes the old thumbnails, so a pointer
// to one goes null.
void TestScanPages::movesAtTheEnds()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{300, 400}, {310, 400}, {320, 400}});
    QList<PreviewWidget *> thumbs = thumbnails();

    // Up on the first page: nothing at all, not even a rebuild.
    QTest::mouseClick(thumbs[0], Qt::LeftButton);
    // Page 0 is selected before the move, so upperBtn is tried at the top end.
    QPointer<PreviewWidget> first(thumbs[0]);
    w.ui->upperBtn->click();
    QCoreApplication::processEvents();
    // Still alive, so no rebuild happened. The thumbnail list is even identical.
    QVERIFY(!first.isNull());
    QCOMPARE(thumbnails(), thumbs);
    QCOMPARE(widths(), (QList<int>{300, 310, 320}));
    QCOMPARE(w.selectedPage, 0);

    // Down on the last page: order and selection stay, the list is rebuilt.
    QTest::mouseClick(thumbs[2], Qt::LeftButton);
    QPointer<PreviewWidget> last(thumbs[2]);
    w.ui->downBtn->click();
    QCoreApplication::processEvents();
    // Null, so the panel was rebuilt, even though the order is unchanged.
    QVERIFY(last.isNull());
    QCOMPARE(widths(), (QList<int>{300, 310, 320}));
    QCOMPARE(w.selectedPage, 2);
    QVERIFY(thumbnails().at(2)->selected);

    // In the middle the page and its selection move together.
    QTest::mouseClick(thumbnails().at(1), Qt::LeftButton);
    // Selecting index 1 (310) and moving it up gives {310, 300, 320}, with the selection at 0.
    w.ui->upperBtn->click();
    QCOMPARE(widths(), (QList<int>{310, 300, 320}));
    QCOMPARE(w.selectedPage, 0);
    QVERIFY(thumbnails().at(0)->selected);
    // Two downs on 310: the first gives {300, 310, 320} at 1, the second {300, 320, 310} at 2.
    w.ui->downBtn->click();
    w.ui->downBtn->click();
    QCOMPARE(widths(), (QList<int>{300, 320, 310}));
    QCOMPARE(w.selectedPage, 2);
}

// Page A: fine angle 5, brightness 0; page B: fine angle 0, brightness 20.
// Switching to B skips the fine-angle change and applies B's brightness again.
void TestScanPages::loadingGuardSkipsFirstChange()
{
    // Page 0 gets fine angle 5 and page 1 brightness 20 through the image list, bypassing the
    // sliders.
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{300, 400}, {310, 400}});
    QVERIFY(w.imageprocess.setFineAngle(0, 5));
    QVERIFY(w.imageprocess.setBrightness(1, 20));
    QList<PreviewWidget *> thumbs = thumbnails();
    QTest::mouseClick(thumbs[0], Qt::LeftButton);
    QCOMPARE(w.ui->jiupianSlider->value(), 5);
    QCOMPARE(w.ui->lightnessSlider->value(), 0);

    // Counts preview refreshes. Its second argument is the page index refreshed.
    QSignalSpy refreshed(&w, &MainWindow::previewImageChanged);
    QTest::mouseClick(thumbs[1], Qt::LeftButton);
    QCOMPARE(w.selectedPage, 1);
    QCOMPARE(w.ui->jiupianSlider->value(), 0);
    QCOMPARE(w.ui->lightnessSlider->value(), 20);
    // One refresh only: loading B sets the fine-angle slider from 5 to 0 without writing it back.
    // Only B's brightness of 20 is applied again.
    QCOMPARE(refreshed.size(), 1);
    QCOMPARE(refreshed.first().at(1).toInt(), 1);
    // The guard flag is cleared once loading ends. Otherwise the next user change would be
    // skipped.
    QVERIFY(!w.loadingPageValues);
    QCOMPARE(w.imageprocess.getFineAngle(0), 5);
    QCOMPARE(w.imageprocess.getBrightness(0), 0);
    QCOMPARE(w.imageprocess.getFineAngle(1), 0);
    QCOMPARE(w.imageprocess.getBrightness(1), 20);

    // The same page again loads nothing and leaves no guard behind: the
    // next change by the user applies.
    refreshed.clear();
    // A click on the page already selected loads no values, so no refresh.
    QTest::mouseClick(thumbs[1], Qt::LeftButton);
    QCOMPARE(refreshed.size(), 0);
    // With no guard left, the slider writes 30 to page 1 and refreshes once.
    w.ui->lightnessSlider->setValue(30);
    QCOMPARE(w.imageprocess.getBrightness(1), 30);
    QCOMPARE(refreshed.size(), 1);

    // And back to A: its values are untouched.
    QTest::mouseClick(thumbs[0], Qt::LeftButton);
    QCOMPARE(w.ui->jiupianSlider->value(), 5);
    QCOMPARE(w.imageprocess.getFineAngle(0), 5);
    QCOMPARE(w.imageprocess.getBrightness(0), 0);
    QCOMPARE(w.imageprocess.getBrightness(1), 30);
}

// Slider and spin box show the same gamma in two scales. The slider's integer v pairs with v / 10
// in the spin box, and the page stores the integer.
void TestScanPages::gammaPairAgrees()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{200, 100}});
    for (int v = 1; v <= 50; ++v) {
        w.ui->sldr_gamma->setValue(v);
        // QCOMPARE on doubles is fuzzy, so for example 0.3 against 3 / 10.0 matches.
        QCOMPARE(w.ui->spx_gamma->value(), v / 10.0);
        QCOMPARE(w.imageprocess.getGamma(0), v);
    }
    for (int v = 50; v >= 1; --v) {
        // Going the other way, 2.5 in the spin box must set the slider to 25 and store 25, for
        // every step.
        w.ui->spx_gamma->setValue(v / 10.0);
        QCOMPARE(w.ui->sldr_gamma->value(), v);
        QCOMPARE(w.imageprocess.getGamma(0), v);
    }
    w.ui->sldr_gamma->setValue(25);
    QCOMPARE(w.ui->spx_gamma->value(), 2.5);
    QCOMPARE(w.imageprocess.getGamma(0), 25);
}

// The all-pages buttons flip the list's flag for every page and rebuild;
// the selected page's boxes follow. Per-page boxes touch only their page.
void TestScanPages::togglesForEveryPage()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{300, 400}, {310, 400}});
    // The per-page box acts on the selected page, index 1, only.
    w.ui->changeBgColorCheck->setChecked(true);
    QVERIFY(w.imageprocess.getResetBGColor(1));
    QVERIFY(!w.imageprocess.getResetBGColor(0));
    w.ui->changeBgColorCheck->setChecked(false);

    // The all-pages button sets the list's own flag and every page's flag, and ticks the selected
    // page's box.
    w.ui->pb_changeBGAll->click();
    QVERIFY(w.imageprocess.getResetBGColor());
    QVERIFY(w.imageprocess.getResetBGColor(0) && w.imageprocess.getResetBGColor(1));
    QVERIFY(w.ui->changeBgColorCheck->isChecked());
    w.ui->pb_changeBGAll->click();
    QVERIFY(!w.imageprocess.getResetBGColor(0) && !w.imageprocess.getResetBGColor(1));
    QVERIFY(!w.ui->changeBgColorCheck->isChecked());

    // Border elimination for all pages rebuilds the panel but keeps the last page selected.
    w.ui->pb_ElimBorder->click();
    QVERIFY(w.imageprocess.getElimBorder(0) && w.imageprocess.getElimBorder(1));
    QVERIFY(w.ui->ckb_ElimBorder->isChecked());
    QCOMPARE(thumbnails().size(), 2);
    QCOMPARE(w.selectedPage, 1);
    w.ui->pb_ElimBorder->click();
    QVERIFY(!w.imageprocess.getElimBorder(0) && !w.imageprocess.getElimBorder(1));
    QVERIFY(!w.ui->ckb_ElimBorder->isChecked());
    // After the all-pages work, the window's cursor is the arrow again.
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);

    // Contrast is written to the selected page only. Page 0 keeps 0.
    w.ui->constractSlider->setValue(-40);
    QCOMPARE(w.imageprocess.getContract(1), -40);
    QCOMPARE(w.imageprocess.getContract(0), 0);
    w.ui->jiupianSlider->setValue(12);
    QCOMPARE(w.imageprocess.getFineAngle(1), 12);
    // A turn drops the fine angle.
    w.ui->turnLeftBtn->click();
    // A turn clears the fine angle and moves the slider back to 0.
    QCOMPARE(w.imageprocess.getFineAngle(1), 0);
    QCOMPARE(w.ui->jiupianSlider->value(), 0);
    // The stored angle may be negative or 270, so it is normalised first. Both -90 and 270 become
    // 270.
    QCOMPARE((w.imageprocess.getRightAngle(1) + 360) % 360, 270);

    // With nothing selected the page buttons do nothing.
    w.selectedPage = -1;
    // With selectedPage -1, a turn, a brightness change, a move and the all-pages border button
    // all leave the pages unchanged. The checks below prove it.
    w.ui->turnRightBtn->click();
    w.ui->lightnessSlider->setValue(50);
    w.ui->upperBtn->click();
    w.ui->pb_ElimBorder->click();
    QVERIFY(!w.imageprocess.getElimBorder(0) && !w.imageprocess.getElimBorder(1));
    QCOMPARE((w.imageprocess.getRightAngle(1) + 360) % 360, 270);
    QCOMPARE(w.imageprocess.getBrightness(1), 0);
    QCOMPARE(widths(), (QList<int>{300, 310}));
}

// Cancelling the border dialog must leave the page uncropped and the box unticked.
void TestScanPages::borderDialogCancelled()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{827, 1169}});
    // Built before the tick, because ticking opens the dialog modally and the tick call does not
    // return until it is closed.
    ModalAnswer answer([](QWidget *modal) {
        auto *dialog = qobject_cast<AddFunctionDialog *>(modal);
        QVERIFY(dialog);
        // The size label is hidden when the dialog opens.
        QVERIFY(dialog->bgWidget->sizeLabel->isHidden());
        dialog->findChild<QPushButton *>(QStringLiteral("ADDfunction_CancelBtn"))->click();
    });
    w.ui->ckb_ElimBorder->setChecked(true);
    QCOMPARE(answer.seen, 1);
    // Cancel unticks the box, so it does not show a crop that was not set.
    QVERIFY(!w.ui->ckb_ElimBorder->isChecked());
    QVERIFY(!w.imageprocess.getElimBorder(0));
    QVERIFY(w.imageprocess.getElimBorderRect(0).isNull());
    // getSaveImage returns an image the caller deletes. The scoped pointer frees it, and the full
    // 827 by 1169 size means no crop.
    QScopedPointer<QImage> page(w.imageprocess.getSaveImage(0, vonu::VONU_COLOR_COLOR));
    QVERIFY(page);
    QCOMPARE(page->size(), QSize(827, 1169));
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
}

// An A4 page at 100 dpi with a black box; the user draws the rectangle round
// the box as the dialog shows it. The crop is the box, whatever right angle
// the page was turned by.
void TestScanPages::cropLandsWhereDrawn_data()
{
    // Number of right turns before the dialog opens, from 0 to 3.
    QTest::addColumn<int>("rightTurns");
    QTest::newRow("upright") << 0;
    QTest::newRow("turned right") << 1;
    QTest::newRow("upside down") << 2;
    QTest::newRow("turned left") << 3;
}

void TestScanPages::cropLandsWhereDrawn()
{
    QFETCH(int, rightTurns);
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    // A 350 by 450 box at (400, 600) on an 827 by 1169 page.
    const QRect box(400, 600, 350, 450);
    addPages({{827, 1169}}, box);
    for (int i = 0; i < rightTurns; ++i)
        w.ui->turnRightBtn->click();

    QRect shownBox;
    ModalAnswer answer([&](QWidget *modal) {
        auto *dialog = qobject_cast<AddFunctionDialog *>(modal);
        QVERIFY(dialog);
        // The dialog shows the page scaled down and turned. darkBox finds where the box appears in
        // the dialog's own pixels.
        const QImage &shown = *dialog->bgWidget->bgImage;
        shownBox = darkBox(shown);
        // The border is set as a user drag would leave it. setCorner brings its corner points into
        // line with the new rect.
        RectWithBorder &border = dialog->bgWidget->paintingWidget->border;
        border.rect = shownBox;
        border.setCorner();
        dialog->findChild<QPushButton *>(QStringLiteral("AddFunction_SaveBtn"))->click();
    });
    w.ui->ckb_ElimBorder->setChecked(true);
    QCOMPARE(answer.seen, 1);
    QVERIFY(!shownBox.isNull());
    QVERIFY(w.ui->ckb_ElimBorder->isChecked());
    QVERIFY(w.imageprocess.getElimBorder(0));

    // One pixel of the dialog is about 3.2 pixels of the page.
    const QRect crop = w.imageprocess.getElimBorderRect(0);
    // 8 page pixels is about 2.5 dialog pixels at 3.2 page pixels each, covering rounding at each
    // edge.
    const int slack = 8;
    // The crop is compared with the box in the unturned page's coordinates, for every number of
    // turns.
    QVERIFY2(qAbs(crop.left() - box.left()) <= slack && qAbs(crop.top() - box.top()) <= slack
                 && qAbs(crop.right() - box.right()) <= slack && qAbs(crop.bottom() - box.bottom()) <= slack,
             qPrintable(QStringLiteral("crop %1,%2 %3x%4").arg(crop.x()).arg(crop.y()).arg(crop.width()).arg(crop.height())));
    QImage *cropped = w.imageprocess.getSaveImage(0, vonu::VONU_COLOR_COLOR);
    QVERIFY(cropped);
    // Odd turns swap the sides. For example, 350 by 450 becomes 450 by 350.
    const QSize expected = rightTurns % 2 ? box.size().transposed() : box.size();
    // A side's length depends on two edges, each allowed 8 off, so 16 in all.
    QVERIFY(qAbs(cropped->width() - expected.width()) <= 2 * slack);
    QVERIFY(qAbs(cropped->height() - expected.height()) <= 2 * slack);
    // More than 90% dark shows that the crop holds the box and little of the white page.
    QVERIFY2(darkShare(*cropped) > 0.9, qPrintable(QString::number(darkShare(*cropped))));
    // Freed by hand here, since this image is not in a scoped pointer.
    delete cropped;
    // Cropping keeps the turns. For example, 3 turns gives 270.
    QCOMPARE(w.imageprocess.getRightAngle(0) % 360, (rightTurns * 90) % 360);

    // Opened again after unticking, the dialog shows the crop as it was drawn.
    w.ui->ckb_ElimBorder->setChecked(false);
    // Read from the dialog's painting widget, in dialog pixels, so it is compared with shownBox
    // within 2.
    QRect reopened;
    ModalAnswer again([&](QWidget *modal) {
        auto *dialog = qobject_cast<AddFunctionDialog *>(modal);
        QVERIFY(dialog);
        reopened = dialog->bgWidget->paintingWidget->border.rect;
        // Closed without Save. The box then stays unticked, as the last check shows.
        dialog->close();
    });
    w.ui->ckb_ElimBorder->setChecked(true);
    QCOMPARE(again.seen, 1);
    QVERIFY2(qAbs(reopened.left() - shownBox.left()) <= 2 && qAbs(reopened.top() - shownBox.top()) <= 2
                 && qAbs(reopened.width() - shownBox.width()) <= 2
                 && qAbs(reopened.height() - shownBox.height()) <= 2,
             qPrintable(QStringLiteral("%1,%2 %3x%4").arg(reopened.x()).arg(reopened.y()).arg(reopened.width()).arg(reopened.height())));
    QVERIFY(!w.ui->ckb_ElimBorder->isChecked());
}

// Without the page's preview files, ticking the border box must open no dialog and must untick
// again.
void TestScanPages::pageWithoutPreviewOpensNoDialog()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{300, 400}});
    // The page's files are gone (a cleaned folder): no preview to draw on.
    QDir tmp(w.imageprocess.pageFolder());
    // Every file in the page folder is removed, as a cleaned folder would leave it.
    for (const QString &name : tmp.entryList(QDir::Files))
        QVERIFY(tmp.remove(name));
    // A dialog run from setChecked would be answered before setChecked returns, so seen 0 proves
    // none opened.
    ModalAnswer answer([](QWidget *modal) { modal->close(); });
    w.ui->ckb_ElimBorder->setChecked(true);
    QCoreApplication::processEvents();
    QCOMPARE(answer.seen, 0);
    QVERIFY(!w.ui->ckb_ElimBorder->isChecked());
    QVERIFY(!w.imageprocess.getElimBorder(0));
}

// Page 1 is 400 by 200. Its panel thumbnail is 158 by 78, the viewer list thumbnail 79 by 39, and
// the large image 400 by 200.
void TestScanPages::viewerTurnUpdatesEveryPicture()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{300, 400}, {400, 200}});
    // Read again after the viewer closes. The turn updates this widget in place, without
    // rebuilding the panel.
    PreviewWidget *panelThumb = thumbnails().at(1);
    QCOMPARE(panelThumb->pictureLabel->pixmap(Qt::ReturnByValue).size(), QSize(158, 78));

    QSize listBefore, listAfter, bigBefore, bigAfter;
    bool turnShown = false;
    int currentIndex = -1;
    ModalAnswer answer([&](QWidget *modal) {
        auto *viewer = qobject_cast<ImgDetailWidget *>(modal);
        QVERIFY(viewer);
        // The viewer opens on the selected page, the last one, index 1.
        currentIndex = viewer->currentIndex;
        turnShown = !viewer->findChild<QPushButton *>(QStringLiteral("roat90"))->isHidden();
        auto list = viewer->findChildren<PreviewWidget *>();
        QCOMPARE(list.size(), 2);
        QVERIFY(list.at(1)->selected && !list.at(0)->selected);
        listBefore = list.at(1)->pictureLabel->pixmap(Qt::ReturnByValue).size();
        bigBefore = viewer->getImageView()->image.size();
        // The turn inside the viewer changes the viewer list, the large view and the panel before
        // the window regains control.
        viewer->findChild<QPushButton *>(QStringLiteral("roat90"))->click();
        listAfter = list.at(1)->pictureLabel->pixmap(Qt::ReturnByValue).size();
        bigAfter = viewer->getImageView()->image.size();
        viewer->close();
    });
    // Opens the viewer modally for the selected page. answer handles it in the nested loop.
    w.ui->pb_viewDetail->click();
    QCOMPARE(answer.seen, 1);
    QCOMPARE(currentIndex, 1);
    QVERIFY(turnShown);
    QCOMPARE(listBefore, QSize(79, 39));
    QCOMPARE(bigBefore, QSize(400, 200));
    // Turned left: every picture of the page stands upright now.
    QCOMPARE(listAfter, QSize(56, 112));
    QCOMPARE(bigAfter, QSize(200, 400));
    // 400 by 200 turned becomes 200 by 400, shown in the panel as 112 by 224.
    QCOMPARE(panelThumb->pictureLabel->pixmap(Qt::ReturnByValue).size(), QSize(112, 224));
    QCOMPARE((w.imageprocess.getRightAngle(1) + 360) % 360, 270);
    QCOMPARE(w.imageprocess.getFineAngle(1), 0);
    // The other page is untouched.
    QCOMPARE(w.imageprocess.getRightAngle(0), 0);
}

// At resolution index 6 the viewer hides its turn button but keeps zoom. The count check makes
// sure that index exists.
void TestScanPages::viewerHidesTurnAtResolutionSix()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    // Index 6 must exist before it is selected.
    QVERIFY(w.ui->cbx_resolution->count() > 6);
    w.ui->cbx_resolution->setCurrentIndex(6);
    addPages({{300, 400}});
    bool turnHidden = false;
    bool zoomShown = false;
    ModalAnswer answer([&](QWidget *modal) {
        turnHidden = modal->findChild<QPushButton *>(QStringLiteral("roat90"))->isHidden();
        zoomShown = !modal->findChild<QPushButton *>(QStringLiteral("scaleUp"))->isHidden();
        modal->close();
    });
    // A double click on a thumbnail opens the viewer too.
    QTest::mouseDClick(thumbnails().at(0), Qt::LeftButton);
    // A double click opens the same viewer as pb_viewDetail.
    QCOMPARE(answer.seen, 1);
    QVERIFY(turnHidden);
    QVERIFY(zoomShown);
}

// A multi-page format offers to keep scanning; Save from that cover fails
// (the file's name is taken by a folder): the pages show in the panel, and
// a second try from there writes them.
void TestScanPages::failedCoverSaveShowsPages()
{
    // Skipped or failed, as VONU_REQUIRE decides, when the trusted folder could not be made.
    VONU_REQUIRE(m_trusted->isValid(), m_trusted->why());
    // The appended line extends the device script for this scan.
    QVERIFY(startWindow(QString::fromLatin1(kOneDevice) + QStringLiteral("page pattern 30000\n")));
    MainWindow &w = *m_window;
    // TIF lets pages be added, so after a scan the window offers the keep-scanning cover.
    w.ui->cbx_saveType->setCurrentIndex(vonu::VONU_IMAGE_TIF);
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    // Waits until both the window's flag and the SDK report that scanning has ended.
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTRY_VERIFY(w.ui->pb_coverRight_1->isVisible());
    QCOMPARE(w.imageprocess.getImageCount(), 1);

    const QString folder = m_trusted->path(QStringLiteral("saved"));
    w.ui->txt_saveFlieName->setText(QStringLiteral("taken"));
    // A folder named taken.tif makes saving to that name fail.
    QVERIFY(QDir().mkpath(QDir(folder).filePath(QStringLiteral("taken.tif"))));
    QTest::mouseClick(w.ui->pb_coverRight_1, Qt::LeftButton);
    // The failure is reported, and the page moves from the cover to the panel, selected.
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save unFinished"));
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(w.ui->cover_widget->isHidden());
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QCOMPARE(thumbnails().size(), 1);
    QCOMPARE(w.selectedPage, 0);

    // The same page saved under a free name succeeds. Afterwards the main frame shows again.
    w.ui->txt_saveFlieName->setText(QStringLiteral("free"));
    w.ui->btn_widget_imageprocess_save->click();
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save Finished"));
    QVERIFY(QFileInfo(QDir(folder).filePath(QStringLiteral("free.tif"))).isFile());
    QVERIFY(w.ui->widget_mainFrame->isVisible());
}

// A page index the window does not hold is a programming error: the
// program stops with the assertion's text.
void TestScanPages::cancelAsksBeforeDroppingPages_data()
{
    // pages is how many pages are left before Cancel; answer is the button queued, or -1 when no
    // question is expected.
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("answer");
    QTest::newRow("No: the pages and the panel stay") << 2 << int(QMessageBox::No);
    QTest::newRow("Yes: the start state") << 2 << int(QMessageBox::Yes);
    // With both pages deleted there is nothing to drop, so Cancel goes straight to the start
    // state.
    QTest::newRow("every page deleted: nothing to ask") << 0 << -1;
}

// Cancel on the page panel drops every unsaved page: it asks what deleting
// one page asks, and No leaves everything as it was.
void TestScanPages::cancelAsksBeforeDroppingPages()
{
    // The first delete is answered No only to record its question, which the Cancel question must
    // equal.
    QFETCH(int, pages);
    QFETCH(int, answer);
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{300, 400}, {310, 400}});
    // The question deleting a page asks, answered No.
    m_dialogs->queueButton(QMessageBox::No);
    w.ui->delete_current_page_btn->click();
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    // Taken out, so the box list again holds only what later steps open.
    const MessageBoxRequest deleteOne = m_dialogs->messageBoxes.takeFirst();
    // Deletes 2 minus pages pages. Each Yes removes the selected last page; for pages 0 both go.
    for (int i = pages; i < 2; ++i) {
        m_dialogs->queueButton(QMessageBox::Yes);
        w.ui->delete_current_page_btn->click();
    }
    // The deletes' questions are dropped, so only Cancel's question remains to check.
    m_dialogs->messageBoxes.clear();
    QCOMPARE(w.imageprocess.getImageCount(), pages);

    // Queued only when a question is expected. With -1, a box opened by mistake would show in the
    // list.
    if (answer >= 0)
        m_dialogs->queueButton(answer);
    QTest::mouseClick(w.ui->btn_widget_imageprocess_cancel, Qt::LeftButton);
    if (answer < 0) {
        QVERIFY(m_dialogs->messageBoxes.isEmpty());
    } else {
        QCOMPARE(m_dialogs->messageBoxes.size(), 1);
        const MessageBoxRequest &asked = m_dialogs->messageBoxes.first();
        QCOMPARE(asked.icon, deleteOne.icon);
        QCOMPARE(asked.title, deleteOne.title);
        QCOMPARE(asked.text, deleteOne.text);
        QCOMPARE(asked.buttons.size(), deleteOne.buttons.size());
        for (int i = 0; i < asked.buttons.size(); ++i)
            QCOMPARE(asked.buttons[i].button, deleteOne.buttons[i].button);
    }
    // Only No keeps pages. With -1 none are left anyway.
    const bool kept = answer == QMessageBox::No;
    QCOMPARE(w.imageprocess.getImageCount(), kept ? pages : 0);
    QCOMPARE(w.ui->widget_imageProcess->isVisible(), kept);
    QCOMPARE(w.ui->widget_mainFrame->isVisible(), !kept);
    // Kept pages leave the last, index 1, selected. Otherwise the start state has none.
    QCOMPARE(w.selectedPage, kept ? 1 : -1);
}

void TestScanPages::badIndexStopsTheProgram()
{
    QVERIFY(startWindow());
    MainWindow &w = *m_window;
    addPages({{300, 400}});
    // A 300 by 400 page gives a preview 158 wide. The caller frees the returned image.
    QImage *good = w.getShowImage(0);
    QVERIFY(good && good->width() == 158);
    delete good;

    // The pipe carries the child's standard error and output back to the test.
    int pipeFds[2];
    QVERIFY(pipe(pipeFds) == 0);
    // The abort happens in a forked copy, so only the child dies and the test process goes on.
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The default handler: the message on standard error, then abort.
        qInstallMessageHandler(nullptr);
        dup2(pipeFds[1], STDERR_FILENO);
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        // Index 1 with one page held. The window is expected to stop here.
        w.getShowImage(1);
        // Reached only if getShowImage returns. _exit skips the copied process's exit handlers,
        // and status 0 fails the check below.
        _exit(0);
    }
    close(pipeFds[1]);
    // Non-blocking reads let the loop drain the pipe and poll the child in turns.
    fcntl(pipeFds[0], F_SETFL, O_NONBLOCK);
    QByteArray said;
    int status = 0;
    pid_t ended = 0;
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 20 seconds, draining the pipe each round so a full pipe cannot block the
    // child.
    while (ended == 0 && clock.elapsed() < 20000) {
        char buffer[512];
        ssize_t n;
        while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
            said.append(buffer, int(n));
        // With WNOHANG, 0 means the child is still running.
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            QThread::msleep(20);
    }
    // A child still running after 20 seconds is killed and reaped, so no process is left behind.
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        QFAIL("the child neither stopped nor returned");
    }
    // Output written just before the child ended may still be in the pipe.
    char buffer[512];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        said.append(buffer, int(n));
    close(pipeFds[0]);
    // Only an abort by SIGABRT passes. The child's output is shown when it fails.
    QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT, said.constData());
    // The message must hold the failed condition's text and the file and function names the
    // assertion reports.
    QVERIFY2(said.contains("imageprocess.checkIndexValidate(index)==true") && said.contains("mainwindow")
                 && said.contains("getShowImage"),
             said.constData());
}

QTEST_MAIN(TestScanPages)
#include "tst_scanpages.moc"
