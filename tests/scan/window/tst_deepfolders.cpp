// A user's folder far deeper than the limit of open files, at a control
// name or a shared name of scan/: root's start, root's scan job and the
// install each free the name at once. Root's start and scan only move it
// aside; the emptying comes later, off their path (AsideEmptier, the
// install's end), under one budget.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "AsideEmptier.h"
#include "ControlFiles.h"
#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "SharedInstall.h"
#include "StartupCheck.h"
#include "SystemUser.h"

namespace {

const int kDepth = 100000;
// The usual limit of a login session.
const rlim_t kOpenFiles = 1024;

// Makes a chain of depth folders at name in the folder path as user, in a
// child process: relative to each other, so no path grows and two
// descriptors at most are open.
bool makeTreeAs(const SystemUser &user, const QString &folder, const char *name, int depth)
{
    const QByteArray at = QFile::encodeName(folder);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(2);
        int fd = ::open(at.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const char *next = name;
        for (int level = 0; level <= depth; ++level) {
            if (fd < 0 || ::mkdirat(fd, next, 0755) != 0)
                ::_exit(1);
            const int below = ::openat(fd, next, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = below;
            next = "d";
        }
        ::_exit(fd >= 0 ? 0 : 1);
    }
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Sets inode flags (FS_IMMUTABLE_FL: no rename, no removal, root's
// included; FS_APPEND_FL: nothing taken out) on a folder and clears them
// again when it goes.
class Flagged
{
public:
    Flagged(const QByteArray &path, int flags)
        : m_fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
        , m_added(flags)
    {
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) == 0) {
            m_flags |= m_added;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags) == 0;
        }
    }
    ~Flagged()
    {
        if (m_set) {
            m_flags &= ~m_added;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isSet() const { return m_set; }

private:
    int m_fd = -1;
    int m_added = 0;
    int m_flags = 0;
    bool m_set = false;
};

// Removing 100,000 levels takes seconds in memory (tmpfs), but minutes on
// a journalling disk: /dev/shm where there is one.
QString tempBase()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
}

} // namespace

class TestDeepFolders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nameIsFreed_data();
    void nameIsFreed();
    void asideLeftoversGo_data();
    void asideLeftoversGo();
    void emptierStopsAtExit();
    void startLogsWhatItCannotRepair();
    void sevenNamesStartInTime();
    void rootIsToldWhatWorks_data();
    void rootIsToldWhatWorks();
    void installSaysWhatRemains();

private:
    // Runs root's start (up to its window) or the install's scan/ step.
    void runAsRoot(const QString &by);
    // The install's scan/ step, run in the background (see nameIsFreed).
    void startInstall(QProcess *install);
    // The install's last step in scan/: what was moved aside is emptied.
    void clearAside();
    // A folder of nobody's at path with the immutable flag, which no move
    // can take; the flag goes with *flagged.
    void immovableFolder(const QString &path, QScopedPointer<Flagged> *flagged);
    // The aside folders in scan/, and what each holds (top entries).
    QStringList asideFolders() const;
    int entriesBelow(const QString &aside) const;

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_scan;
};

void TestDeepFolders::initTestCase()
{
    struct rlimit limit;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    limit.rlim_cur = qMin(kOpenFiles, limit.rlim_max);
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &limit), 0);
}

void TestDeepFolders::init()
{
    m_dir.reset(new QTemporaryDir(tempBase() + QStringLiteral("/vonu-deep-XXXXXX")));
    QVERIFY(m_dir->isValid());
    // Its paths grow longer than PATH_MAX: removeRecursively cannot.
    m_dir->setAutoRemove(false);
    qputenv("VONU_M9T4_ROOT", QFile::encodeName(m_dir->path()));
    m_scan = m_dir->filePath(QStringLiteral("scan"));
    // The root every user enters, scan/ and scan/tmp/ as the install leaves them.
    QVERIFY(QDir().mkpath(m_scan + QStringLiteral("/tmp")));
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    for (const QString &folder : {m_scan, m_scan + QStringLiteral("/tmp")})
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 01777), 0);
}

void TestDeepFolders::cleanup()
{
    qunsetenv("VONU_M9T4_ROOT");
    QCOMPARE(QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_dir->path()}), 0);
    m_dir.reset();
}

void TestDeepFolders::nameIsFreed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("by");
    QTest::newRow("control name, root's start") << "tamsu_ctrl.cfg" << "start";
    QTest::newRow("control name, root's scan job") << "tamsu_ctrl.cfg" << "scan";
    QTest::newRow("shared name, root's start") << "auth" << "start";
    QTest::newRow("shared name, the install") << "auth" << "install";
}

// One command of any user made such a folder; under the limit of open files
// the removal used to stop about a thousand levels down and keep the name.
// The name is free before any emptying: root's start and scan leave the
// tree whole in its aside folder, and the install frees the name while the
// folder still stands aside, then empties it at its end.
void TestDeepFolders::nameIsFreed()
{
    QFETCH(QString, name);
    QFETCH(QString, by);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as root and as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    const QString path = m_scan + QLatin1Char('/') + name;
    const QByteArray raw = QFile::encodeName(path);
    QVERIFY(makeTreeAs(user, m_scan, raw.constData() + raw.lastIndexOf('/') + 1, kDepth));
    struct stat info;
    QCOMPARE(::lstat(raw.constData(), &info), 0);
    QCOMPARE(info.st_uid, user.uid);
    struct rlimit limit;
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    QVERIFY(limit.rlim_cur <= kOpenFiles);

    // The control name is gone; the shared name holds a file of root's.
    const bool shared = name == QLatin1String("auth");
    const auto freed = [&]() {
        struct stat now;
        if (::lstat(raw.constData(), &now) != 0)
            return !shared;
        return shared && S_ISREG(now.st_mode) && now.st_uid == 0 && (now.st_mode & 07777) == 0666;
    };
    if (by == QLatin1String("install")) {
        QProcess install;
        startInstall(&install);
        if (QTest::currentTestFailed())
            return;
        // Watched while it runs: freed while the tree still stands aside.
        bool freedFirst = false;
        while (install.state() != QProcess::NotRunning && !freedFirst) {
            freedFirst = freed() && asideFolders().size() == 1;
            install.waitForFinished(2);
        }
        QVERIFY(install.state() == QProcess::NotRunning || install.waitForFinished(300000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        QVERIFY(freedFirst);
        QVERIFY(freed());
        // The repairs only moved it aside; emptied at the install's end.
        QCOMPARE(asideFolders().size(), 1);
        QVERIFY(QFileInfo(m_scan + QLatin1Char('/') + asideFolders().first() + QStringLiteral("/moved/d/d")).isDir());
        clearAside();
        QCOMPARE(asideFolders(), QStringList());
        return;
    }
    if (by == QLatin1String("scan")) {
        QString refusal;
        const bool prepared = ControlFiles::prepare(true, true, &refusal);
        QVERIFY2(prepared, qPrintable(refusal));
        QCOMPARE(::lstat(raw.constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_uid, uid_t(0));
        ControlFiles::removeOwn();
    } else {
        runAsRoot(by);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY(freed());
    // Nothing emptied on the way: the whole tree waits aside.
    const QStringList asides = asideFolders();
    QCOMPARE(asides.size(), 1);
    QCOMPARE(entriesBelow(asides.first()), 1);
    QVERIFY(QFileInfo(m_scan + QLatin1Char('/') + asides.first() + QStringLiteral("/moved/d/d")).isDir());
}

void TestDeepFolders::startInstall(QProcess *install)
{
    install->start(qEnvironmentVariable("VONU_INSTALL_SHARED"), {m_scan});
    QVERIFY2(install->waitForStarted(10000), "VONU_INSTALL_SHARED does not name the built vonu-install-shared");
}

QStringList TestDeepFolders::asideFolders() const
{
    return QDir(m_scan).entryList({QStringLiteral(".vonu-aside-*")}, QDir::AllEntries | QDir::Hidden | QDir::System);
}

int TestDeepFolders::entriesBelow(const QString &aside) const
{
    return QDir(m_scan + QLatin1Char('/') + aside)
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)
        .size();
}

void TestDeepFolders::runAsRoot(const QString &by)
{
    if (by == QLatin1String("start")) {
        QCOMPARE(StartupCheck::run().outcome(), StartupCheck::Go);
        // Up to the window, as scanApp's main has it.
        delete new MainWindow;
        return;
    }
    QProcess install;
    startInstall(&install);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(install.waitForFinished(300000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    clearAside();
}

void TestDeepFolders::clearAside()
{
    QProcess clear;
    clear.start(qEnvironmentVariable("VONU_INSTALL_SHARED"), {QStringLiteral("--clear-aside"), m_scan});
    QVERIFY(clear.waitForFinished(300000));
    QVERIFY2(clear.exitCode() == 0, clear.readAllStandardError().constData());
}

void TestDeepFolders::immovableFolder(const QString &path, QScopedPointer<Flagged> *flagged)
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as root and as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    const QByteArray raw = QFile::encodeName(path);
    QCOMPARE(::mkdir(raw.constData(), 0755), 0);
    QCOMPARE(::chown(raw.constData(), user.uid, user.gid), 0);
    flagged->reset(new Flagged(raw, FS_IMMUTABLE_FL));
    // Left null where the flag did not take, so that the caller stops too.
    if (!(*flagged)->isSet())
        flagged->reset();
    VONU_REQUIRE(*flagged, QStringLiteral("the file system of %1 keeps no immutable flag").arg(m_scan));
}

void TestDeepFolders::asideLeftoversGo_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("root's start") << "start";
    QTest::newRow("the install") << "install";
}

// What earlier removals left in their aside folders (root's, closed to
// users) goes with the next install, or after root's next start has shown
// its window, on the emptier's thread (as scanApp's main starts it) and not
// before; a user's folder of a name alike stays as it is.
void TestDeepFolders::asideLeftoversGo()
{
    QFETCH(QString, by);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as root and as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    const QString aside = m_scan + QStringLiteral("/.vonu-aside-Left01");
    QCOMPARE(::mkdir(QFile::encodeName(aside).constData(), 0700), 0);
    QVERIFY(makeTreeAs(user, m_scan, "tamsu_ctrl.cfg", kDepth));
    QCOMPARE(::rename(QFile::encodeName(m_scan + QStringLiteral("/tamsu_ctrl.cfg")).constData(),
                      QFile::encodeName(aside + QStringLiteral("/moved")).constData()),
             0);
    const QString theirs = m_scan + QStringLiteral("/.vonu-aside-Theirs");
    QVERIFY(QDir().mkpath(theirs + QStringLiteral("/kept")));
    for (const QString &mine : {theirs, theirs + QStringLiteral("/kept")}) {
        QCOMPARE(::chown(QFile::encodeName(mine).constData(), user.uid, user.gid), 0);
        QCOMPARE(::chmod(QFile::encodeName(mine).constData(), 0700), 0);
    }

    runAsRoot(by);
    if (QTest::currentTestFailed())
        return;
    if (by == QLatin1String("start")) {
        QVERIFY(QFileInfo(aside + QStringLiteral("/moved/d/d")).isDir());
        const AsideEmptier emptier(m_scan);
        QTRY_VERIFY_WITH_TIMEOUT(emptier.finished(), 300000);
    }
    QVERIFY(!QFileInfo::exists(aside));
    QVERIFY(QFileInfo(theirs + QStringLiteral("/kept")).isDir());
    QCOMPARE(asideFolders(), QStringList{".vonu-aside-Theirs"});
}

// The emptier ends when its owner goes, at exit, however much is left and
// while a user keeps adding; what is left stays aside for a later one.
void TestDeepFolders::emptierStopsAtExit()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as root and as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    QVERIFY(makeTreeAs(user, m_scan, "tamsu_ctrl.cfg", kDepth));
    const int scan = ::open(QFile::encodeName(m_scan).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(scan >= 0);
    QVERIFY(helper::remove_folder_at(scan, "tamsu_ctrl.cfg"));
    ::close(scan);
    // Said once: where, how many entries, and what stopped it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^left in %1/\\.vonu-aside-\\w+: [0-9]+ "
                                                                         "entr(y|ies) left, stopped at exit after ")
                                                              .arg(QRegularExpression::escape(m_scan))));
    QElapsedTimer timer;
    {
        const AsideEmptier emptier(m_scan);
        QTest::qWait(20);
        timer.start();
    }
    QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(asideFolders().size(), 1);
    QVERIFY(entriesBelow(asideFolders().first()) >= 1);
}

// What root's start could not repair is logged, not dropped: here a
// folder at a shared name that no move can take.
void TestDeepFolders::startLogsWhatItCannotRepair()
{
    const QString path = m_scan + QStringLiteral("/auth");
    QScopedPointer<Flagged> immutable;
    immovableFolder(path, &immutable);
    if (QTest::currentTestFailed() || !immutable)
        return;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot repair %1 - .+")
                                                              .arg(QRegularExpression::escape(path))));
    QCOMPARE(StartupCheck::run().outcome(), StartupCheck::Go);
    QVERIFY(QFileInfo(path).isDir());
}

// Seven names (the two control names and the five shared ones) at 100,000
// levels each, under the limit of open files: root's start reaches its
// window in a bounded time, every name freed; a backstop with a bound of
// its own, far above what seven moves take.
void TestDeepFolders::sevenNamesStartInTime()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as root and as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    QStringList names{QLatin1String(ControlFiles::kTamsu), QLatin1String(ControlFiles::kHttps)};
    for (const char *name : helper::kSharedFileNames)
        names << QLatin1String(name);
    QCOMPARE(names.size(), 7);
    for (const QString &name : names)
        QVERIFY(makeTreeAs(user, m_scan, QFile::encodeName(name).constData(), kDepth));

    QElapsedTimer timer;
    timer.start();
    runAsRoot(QStringLiteral("start"));
    const qint64 took = timer.elapsed();
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(took < 120000, qPrintable(QString::number(took)));
    for (const QString &name : names) {
        struct stat info;
        const bool there = ::lstat(QFile::encodeName(m_scan + QLatin1Char('/') + name).constData(), &info) == 0;
        QVERIFY2(!there || (S_ISREG(info.st_mode) && info.st_uid == 0), qPrintable(name));
    }
    QCOMPARE(asideFolders().size(), 7);
}

void TestDeepFolders::rootIsToldWhatWorks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("onScan");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("told");
    // %1 the folder in the way, %2 where the remedy applies.
    const QString start = QStringLiteral("The folder %1 of the user nobody is in the way of this scan and cannot be "
                                         "moved aside: ");
    QTest::newRow("immutable folder") << "flags" << false << int(FS_IMMUTABLE_FL)
                                      << start + "%2 has the immutable flag. Clear it (chattr -i %2), then scan again.";
    QTest::newRow("append-only folder")
        << "flags" << false << int(FS_APPEND_FL)
        << start + "%2 has the append-only flag. Clear it (chattr -a %2), then scan again.";
    QTest::newRow("immutable and append-only folder")
        << "flags" << false << int(FS_IMMUTABLE_FL | FS_APPEND_FL)
        << start + "%2 has the immutable and the append-only flag. Clear both (chattr -i -a %2), then scan again.";
    QTest::newRow("immutable scan folder") << "flags" << true << int(FS_IMMUTABLE_FL)
                                           << start + "%2 has the immutable flag. Clear it (chattr -i %2), then scan again.";
    QTest::newRow("append-only scan folder")
        << "flags" << true << int(FS_APPEND_FL)
        << start + "%2 has the append-only flag. Clear it (chattr -a %2), then scan again.";
    QTest::newRow("read-only file system")
        << "readonly" << true << 0
        << start + "the file system of %2 is read-only. Once it is writable again, scan again.";
    QTest::newRow("mount point") << "mount" << false << 0
                                 << "Another file system is mounted at %1, in the way of this scan. The administrator "
                                    "unmounts it (umount %1); then the scan can start.";
}

// A folder at a control name that root's own scan could not move aside:
// root is told the remedy that works against what stopped the move (not
// its own start, which has just failed the same way, nor an rm that the
// same flags stop), and on which path.
void TestDeepFolders::rootIsToldWhatWorks()
{
    QFETCH(QString, kind);
    QFETCH(bool, onScan);
    QFETCH(int, flags);
    QFETCH(QString, told);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as root and as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    const QString path = m_scan + QStringLiteral("/tamsu_ctrl.cfg");
    const QByteArray raw = QFile::encodeName(path);
    const QByteArray scan = QFile::encodeName(m_scan);
    QString mounted;
    if (kind == QLatin1String("readonly")) {
        VONU_REQUIRE(::mount("tmpfs", scan.constData(), "tmpfs", 0, "mode=1777") == 0, "tmpfs cannot be mounted here");
        mounted = m_scan;
    }
    const auto unmount = qScopeGuard([&]() {
        if (!mounted.isEmpty())
            ::umount2(QFile::encodeName(mounted).constData(), MNT_DETACH);
    });
    QCOMPARE(::mkdir(raw.constData(), 0755), 0);
    QCOMPARE(::chown(raw.constData(), user.uid, user.gid), 0);
    QScopedPointer<Flagged> flagged;
    if (kind == QLatin1String("flags")) {
        flagged.reset(new Flagged(onScan ? scan : raw, flags));
        // The flags are the file system's: lsattr fails where they are refused.
        VONU_REQUIRE(flagged->isSet(), QStringLiteral("the file system of %1 keeps no such flag").arg(m_scan));
    } else if (kind == QLatin1String("readonly")) {
        QVERIFY(::mount("tmpfs", scan.constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, "mode=1777") == 0);
    } else {
        VONU_REQUIRE(::mount("tmpfs", raw.constData(), "tmpfs", 0, "mode=0755") == 0, "tmpfs cannot be mounted here");
        mounted = path;
    }

    QString refusal;
    QVERIFY(!ControlFiles::prepare(true, true, &refusal));
    QCOMPARE(refusal, QString(told).replace(QStringLiteral("%2"), onScan ? m_scan : path).arg(path));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(asideFolders(), QStringList());
}

// The install cannot move a folder at a shared name aside: it says so,
// whose it is and what to do, and not that it tried to remove it.
void TestDeepFolders::installSaysWhatRemains()
{
    const QString path = m_scan + QStringLiteral("/auth");
    QScopedPointer<Flagged> immutable;
    immovableFolder(path, &immutable);
    if (QTest::currentTestFailed() || !immutable)
        return;
    const QByteArray raw = QFile::encodeName(path);
    QProcess install;
    install.start(qEnvironmentVariable("VONU_INSTALL_SHARED"), {m_scan});
    QVERIFY(install.waitForFinished(60000));
    const QByteArray errors = install.readAllStandardError();
    QCOMPARE(install.exitCode(), 1);
    QVERIFY2(errors.contains("refused: " + raw + ": a folder that cannot be moved aside. It is a folder of the user "
                             "nobody. " + raw + " has the immutable flag: chattr -i " + raw + ", then install again\n"),
             errors.constData());
    QVERIFY2(!errors.contains("Remove it"), errors.constData());
    QVERIFY(QFileInfo(path).isDir());
}

QTEST_MAIN(TestDeepFolders)
#include "tst_deepfolders.moc"
