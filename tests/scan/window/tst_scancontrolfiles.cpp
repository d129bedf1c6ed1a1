// The scan job's backend control files against the scripted stand-in
// scanner: made for the family, gone with the job, nothing followed or
// replaced that is another user's, the start-up cleanup of scan/tmp, and
// a second user's scan after a killed job.
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "LinkProtections.h"
#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "UserRun.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

namespace {

// What a user's scan says about a control file of owner's in its way.
QString inTheWayBox(const QString &path, const QString &owner)
{
    return QStringLiteral("box: The file %1 of the user %2 is in the way of this scan and cannot be replaced. "
                          "%2 removes it by starting the scanning application, or the administrator can remove "
                          "it.\n")
        .arg(path, owner);
}

// Lines of a helper's output that start with one of prefixes.
QString linesStarting(const QByteArray &out, const QStringList &prefixes)
{
    QString said;
    for (const QString &line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        for (const QString &prefix : prefixes) {
            if (line.startsWith(prefix)) {
                said += line + QLatin1Char('\n');
                break;
            }
        }
    }
    return said;
}

// A page line of the stand-in's script that both families take whole: a
// JPEG file, as a Tamsu model's pages are, padded with zero bytes (as a
// transfer in whole blocks is) to the 40 x 30 colour page that the other
// family reads as raw rows. A page a job loses or cuts short is told in a box.
QString pageBothTake(const StandinFixture &fx)
{
    QImage page(40, 30, QImage::Format_RGB32);
    page.fill(qRgb(128, 128, 128));
    QByteArray jpeg;
    QBuffer out(&jpeg);
    const int rawBytes = 40 * 30 * 3;
    if (!out.open(QIODevice::WriteOnly) || !page.save(&out, "JPG") || jpeg.size() > rawBytes)
        return QString();
    jpeg.append(QByteArray(rawBytes - jpeg.size(), '\0'));
    return QStringLiteral("page file \"%1\"\n").arg(fx.dataFile(QStringLiteral("page"), jpeg));
}

} // namespace

class TestScanControlFiles : public ScanWindowTest
{
    Q_OBJECT

private slots:
    void controlFilesFollowTheFamily();
    void leftoverInTheWayStopsTheScan_data();
    void leftoverInTheWayStopsTheScan();
    void controlFilesGoWithTheJob_data();
    void controlFilesGoWithTheJob();
    void notAFileInTheWay_data();
    void notAFileInTheWay();
    void cleanupStaysInOwnFolders();
    void cleanupLeavesOtherUsersFiles();
    void cleanupAfterACrashedRun();
    void instanceGoesWithTheWindow();
    void anotherUsersLeftover_data();
    void anotherUsersLeftover();
    void rootMakesItsOwnControlFile();
    void killedJobLocksNobodyOut();
};

void TestScanControlFiles::controlFilesFollowTheFamily()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("block 1800\ndelay 300\n") + pageBothTake(*m_fx)));
    MainWindow &w = *m_window;
    const QString tamsu = m_fx->path(QStringLiteral("scan/tamsu_ctrl.cfg"));
    const QString https = m_fx->path(QStringLiteral("scan/https_ctrl.cfg"));
    w.ui->cbx_scanners->setCurrentIndex(1);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    // While the job runs they are there for everybody to rewrite.
    QVERIFY(w.scanning);
    for (const QString &path : {tamsu, https}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("1"));
        QCOMPARE(int(QFileInfo(path).permissions() & 0x0666), 0x0666);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTest::qWait(100);
    QVERIFY(g_bIsTamsuScan);
    QCOMPARE(startLines(*m_fx).last(), QStringLiteral("start tamsu_ctrl.cfg=\"1\" https_ctrl.cfg=\"1\""));
    // Read by the backend at the start; gone with the job.
    QVERIFY(!QFileInfo::exists(tamsu) && !QFileInfo::exists(https));

    w.ui->cbx_scanners->setCurrentIndex(0);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu VP4108"));
    w.ui->cbx_scanSource->setCurrentIndex(0);
    scanAndWait(*m_window);
    QVERIFY(!g_bIsTamsuScan);
    QCOMPARE(startLines(*m_fx).last(), QStringLiteral("start tamsu_ctrl.cfg=absent https_ctrl.cfg=absent"));

    // A link put in place is not followed, and none is left at exit. Root
    // frees the name and makes its own file; a user is refused.
    QVERIFY(QFile::link(m_fx->path(QStringLiteral("cfg/printerlist.ini")), tamsu));
    w.ui->cbx_scanners->setCurrentIndex(1);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    scanAndWait(*m_window);
    QCOMPARE(m_dialogs->messageBoxes.size(), ::geteuid() == 0 ? 0 : 1);
    if (::geteuid() != 0)
        QVERIFY(m_dialogs->messageBoxes.last().text.contains(tamsu));
    QFile list(m_fx->path(QStringLiteral("cfg/printerlist.ini")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    QCOMPARE(list.readAll(), QByteArray("[Main]\nCount=0\n"));
    QFile::remove(tamsu);
    scanAndWait(*m_window);
    QCOMPARE(startLines(*m_fx).last(), QStringLiteral("start tamsu_ctrl.cfg=\"1\" https_ctrl.cfg=\"1\""));
    QVERIFY(!QFileInfo::exists(https));
    m_window.reset();
    QVERIFY(!QFileInfo::exists(tamsu) && !QFileInfo(tamsu).isSymLink());
    QVERIFY(!QFileInfo::exists(https));
}

void TestScanControlFiles::leftoverInTheWayStopsTheScan_data()
{
    QTest::addColumn<int>("device");
    // The file must not be there: it cannot be removed.
    QTest::newRow("another family") << 0;
    // It must be written, after tamsu_ctrl.cfg was: that one goes again.
    QTest::newRow("Tamsu over HTTPS") << 1;
}

// Something where https_ctrl.cfg goes that can be neither removed nor
// written (another user's leftover in the sticky folder; here a folder of
// that name, which unlink refuses): no scan, the user is told which file,
// and no control file of ours stays to stop the next user's scans. Root's
// scan removes the folder, with what it holds, and scans.
void TestScanControlFiles::leftoverInTheWayStopsTheScan()
{
    QFETCH(int, device);
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + pageBothTake(*m_fx)));
    MainWindow &w = *m_window;
    const QString https = m_fx->path(QStringLiteral("scan/https_ctrl.cfg"));
    QVERIFY(QDir().mkpath(https + QStringLiteral("/inside")));
    w.ui->cbx_scanners->setCurrentIndex(device);
    QTRY_COMPARE(w.currentModel, device == 0 ? QStringLiteral("Vonu VP4108") : QStringLiteral("Vonu TS1102"));
    w.ui->cbx_scanSource->setCurrentIndex(0);
    scanAndWait(*m_window);
    if (::geteuid() == 0) {
        QVERIFY(m_dialogs->messageBoxes.isEmpty());
        QCOMPARE(startLines(*m_fx).size(), 1);
        QVERIFY(!QFileInfo::exists(https));
        return;
    }
    QVERIFY(startLines(*m_fx).isEmpty());
    QCOMPARE(m_dialogs->messageBoxes.size(), 1);
    QVERIFY(m_dialogs->messageBoxes.first().text.contains(https));
    QVERIFY(!QFileInfo::exists(m_fx->path(QStringLiteral("scan/tamsu_ctrl.cfg"))));
    QVERIFY(w.ui->cover_widget->isHidden());
    QVERIFY(w.ui->cbx_scanners->isEnabled());
    QCOMPARE(w.imageprocess.getImageCount(), 0);
    QDir(https).removeRecursively();
}

void TestScanControlFiles::controlFilesGoWithTheJob_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("job") << "page pattern 3600\n" << false;
    QTest::newRow("refused start") << "fail start 1 3\npage pattern 3600\n" << false;
    QTest::newRow("failed read") << "fail read 1 9\npage pattern 3600\n" << false;
    QTest::newRow("cancelled") << "block 100\ndelay 100\npage pattern 3600\n" << true;
}

// Ours are removed once the backend has read them, whatever the end of
// the job: a window killed later leaves nothing for the next user.
void TestScanControlFiles::controlFilesGoWithTheJob()
{
    QFETCH(QString, script);
    QFETCH(bool, cancel);
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + script));
    MainWindow &w = *m_window;
    w.ui->cbx_scanners->setCurrentIndex(1);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    QTest::mouseClick(w.ui->pb_scan, Qt::LeftButton);
    if (cancel) {
        QTest::qWait(200);
        QTest::mouseClick(w.ui->pb_coverRight_2, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w.scanning && !w.pScanSDK->isRunning(), 20000);
    QTest::qWait(100);
    QCOMPARE(startLines(*m_fx).last(), QStringLiteral("start tamsu_ctrl.cfg=\"1\" https_ctrl.cfg=\"1\""));
    for (const char *name : {"scan/tamsu_ctrl.cfg", "scan/https_ctrl.cfg"})
        QVERIFY2(!QFileInfo::exists(m_fx->path(QString::fromLatin1(name))), name);
}

void TestScanControlFiles::notAFileInTheWay_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fifo");
    QTest::newRow("FIFO at tamsu") << "scan/tamsu_ctrl.cfg" << true;
    QTest::newRow("FIFO at https") << "scan/https_ctrl.cfg" << true;
    QTest::newRow("second name at tamsu") << "scan/tamsu_ctrl.cfg" << false;
    QTest::newRow("second name at https") << "scan/https_ctrl.cfg" << false;
}

// A FIFO where a control file goes neither hangs the window nor is taken
// for the file, and a second name of another file (a hard link) is not
// written through: a user's scan stops with the message naming it; root
// frees the name and scans with a file of its own.
void TestScanControlFiles::notAFileInTheWay()
{
    QFETCH(QString, name);
    QFETCH(bool, fifo);
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + pageBothTake(*m_fx)));
    MainWindow &w = *m_window;
    const QString path = m_fx->path(name);
    const QString victim = m_fx->dataFile(QStringLiteral("victim"), "secret");
    QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    if (fifo)
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    else
        QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(path).constData()), 0);
    w.ui->cbx_scanners->setCurrentIndex(1);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    scanAndWait(*m_window);
    if (::geteuid() == 0) {
        QVERIFY(m_dialogs->messageBoxes.isEmpty());
        QCOMPARE(startLines(*m_fx), QStringList{"start tamsu_ctrl.cfg=\"1\" https_ctrl.cfg=\"1\""});
        QVERIFY(!QFileInfo::exists(path));
    } else {
        QVERIFY(startLines(*m_fx).isEmpty());
        QCOMPARE(m_dialogs->messageBoxes.size(), 1);
        QVERIFY(m_dialogs->messageBoxes.first().text.contains(path));
        QCOMPARE(w.imageprocess.getImageCount(), 0);
    }
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("secret"));
    QCOMPARE(int(file.permissions() & 0x0777), 0x0600);
    ::unlink(QFile::encodeName(path).constData());
}

// Another user's folder in scan/tmp/ whose subfolder flips between a
// folder and a link to files outside: the clean-up never enters it, and
// nothing outside goes, while its own folders are emptied.
void TestScanControlFiles::cleanupStaysInOwnFolders()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as another user");
    const SystemUser other = systemUser("nobody");
    VONU_REQUIRE(other.found, "the system user nobody is missing");
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices)));
    MainWindow &w = *m_window;
    const QString outside = m_fx->path(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(outside));
    for (int i = 0; i < 20; ++i)
        m_fx->dataFile(QStringLiteral("outside/f%1").arg(i), "keep");
    const QString theirs = m_fx->path(QStringLiteral("scan/tmp/theirs"));
    const QString own = m_fx->path(QStringLiteral("scan/tmp/own/sub"));
    QVERIFY(QDir().mkpath(theirs) && QDir().mkpath(own));
    m_fx->dataFile(QStringLiteral("scan/tmp/own/sub/page"), "page");
    for (const QString &folder : {m_fx->path(QString()), m_fx->path(QStringLiteral("scan")),
                                  m_fx->path(QStringLiteral("scan/tmp"))})
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_fx->path(QStringLiteral("scan/tmp"))).constData(), 01777), 0);
    QCOMPARE(::chown(QFile::encodeName(theirs).constData(), other.uid, other.gid), 0);

    // The other user flips theirs/x between a folder of files and a link.
    const QByteArray x = QFile::encodeName(theirs + QStringLiteral("/x"));
    const QByteArray xDir = x + ".d";
    const QByteArray xLink = x + ".l";
    const QByteArray target = QFile::encodeName(outside);
    // Names made before the fork: the child only makes system calls.
    QByteArrayList files;
    for (int i = 0; i < 5; ++i)
        files << xDir + "/f" + QByteArray::number(i);
    const pid_t swapper = ::fork();
    if (swapper == 0) {
        if (::setgid(other.gid) != 0 || ::setuid(other.uid) != 0)
            ::_exit(1);
        ::mkdir(xDir.constData(), 0755);
        for (const QByteArray &file : files)
            ::close(::open(file.constData(), O_WRONLY | O_CREAT, 0644));
        ::symlink(target.constData(), xLink.constData());
        for (;;) {
            ::rename(xDir.constData(), x.constData());
            ::rename(x.constData(), xDir.constData());
            ::rename(xLink.constData(), x.constData());
            ::rename(x.constData(), xLink.constData());
        }
    }
    QVERIFY(swapper > 0);
    QTest::qWait(100);
    for (int run = 0; run < 30; ++run)
        w.DelDir(m_fx->path(QStringLiteral("scan/tmp/")));
    ::kill(swapper, SIGKILL);
    ::waitpid(swapper, nullptr, 0);
    QCOMPARE(QDir(outside).entryList(QDir::Files).size(), 20);
    // Their files stay where they are: the folder was never entered.
    const QString theirFiles = QFileInfo(QFile::decodeName(xDir)).isDir() && !QFileInfo(QFile::decodeName(xDir)).isSymLink()
                                   ? QFile::decodeName(xDir)
                                   : QFile::decodeName(x);
    QCOMPARE(QDir(theirFiles).entryList(QDir::Files).size(), 5);
    QVERIFY(!QFileInfo::exists(m_fx->path(QStringLiteral("scan/tmp/own/sub/page"))));
}

// Run as root (as the run command starts it), the exit clean-up could
// unlink anything in the sticky folder: another user's files and links are
// left, the user's own go.
void TestScanControlFiles::cleanupLeavesOtherUsersFiles()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as another user");
    const SystemUser other = systemUser("nobody");
    VONU_REQUIRE(other.found, "the system user nobody is missing");
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices)));
    const QString tmp = m_fx->path(QStringLiteral("scan/tmp/"));
    QCOMPARE(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    m_fx->dataFile(QStringLiteral("scan/tmp/theirs_40_30.rgb"), "their page");
    m_fx->dataFile(QStringLiteral("scan/tmp/mine_40_30.rgb"), "my page");
    QVERIFY(QFile::link(tmp + QStringLiteral("theirs_40_30.rgb"), tmp + QStringLiteral("their-link")));
    QVERIFY(QFile::link(tmp + QStringLiteral("mine_40_30.rgb"), tmp + QStringLiteral("my-link")));
    for (const char *name : {"theirs_40_30.rgb", "their-link"})
        QCOMPARE(::lchown(QFile::encodeName(tmp + QLatin1String(name)).constData(), other.uid, other.gid), 0);

    m_window.reset();
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;
    QCOMPARE(QDir(tmp).entryList(all, QDir::Name), (QStringList{"their-link", "theirs_40_30.rgb"}));
    QVERIFY(QFileInfo(tmp + QStringLiteral("their-link")).isSymLink());
    QFile theirs(tmp + QStringLiteral("theirs_40_30.rgb"));
    QVERIFY(theirs.open(QIODevice::ReadOnly));
    QCOMPARE(theirs.readAll(), QByteArray("their page"));
}

namespace {

QStringList *g_warnings = nullptr;
QtMessageHandler g_nextHandler = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_warnings && type == QtWarningMsg)
        *g_warnings << message;
    g_nextHandler(type, context, message);
}

} // namespace

// The folders of a crashed run of the user's own go with their files; any
// number of another user's entries stay and are told in one line.
void TestScanControlFiles::cleanupAfterACrashedRun()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as another user");
    const SystemUser other = systemUser("nobody");
    VONU_REQUIRE(other.found, "the system user nobody is missing");
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices)));
    const QString tmp = m_fx->path(QStringLiteral("scan/tmp/"));
    QCOMPARE(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    for (const char *folder : {"job-Ab12Cd", "pages-Ef34Gh", "job-Ij56Kl/deeper"}) {
        QVERIFY(QDir().mkpath(tmp + QLatin1String(folder)));
        m_fx->dataFile(QStringLiteral("scan/tmp/%1/vonuscane_0.rgb").arg(QLatin1String(folder)), "page");
    }
    const int theirs = 2000;
    QStringList kept{QStringLiteral("job-Their1")};
    QVERIFY(QDir().mkpath(tmp + kept.first()));
    m_fx->dataFile(QStringLiteral("scan/tmp/job-Their1/vonuscane_0.rgb"), "their page");
    for (int i = 0; i < theirs; ++i) {
        kept << QStringLiteral("theirs-%1").arg(i, 5, 10, QLatin1Char('0'));
        m_fx->dataFile(QStringLiteral("scan/tmp/") + kept.last(), "x");
    }
    for (const QString &name : kept)
        QCOMPARE(::lchown(QFile::encodeName(tmp + name).constData(), other.uid, other.gid), 0);
    QCOMPARE(::lchown(QFile::encodeName(tmp + QStringLiteral("job-Their1/vonuscane_0.rgb")).constData(), other.uid,
                      other.gid),
             0);

    QStringList warnings;
    g_warnings = &warnings;
    g_nextHandler = qInstallMessageHandler(keepWarnings);
    m_window.reset();
    qInstallMessageHandler(g_nextHandler);
    g_warnings = nullptr;

    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden;
    QCOMPARE(QDir(tmp).entryList(all, QDir::Name), kept);
    QCOMPARE(QDir(tmp + QStringLiteral("job-Their1")).entryList(all), QStringList{"vonuscane_0.rgb"});
    const QStringList leftAlone = warnings.filter(QStringLiteral("left alone"));
    QCOMPARE(leftAlone.size(), 1);
    QVERIFY2(leftAlone.first().contains(QString::number(theirs + 1)), qPrintable(leftAlone.first()));
}

void TestScanControlFiles::instanceGoesWithTheWindow()
{
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices)));
    QCOMPARE(MainWindow::getInstancePtr(), m_window.get());
    m_window.reset();
    QCOMPARE(MainWindow::getInstancePtr(), static_cast<MainWindow *>(nullptr));
    QCOMPARE(MainWindow::getConfig(), static_cast<vonu::profile *>(nullptr));
}

void TestScanControlFiles::anotherUsersLeftover_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("device");
    QTest::addColumn<bool>("stops");
    // The sticky bit and the modes decide the other rows, whatever the
    // kernel's link protections are.
    QTest::addColumn<bool>("needsProtections");
    // Another family must remove the file: the sticky folder refuses.
    QTest::newRow("cannot remove") << "tamsu_ctrl.cfg" << 0666 << 0 << true << false;
    // A Tamsu model must write "1": the owner kept it to himself.
    QTest::newRow("cannot write") << "tamsu_ctrl.cfg" << 0644 << 1 << true << false;
    // Open to all: written in place (never opened O_CREAT, which the
    // kernel's protected_regular refuses on another user's file), the scan
    // runs. Without protected_regular an O_CREAT open would pass as well.
    QTest::newRow("written in place") << "tamsu_ctrl.cfg" << 0666 << 1 << false << true;
    // Refused after tamsu_ctrl.cfg was written: ours goes again.
    QTest::newRow("https in the way") << "https_ctrl.cfg" << 0644 << 1 << true << false;
}

// A control file left by one unprivileged user (nobody), the job run as
// another (daemon) in a process of its own: root could remove anything.
void TestScanControlFiles::anotherUsersLeftover()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(int, device);
    QFETCH(bool, stops);
    QFETCH(bool, needsProtections);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as two other users");
    if (needsProtections)
        VONU_REQUIRE_LINK_PROTECTION("protected_regular",
                                     "only with it does opening another user's file in the sticky scan/ with O_CREAT fail");
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    VONU_REQUIRE(!setpriv.isEmpty(), "setpriv (util-linux) is not installed");
    const SystemUser first = systemUser("nobody");
    const SystemUser second = systemUser("daemon");
    VONU_REQUIRE(first.found && second.found, "the system users nobody and daemon are missing");
    const QString child = qEnvironmentVariable("VONU_SCAN_AS_USER");
    QVERIFY2(QFileInfo(child).isExecutable(), "VONU_SCAN_AS_USER does not name the built vonu-scanasuser");

    QVERIFY(prepareSharedScanWindow(*m_fx, QString::fromLatin1(kFeederAndTamsuDevices) + pageBothTake(*m_fx)));
    const QString home = m_fx->path(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    QCOMPARE(::chown(QFile::encodeName(home).constData(), second.uid, second.gid), 0);

    const QString leftover = m_fx->path(QStringLiteral("scan/") + name);
    QProcess make;
    make.start(setpriv, setprivArguments(first, {QStringLiteral("install"), QStringLiteral("-m"),
                                                 QString::number(mode, 8), QStringLiteral("/dev/null"), leftover}));
    QVERIFY(make.waitForFinished(10000));
    QCOMPARE(make.exitCode(), 0);
    QCOMPARE(QFileInfo(leftover).ownerId(), first.uid);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString model = device == 0 ? QStringLiteral("Vonu VP4108") : QStringLiteral("Vonu TS1102");
    UserRun job;
    QString why;
    QVERIFY2(job.prepare(child, &why), qPrintable(why));
    QVERIFY(job.run(second, {QString::number(device), model}, env, 60000));
    // The engine writes its own lines there too.
    const QString out = linesStarting(job.out, {QStringLiteral("box: "), QStringLiteral("pages: ")});
    QVERIFY2(job.succeeded(), qPrintable(job.failure()));

    const QString message = inTheWayBox(leftover, QStringLiteral("nobody"));
    QFile left(leftover);
    QVERIFY(left.open(QIODevice::ReadOnly));
    QCOMPARE(QFileInfo(leftover).ownerId(), first.uid);
    if (stops) {
        QCOMPARE(out, message + QStringLiteral("pages: 0\n"));
        QVERIFY(startLines(*m_fx).isEmpty());
        QCOMPARE(left.readAll(), QByteArray());
        // None of the second user's stays to stop the next user's scans.
        for (const char *other : {"scan/tamsu_ctrl.cfg", "scan/https_ctrl.cfg"}) {
            const QFileInfo file(m_fx->path(QString::fromLatin1(other)));
            QVERIFY2(!file.exists() || file.ownerId() == first.uid, other);
        }
    } else {
        QVERIFY2(!out.contains(QStringLiteral("box:")), qPrintable(out));
        QCOMPARE(startLines(*m_fx), QStringList{"start tamsu_ctrl.cfg=\"1\" https_ctrl.cfg=\"1\""});
        QCOMPARE(left.readAll(), QByteArray("1"));
        // Its own file is gone at exit.
        QVERIFY(!QFileInfo::exists(m_fx->path(QStringLiteral("scan/https_ctrl.cfg"))));
    }
}

// Root's scan never writes into a control file somebody else made: the
// file another user holds open keeps its bytes, and root's own goes with
// the job.
void TestScanControlFiles::rootMakesItsOwnControlFile()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root");
    const SystemUser other = systemUser("nobody");
    VONU_REQUIRE(other.found, "the system user nobody is missing");
    QVERIFY(startWindow(QString::fromLatin1(kFeederAndTamsuDevices) + pageBothTake(*m_fx)));
    MainWindow &w = *m_window;
    const QString tamsu = m_fx->path(QStringLiteral("scan/tamsu_ctrl.cfg"));
    QFile theirs(tamsu);
    QVERIFY(theirs.open(QIODevice::ReadWrite));
    QVERIFY(theirs.setPermissions(QFileDevice::Permissions(0x6666)));
    QCOMPARE(::fchown(theirs.handle(), other.uid, other.gid), 0);
    w.ui->cbx_scanners->setCurrentIndex(1);
    QTRY_COMPARE(w.currentModel, QStringLiteral("Vonu TS1102"));
    scanAndWait(*m_window);
    QVERIFY(m_dialogs->messageBoxes.isEmpty());
    QCOMPARE(startLines(*m_fx), QStringList{"start tamsu_ctrl.cfg=\"1\" https_ctrl.cfg=\"1\""});
    QVERIFY(theirs.seek(0));
    QCOMPARE(theirs.readAll(), QByteArray());
    QVERIFY(!QFileInfo::exists(tamsu));
}

// A user's job killed while it ran leaves both control files behind, that
// user's and open to all. Another user's scan is told whose they are and
// who can remove them; the first user's next start and close removes them,
// and root's start removes any.
void TestScanControlFiles::killedJobLocksNobodyOut()
{
    // The sticky bit, not the link protections, keeps the leftovers from
    // the second user: this runs either way.
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as other users");
    const SystemUser first = systemUser("nobody");
    const SystemUser second = systemUser("daemon");
    const SystemUser root = systemUser("root");
    VONU_REQUIRE(first.found && second.found && root.found, "the system users nobody and daemon are missing");
    const QString scanChild = qEnvironmentVariable("VONU_SCAN_AS_USER");
    const QString startChild = qEnvironmentVariable("VONU_START_AS_USER");
    QVERIFY2(QFileInfo(scanChild).isExecutable(), "VONU_SCAN_AS_USER does not name the built vonu-scanasuser");
    QVERIFY2(QFileInfo(startChild).isExecutable(), "VONU_START_AS_USER does not name the built vonu-startasuser");

    QVERIFY(prepareSharedScanWindow(*m_fx, QString::fromLatin1(kFeederAndTamsuDevices) + QStringLiteral("page pattern 3600\n")));
    const QString one = m_fx->dataFile(QStringLiteral("one"), "1");
    QVERIFY(QFile::setPermissions(one, QFileDevice::Permissions(0x4444)));
    const QString tamsu = m_fx->path(QStringLiteral("scan/tamsu_ctrl.cfg"));
    const QString https = m_fx->path(QStringLiteral("scan/https_ctrl.cfg"));
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    VONU_REQUIRE(!setpriv.isEmpty(), "setpriv (util-linux) is not installed");
    // What the killed job of the first user left: "1", that user's, 0666.
    const auto leaveBehind = [&]() {
        for (const QString &path : {tamsu, https}) {
            QProcess make;
            make.start(setpriv, setprivArguments(first, {QStringLiteral("install"), QStringLiteral("-m"),
                                                         QStringLiteral("666"), one, path}));
            if (!make.waitForFinished(10000) || make.exitCode() != 0 || QFileInfo(path).ownerId() != first.uid)
                return false;
        }
        return true;
    };
    const auto environment = [&](const char *name, const SystemUser &user) {
        const QString home = m_fx->path(QStringLiteral("home-") + QLatin1String(name));
        QDir().mkpath(home);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (::chown(QFile::encodeName(home).constData(), user.uid, user.gid) == 0)
            env.insert(QStringLiteral("HOME"), home);
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        return env;
    };
    UserRun scan;
    UserRun start;
    QString why;
    QVERIFY2(scan.prepare(scanChild, &why), qPrintable(why));
    QVERIFY2(start.prepare(startChild, &why), qPrintable(why));
    const QStringList said{QStringLiteral("box: "), QStringLiteral("pages: "), QStringLiteral("start: ")};
    const QStringList otherFamily{QStringLiteral("0"), QStringLiteral("Vonu VP4108")};

    QVERIFY(leaveBehind());
    QVERIFY(scan.run(second, otherFamily, environment("daemon", second), 60000));
    QVERIFY2(scan.succeeded(), qPrintable(scan.failure()));
    QCOMPARE(linesStarting(scan.out, said), inTheWayBox(tamsu, QStringLiteral("nobody")) + "pages: 0\n");

    // The first user's start and close.
    QVERIFY(start.run(first, {QStringLiteral("2")}, environment("nobody", first), 60000));
    QVERIFY2(start.succeeded(), qPrintable(start.failure()));
    QCOMPARE(linesStarting(start.out, said), QStringLiteral("start: go\n"));
    QVERIFY(!QFileInfo::exists(tamsu) && !QFileInfo::exists(https));
    QVERIFY(scan.run(second, otherFamily, environment("daemon", second), 60000));
    QVERIFY2(scan.succeeded(), qPrintable(scan.failure()));
    QCOMPARE(linesStarting(scan.out, said), QStringLiteral("pages: 1\n"));

    // Root's start removes another user's leftovers.
    QVERIFY(leaveBehind());
    QVERIFY(start.run(root, {QStringLiteral("2")}, environment("root", root), 60000));
    QVERIFY2(start.succeeded(), qPrintable(start.failure()));
    QCOMPARE(linesStarting(start.out, said), QStringLiteral("start: go\n"));
    QVERIFY(!QFileInfo::exists(tamsu) && !QFileInfo::exists(https));
}


QTEST_MAIN(TestScanControlFiles)
#include "tst_scancontrolfiles.moc"
