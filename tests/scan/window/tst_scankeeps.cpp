// The scan window keeps the user's pages and settings: scanned pages survive
// a refused "continue scan", listings without a scanner, a vanished scanner
// and a close question whose file dialog was cancelled; a listing that
// arrives during a job is dropped; every cover and recognition lock the
// window under them; the Scan button leaves held pages alone during a job and
// asks before dropping them; a stored policy the device does not offer
// selects an offered entry.
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "MainWindow.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "VonuCombobox.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

namespace {

// Runs start from an event loop of the window's thread, then the loop until
// done: 1 when done came, 99 on time-out, 0 when the application was told
// to quit.
int runUntil(const std::function<void()> &start, const std::function<bool()> &done, int timeoutMs)
{
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.exit(1);
    });
    QTimer::singleShot(0, &loop, [&] {
        if (start)
            start();
        poll.start();
    });
    QTimer::singleShot(timeoutMs, &loop, [&loop] { loop.exit(99); });
    return loop.exec();
}

QString keepScanningText()
{
    return QStringLiteral("Scan finished,is continue scan?");
}

enum Event { RefusedContinue, Listing, CloseYesThenCancel };

enum Cover { KeepScanning, Scanning, FindingDevices };

// The parts of the window beside the cover.
QList<QWidget *> partsUnderCover(MainWindow &w)
{
    QList<QWidget *> parts;
    for (QWidget *part : w.ui->centralwidget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (part != w.ui->cover_widget)
            parts << part;
    }
    return parts;
}

// Empty when every part under the cover is as wanted, else the first that is not.
QString partsEnabled(MainWindow &w, bool enabled)
{
    for (QWidget *part : partsUnderCover(w)) {
        if (part->isEnabled() != enabled)
            return part->objectName();
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Event)
Q_DECLARE_METATYPE(Cover)

class TestScanKeeps : public ScanWindowTest
{
    Q_OBJECT

private slots:
    void pagesSurvive_data();
    void pagesSurvive();
    void listingDuringJobIsDropped();
    void recognitionLocksTheWindow();
    void coverLocksTheWindow_data();
    void coverLocksTheWindow();
    void scanButtonAsksBeforeDroppingPages_data();
    void scanButtonAsksBeforeDroppingPages();
    void scanButtonLeavesPagesOfARunningJob();
    void storedPolicyNotOffered_data();
    void storedPolicyNotOffered();

private:
    // A TIF job of one flatbed page: it ends on the keep-scanning cover.
    void scanOnePage();
};

void TestScanKeeps::scanOnePage()
{
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(0);
    w.ui->cbx_saveType->setCurrentIndex(vonu::VONU_IMAGE_TIF);
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTRY_VERIFY(w.ui->cover_widget->isVisible());
    QCOMPARE(w.ui->cover_text_center->text(), keepScanningText());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

void TestScanKeeps::pagesSurvive_data()
{
    QTest::addColumn<Event>("event");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("box");
    const QString devices = QString::fromLatin1(kFeederAndTamsuDevices);
    QTest::newRow("continue refused, feeder empty (7)")
        << RefusedContinue << devices + "fail start 2 7" << "feeder is out";
    QTest::newRow("continue refused, busy (3)") << RefusedContinue << devices + "fail start 2 3" << "Device busy";
    QTest::newRow("empty listing") << Listing
                                   << "device vonu:first Vonu \"Vonu VP4108\" feeder gone=2\n"
                                      "device vonu:second Vonu \"Vonu TS1102\" gone=2\n"
                                      "parameters rgb 40 30\n"
                                   << "please try again later";
    QTest::newRow("failed listing") << Listing << devices + "fail get_devices 2 9" << "please try again later";
    // The scanner of the job is unplugged, the other one stays.
    QTest::newRow("vanished scanner behind the cover")
        << Listing
        << "device vonu:first Vonu \"Vonu VP4108\" feeder gone=2\n"
           "device vonu:second Vonu \"Vonu TS1102\"\n"
           "parameters rgb 40 30\n"
        << "scanner list was changed could not find a scanner with name：vonu:first,please do it again.";
    QTest::newRow("close, Yes, then Cancel in the file dialog") << CloseYesThenCancel << devices
                                                                << "save before quit?";
}

// A real job leaves one page behind the keep-scanning cover; after each
// event the page is still there, the window did not quit, the cover refuses
// the close while it is up, and closing from the page panel asks.
void TestScanKeeps::pagesSurvive()
{
    QFETCH(Event, event);
    QFETCH(QString, script);
    QFETCH(QString, box);
    QVERIFY(startWindow(script + QStringLiteral("\npage pattern 3600\n")));
    MainWindow &w = *m_window;
    scanOnePage();

    std::function<void()> start;
    switch (event) {
    case RefusedContinue:
        start = [&w] { w.ui->pb_coverLeft->click(); };
        break;
    case Listing:
        // The monitor service rewrote its list: the next tick lists again.
        start = [this] { touchPrinterList(*m_fx, 1); };
        break;
    case CloseYesThenCancel:
        w.ui->pb_coverRight_2->click(); // "finish": the page panel
        QVERIFY(w.ui->widget_imageProcess->isVisible());
        m_dialogs->queueButton(QMessageBox::Yes);
        m_dialogs->queueFile(QString());
        start = [&w] { QVERIFY(!w.close()); };
        break;
    }
    const auto boxShown = [this] { return !m_dialogs->messageBoxes.isEmpty(); };
    // 0 would be the application told to quit.
    QCOMPARE(runUntil(start, boxShown, 8000), 1);
    QCOMPARE(runUntil(nullptr, [] { return false; }, 600), 99);
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, box);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(w.isVisible());

    if (event != CloseYesThenCancel) {
        // Still on the keep-scanning cover, which refuses the close.
        QVERIFY(w.ui->cover_widget->isVisible());
        QCOMPARE(w.ui->cover_text_center->text(), keepScanningText());
        QVERIFY(w.ui->pb_coverLeft->isVisible());
        QVERIFY(!w.close());
        QCOMPARE(m_dialogs->messageBoxes.size(), 1);
        w.ui->pb_coverRight_2->click();
        QVERIFY(w.ui->widget_imageProcess->isVisible());
    }
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    // Closing now asks; No lets the window go.
    m_dialogs->queueButton(QMessageBox::No);
    QVERIFY(w.close());
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("save before quit?"));
}

// A listing taken just before a job started and applied while it runs:
// dropped, so the device is neither closed nor opened under the reading
// thread and no no-scanner box comes; the next free tick lists again.
void TestScanKeeps::listingDuringJobIsDropped()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices)
                        + QStringLiteral("block 600\ndelay 150\npage pattern 3600\n")));
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(0);
    w.ui->cbx_saveType->setCurrentIndex(vonu::VONU_IMAGE_JPG);
    const std::vector<SANE_Device> listed = w.vDevices;
    const int opens = countCalls(*m_fx, QStringLiteral("open "));
    const int closes = countCalls(*m_fx, QStringLiteral("close"));
    const int listings = countCalls(*m_fx, QStringLiteral("get_devices"));
    QVERIFY(w.printerListMtime != 0);
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QVERIFY(w.scanning);
    w.findingDevices = true;
    emit w.sigDevicesListed(listed);
    QTRY_VERIFY(!w.findingDevices);
    QCOMPARE(w.printerListMtime.load(), 0L);
    // An empty one too: no box, no quit, the list stays.
    w.findingDevices = true;
    QCOMPARE(runUntil(
                 [&w] {
                     emit w.sigDevicesListed(std::vector<SANE_Device>());
                     QTimer::singleShot(0, &w, [&w] { emit w.noScanneravilable(); });
                 },
                 [&w] { return !w.findingDevices; }, 3000),
             1);
    QVERIFY(w.scanning);
    QCOMPARE(w.vDevices.size(), listed.size());
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QCOMPARE(countCalls(*m_fx, QStringLiteral("open ")), opens);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("close")), closes);
    // The first free tick lists again, though the printer list is unchanged.
    QTRY_VERIFY_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")) > listings, 8000);
    QTRY_VERIFY(w.printerListMtime != 0);
}

// From the OCR click until the text is offered, nothing but the cover takes
// keys or clicks: Space on the page panel's Cancel would free the page the
// recognition thread reads (ASan watches this).
void TestScanKeeps::recognitionLocksTheWindow()
{
    QDir().mkpath(m_fx->path(QStringLiteral("bin")));
    QFile program(m_fx->path(QStringLiteral("bin/vonuocr")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\nfor a; do [ \"$a\" = -v ] && { echo tesseract 5; exit 0; }; done\nsleep 2\nexit 3\n");
    program.close();
    QVERIFY(program.setPermissions(QFileDevice::Permissions(0x7755)));
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600\n")));
    MainWindow &w = *m_window;
    scanOnePage();
    w.ui->pb_coverRight_2->click(); // "finish": the page panel
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QCOMPARE(w.selectedPage, 0);

    QPushButton *const keys[] = {w.ui->btn_widget_imageprocess_cancel, w.ui->btn_widget_imageprocess_save,
                                 w.ui->btn_widget_imageprocess_saveAs, w.ui->btn_widget_imageProcess_scan};
    w.ui->pb_ocr->click();
    QVERIFY(w.ocrThread);
    QWidget *const parts[] = {w.ui->wgt_commonTitle, w.ui->widget_mainFrame, w.ui->widget_imageProcess,
                              w.ui->wgt_advancedSettings};
    for (QWidget *part : parts)
        QVERIFY2(!part->isEnabled(), qPrintable(part->objectName()));
    QVERIFY(w.ui->cover_widget->isEnabled());
    QVERIFY(!w.ui->cbx_scanners->isEnabled());
    for (QPushButton *button : keys) {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Tab);
        button->click();
    }
    QTest::keyClick(w.ui->lightnessSlider, Qt::Key_Right);
    QCOMPARE(w.ui->lightnessSlider->value(), 0);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(w.ocrThread);

    QTRY_VERIFY_WITH_TIMEOUT(w.ocrThread == nullptr, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 5000);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("Text recognition failed."));
    for (QWidget *part : parts)
        QVERIFY2(part->isEnabled(), qPrintable(part->objectName()));
    QVERIFY(w.ui->btn_widget_imageprocess_cancel->isEnabled());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("start ")), 1);
}

void TestScanKeeps::coverLocksTheWindow_data()
{
    QTest::addColumn<Cover>("cover");
    QTest::newRow("keep-scanning") << KeepScanning;
    QTest::newRow("scanning") << Scanning;
    QTest::newRow("finding devices") << FindingDevices;
}

// Under any cover, keys and programmatic clicks reach nothing beside it (Space
// on Scan cleared the held pages and started another job). Covers overlap
// with recognition: the window comes back when the last reason goes, and a
// control disabled for its own reason (OCR without its program, the scanner
// box during a job) stays disabled.
void TestScanKeeps::coverLocksTheWindow()
{
    QFETCH(Cover, cover);
    // A slow job, so keys land while it runs.
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("block 600\ndelay 300\npage pattern 3600\n")));
    MainWindow &w = *m_window;
    QVERIFY(!w.ui->pb_ocr->isEnabled()); // no OCR program here
    QCOMPARE(partsEnabled(w, true), QString());
    switch (cover) {
    case KeepScanning:
        scanOnePage();
        break;
    case Scanning:
        w.ui->cbx_scanSource->setCurrentIndex(0);
        w.ui->cbx_saveType->setCurrentIndex(vonu::VONU_IMAGE_TIF);
        QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
        QVERIFY(w.scanning);
        break;
    case FindingDevices:
        emit w.sigStartFindDev();
        QTRY_VERIFY(w.ui->cover_widget->isVisible());
        break;
    }
    QVERIFY(w.ui->cover_widget->isVisible());
    QCOMPARE(partsEnabled(w, false), QString());
    QVERIFY(w.ui->cover_widget->isEnabled());

    const int starts = countCalls(*m_fx, QStringLiteral("start "));
    const int pages = w.imageprocess.getImageCount();
    w.activateWindow();
    QTest::qWait(50);
    for (int i = 0; i < 12; ++i) {
        QTest::keyClick(&w, Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(!focus || w.ui->cover_widget->isAncestorOf(focus), qPrintable(focus ? focus->objectName() : QString()));
    }
    QWidget *const controls[] = {w.ui->pb_scan, w.ui->cbx_scanSource, w.ui->pb_advancedSettings,
                                 w.ui->btn_widget_imageprocess_cancel, w.ui->btn_widget_imageProcess_scan};
    for (QWidget *control : controls) {
        QTest::keyClick(control, Qt::Key_Space);
        QTest::keyClick(control, Qt::Key_Return);
    }
    w.ui->pb_scan->click();
    QTest::qWait(100);
    QCOMPARE(w.imageprocess.getImageCount(), pages);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("start ")), starts);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());

    // A recognition that ends under the cover does not unlock the window.
    w.lockForRecognition(true);
    w.lockForRecognition(false);
    QCOMPARE(partsEnabled(w, false), QString());

    switch (cover) {
    case Scanning:
        QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
        QTRY_COMPARE(w.ui->cover_text_center->text(), keepScanningText());
        QCOMPARE(partsEnabled(w, false), QString());
        Q_FALLTHROUGH();
    case KeepScanning:
        w.ui->pb_coverRight_2->click(); // "finish": the page panel
        QVERIFY(w.ui->widget_imageProcess->isVisible());
        break;
    case FindingDevices:
        emit w.sigStopFindDev();
        QTRY_VERIFY(w.ui->cover_widget->isHidden());
        break;
    }
    QCOMPARE(partsEnabled(w, true), QString());
    QVERIFY(!w.ui->pb_ocr->isEnabled());
    QCOMPARE(w.ui->cbx_scanners->isEnabled(), cover == FindingDevices);

    // A cover that comes and goes during a recognition leaves it locked.
    w.lockForRecognition(true);
    w.ui->cover_widget->show();
    w.ui->cover_widget->hide();
    QCOMPARE(partsEnabled(w, false), QString());
    w.lockForRecognition(false);
    QCOMPARE(partsEnabled(w, true), QString());
    QVERIFY(!w.ui->pb_ocr->isEnabled());
}

void TestScanKeeps::scanButtonAsksBeforeDroppingPages_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("scans");
    QTest::newRow("No: the pages go, a new job") << int(QMessageBox::No) << false << true;
    QTest::newRow("Yes, the file dialog cancelled: the pages stay") << int(QMessageBox::Yes) << false << false;
    QTest::newRow("Yes and saved: the start state, no job") << int(QMessageBox::Yes) << true << false;
}

// Held pages with the settings panel free to use (however it came to that):
// Scan asks what the close asks before it drops them.
void TestScanKeeps::scanButtonAsksBeforeDroppingPages()
{
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, scans);
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600\n")));
    MainWindow &w = *m_window;
    scanOnePage();
    w.ui->cover_widget->hide();
    QVERIFY(w.ui->pb_scan->isEnabled());
    const QString target = m_fx->path(QStringLiteral("home/kept.tif"));
    QVERIFY(QDir().mkpath(m_fx->path(QStringLiteral("home"))));
    m_dialogs->queueButton(answer);
    m_dialogs->queueFile(saved ? target : QString());

    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QCOMPARE(m_dialogs->messageBoxes.size(), saved ? 2 : 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("save before quit?"));
    QCOMPARE(m_dialogs->fileDialogs.size(), answer == QMessageBox::Yes ? 1 : 0);
    QCOMPARE(QFileInfo(target).isFile(), saved);
    if (scans) {
        QTRY_VERIFY_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("start ")) == 2 && !w.scanning
                                     && !w.pScanSDK->isRunning(),
                                 20000);
        QTRY_COMPARE(w.ui->cover_text_center->text(), keepScanningText());
        QCOMPARE(w.ui->cover_text_bottom->text(), QStringLiteral("Has been scaned 1 pages"));
    } else {
        QTest::qWait(300);
        QCOMPARE(countCalls(*m_fx, QStringLiteral("start ")), 1);
        QCOMPARE(w.imageprocess.getImageCount(), saved ? 0 : 1);
    }
}

// "Continue scan" runs: the Scan button (however it is reached) neither clears
// the page already taken nor touches the job, whose end counts both pages.
void TestScanKeeps::scanButtonLeavesPagesOfARunningJob()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("block 600\ndelay 200\npage pattern 3600\n")));
    MainWindow &w = *m_window;
    scanOnePage();
    w.ui->pb_coverLeft->click(); // "continue scan"
    QVERIFY(w.scanning);
    w.on_pb_scan_clicked();
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("Device busy"));
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(w.scanning);
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTRY_COMPARE(w.ui->cover_text_center->text(), keepScanningText());
    QCOMPARE(w.ui->cover_text_bottom->text(), QStringLiteral("Has been scaned 2 pages"));
    QCOMPARE(w.imageprocess.getImageCount(), 2);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("start ")), 2);
}

void TestScanKeeps::storedPolicyNotOffered_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("category");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("source");
    QTest::addColumn<QString>("resolution");
    // The Tamsu model has no feeder: the flatbed.
    QTest::newRow("feeder policy, no feeder") << 1 << 1 << 600 << 0 << "600 dpi";
    // The feeder list stops at 600 dpi: its highest.
    QTest::newRow("1200 dpi on the feeder") << 0 << 1 << 1200 << 1 << "600 dpi";
    QTest::newRow("source out of range") << 0 << 7 << 300 << 0 << "300 dpi";
}

void TestScanKeeps::storedPolicyNotOffered()
{
    QFETCH(int, device);
    QFETCH(int, category);
    QFETCH(int, dpi);
    QFETCH(int, source);
    QFETCH(QString, resolution);
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600\n")));
    MainWindow &w = *m_window;
    w.ui->cbx_scanners->setCurrentIndex(device);
    QTRY_COMPARE(w.currentModel, device == 0 ? QStringLiteral("Vonu VP4108") : QStringLiteral("Vonu TS1102"));
    vonu::policy_ptr stored = std::make_shared<vonu::policy>();
    stored->category = category;
    stored->dpi = dpi;
    stored->image = vonu::VONU_IMAGE_JPG;
    w.profile.get_scanner(device == 0 ? "vonu:first" : "vonu:second")->last = stored;
    w.policyCombo->setCurrentIndex(0);
    w.policyCombo->setCurrentIndex(3);
    QCOMPARE(w.ui->cbx_scanSource->currentIndex(), source);
    QCOMPARE(w.ui->cbx_resolution->currentText(), resolution);

    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    const vonu::policy_ptr last = w.getLastPolicy();
    QVERIFY(last);
    QCOMPARE(last->category, source);
    QCOMPARE(QString::number(last->dpi) + QStringLiteral(" dpi"), resolution);
    QCOMPARE(int(w.info.feederEnabled), source);
}

QTEST_MAIN(TestScanKeeps)
#include "tst_scankeeps.moc"
