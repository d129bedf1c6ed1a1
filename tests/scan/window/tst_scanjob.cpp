// The scan job in-process against the scripted stand-in scanner: the Scan
// button into the page list, pages of unknown length and JPEG pages, the
// preview, the error reports, cancel, the busy start; the duration table and
// the naming rule.
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "BgWidget.h"
#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "MyProgressBar.h"
#include "PageFixtures.h"
#include "PaintingWidget.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "VonuCombobox.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

namespace {

bool optionSet(const StandinFixture &fx, int option, const QString &value)
{
    return fx.calls().contains(QStringLiteral("control_option %1 set %2").arg(option).arg(value));
}

} // namespace

class TestScanJob : public ScanWindowTest
{
    Q_OBJECT

private slots:
    void durationTable_data();
    void durationTable();
    void namingRule_data();
    void namingRule();
    void policyNames();
    void panelRules();
    void feederJobFillsPageList();
    void pagesOfUnknownLength_data();
    void pagesOfUnknownLength();
    void pagesGoThroughAJobFolder();
    void pageKindsOfAJob_data();
    void pageKindsOfAJob();
    void lossToldWithItsJobOnly();
    void jobWithoutPageLeavesScannerBox();
    void previewScan();
    void previewWithoutPageKeepsNextPages_data();
    void previewWithoutPageKeepsNextPages();
    void busyStartWritesNothing();
    void errorTexts_data();
    void errorTexts();
    void cancelledBoxClosesItself();
    void cancelBeforeFirstPage();
    void mainCancelAsks();
};

void TestScanJob::durationTable_data()
{
    QTest::addColumn<bool>("tamsu");
    QTest::addColumn<int>("colorMode");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("ms");
    QTest::newRow("other colour 300") << false << 2 << 300 << 80000;
    QTest::newRow("other gray 300") << false << 1 << 300 << 12000;
    QTest::newRow("other colour 1200") << false << 2 << 1200 << 800000;
    QTest::newRow("other gray 250") << false << 1 << 250 << 12000;
    QTest::newRow("tamsu colour 150") << true << 2 << 150 << 12000;
    QTest::newRow("tamsu colour 250") << true << 2 << 250 << 12000;
    QTest::newRow("tamsu gray 600") << true << 1 << 600 << 14000;
    QTest::newRow("tamsu colour 75") << true << 2 << 75 << 8000;
    QTest::newRow("preview 0") << false << 2 << 0 << 80000;
}

void TestScanJob::durationTable()
{
    QFETCH(bool, tamsu);
    QFETCH(int, colorMode);
    QFETCH(int, dpi);
    QFETCH(int, ms);
    QCOMPARE(MainWindow::scanDurationMs(tamsu, colorMode, dpi), ms);
}

void TestScanJob::namingRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("result");
    QTest::newRow("free") << "Scan1" << QStringList() << "Scan1";
    QTest::newRow("taken once") << "Scan1" << QStringList{"Scan1"} << "Scan1#1";
    QTest::newRow("taken twice") << "Scan1" << QStringList{"Scan1#1", "Scan1"} << "Scan1#2";
    QTest::newRow("case matters") << "scan1" << QStringList{"Scan1"} << "scan1";
    QTest::newRow("reserved form taken") << "Picture#1" << QStringList{"Picture#1"} << "Picture#1#1";
}

void TestScanJob::namingRule()
{
    QFETCH(QString, name);
    QFETCH(QStringList, names);
    QFETCH(QString, result);
    QCOMPARE(MainWindow::recursivePolicyList(name, names, name, 0), result);
}

// Storing policies through the add-policy mode of the Scan button.
void TestScanJob::policyNames()
{
    QVERIFY(startWindow(kFeederAndTamsuDevices));
    MainWindow &w = *m_window;
    auto store = [&](const QString &name) {
        w.policyCombo->setCurrentIndex(2);
        QVERIFY(w.addingPolicy);
        w.policyCombo->setEditText(name);
        QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    };
    const int before = w.policyCombo->count();
    store(QStringLiteral("Scan1"));
    store(QStringLiteral("Scan1"));
    store(w.textPicture);
    store(QStringLiteral("0123456789"));
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QCOMPARE(w.policyCombo->count(), before + 4);
    QCOMPARE(w.policyCombo->itemText(before), QStringLiteral("Scan1"));
    QCOMPARE(w.policyCombo->itemText(before + 1), QStringLiteral("Scan1#1"));
    QCOMPARE(w.policyCombo->itemText(before + 2), w.textPicture + QStringLiteral("#1"));
    QCOMPARE(w.policyCombo->currentIndex(), 0);
    QVERIFY(!w.addingPolicy);

    store(QStringLiteral("01234567890"));
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("too long to save policy name,max lenght is 10"));
    QVERIFY(w.addingPolicy);
    w.policyCombo->setEditText(QStringLiteral("  "));
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QCOMPARE(m_dialogs->messageBoxes.size(), 2);
    QCOMPARE(m_dialogs->messageBoxes.last().text, QStringLiteral("policy name is empty!"));
    QCOMPARE(w.policyCombo->count(), before + 4);
}

void TestScanJob::panelRules()
{
    QVERIFY(startWindow(kFeederAndTamsuDevices));
    MainWindow &w = *m_window;
    QCOMPARE(w.ui->cbx_scanSource->count(), 3);
    w.ui->cbx_colorFormat->setCurrentIndex(1);
    w.ui->cbx_colorFormat->setCurrentIndex(2);
    QVERIFY(w.ui->ckb_monoOut->isChecked());
    for (QCheckBox *box : {w.ui->ckb_colorOut, w.ui->ckb_grayOut, w.ui->ckb_monoOut})
        QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
    QVERIFY(!w.ui->ckb_colorOut->isChecked() && !w.ui->ckb_grayOut->isChecked());
    for (int type : {1, 2}) {
        w.ui->cbx_saveType->setCurrentIndex(0);
        w.ui->cbx_quality->setCurrentIndex(3);
        w.ui->cbx_saveType->setCurrentIndex(type);
        QCOMPARE(w.ui->cbx_quality->currentText(), QStringLiteral("100%"));
        QVERIFY(!w.ui->cbx_quality->isEnabled());
    }
    w.ui->cbx_resolution->setCurrentIndex(1);
    QVERIFY(!w.ui->ckb_useAutoRote->isEnabled());
    w.ui->cbx_resolution->setCurrentIndex(2);
    QVERIFY(w.ui->ckb_useAutoRote->isEnabled());
    // No feeder: the flatbed only.
    w.ui->cbx_scanners->setCurrentIndex(1);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    QCOMPARE(w.ui->cbx_scanSource->count(), 1);
}

// Three feeder pages: counted 1, 2, 3 (and 4 for the page that never comes),
// all in the page list, no page file left, the count stopped at the end.
void TestScanJob::feederJobFillsPageList()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600 times=3\n")));
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(1);
    w.ui->cbx_saveType->setCurrentIndex(0);
    QStringList formats;
    connect(&w, &MainWindow::loadPicSignal, this, [&] { formats << w.ui->pgb_scanProgress->format(); });
    scanAndWait(*m_window);
    QCOMPARE(w.imageprocess.getImageCount(), 3);
    // Seen after each page: the bar already counts the next one.
    QCOMPARE(formats, (QStringList{"page 2:%p%", "page 3:%p%", "page 4:%p%"}));
    // The page panel, shown at the job's end, starts the count again.
    QCOMPARE(w.pageCounter, 1);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    // Hidden while the job ran, back with the pages they act on.
    for (QWidget *tool : {static_cast<QWidget *>(w.ui->pb_ocr), static_cast<QWidget *>(w.ui->pb_changeBGAll),
                          static_cast<QWidget *>(w.ui->pb_ElimBorder), static_cast<QWidget *>(w.ui->changeBgColorCheck)})
        QVERIFY2(tool->isVisible(), qPrintable(tool->objectName()));
    QCOMPARE(w.info.feederEnabled, 1);
    QCOMPARE(w.info.option5Value, 3);
    QCOMPARE(startLines(*m_fx), QStringList{"start tamsu_ctrl.cfg=absent https_ctrl.cfg=absent"});
    QVERIFY(w.ui->cover_widget->isHidden());
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    for (const QString &file : m_fx->pageFiles())
        QVERIFY2(!file.endsWith(QStringLiteral(".rgb")), qPrintable(file));
    QVERIFY(w.leftPageFiles.isEmpty());
    // The job's folder went with the job; the page list's holds the pages.
    QVERIFY(!w.jobFolder && w.keptJobFolders.empty());
    QCOMPARE(QDir(m_fx->path(QStringLiteral("scan/tmp"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QFileInfo(w.imageprocess.pageFolder()).fileName()});
    QCOMPARE(m_fx->pageFiles().size(), 9);
    // The count stays at rest after the job.
    const int value = w.ui->pgb_scanProgress->value();
    QTest::qWait(1200);
    QCOMPARE(w.ui->pgb_scanProgress->value(), value);
}

// A scanner that cannot tell the length beforehand (lines -1) or gives no
// usable size: whole rows of the data make the page, and a page that still
// has no size is told to the user instead of vanishing.
void TestScanJob::pagesOfUnknownLength_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("told");

    const QString lost = QStringLiteral("%1 scanned page(s) could not be added: the scanner gave no usable page size.");
    QTest::newRow("lines -1") << "parameters rgb 40 -1\npage pattern 3600 times=2\n" << 2 << QSize(40, 30)
                              << QString();
    QTest::newRow("lines -1, part of a row more") << "parameters rgb 40 -1\npage pattern 3700\n" << 1
                                                  << QSize(40, 30) << QString();
    QTest::newRow("lines 0, gray") << "parameters gray 40 0\npage pattern 1200\n" << 1 << QSize(40, 30)
                                   << QString();
    QTest::newRow("lines -1, less than a row") << "parameters rgb 40 -1\npage pattern 100 times=2\n" << 0 << QSize()
                                               << lost.arg(2);
    QTest::newRow("width 0") << "parameters rgb 0 30\npage pattern 3600\n" << 0 << QSize() << lost.arg(1);
}

void TestScanJob::pagesOfUnknownLength()
{
    QFETCH(QString, script);
    QFETCH(int, pages);
    QFETCH(QSize, size);
    QFETCH(QString, told);
    // The script's own parameters replace those of the devices' lines.
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + script));
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(1);
    w.ui->cbx_colorFormat->setCurrentIndex(script.contains("gray") ? 1 : 0);
    w.ui->cbx_saveType->setCurrentIndex(0);
    scanAndWait(*m_window);
    QCOMPARE(w.imageprocess.getImageCount(), pages);
    for (int i = 0; i < pages; ++i)
        QCOMPARE(w.imageprocess.getImageSize(i), size);
    if (told.isEmpty()) {
        QVERIFY(m_dialogs->messageBoxes.isEmpty());
        QVERIFY(w.ui->widget_imageProcess->isVisible());
    } else {
        QTRY_COMPARE(m_dialogs->messageBoxes.size(), 1);
        QCOMPARE(m_dialogs->messageBoxes.first().text, told);
        QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
        QVERIFY(w.ui->cover_widget->isHidden());
    }
}

// A job of three sheets whose middle page is of one kind or another. A Tamsu
// model's pages are JPEG files, decoded on the pool: the job's end waits for
// them, the others keep their order, and a page refused for its header,
// lost in the decode or cut short is told in the job's end box. The other
// models' raw pages are told alike when their file is empty or cannot be
// read; a short one is kept with a white rest, and told.
void TestScanJob::pageKindsOfAJob_data()
{
    QTest::addColumn<bool>("jpeg");       // a Tamsu model's pages, else raw rows
    QTest::addColumn<QByteArray>("middle");
    QTest::addColumn<QString>("after");   // done to the middle page file once written
    QTest::addColumn<QList<int>>("levels");  // gray of each page kept; -1: not looked at
    QTest::addColumn<QString>("told");

    QImage gray(40, 30, QImage::Format_RGB32);
    gray.fill(qRgb(128, 128, 128));
    QByteArray grayFile;
    QBuffer grayOut(&grayFile);
    grayOut.open(QIODevice::WriteOnly);
    gray.save(&grayOut, "JPG", 95);
    // Noise, so most of the file is scan data and the cut falls inside it.
    QImage noise(40, 30, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x)
            noise.setPixel(x, y, random.generate() | 0xFF000000u);
    }
    QByteArray randomBytes(200000, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(randomBytes.data()), randomBytes.size() / 4);
    const QByteArray grayRows(40 * 30 * 3, char(128));

    const QString unread =
        QStringLiteral("1 scanned page(s) could not be added: the scanner's image data could not be read.");
    QTest::newRow("whole") << true << grayFile << QString() << QList<int>{230, 128, 20} << QString();
    QTest::newRow("header larger than a page")
        << true << PageFixtures::jpegClaiming(gray, QSize(8000, 8000)) << QString() << QList<int>{230, 20}
        << QStringLiteral("1 scanned page(s) could not be added: the scanner gave no usable page size.");
    QTest::newRow("does not decode") << true << PageFixtures::jpegWithoutTables(gray) << QString()
                                     << QList<int>{230, 20} << unread;
    QTest::newRow("cut short")
        << true << PageFixtures::jpegCutShort(noise) << QString() << QList<int>{230, -1, 20}
        << QStringLiteral("1 scanned page(s) are incomplete: the scanner's image data ended early, so part of the "
                          "page is missing.");
    // Refused before any decode: no header reads.
    QTest::newRow("random bytes") << true << randomBytes << QString() << QList<int>{230, 20} << unread;
    QTest::newRow("header cut short") << true << grayFile.left(400) << QString() << QList<int>{230, 20} << unread;
    QTest::newRow("raw, whole") << false << grayRows << QString() << QList<int>{230, 128, 20} << QString();
    // Ten rows of thirty: the middle of the page is in the white rest.
    QTest::newRow("raw, short")
        << false << grayRows.left(40 * 3 * 10) << QString() << QList<int>{230, 255, 20}
        << QStringLiteral("1 scanned page(s) were cut short: the scanner's image data ended early. The page is kept, "
                          "and its missing part is white.");
    QTest::newRow("raw, empty") << false << grayRows << QStringLiteral("empty") << QList<int>{230, 20} << unread;
    QTest::newRow("unreadable page file")
        << false << grayRows << QStringLiteral("link") << QList<int>{230, 20} << unread;
}

void TestScanJob::pageKindsOfAJob()
{
    QFETCH(bool, jpeg);
    QFETCH(QByteArray, middle);
    QFETCH(QString, after);
    QFETCH(QList<int>, levels);
    QFETCH(QString, told);
    QVERIFY(!middle.isEmpty());
    QImage light(40, 30, QImage::Format_RGB32);
    light.fill(qRgb(230, 230, 230));
    QImage dark = light;
    dark.fill(qRgb(20, 20, 20));
    QByteArray lightFile(40 * 30 * 3, char(230)), darkFile(40 * 30 * 3, char(20));
    if (jpeg) {
        lightFile.clear();
        darkFile.clear();
        QBuffer lightOut(&lightFile), darkOut(&darkFile);
        QVERIFY(lightOut.open(QIODevice::WriteOnly) && light.save(&lightOut, "JPG", 95));
        QVERIFY(darkOut.open(QIODevice::WriteOnly) && dark.save(&darkOut, "JPG", 95));
    }
    const QString lightPath = m_fx->dataFile("light", lightFile);
    QVERIFY(startWindow(QStringLiteral("device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                                       "device vonu:second Vonu \"Vonu TS1102\" feeder\n"
                                       "parameters rgb 40 30\npage file \"%1\"\npage file \"%2\"\npage file \"%3\"\n")
                            .arg(lightPath, m_fx->dataFile("middle", middle), m_fx->dataFile("dark", darkFile))));
    MainWindow &w = *m_window;
    if (jpeg) {
        w.ui->cbx_scanners->setCurrentIndex(1);
        QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    }
    w.ui->cbx_scanSource->setCurrentIndex(1);
    w.ui->cbx_saveType->setCurrentIndex(0);
    // In the engine's thread, before the page list takes the file.
    std::atomic<int> written{0};
    std::atomic<bool> done{after.isEmpty()};
    const QMetaObject::Connection change = connect(
        w.pScanSDK, &VonuScanSDK::sigPageCompleteBack, this,
        [&](const QString &path) {
            if (++written != 2 || after.isEmpty())
                return;
            const QByteArray name = QFile::encodeName(path);
            if (after == QLatin1String("empty"))
                done = ::truncate(name.constData(), 0) == 0;
            else
                done = ::unlink(name.constData()) == 0
                       && ::symlink(QFile::encodeName(lightPath).constData(), name.constData()) == 0;
        },
        Qt::DirectConnection);
    scanAndWait(*m_window);
    disconnect(change);
    QVERIFY(done);
    QCOMPARE(w.imageprocess.getImageCount(), levels.size());
    if (told.isEmpty()) {
        QVERIFY(m_dialogs->messageBoxes.isEmpty());
    } else {
        QTRY_COMPARE(m_dialogs->messageBoxes.size(), 1);
        QCOMPARE(m_dialogs->messageBoxes.first().text, told);
        QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
    }
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    for (int i = 0; i < levels.size(); ++i) {
        std::unique_ptr<QImage> page(w.imageprocess.getSaveImage(i, vonu::VONU_COLOR_COLOR));
        QVERIFY(page);
        QCOMPARE(page->size(), QSize(40, 30));
        if (levels.at(i) >= 0)
            QVERIFY2(qAbs(qGray(page->pixel(20, 15)) - levels.at(i)) < 10, qPrintable(QString::number(i)));
    }
    // Every page file taken, a lost page's files gone with it.
    QVERIFY(w.leftPageFiles.isEmpty());
    QCOMPARE(m_fx->pageFiles().size(), 3 * levels.size());
}

// A page lost in one job is told in that job's end box and never again: the
// next, clean job ends without a box.
void TestScanJob::lossToldWithItsJobOnly()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600 times=3\n")));
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(1);
    w.ui->cbx_saveType->setCurrentIndex(0);
    // In the engine's thread, before the page list takes the file: the
    // first job's middle page is left empty.
    std::atomic<int> written{0};
    std::atomic<bool> emptied{false};
    const QMetaObject::Connection empty = connect(
        w.pScanSDK, &VonuScanSDK::sigPageCompleteBack, this,
        [&](const QString &path) {
            if (++written == 2)
                emptied = ::truncate(QFile::encodeName(path).constData(), 0) == 0;
        },
        Qt::DirectConnection);
    scanAndWait(*m_window);
    disconnect(empty);
    QVERIFY(emptied);
    QCOMPARE(w.imageprocess.getImageCount(), 2);
    QTRY_COMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text,
             QStringLiteral("1 scanned page(s) could not be added: the scanner's image data could not be read."));

    m_dialogs->messageBoxes.clear();
    scanAndWait(*m_window);
    QCOMPARE(startLines(*m_fx).size(), 2);
    QCOMPARE(w.imageprocess.getImageCount(), 3);
    // The end box comes in the same slot that ends the job.
    QVERIFY2(m_dialogs->messageBoxes.isEmpty(), qPrintable(m_dialogs->messageBoxes.value(0).text));
}

// A job whose every page was refused leaves the window as before Scan: the
// scanner box takes the user's keys again, so she can turn to another
// scanner, and that one scans. The stand-in sends the same random bytes to
// both: not a JPEG file for the Tamsu model, a whole raw page for the other.
void TestScanJob::jobWithoutPageLeavesScannerBox()
{
    QByteArray noise(40 * 30 * 3, Qt::Uninitialized);
    QRandomGenerator random(11);
    random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices)
                        + QStringLiteral("page file \"%1\"\n").arg(m_fx->dataFile(QStringLiteral("noise"), noise))));
    MainWindow &w = *m_window;
    w.ui->cbx_scanners->setCurrentIndex(1);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    const int policy = w.policyCombo->currentIndex();
    scanAndWait(w);
    QCOMPARE(startLines(*m_fx).size(), 1);
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    QTRY_COMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text,
             QStringLiteral("1 scanned page(s) could not be added: the scanner's image data could not be read."));
    QVERIFY(w.ui->cover_widget->isHidden());
    QVERIFY(w.ui->widget_mainFrame->isVisible());
    QVERIFY(w.ui->widget_imageProcess->isHidden());
    QVERIFY(w.ui->pb_scan->isEnabled());
    QVERIFY(w.ui->cbx_scanners->isEnabled());
    // Only what Scan changed comes back: the policy chosen stays.
    QCOMPARE(w.policyCombo->currentIndex(), policy);

    // Keys, which a disabled box ignores (setCurrentIndex would not care).
    w.ui->cbx_scanners->setFocus();
    QTest::keyClick(w.ui->cbx_scanners, Qt::Key_Up);
    QCOMPARE(w.ui->cbx_scanners->currentIndex(), 0);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu VP4108"));
    m_dialogs->messageBoxes.clear();
    scanAndWait(w);
    QCOMPARE(startLines(*m_fx).size(), 2);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY2(m_dialogs->messageBoxes.isEmpty(), qPrintable(m_dialogs->messageBoxes.value(0).text));
}

// Each job writes its pages into a folder of its own below scan/tmp/ (0700),
// gone at the job's end; a page the page list refused stays in it, under
// its kept name, until the window goes.
void TestScanJob::pagesGoThroughAJobFolder()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices)
                        + QStringLiteral("parameters rgb 0 30\nblock 1800\ndelay 300\npage pattern 3600\n")));
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(0);
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QVERIFY(w.scanning && w.jobFolder && w.jobFolder->isValid());
    const QString folder = QFile::decodeName(w.jobFolder->path().c_str());
    QCOMPARE(QFileInfo(folder).path() + QLatin1Char('/'), m_fx->path(QStringLiteral("scan/tmp/")));
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTest::qWait(100);
    QVERIFY(!w.jobFolder);
    const QString kept = folder + QStringLiteral("/vonuscane_0_30.rgb");
    QCOMPARE(w.leftPageFiles, QStringList{kept});
    QVERIFY(QFileInfo(kept).isFile());
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);

    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QCOMPARE(QDir(m_fx->path(QStringLiteral("scan/tmp"))).entryList(all), QStringList{QFileInfo(folder).fileName()});

    m_window.reset();
    QCOMPARE(QDir(m_fx->path(QStringLiteral("scan/tmp"))).entryList(all), QStringList());
}

// The preview asks for resolution 0 over the whole glass; its page becomes
// the preview area's picture, and the next scan takes the drawn selection.
void TestScanJob::previewScan()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600\n")));
    MainWindow &w = *m_window;
    BgWidget &area = *w.bgWidget;
    QVERIFY(area.placeholderShown);

    // On the feeder: the warning, nothing else.
    w.ui->cbx_scanSource->setCurrentIndex(1);
    QTest::mouseDClick(&area, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("Supports Scanpreview only in Flatbed mode"));
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
    QVERIFY(!w.previewRunning && !w.scanning);
    QVERIFY(startLines(*m_fx).isEmpty());
    QVERIFY(area.placeholderShown);
    QVERIFY(w.ui->cover_widget->isHidden());

    m_dialogs->messageBoxes.clear();
    w.ui->cbx_scanSource->setCurrentIndex(0);
    const QImage placeholder = *area.bgImage;
    QTest::mouseDClick(&area, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTRY_VERIFY(w.previewDone);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QCOMPARE(startLines(*m_fx).size(), 1);
    for (auto option : {std::make_pair(4, "0"), std::make_pair(13, "\"Flatbed\""), std::make_pair(8, "0"),
                        std::make_pair(9, "0"), std::make_pair(10, "216"), std::make_pair(11, "297")})
        QVERIFY2(optionSet(*m_fx, option.first, QString::fromLatin1(option.second)),
                 qPrintable(m_fx->calls().join('\n')));
    QVERIFY(!w.previewRunning);
    QVERIFY(!area.placeholderShown);
    QVERIFY(!area.bgImage->isNull());
    QVERIFY(*area.bgImage != placeholder);
    QVERIFY(area.paintingWidget->isVisible());
    QVERIFY(w.ui->cover_widget->isHidden());
    QVERIFY(w.ui->pb_mainCancel->isEnabled());

    // The selection decides the next job's area, in whole millimetres.
    RectWithBorder &border = area.paintingWidget->border;
    border.rect = QRect(10, 20, 100, 150);
    border.setCorner();
    scanAndWait(*m_window);
    const auto mm = [](double v) { return QString::number(std::lround(v)); };
    QVERIFY(optionSet(*m_fx, 8, mm(10 * w.mmPerPixelX)));
    QVERIFY(optionSet(*m_fx, 9, mm(20 * w.mmPerPixelY)));
    QVERIFY(optionSet(*m_fx, 10, mm(109 * w.mmPerPixelX)));
    QVERIFY(optionSet(*m_fx, 11, mm(169 * w.mmPerPixelY)));
    QCOMPARE(w.info.resolution, w.getLastPolicy()->dpi);
}

void TestScanJob::previewWithoutPageKeepsNextPages_data()
{
    QTest::addColumn<QString>("script");
    // The device the preview runs on; -1: no preview, the flag left set.
    QTest::addColumn<int>("previewDevice");
    QTest::newRow("no data") << "fail read 1 5\npage pattern 3600 times=2\n" << 0;
    // The Tamsu model's pages are JPEG: the pattern does not decode.
    QTest::newRow("page refused") << "page pattern 3600 times=2\n" << 1;
    QTest::newRow("flag left set") << "page pattern 3600 times=2\n" << -1;
}

// A preview that brings no page still ends the preview: the next real
// job's pages stay in the page list instead of becoming a preview picture.
void TestScanJob::previewWithoutPageKeepsNextPages()
{
    QFETCH(QString, script);
    QFETCH(int, previewDevice);
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + script));
    MainWindow &w = *m_window;
    if (previewDevice < 0) {
        w.previewRunning = true;
    } else {
        w.ui->cbx_scanners->setCurrentIndex(previewDevice);
        QTRY_COMPARE(w.currentModel, previewDevice == 0 ? QStringLiteral("Vonu VP4108") : QStringLiteral("Vonu TS1102"));
        w.ui->cbx_scanSource->setCurrentIndex(0);
        QTest::mouseDClick(w.bgWidget, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
        QTest::qWait(100);
        QCOMPARE(startLines(*m_fx).size(), 1);
        QVERIFY(!w.previewRunning);
        QVERIFY(w.bgWidget->placeholderShown);
        QVERIFY(w.ui->cover_widget->isHidden());
        // Pages refused in a preview are told as in any job (the script's
        // two pages come in one stream).
        if (previewDevice == 1) {
            QCOMPARE(m_dialogs->messageBoxes.size(), 1);
            QCOMPARE(m_dialogs->messageBoxes.first().text,
                     QStringLiteral("2 scanned page(s) could not be added: the scanner's image data could not be read."));
        } else {
            QVERIFY(m_dialogs->messageBoxes.isEmpty());
        }
        QVERIFY(w.ui->cbx_scanners->isEnabled());
        w.ui->cbx_scanners->setCurrentIndex(0);
        QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu VP4108"));
    }
    w.ui->cbx_scanSource->setCurrentIndex(1);
    w.ui->cbx_saveType->setCurrentIndex(0);
    scanAndWait(*m_window);
    QCOMPARE(w.imageprocess.getImageCount(), 2);
    QVERIFY(!w.previewRunning);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QVERIFY(w.bgWidget->placeholderShown);
}

void TestScanJob::busyStartWritesNothing()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600\n")));
    MainWindow &w = *m_window;
    w.ui->cbx_scanners->setCurrentIndex(1);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    QTRY_VERIFY(!w.findingDevices);
    w.findingDevices = true;
    w.scan(0);
    w.findingDevices = false;
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("Device busy"));
    QVERIFY(!w.scanning);
    QVERIFY(startLines(*m_fx).isEmpty());
    QVERIFY(!QFileInfo::exists(m_fx->path(QStringLiteral("scan/tamsu_ctrl.cfg"))));
    QVERIFY(w.ui->cover_widget->isHidden());
}

void TestScanJob::errorTexts_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("text");
    QTest::newRow("jam 6") << "fail read 1 6" << "Document feeder jammed";
    QTest::newRow("no documents 7") << "fail start 1 7" << "feeder is out";
    QTest::newRow("I/O 9") << "fail read 1 9" << "sane_start err:Error during device I/O";
    QTest::newRow("busy 3") << "fail start 1 3" << "Device busy";
    // The engine could not make a page file: where, and what to do.
    QTest::newRow("page file 11") << "fail start 1 11"
                                  << "The scanned page could not be stored in <scan/tmp/>. Free some disk space "
                                     "there or ask the administrator, then scan again.";
    QTest::newRow("other 10") << "fail start 1 10" << "unknown error:10";
}

void TestScanJob::errorTexts()
{
    QFETCH(QString, script);
    QFETCH(QString, text);
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600\n") + script
                        + QLatin1Char('\n')));
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(0);
    scanAndWait(*m_window);
    QTRY_VERIFY(!m_dialogs->messageBoxes.isEmpty());
    text.replace(QStringLiteral("<scan/tmp/>"), m_fx->path(QStringLiteral("scan/tmp/")));
    QCOMPARE(m_dialogs->messageBoxes.first().text, text);
    QCOMPARE(m_dialogs->messageBoxes.first().title, w.errorTitle);
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
    QVERIFY(w.ui->cover_widget->isHidden());
    QCOMPARE(w.imageprocess.getImageCount(), 0);

    // No open device: the engine refuses the start with 4.
    m_dialogs->messageBoxes.clear();
    w.dealwithErr(4);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("unknown error:4"));
    m_dialogs->messageBoxes.clear();
    w.dealwithErr(-1);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

// Status 2: no modal box; the information box goes by itself after 3 s, and
// the Scan button is back then.
void TestScanJob::cancelledBoxClosesItself()
{
    QVERIFY(startWindow(kFeederAndTamsuDevices));
    MainWindow &w = *m_window;
    w.dealwithErr(2);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QList<QMessageBox *> boxes = w.findChildren<QMessageBox *>();
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes.first()->text(), QStringLiteral("Scan task is being canceled..."));
    QVERIFY(boxes.first()->isVisible());
    QVERIFY(!w.ui->pb_scan->isEnabled());
    QVERIFY(w.ui->cbx_scanners->isEnabled());
    QTest::qWait(2500);
    QVERIFY(!w.ui->pb_scan->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.findChildren<QMessageBox *>().isEmpty(), 2000);
    QVERIFY(w.ui->pb_scan->isEnabled());
}

void TestScanJob::cancelBeforeFirstPage()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices)
                        + QStringLiteral("block 100\ndelay 100\npage pattern 3600\n")));
    MainWindow &w = *m_window;
    w.ui->cbx_scanSource->setCurrentIndex(0);
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    QVERIFY(w.ui->cover_widget->isVisible());
    QVERIFY(w.ui->pb_coverRight_2->isVisible());
    QCOMPARE(w.ui->cover_text_center->text(), QStringLiteral("scanning..."));
    QCOMPARE(w.ui->pgb_scanProgress->format(), QStringLiteral("page 1:%p%"));
    QTest::qWait(200);
    QTest::mouseClick(w.ui->pb_coverRight_2, Qt::LeftButton);
    QVERIFY(w.ui->pb_coverRight_2->isHidden());
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 10000);
    QTest::qWait(100);
    QVERIFY(w.ui->cover_widget->isHidden());
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QVERIFY(w.ui->cbx_scanners->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(w.findChildren<QMessageBox *>().isEmpty(), 5000);
    QTRY_VERIFY(w.ui->pb_scan->isEnabled());
    QVERIFY(w.ui->cbx_scanners->isEnabled());
}

void TestScanJob::mainCancelAsks()
{
    QVERIFY(startWindow(kFeederAndTamsuDevices));
    MainWindow &w = *m_window;
    w.previewDone = true;
    m_dialogs->queueButton(QMessageBox::No);
    w.on_pb_mainCancel_clicked();
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("confirm_operation"));
    QVERIFY(w.previewDone);
    m_dialogs->queueButton(QMessageBox::Yes);
    w.on_pb_mainCancel_clicked();
    QVERIFY(!w.previewDone);
}

QTEST_MAIN(TestScanJob)
#include "tst_scanjob.moc"
