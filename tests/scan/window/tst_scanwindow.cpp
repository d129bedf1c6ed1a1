// The scan window in-process against the scripted stand-in scanner: start
// state, shared files, discovery on the printer list's time, device
// selection, the vanished-scanner and no-scanner messages, close rules,
// teardown, DelDir.
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextDocument>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "CScanProgressCtrl.h"
#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "ScanWindowStart.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "VonuCombobox.h"
#include "VonuScanSDK.h"
#include "apputils.h"
#include "ui_MainWindow.h"

namespace {

const char *const kThreeDevices = "device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                                  "device vonu:second Vonu \"Vonu TS1102\"\n"
                                  "device vonu:third Vonu \"Vonu VZ9001\"\n"
                                  "parameters rgb 100 100\n";

QString lastOpen(const StandinFixture &fx)
{
    QString last;
    for (const QString &line : fx.calls()) {
        if (line.startsWith(QStringLiteral("open ")))
            last = line;
    }
    return last;
}

// Counts how often a widget was shown and hidden, and the cover's centre
// text each time it was shown.
class ShowWatcher : public QObject
{
public:
    explicit ShowWatcher(QLabel *centre) : m_centre(centre) {}
    int shown = 0;
    int hidden = 0;
    QStringList texts;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            ++shown;
            texts << m_centre->text();
        } else if (event->type() == QEvent::Hide) {
            ++hidden;
        }
        return false;
    }

private:
    QLabel *m_centre;
};

// Answers message boxes as a real modal box does: a loop of its own runs
// while the box is up, and whatever ends that loop early is noted.
class ModalDialogs : public ScriptedDialogs
{
public:
    int answerMessageBox(const MessageBoxRequest &request) override
    {
        QEventLoop loop;
        QTimer::singleShot(800, &loop, [&loop] { loop.exit(1); });
        if (loop.exec() != 1)
            ++endedEarly;
        ++closed;
        return ScriptedDialogs::answerMessageBox(request);
    }

    int endedEarly = 0;
    int closed = 0;
};

enum Backend { Good, Missing, WritableByOthers, InitFails };

} // namespace

Q_DECLARE_METATYPE(Backend)

class TestScanWindow : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startStateAndSharedFiles();
    void sharedFileWithSecondName_data();
    void sharedFileWithSecondName();
    void discoveryFollowsPrinterListTime();
    void lastScannerIsSelectedAgain();
    void policiesOfTheSelectedScanner();
    void vanishedScannerWarnsOnceAsPlainText();
    void vanishedScannerKeepsUnsavedPages();
    void noScannerBoxWaitsAndSaysWhy_data();
    void noScannerBoxWaitsAndSaysWhy();
    void ocrProbe_data();
    void ocrProbe();
    void closeRules();
    void teardownStopsCountAndListing();
    void profileHoldsScannersAfterTeardown();
    void latin1DeviceNameKeepsItsSettings();
    void unreadableProfileIsKeptAside_data();
    void unreadableProfileIsKeptAside();
    void delDir();

private:
    // Installs the stand-in with the script, writes the printer list, builds
    // the window and waits for the first discovery to end.
    bool startWindow(const QString &script, int expectedDevices = 3);

    StandinFixture *m_fx = nullptr;
    ScriptedDialogs *m_dialogs = nullptr;
    MainWindow *m_window = nullptr;
    ShowWatcher *m_cover = nullptr;
};

void TestScanWindow::init()
{
    m_fx = new StandinFixture;
    m_dialogs = new ScriptedDialogs;
}

void TestScanWindow::cleanup()
{
    destroyScanWindow(m_window, m_dialogs, m_fx);
}

bool TestScanWindow::startWindow(const QString &script, int expectedDevices)
{
    if (!prepareScanWindow(*m_fx, script))
        return false;
    m_window = new MainWindow;
    m_cover = new ShowWatcher(m_window->ui->cover_text_center);
    m_cover->setParent(m_window);
    m_window->ui->cover_widget->installEventFilter(m_cover);
    m_window->show(); // as main does
    if (expectedDevices == 0)
        return true;
    return waitForDevices(*m_window, expectedDevices);
}

void TestScanWindow::startStateAndSharedFiles()
{
    QVERIFY(startWindow(kThreeDevices));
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
    QVERIFY(prepareScanWindow(*m_fx, kThreeDevices));
    const QString victim = m_fx->dataFile(QStringLiteral("victim"), "secret");
    QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString path = m_fx->path(name);
    QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData()), 0);
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(waitForDevices(*m_window, 3));
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QCOMPARE(m_dialogs->messageBoxes.first().text,
             QStringLiteral("The shared file %1 cannot be opened: it is a file with a second name (a hard link). "
                            "The administrator repairs it by starting the scanning application as root, or by "
                            "installing again.")
                 .arg(path));
    QCOMPARE(m_dialogs->messageBoxes.first().icon, QMessageBox::Warning);
    delete m_window;
    m_window = nullptr;
    QCOMPARE(int(QFileInfo(victim).permissions() & 0x0777), 0x0600);
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("secret"));
}

void TestScanWindow::discoveryFollowsPrinterListTime()
{
    QVERIFY(startWindow(kThreeDevices));
    MainWindow &w = *m_window;
    QCOMPARE(countCalls(*m_fx, QStringLiteral("get_devices")), 1);
    // The waiting cover was up during the listing and is gone.
    QCOMPARE(m_cover->shown, 1);
    QCOMPARE(m_cover->texts, QStringList{QStringLiteral("Find Dev......")});
    QVERIFY(w.ui->cover_widget->isHidden());
    QCOMPARE(w.ui->cbx_scanners->itemText(1), QStringLiteral("vonu:second"));
    // A device name is outside input: its tool tip shows it as text.
    QTextDocument tip;
    tip.setHtml(w.ui->cbx_scanners->itemData(2, Qt::ToolTipRole).toString());
    QCOMPARE(tip.toPlainText(), QStringLiteral("vonu:third"));
    QCOMPARE(w.ui->cbx_scanners->currentIndex(), 0);
    QCOMPARE(w.currentModel, QStringLiteral("Vonu VP4108"));
    QVERIFY(w.hasADF);
    QCOMPARE(lastOpen(*m_fx), QStringLiteral("open \"vonu:first\""));
    for (const char *name : {"vonu:first", "vonu:second", "vonu:third"})
        QVERIFY(w.profile.get_scanner(name));

    // Untouched: the ticks 5 s apart list nothing.
    QTest::qWait(6000);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("get_devices")), 1);

    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 2, 7000);
    QTRY_VERIFY(!w.findingDevices);
    QCOMPARE(w.ui->cbx_scanners->count(), 3);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());

    // No listing while a scan job runs; the first free tick catches up.
    w.scanning = true;
    touchPrinterList(*m_fx, 2);
    QTest::qWait(5500);
    QCOMPARE(countCalls(*m_fx, QStringLiteral("get_devices")), 2);
    w.scanning = false;
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 3, 7000);
}

void TestScanWindow::lastScannerIsSelectedAgain()
{
    QVERIFY(startWindow(kThreeDevices));
    MainWindow &w = *m_window;
    w.lastScannerName = QStringLiteral("vonu:second");
    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 2, 7000);
    QTRY_COMPARE(w.ui->cbx_scanners->currentIndex(), 1);
    QTRY_COMPARE(lastOpen(*m_fx), QStringLiteral("open \"vonu:second\""));
    QCOMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    QVERIFY(!w.hasADF);
    // No feeder: only the flatbed is offered.
    QCOMPARE(w.ui->cbx_scanSource->count(), 1);
    // A Tamsu model: the helpers and the list use 300, 600, 1200 dpi.
    QCOMPARE(_dpi_to_index(600), 1);
    QCOMPARE(_dpi_from_index(3), 300);
    QCOMPARE(w.ui->cbx_resolution->count(), 3);
    QCOMPARE(w.ui->cbx_resolution->itemText(0), QStringLiteral("300 dpi"));
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
}

// The profile's policies of the selected scanner fill the policy combo box
// after the four fixed entries; the last settings are chosen when there are some.
void TestScanWindow::policiesOfTheSelectedScanner()
{
    QString why;
    QVERIFY2(m_fx->install(&why), qPrintable(why));
    vonu::profile stored;
    bool existed = false;
    vonu::scanner_ptr first = stored.add_scanner("vonu:first", existed);
    for (const char *name : {"Scan1", "Scan1#1"}) {
        vonu::policy_ptr policy = std::make_shared<vonu::policy>();
        policy->name = name;
        first->policies.push_back(policy);
    }
    vonu::scanner_ptr second = stored.add_scanner("vonu:second", existed);
    second->last.reset();
    QVERIFY(stored.save(QFile::encodeName(m_fx->path(QStringLiteral("scan/scanApp.conf"))).constData()));

    QVERIFY(startWindow(kThreeDevices));
    MainWindow &w = *m_window;
    QCOMPARE(w.policyCombo->count(), 6);
    QCOMPARE(w.policyCombo->itemText(0), w.textPicture);
    QCOMPARE(w.policyCombo->itemText(3), w.textLastConfig);
    QCOMPARE(w.policyCombo->itemText(4), QStringLiteral("Scan1"));
    QCOMPARE(w.policyCombo->itemText(5), QStringLiteral("Scan1#1"));
    QCOMPARE(w.policyCombo->currentIndex(), 3);

    // A scanner without last settings starts on the picture defaults.
    w.ui->cbx_scanners->setCurrentIndex(1);
    QCOMPARE(w.policyCombo->count(), 4);
    QCOMPARE(w.policyCombo->currentIndex(), 0);
}

void TestScanWindow::vanishedScannerWarnsOnceAsPlainText()
{
    QVERIFY(startWindow(kThreeDevices));
    MainWindow &w = *m_window;
    const QString gone = QStringLiteral("<b>gone</b> scanner");
    w.lastScannerName = gone;
    w.ui->widget_mainFrame->hide();
    w.ui->widget_imageProcess->show();
    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 7000);
    const MessageBoxRequest box = m_dialogs->messageBoxes.first();
    QVERIFY(box.text.contains(gone));
    QCOMPARE(box.textFormat, Qt::PlainText);
    QCOMPARE(box.icon, QMessageBox::Warning);
    QVERIFY(w.lastScannerName.isEmpty());
    // No pages to lose: back to the start state with the first entry.
    QTRY_VERIFY(w.ui->widget_mainFrame->isVisible());
    QVERIFY(w.ui->widget_imageProcess->isHidden());
    QCOMPARE(w.ui->cbx_scanners->currentIndex(), 0);

    touchPrinterList(*m_fx, 2);
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(*m_fx, QStringLiteral("get_devices")), 3, 7000);
    QTest::qWait(300);
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
}

void TestScanWindow::vanishedScannerKeepsUnsavedPages()
{
    QVERIFY(startWindow(kThreeDevices));
    MainWindow &w = *m_window;
    const QString page = m_fx->dataFile(QStringLiteral("page.rgb"), QByteArray(40 * 30 * 3, '\x80'));
    w.imageprocess.appendRGBDataImage(page.toStdString(), 40, 30);
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    w.ui->widget_mainFrame->hide();
    w.ui->widget_imageProcess->show();
    w.lastScannerName = QStringLiteral("vonu:gone");
    touchPrinterList(*m_fx, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_dialogs->messageBoxes.size(), 1, 7000);
    QTest::qWait(300);
    QVERIFY(w.ui->widget_imageProcess->isVisible());
    QCOMPARE(w.imageprocess.getImageCount(), 1);
    QCOMPARE(w.ui->cbx_scanners->count(), 3);
}

void TestScanWindow::noScannerBoxWaitsAndSaysWhy_data()
{
    QTest::addColumn<Backend>("backend");
    QTest::addColumn<QString>("why");
    QTest::newRow("no device") << Good << QString();
    QTest::newRow("backend missing") << Missing << QStringLiteral("The scanner driver %1 is not installed.");
    QTest::newRow("backend writable by others")
        << WritableByOthers << QStringLiteral("The scanner driver %1 was not loaded: other users can change it.");
    QTest::newRow("backend's init fails") << InitFails << QStringLiteral("The scanner driver %1 could not be started.");
}

// With no scanner the box stays up as long as the user leaves it (the end of
// the same listing once ended its loop and the program), says in one more
// line why the backend is not in use where that is known, and the program
// quits only once it is closed. A later empty listing shows nothing more.
void TestScanWindow::noScannerBoxWaitsAndSaysWhy()
{
    QFETCH(Backend, backend);
    QFETCH(QString, why);
    delete m_dialogs;
    auto *dialogs = new ModalDialogs;
    m_dialogs = dialogs;
    QVERIFY(prepareScanWindow(*m_fx, backend == InitFails ? QStringLiteral("fail init 1 9\n") : QString()));
    const QByteArray file = QFile::encodeName(m_fx->backend());
    if (backend == Missing)
        QVERIFY(QFile::remove(m_fx->backend()));
    else if (backend == WritableByOthers)
        QCOMPARE(::chmod(file.constData(), 0757), 0);
    m_window = new MainWindow;
    m_window->show();

    // Runs the application's loop, as main does, until something exits it,
    // or 99 after timeoutMs. Unlike a plain event loop, it starts afresh after
    // an exit.
    const auto run = [](int timeoutMs, const std::function<void()> &start) {
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        limit.start(timeoutMs);
        if (start)
            QTimer::singleShot(0, &limit, start);
        return QCoreApplication::exec();
    };
    QCOMPARE(run(10000, nullptr), 0);
    QCOMPARE(dialogs->closed, 1);
    QCOMPARE(dialogs->endedEarly, 0);
    QCOMPARE(dialogs->messageBoxes.size(), 1);
    const MessageBoxRequest box = dialogs->messageBoxes.first();
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.title, QStringLiteral("no avilable scanner"));
    QString text = QStringLiteral("please try again later");
    if (!why.isEmpty())
        text += QLatin1Char('\n') + why.arg(m_fx->backend());
    QCOMPARE(box.text, text);
    QVERIFY(m_window->noScannerShown);

    // A later call returns at once: no box, no quit.
    QCOMPARE(run(500, [this] { emit m_window->noScanneravilable(); }), 99);
    QCOMPARE(dialogs->messageBoxes.size(), 1);
    if (backend != Good)
        return;
    // So does a later empty listing.
    touchPrinterList(*m_fx, 1);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (countCalls(*m_fx, QStringLiteral("get_devices")) < 2)
            return;
        poll.stop();
        QTimer::singleShot(300, &poll, [] { QCoreApplication::exit(1); });
    });
    poll.start(50);
    QCOMPARE(run(8000, nullptr), 1);
    QCOMPARE(dialogs->messageBoxes.size(), 1);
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
    QVERIFY(startWindow(kThreeDevices));
    QCOMPARE(m_window->ui->pb_ocr->isEnabled(), installed);
}

void TestScanWindow::closeRules()
{
    QVERIFY(startWindow(QString::fromLatin1(kThreeDevices) + "page pattern 30000 times=40\ndelay 100\n"));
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
    QVERIFY(startWindow(kThreeDevices));
    m_window->progressCtrl->set(60000);
    emit m_window->sigScanProgressCtrlStart();
    touchPrinterList(*m_fx, 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_window->findingDevices || countCalls(*m_fx, QStringLiteral("get_devices")) == 2,
                             7000);
    QElapsedTimer clock;
    clock.start();
    delete m_window;
    m_window = nullptr;
    QVERIFY(clock.elapsed() < 3000);
    QVERIFY(QDir(m_fx->path(QStringLiteral("scan/tmp"))).entryList(QDir::Files).isEmpty());
}

void TestScanWindow::profileHoldsScannersAfterTeardown()
{
    QVERIFY(startWindow(kThreeDevices));
    delete m_window;
    m_window = nullptr;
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
        m_window = new MainWindow;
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
        delete m_window;
        m_window = nullptr;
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
    QVERIFY(startWindow(kThreeDevices));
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

    delete m_window;
    m_window = nullptr;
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
    m_window = new MainWindow;
    m_window->show();
    QVERIFY(waitForDevices(*m_window, 3));
    QTest::qWait(200);
    QCOMPARE(m_dialogs->messageBoxes.size(), told ? 1 : 0);
    QCOMPARE(scan.entryList({QStringLiteral("scanApp.conf.unreadable-*")}, QDir::Files | QDir::Hidden).size(),
             kept ? 1 : 0);
}

void TestScanWindow::delDir()
{
    QVERIFY(startWindow(kThreeDevices));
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
