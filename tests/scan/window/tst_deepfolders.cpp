// A user's folder far deeper than the limit of open files, at a control
// name or a shared name of scan/: root's start, root's scan job and the
// install each free the name and leave nothing aside.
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

#include "ControlFiles.h"
#include "MissingPrecondition.h"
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

// Sets the immutable flag on a folder (no rename, no removal, root's
// included) and clears it again when it goes.
class Immutable
{
public:
    explicit Immutable(const QByteArray &path)
        : m_fd(::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0 && ::ioctl(m_fd, FS_IOC_GETFLAGS, &m_flags) == 0) {
            m_flags |= FS_IMMUTABLE_FL;
            m_set = ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags) == 0;
        }
    }
    ~Immutable()
    {
        if (m_set) {
            m_flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(m_fd, FS_IOC_SETFLAGS, &m_flags);
        }
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isSet() const { return m_set; }

private:
    int m_fd = -1;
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
    void rootIsToldWhatWorks_data();
    void rootIsToldWhatWorks();
    void installSaysWhatRemains();

private:
    // Runs root's start or the install's scan/ step.
    void runAsRoot(const QString &by);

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

    // The control name is gone; the shared name holds a file of root's.
    const bool shared = name == QLatin1String("auth");
    QCOMPARE(::lstat(raw.constData(), &info) == 0, shared);
    if (shared) {
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(info.st_mode & 07777, mode_t(0666));
    }
    // Emptied: nothing stays aside.
    QCOMPARE(QDir(m_scan).entryList({QStringLiteral(".vonu-aside-*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
}

void TestDeepFolders::runAsRoot(const QString &by)
{
    if (by == QLatin1String("start")) {
        QCOMPARE(StartupCheck::run().outcome(), StartupCheck::Go);
        return;
    }
    QProcess install;
    install.start(qEnvironmentVariable("VONU_INSTALL_SHARED"), {m_scan});
    QVERIFY2(install.waitForStarted(10000), "VONU_INSTALL_SHARED does not name the built vonu-install-shared");
    QVERIFY(install.waitForFinished(300000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
}

void TestDeepFolders::asideLeftoversGo_data()
{
    QTest::addColumn<QString>("by");
    QTest::newRow("root's start") << "start";
    QTest::newRow("the install") << "install";
}

// What a removal cut short left in its aside folder (root's, closed to
// users) goes with the next start of root's or install; a user's folder of
// a name alike stays as it is.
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
                      QFile::encodeName(aside + QStringLiteral("/tree")).constData()),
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
    QVERIFY(!QFileInfo::exists(aside));
    QVERIFY(QFileInfo(theirs + QStringLiteral("/kept")).isDir());
    QCOMPARE(QDir(m_scan).entryList({QStringLiteral(".vonu-aside-*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList{".vonu-aside-Theirs"});
}

void TestDeepFolders::rootIsToldWhatWorks_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("told");
    QTest::newRow("folder that cannot be moved")
        << "immutable"
        << "The folder %1 of the user nobody is in the way of this scan and could not be moved aside. Please remove "
           "it by hand (rm -rf --one-file-system %1), then scan again.";
    QTest::newRow("mount point") << "mount"
                                 << "Another file system is mounted at %1, in the way of this scan. The administrator "
                                    "unmounts it (umount %1); then the scan can start.";
}

// A folder at a control name that root's own scan could not move aside:
// root is told what remains and a remedy other than its own start, which
// has just failed the same way.
void TestDeepFolders::rootIsToldWhatWorks()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as root and as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    const QString path = m_scan + QStringLiteral("/tamsu_ctrl.cfg");
    const QByteArray raw = QFile::encodeName(path);
    QCOMPARE(::mkdir(raw.constData(), 0755), 0);
    QCOMPARE(::chown(raw.constData(), user.uid, user.gid), 0);
    QScopedPointer<Immutable> immutable;
    if (kind == QLatin1String("immutable")) {
        immutable.reset(new Immutable(raw));
        VONU_REQUIRE(immutable->isSet(), "this file system keeps no immutable flag");
    } else {
        VONU_REQUIRE(::mount("tmpfs", raw.constData(), "tmpfs", 0, "mode=0755") == 0, "tmpfs cannot be mounted here");
    }
    const auto unmount = qScopeGuard([&]() {
        if (!immutable)
            ::umount2(raw.constData(), MNT_DETACH);
    });

    QString refusal;
    QVERIFY(!ControlFiles::prepare(true, true, &refusal));
    QCOMPARE(refusal, told.arg(path));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(QDir(m_scan).entryList({QStringLiteral(".vonu-aside-*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
}

// The install cannot move a folder at a shared name aside: it says so,
// whose it is and what to do, and not that it tried to remove it.
void TestDeepFolders::installSaysWhatRemains()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as root and as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    const QString path = m_scan + QStringLiteral("/auth");
    const QByteArray raw = QFile::encodeName(path);
    QCOMPARE(::mkdir(raw.constData(), 0755), 0);
    QCOMPARE(::chown(raw.constData(), user.uid, user.gid), 0);
    const Immutable immutable(raw);
    VONU_REQUIRE(immutable.isSet(), "this file system keeps no immutable flag");
    QProcess install;
    install.start(qEnvironmentVariable("VONU_INSTALL_SHARED"), {m_scan});
    QVERIFY(install.waitForFinished(60000));
    const QByteArray errors = install.readAllStandardError();
    QCOMPARE(install.exitCode(), 1);
    QVERIFY2(errors.contains("refused: " + raw + ": a folder that cannot be moved aside. It is a folder of the user "
                             "nobody. Remove it, then install again\n"),
             errors.constData());
    QVERIFY(QFileInfo(path).isDir());
}

QTEST_GUILESS_MAIN(TestDeepFolders)
#include "tst_deepfolders.moc"
