// The scan window in-process against the scripted stand-in scanner: start
// state, shared files, the OCR probe, close rules, teardown, the profile,
// DelDir.
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include "CScanProgressCtrl.h"
#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "VonuCombobox.h"
#include "VonuScanSDK.h"
#include "apputils.h"
#include "ui_MainWindow.h"

class TestScanWindow : public ScanWindowTest
{
    Q_OBJECT

public:
    TestScanWindow() : ScanWindowTest(3) {}

private slots:
    void startStateAndSharedFiles();
    void sharedFileWithSecondName_data();
    void sharedFileWithSecondName();
    void startUpBoxWaitsForTheWindow_data();
    void startUpBoxWaitsForTheWindow();
    void ocrProbe_data();
    void ocrProbe();
    void closeRules();
    void teardownStopsCountAndListing();
    void profileHoldsScannersAfterTeardown();
    void latin1DeviceNameKeepsItsSettings();
    void unreadableProfileIsKeptAside_data();
    void unreadableProfileIsKeptAside();
    void delDir();
};

void TestScanWindow::startStateAndSharedFiles()
{
    QVERIFY(startWindow(kThreeScanners));
    MainWindow &w = *m_window;
    QCOMPARE(MainWindow::getInstancePtr(), &w);
    QCOMPARE(MainWindow::getConfig(), &w.profile);
    QCOMPARE(w.mmPerPixelX, 216.0 / 268.0);
    QCOMPARE(w.currentPaperUnit, 0);
    QVERIFY(w.mmPerPixelY > 0.0);
    QWidget *const hiddenOnes[] = {w.ui->wgt_advancedSettings, w.ui->widget_imageProcess, w.ui->cover_widget,
                                   w.ui->cbx_configure};
    for (QWidget *hidden : hiddenOnes)
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    QVERIFY(!w.ui->pb_mainCancel->isEnabled());
    QCOMPARE(w.policyCombo->parentWidget(), w.ui->config_widget);
    QCOMPARE(w.policyCombo->count(), 4);
    QCOMPARE(w.policyCombo->currentIndex(), 3);
    QCOMPARE(w.ui->spx_paperHeight->maximum(), 356.0);
    QCOMPARE(w.ui->spx_bgFade->minimum(), 1);
    QCOMPARE(w.ui->sdr_bgFade->maximum(), 50);

    for (const char *name : {"scan/auth", "scan/scanApp.conf", "scan/scanAppLog.log", "scan/vonuLogDaemon.pid",
                             "scan/vonudaemon.pid"}) {
        const QFileInfo file(m_fx->path(QString::fromLatin1(name)));
        QVERIFY2(file.isFile(), name);
        QCOMPARE(int(file.permissions() & 0x0666), 0x0666);
    }
    struct stat tmp;
    QCOMPARE(stat(QFile::encodeName(m_fx->path(QStringLiteral("scan/tmp"))).constData(), &tmp), 0);
    QVERIFY(S_ISDIR(tmp.st_mode));
}

void TestScanWindow::sharedFileWithSecondName_data()
{
    QTest::addColumn<QString>("name");
    for (const char *name : {"scan/auth", "scan/scanAppLog.log", "scan/vonuLogDaemon.pid", "scan/vonudaemon.pid"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

// A shared name that is a second name of another file (a hard link, which
// another user can make where the kernel allows it): that file is neither
// opened to everybody nor written, and the user is told which and why; the
// window starts all the same.
void TestScanWindow::sharedFileWithSecondName()
{
    QFETCH(QString, name);
    QVERIFY(prepareScanWindow(*m_fx, kThreeScanners));
    const QString victim = m_fx->dataFile(QStringLiteral("victim"), "secret");
    QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString path = m_fx->path(name);
    QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData()), 0);
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(waitForDevices(*m_window, 3));
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text,
             QStringLiteral("The shared file %1 cannot be opened: it is a file with a second name (a hard link). "
                            "The administrator repairs it by starting the scanning application as root, or by "
                            "installing again.")
                 .arg(path));
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
    m_window.reset();
    QCOMPARE(int(QFileInfo(victim).permissions() & 0x0777), 0x0600);
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("secret"));
}

void TestScanWindow::startUpBoxWaitsForTheWindow_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("shared file with a second name") << "scan/auth";
    QTest::newRow("profile that does not load") << "scan/scanApp.conf";
}

// A start-up notice is not asked for inside the constructor: a box's own
// loop would run the window's handlers before the window is shown. It comes
// once the event loop runs.
void TestScanWindow::startUpBoxWaitsForTheWindow()
{
    QFETCH(QString, name);
    QVERIFY(prepareScanWindow(*m_fx, kThreeScanners));
    const QString path = m_fx->path(name);
    if (name.endsWith(QLatin1String(".conf"))) {
        QFile profile(path);
        QVERIFY(profile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(profile.write("{\"scanners\": [") > 0);
    } else {
        const QString other = m_fx->dataFile(QStringLiteral("other"), "text");
        QCOMPARE(::link(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    }
    m_window = std::make_unique<MainWindow>();
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    m_window->show();
    QTRY_COMPARE(m_dialogs->messageBoxes.size(), 1);
    QVERIFY2(m_dialogs->messageBoxes.first().text.contains(path), qPrintable(m_dialogs->messageBoxes.first().text));
    QVERIFY(waitForDevices(*m_window, 3));
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
}

void TestScanWindow::ocrProbe_data()
{
    QTest::addColumn<bool>("installed");
    QTest::newRow("tesseract as bin/vonuocr") << true;
    QTest::newRow("no OCR program") << false;
}

void TestScanWindow::ocrProbe()
{
    QFETCH(bool, installed);
    if (installed) {
        VONU_REQUIRE(m_fx->root().installOcr(), "tesseract with its osd data is not installed");
    }
    QVERIFY(startWindow(kThreeScanners));
    QCOMPARE(m_window->ui->pb_ocr->isEnabled(), installed);
}

void TestScanWindow::closeRules()
{
    QVERIFY(startWindow(QString::fromLatin1(kThreeScanners) + "page pattern 30000 times=40\ndelay 100\n"));
    MainWindow &w = *m_window;

    // A scan job runs: the close is ignored and nothing is asked.
    tagSettingInfo info{};
    info.xEnd = 100;
    info.yEnd = 100;
    info.resolution = 100;
    info.colorMode = 2;
    QCOMPARE(w.pScanSDK->StartScan(info, m_fx->pageBase().toStdString()), 0);
    w.pScanSDK->start();
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    w.pScanSDK->CancelScan();
    QVERIFY(w.pScanSDK->wait(10000));
    QTest::qWait(200);
    w.imageprocess.clearList();
    for (const QString &file : QDir(m_fx->path(QStringLiteral("scan/tmp"))).entryList(QDir::Files))
        QFile::remove(m_fx->path(QStringLiteral("scan/tmp/")) + file);

    // Pages on the editing panel: the question, answered No, closes.
    const QString page = m_fx->dataFile(QStringLiteral("page.rgb"), QByteArray(40 * 30 * 3, '\x40'));
    w.imageprocess.appendRGBDataImage(page.toStdString(), 40, 30);
    w.ui->widget_imageProcess->show();
    m_dialogs->queueButton(QMessageBox::No);
    QVERIFY(w.close());
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text, QStringLiteral("save before quit?"));

    // No pages: closes at once, nothing asked.
    w.show();
    w.imageprocess.clearList();
    QVERIFY(w.close());
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);

    // The keep-scanning cover with pages: refused.
    w.show();
    w.imageprocess.appendRGBDataImage(
        m_fx->dataFile(QStringLiteral("page2.rgb"), QByteArray(40 * 30 * 3, '\x40')).toStdString(), 40, 30);
    w.keepScanDialogShown = true;
    w.ui->cover_widget->show();
    QVERIFY(!w.close());
    // The same with the window itself hidden: the cover's own state counts,
    // and nothing is asked.
    w.hide();
    QVERIFY(!w.close());
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
}

// A count on the progress thread and a listing on the discovery thread are
// both running when the window goes: the teardown waits for them, so the
// process neither aborts nor touches freed objects.
void TestScanWindow::teardownStopsCountAndListing()
{
    QVERIFY(startWindow(kThreeScanners));
    m_window->progressCtrl->set(60000);
    emit m_window->sigScanProgressCtrlStart();
    touchPrinterList(*m_fx, 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->findingDevices || countCalls(*m_fx, QStringLiteral("get_devices")) == 2,
                             7000);
    QElapsedTimer clock;
    clock.start();
    m_window.reset();
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(QDir(m_fx->path(QStringLiteral("scan/tmp"))).entryList(QDir::Files).isEmpty());
}

void TestScanWindow::profileHoldsScannersAfterTeardown()
{
    QVERIFY(startWindow(kThreeScanners));
    m_window.reset();
    QFile file(m_fx->path(QStringLiteral("scan/scanApp.conf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray scanners = QJsonDocument::fromJson(file.readAll()).object().value("scanners").toArray();
    QCOMPARE(scanners.size(), 3);
    QStringList names;
    for (const QJsonValue &scanner : scanners) {
        names << scanner.toObject().value("name").toString();
        QVERIFY(scanner.toObject().value("last").isObject());
    }
    QCOMPARE(names, (QStringList{"vonu:first", "vonu:second", "vonu:third"}));
    QCOMPARE(int(QFileInfo(file.fileName()).permissions() & 0x0666), 0x0666);
}

// A backend name that is not UTF-8, over three starts: the device is found
// in the profile each time, with the policy and the last settings of the
// start before, and the shared file keeps one entry for it.
void TestScanWindow::latin1DeviceNameKeepsItsSettings()
{
    const QByteArray raw("vonu:caf\xe9");
    QVERIFY(prepareScanWindow(*m_fx, QStringLiteral("parameters rgb 100 100\n")));
    QFile script(m_fx->path(QStringLiteral("standin.script")));
    QVERIFY(script.open(QIODevice::Append));
    script.write("device " + raw + " Vonu \"Vonu VP4108\" feeder\n");
    script.close();
    for (int start = 1; start <= 3; ++start) {
        m_window = std::make_unique<MainWindow>();
        m_window->show();
        QVERIFY(waitForDevices(*m_window, 1));
        MainWindow &w = *m_window;
        QCOMPARE(w.profile.scanners.size(), size_t(1));
        const vonu::scanner_ptr scanner = w.profile.get_scanner(raw.constData());
        QVERIFY(scanner && scanner->last);
        QCOMPARE(w.policyCombo->count(), 4 + start - 1);
        if (start > 1) {
            QCOMPARE(w.policyCombo->itemText(4 + start - 2), QStringLiteral("P%1").arg(start - 1));
            QCOMPARE(scanner->last->dpi, 600 + start - 1);
        }
        vonu::policy_ptr mine = std::make_shared<vonu::policy>();
        mine->name = "P" + std::to_string(start);
        scanner->policies.push_back(mine);
        scanner->last->dpi = 600 + start;
        m_window.reset();
    }
    QFile file(m_fx->path(QStringLiteral("scan/scanApp.conf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QJsonArray scanners = QJsonDocument::fromJson(file.readAll()).object().value("scanners").toArray();
    QCOMPARE(scanners.size(), 1);
    QCOMPARE(scanners.first().toObject().value("name_hex").toString(), QString::fromLatin1(raw.toHex()));
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

// A profile that is there but does not load (every user's policies in one
// file) is copied aside byte for byte before the exit saves over it, and the
// user is told once where its text is. An empty file is no loss; one that
// cannot be read (another name for it) is neither copied nor saved over.
void TestScanWindow::unreadableProfileIsKeptAside_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("one comma missing") << "comma";
    QTest::newRow("random bytes") << "random";
    QTest::newRow("over the size cap") << "oversize";
    QTest::newRow("empty file") << "empty";
    QTest::newRow("a second name (hard link)") << "hardlink";
}

void TestScanWindow::unreadableProfileIsKeptAside()
{
    QFETCH(QString, kind);
    QString why;
    QVERIFY2(m_fx->install(&why), qPrintable(why));
    const QString conf = m_fx->path(QStringLiteral("scan/scanApp.conf"));
    const QByteArray confName = QFile::encodeName(conf);
    vonu::profile stored;
    stored.config.file_rule = "mine_%datetime%";
    stored.config.save_directory = "/home/someone/scans";
    bool existed = false;
    vonu::policy_ptr invoices = std::make_shared<vonu::policy>();
    invoices->name = "Invoices";
    stored.add_scanner("vonu:first", existed)->policies.push_back(invoices);
    QVERIFY(stored.save(confName.constData()));
    QFile file(conf);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray content = file.readAll();
    file.close();
    if (kind == "comma" || kind == "hardlink") {
        content.remove(content.indexOf(",\n"), 1);
    } else if (kind == "random") {
        QRandomGenerator generator(4711);
        content = QByteArray(4096, 0);
        for (char &c : content)
            c = char(generator.bounded(256));
    } else if (kind == "oversize") {
        content.append(QByteArray(1024 * 1024, ' '));
    } else {
        content.clear();
    }
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), qint64(content.size()));
    file.close();
    if (kind == "hardlink")
        QCOMPARE(::link(confName.constData(), QFile::encodeName(m_fx->path(QStringLiteral("scan/other"))).constData()), 0);

    const bool told = kind != "empty";
    const bool kept = told && kind != "hardlink";
    // The cause is named, on standard error as in the box.
    const QString secondName = QStringLiteral("has a second name");
    if (kind == "hardlink")
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(secondName));
    QVERIFY(startWindow(kThreeScanners));
    QTRY_COMPARE(m_dialogs->messageBoxes.size(), told ? 1 : 0);
    const QDir scan(m_fx->path(QStringLiteral("scan")));
    const QStringList copies = scan.entryList({QStringLiteral("scanApp.conf.unreadable-*")}, QDir::Files | QDir::Hidden);
    QCOMPARE(copies.size(), kept ? 1 : 0);
    if (kept) {
        QFile copy(scan.filePath(copies.first()));
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QVERIFY(copy.readAll() == content);
    }
    if (told) {
        const MessageBoxRequest box = m_dialogs->messageBoxes.first();
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.contains(conf), qPrintable(box.text));
        if (kept)
            QVERIFY2(box.text.contains(scan.filePath(copies.first())), qPrintable(box.text));
        QCOMPARE(box.text.contains(secondName), kind == "hardlink");
    }

    m_window.reset();
    QCOMPARE(m_dialogs->messageBoxes.size(), told ? 1 : 0);
    vonu::profile saved;
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray after = file.readAll();
    file.close();
    if (kind == "hardlink") {
        QVERIFY(after == content);
        return;
    }
    QVERIFY(saved.load(confName.constData()));
    QCOMPARE(saved.scanners.size(), size_t(3));

    // The next start finds it good: nothing more to tell or to copy.
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(waitForDevices(*m_window, 3));
    QTest::qWait(200);
    QCOMPARE(m_dialogs->messageBoxes.size(), told ? 1 : 0);
    QCOMPARE(scan.entryList({QStringLiteral("scanApp.conf.unreadable-*")}, QDir::Files | QDir::Hidden).size(),
             kept ? 1 : 0);
}

void TestScanWindow::delDir()
{
    QVERIFY(startWindow(kThreeScanners));
    MainWindow &w = *m_window;
    QVERIFY(!w.DelDir(QString()));
    QVERIFY(w.DelDir(m_fx->path(QStringLiteral("no such folder"))));

    QTemporaryDir outside;
    QFile keep(outside.filePath(QStringLiteral("keep.txt")));
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.write("keep");
    keep.close();

    const QString tree = m_fx->path(QStringLiteral("scan/tmp/tree"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/sub/deeper")));
    for (const QString &name : {QStringLiteral("a.jpg"), QStringLiteral("sub/b.jpg"), QStringLiteral("sub/deeper/c")}) {
        QFile file(tree + QLatin1Char('/') + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(outside.path(), tree + QStringLiteral("/dirlink")));
    QVERIFY(QFile::link(keep.fileName(), tree + QStringLiteral("/filelink")));
    QVERIFY(QFile::link(tree + QStringLiteral("/nothing"), tree + QStringLiteral("/dangling")));

    // Links go as links; the user's own folders go once emptied, scan/tmp/
    // itself stays.
    QVERIFY(w.DelDir(m_fx->path(QStringLiteral("scan/tmp/"))));
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;
    QVERIFY(QFileInfo(m_fx->path(QStringLiteral("scan/tmp"))).isDir());
    QCOMPARE(QDir(m_fx->path(QStringLiteral("scan/tmp"))).entryList(all), QStringList());
    QVERIFY(keep.exists());
    QCOMPARE(QDir(outside.path()).entryList(all), QStringList{QStringLiteral("keep.txt")});
}

QTEST_MAIN(TestScanWindow)
#include "tst_scanwindow.moc"
