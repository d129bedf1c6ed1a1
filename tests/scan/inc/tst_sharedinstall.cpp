// The install's step for scan/: its folders and machine-wide shared files,
// made when missing, a leftover of a user handed to root, links and second
// names refused untouched by a user's install and replaced by root's, and a
// package staged by a user left to that user. The whole install as root
// into a stage of a user's changes nothing.
#include "MissingPrecondition.h"
#include "SharedFile.h"
#include "SharedInstall.h"
#include "TestFiles.h"
#include "UserProcess.h"
#include "UserRun.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString installer()
{
    return qEnvironmentVariable("VONU_INSTALL_SHARED");
}

QString userName(uid_t uid)
{
    const struct passwd *entry = ::getpwuid(uid);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(uid);
}

// What the install adds to a refusal in scan/: whose the entry is and what
// the administrator does.
QString whose(const QString &entry, const QString &user)
{
    return QStringLiteral(". It is %1 of the user %2. Remove it, then install again").arg(entry, user);
}

} // namespace

class tst_sharedinstall : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void makesWhatIsMissing();
    void handsLeftoversToRoot();
    void refusesLinks_data();
    void refusesLinks();
    void rootReplaces_data();
    void rootReplaces();
    void rootLeavesAHeldLock();
    void claimsNoBackendNames();
    void refusalStopsNoOtherRepair_data();
    void refusalStopsNoOtherRepair();
    void wholeInstallIntoAUsersStage();
    void stagedByAUser();
    void rootRefusesFoldersOfUsers_data();
    void rootRefusesFoldersOfUsers();
    void rootFollowsLinksOfRoots_data();
    void rootFollowsLinksOfRoots();
    void wholeInstallPastAUsersLock();

private:
    // Checks scan/ below m_dir as the install leaves it for owner.
    void checkInstalled(const QString &scan, uid_t owner);

    QScopedPointer<QTemporaryDir> m_dir;
    QString m_scan;
};

void tst_sharedinstall::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_scan = m_dir->filePath(QStringLiteral("scan"));
}

void tst_sharedinstall::checkInstalled(const QString &scan, uid_t owner)
{
    for (const QString &folder : {scan, scan + QStringLiteral("/tmp")}) {
        struct stat info;
        QCOMPARE(::lstat(raw(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(01777));
        QCOMPARE(info.st_uid, owner);
    }
    for (const char *name : helper::kSharedFileNames) {
        struct stat info;
        QCOMPARE(::lstat(raw(scan + QLatin1Char('/') + QLatin1String(name)).constData(), &info), 0);
        QVERIFY2(S_ISREG(info.st_mode) && info.st_nlink == 1, name);
        QCOMPARE(info.st_mode & 07777, mode_t(0666));
        QCOMPARE(info.st_uid, owner);
    }
}

void tst_sharedinstall::makesWhatIsMissing()
{
    const mode_t old = ::umask(022);
    QProcess install;
    install.start(installer(), {m_scan});
    QVERIFY(install.waitForFinished(10000));
    ::umask(old);
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    checkInstalled(m_scan, ::geteuid());
    for (const char *name : helper::kSharedFileNames)
        QCOMPARE(readAll(m_scan + QLatin1Char('/') + QLatin1String(name)), QByteArray());
}

// What the first user's start left (before this install made them): root's
// afterwards, so every user may open them, with their bytes kept (the
// profile holds every user's policies).
void tst_sharedinstall::handsLeftoversToRoot()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    QVERIFY(QDir().mkpath(m_scan + QStringLiteral("/tmp")));
    QCOMPARE(::chmod(raw(m_scan).constData(), 01777), 0);
    QCOMPARE(::chown(raw(m_scan + QStringLiteral("/tmp")).constData(), user.uid, user.gid), 0);
    for (const char *name : helper::kSharedFileNames) {
        const QString path = m_scan + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(writeFile(path, QByteArray("left by nobody: ") + name));
        QCOMPARE(::chmod(raw(path).constData(), 0644), 0);
        QCOMPARE(::chown(raw(path).constData(), user.uid, user.gid), 0);
    }
    QProcess install;
    install.start(installer(), {m_scan});
    QVERIFY(install.waitForFinished(10000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    checkInstalled(m_scan, 0);
    for (const char *name : helper::kSharedFileNames)
        QCOMPARE(readAll(m_scan + QLatin1Char('/') + QLatin1String(name)), QByteArray("left by nobody: ") + name);
}

void tst_sharedinstall::refusesLinks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    // What stands there, as the refusal names it with its owner.
    QTest::addColumn<QString>("entry");
    QTest::newRow("second name at auth") << "auth" << "hard link" << "the file has another name (hard link)"
                                         << "a file with a second name";
    QTest::newRow("link at the profile") << "scanApp.conf" << "link" << "Too many levels of symbolic links"
                                         << "a link";
    QTest::newRow("FIFO at the log") << "scanAppLog.log" << "fifo" << "not a regular file" << "a FIFO";
    QTest::newRow("link at tmp") << "tmp" << "link" << "not a folder (a link or a file)" << "a link";
}

// Nothing that another user may have put at a name is chowned, opened to
// everybody or written through; the install fails, naming it, whose it is
// and what to do.
void tst_sharedinstall::refusesLinks()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(QString, entry);
    // Root replaces what stands at a shared file's name (rootReplaces): a
    // user staging the install is refused.
    const bool asUser = ::geteuid() == 0;
    const SystemUser user = systemUser("nobody");
    if (asUser) {
        VONU_REQUIRE(user.found, "the system user nobody is missing");
        QCOMPARE(::chown(raw(m_dir->path()).constData(), user.uid, user.gid), 0);
        m_scan = m_dir->filePath(QStringLiteral("stage/scan"));
    }
    const QString victim = m_dir->filePath(QStringLiteral("victim"));
    if (name == QLatin1String("tmp"))
        QVERIFY(QDir().mkdir(victim));
    else
        QVERIFY(writeFile(victim, "secret"));
    QCOMPARE(::chmod(raw(victim).constData(), 0700), 0);
    QVERIFY(QDir().mkpath(m_scan));
    const QString path = m_scan + QLatin1Char('/') + name;
    if (kind == QLatin1String("hard link"))
        QCOMPARE(::link(raw(victim).constData(), raw(path).constData()), 0);
    else if (kind == QLatin1String("link"))
        QCOMPARE(::symlink(raw(victim).constData(), raw(path).constData()), 0);
    else
        QCOMPARE(::mkfifo(raw(path).constData(), 0600), 0);
    for (const QString &mine : {victim, path, m_scan, m_dir->filePath(QStringLiteral("stage"))}) {
        if (asUser)
            QCOMPARE(::lchown(raw(mine).constData(), user.uid, user.gid), 0);
    }

    int exitCode = -1;
    QByteArray errors;
    if (asUser) {
        UserRun run;
        QString why;
        QVERIFY2(run.prepare(installer(), &why), qPrintable(why));
        QVERIFY(run.run(user, {m_scan}, QProcessEnvironment::systemEnvironment(), 30000));
        exitCode = run.exitCode;
        errors = run.errors;
    } else {
        QProcess install;
        install.start(installer(), {m_scan});
        QVERIFY(install.waitForFinished(10000));
        exitCode = install.exitCode();
        errors = install.readAllStandardError();
    }
    QCOMPARE(exitCode, 1);
    const QString owner = asUser ? QStringLiteral("nobody") : userName(::geteuid());
    QVERIFY2(errors.contains(("refused: " + path + QStringLiteral(": ") + reason + whose(entry, owner)
                              + QLatin1Char('\n'))
                                 .toLocal8Bit()),
             errors.constData());
    struct stat info;
    QCOMPARE(::stat(raw(victim).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    if (name != QLatin1String("tmp"))
        QCOMPARE(readAll(victim), QByteArray("secret"));
}

void tst_sharedinstall::rootReplaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    // What the new file holds: the old bytes where every user could read them.
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("profile with a second name") << "scanApp.conf" << "second name" << QByteArray("policies");
    QTest::newRow("log with a second name") << "scanAppLog.log" << "second name" << QByteArray("log lines");
    QTest::newRow("second name of a file others cannot read") << "auth" << "secret" << QByteArray();
    QTest::newRow("link at the profile") << "scanApp.conf" << "link" << QByteArray();
    QTest::newRow("FIFO at the log") << "scanAppLog.log" << "fifo" << QByteArray();
    QTest::newRow("folder at auth") << "auth" << "folder" << QByteArray();
    QTest::newRow("pid file with a second name") << "vonudaemon.pid" << "second name" << QByteArray("12345");
}

// Run as root, the install replaces the name with a new file of root's open
// to all, so one `ln` or `mkdir` of a user no longer stops everybody's
// scanning application; the second name, the link's target and whatever the
// folder held outside itself keep their bytes and modes.
void tst_sharedinstall::rootReplaces()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QByteArray, kept);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(writeFile(outside, kind == QLatin1String("second name") ? kept : QByteArray("secret")));
    QCOMPARE(::chmod(raw(outside).constData(), kind == QLatin1String("second name") ? 0666 : 0600), 0);
    QVERIFY(QDir().mkpath(m_scan));
    QCOMPARE(::chmod(raw(m_scan).constData(), 01777), 0);
    const QString path = m_scan + QLatin1Char('/') + name;
    if (kind == QLatin1String("second name") || kind == QLatin1String("secret")) {
        QCOMPARE(::link(raw(outside).constData(), raw(path).constData()), 0);
    } else if (kind == QLatin1String("link")) {
        QCOMPARE(::symlink(raw(outside).constData(), raw(path).constData()), 0);
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(raw(path).constData(), 0666), 0);
    } else {
        // Its content goes too, links in it as links.
        QVERIFY(QDir().mkpath(path + QStringLiteral("/deeper")));
        QVERIFY(writeFile(path + QStringLiteral("/deeper/file"), "x"));
        QCOMPARE(::symlink(raw(outside).constData(), raw(path + QStringLiteral("/deeper/link")).constData()), 0);
        QCOMPARE(::symlink(raw(m_dir->path()).constData(), raw(path + QStringLiteral("/up")).constData()), 0);
    }

    QProcess install;
    install.start(installer(), {m_scan});
    QVERIFY(install.waitForFinished(10000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    checkInstalled(m_scan, 0);
    QCOMPARE(readAll(path), kept);
    struct stat info;
    QCOMPARE(::stat(raw(outside).constData(), &info), 0);
    QCOMPARE(info.st_nlink, nlink_t(1));
    QCOMPARE(info.st_mode & 07777, mode_t(kind == QLatin1String("second name") ? 0666 : 0600));
    QCOMPARE(readAll(outside), kind == QLatin1String("second name") ? kept : QByteArray("secret"));
    QCOMPARE(QDir(m_scan).entryList({QStringLiteral(".*part*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
}

// A process holds the lock on the pid file (here this test, which is no
// scanning application): the install leaves the file as it is, names the
// holder with what to do, and fails.
void tst_sharedinstall::rootLeavesAHeldLock()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    QVERIFY(QDir().mkpath(m_scan));
    const QString path = m_scan + QStringLiteral("/vonudaemon.pid");
    const QString outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(writeFile(path, "4242"));
    QCOMPARE(::link(raw(path).constData(), raw(outside).constData()), 0);
    const int held = ::open(raw(path).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(lockfile(held), 0);

    QProcess install;
    install.start(installer(), {m_scan});
    QVERIFY(install.waitForFinished(10000));
    ::close(held);
    QCOMPARE(install.exitCode(), 1);
    const QByteArray errors = install.readAllStandardError();
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QVERIFY2(errors.contains(QStringLiteral("refused: %1: the program %2 (process %3) of the user root holds its lock, "
                                            "and it is not a scanning application. End that process, then install "
                                            "again\n")
                                 .arg(path, self, QString::number(::getpid()))
                                 .toLocal8Bit()),
             errors.constData());
    struct stat atName;
    struct stat atOutside;
    QCOMPARE(::lstat(raw(path).constData(), &atName), 0);
    QCOMPARE(::lstat(raw(outside).constData(), &atOutside), 0);
    QCOMPARE(atName.st_ino, atOutside.st_ino);
    QCOMPARE(readAll(path), QByteArray("4242"));
}

// scan/ keeps no name for the scanner: the backend is swapped in later
// (--place) whatever stands at its name, and the demo's test.conf lives in
// root's data/standin/. What a user leaves at the old configuration folder
// is nobody's concern: the install neither claims nor refuses it.
void tst_sharedinstall::claimsNoBackendNames()
{
    QProcess install;
    install.start(installer(), {m_scan});
    QVERIFY(install.waitForFinished(10000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    struct stat info;
    QCOMPARE(::lstat(raw(m_scan + QStringLiteral("/sane-vonu-m9t4.so")).constData(), &info), -1);
    QCOMPARE(::lstat(raw(m_scan + QStringLiteral("/sane-vonu-m9t4.d")).constData(), &info), -1);

    const QString victim = m_dir->filePath(QStringLiteral("victim"));
    QVERIFY(QDir().mkdir(victim));
    QCOMPARE(::symlink(raw(victim).constData(), raw(m_scan + QStringLiteral("/sane-vonu-m9t4.d")).constData()), 0);
    install.start(installer(), {m_scan});
    QVERIFY(install.waitForFinished(10000));
    QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
    QCOMPARE(QFileInfo(m_scan + QStringLiteral("/sane-vonu-m9t4.d")).symLinkTarget(), victim);
    QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
}

void tst_sharedinstall::refusalStopsNoOtherRepair_data()
{
    QTest::addColumn<QString>("configuration");
    // The old demo configuration folder, as a user leaves it where root's
    // was removed: a folder with a test.conf, or a link to one.
    QTest::newRow("a user's folder at sane-vonu-m9t4.d, a link at tmp") << "folder";
    QTest::newRow("a user's link at sane-vonu-m9t4.d, a link at tmp") << "link";
}

// A refusal of a name in scan/ stops none of scan/'s other repairs: with a
// user's link at tmp (refused, and listed with whose it is and what to do)
// and the user's folder or link at the old configuration folder, root's
// install still replaces the link at scanApp.conf and cuts the pid file's
// second name, and ends with status 1.
void tst_sharedinstall::refusalStopsNoOtherRepair()
{
    QFETCH(QString, configuration);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    QVERIFY(QDir().mkpath(m_scan));
    QCOMPARE(::chmod(raw(m_scan).constData(), 01777), 0);
    const QString mine = m_dir->filePath(QStringLiteral("mine"));
    QVERIFY(QDir().mkdir(mine));
    QVERIFY(writeFile(mine + QStringLiteral("/test.conf"), "number_of_devices 5\n"));
    QVERIFY(writeFile(mine + QStringLiteral("/policies"), "a user's policies"));
    QVERIFY(writeFile(m_scan + QStringLiteral("/vonudaemon.pid"), "4242"));
    const QString config = m_scan + QStringLiteral("/sane-vonu-m9t4.d");
    const QString pidSecond = m_scan + QStringLiteral("/mine.pid");
    QCOMPARE(::link(raw(m_scan + QStringLiteral("/vonudaemon.pid")).constData(), raw(pidSecond).constData()), 0);
    QCOMPARE(::symlink(raw(mine + QStringLiteral("/policies")).constData(),
                       raw(m_scan + QStringLiteral("/scanApp.conf")).constData()),
             0);
    QCOMPARE(::symlink(raw(mine).constData(), raw(m_scan + QStringLiteral("/tmp")).constData()), 0);
    if (configuration == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(config));
        QVERIFY(writeFile(config + QStringLiteral("/test.conf"), "number_of_devices 5\n"));
    } else {
        QCOMPARE(::symlink(raw(mine).constData(), raw(config).constData()), 0);
    }
    for (const QString &path : {mine, mine + QStringLiteral("/test.conf"), mine + QStringLiteral("/policies"),
                                m_scan + QStringLiteral("/vonudaemon.pid"), m_scan + QStringLiteral("/scanApp.conf"),
                                m_scan + QStringLiteral("/tmp"), config})
        QCOMPARE(::lchown(raw(path).constData(), user.uid, user.gid), 0);

    QProcess install;
    install.start(installer(), {m_scan});
    QVERIFY(install.waitForFinished(10000));
    const QByteArray errors = install.readAllStandardError();
    QCOMPARE(install.exitCode(), 1);
    QVERIFY2(errors.contains(("refused: " + m_scan + "/tmp: not a folder (a link or a file)"
                              + whose(QStringLiteral("a link"), QStringLiteral("nobody")) + '\n')
                                 .toLocal8Bit()),
             errors.constData());
    QCOMPARE(errors.count("refused: "), 1);
    for (const char *name : helper::kSharedFileNames) {
        struct stat info;
        QCOMPARE(::lstat(raw(m_scan + QLatin1Char('/') + QLatin1String(name)).constData(), &info), 0);
        QVERIFY2(S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == 0, name);
        QCOMPARE(info.st_mode & 07777, mode_t(0666));
    }
    QCOMPARE(readAll(m_scan + QStringLiteral("/vonudaemon.pid")), QByteArray("4242"));
    QCOMPARE(readAll(pidSecond), QByteArray("4242"));
    QCOMPARE(readAll(mine + QStringLiteral("/policies")), QByteArray("a user's policies"));
}

// Root's whole install (cmake --install) into a DESTDIR below a user's
// folder, where that user made temp/ and bin/ links to folders of root's:
// the first step refuses before any folder is made or mode changed.
void tst_sharedinstall::wholeInstallIntoAUsersStage()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    QCOMPARE(::chmod(raw(m_dir->path()).constData(), 0755), 0);
    const QString home = m_dir->filePath(QStringLiteral("home"));
    const QString stage = home + QStringLiteral("/stage");
    const QString installRoot = stage + qEnvironmentVariable("VONU_INSTALL_ROOT_DIR");
    QVERIFY(QDir().mkpath(installRoot));
    for (QString folder = installRoot; folder != m_dir->path(); folder = QFileInfo(folder).path())
        QCOMPARE(::chown(raw(folder).constData(), user.uid, user.gid), 0);
    // Folders of root's the links lead to.
    const QString temp = m_dir->filePath(QStringLiteral("roots-temp"));
    const QString bin = m_dir->filePath(QStringLiteral("roots-bin"));
    for (const QString &folder : {temp, bin}) {
        QVERIFY(QDir().mkdir(folder));
        QCOMPARE(::chmod(raw(folder).constData(), 0755), 0);
        QVERIFY(writeFile(folder + QStringLiteral("/kept"), "root's"));
    }
    QCOMPARE(::symlink(raw(temp).constData(), raw(installRoot + QStringLiteral("/temp")).constData()), 0);
    QCOMPARE(::symlink(raw(bin).constData(), raw(installRoot + QStringLiteral("/bin")).constData()), 0);

    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), stage);
    install.setProcessEnvironment(env);
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), qEnvironmentVariable("VONU_TEST_BINARY_DIR")});
    QVERIFY(install.waitForFinished(120000));
    QVERIFY(install.exitCode() != 0);
    for (const QString &folder : {temp, bin}) {
        struct stat info;
        QCOMPARE(::stat(raw(folder).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0755));
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList{QStringLiteral("kept")});
        QCOMPARE(readAll(folder + QStringLiteral("/kept")), QByteArray("root's"));
    }
    QVERIFY(!QFileInfo::exists(installRoot + QStringLiteral("/scan")));
    QVERIFY(!QFileInfo::exists(installRoot + QStringLiteral("/cfg")));
    const QByteArray errors = install.readAllStandardError();
    QVERIFY2(errors.contains(("refused: " + home + ": not root's; nothing was changed").toLocal8Bit()),
             errors.constData());
}

// A package built by a user into a DESTDIR: everything is that user's
// (packaging maps it to root), with the same modes.
void tst_sharedinstall::stagedByAUser()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to act as another user");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    UserRun run;
    QString why;
    QVERIFY2(run.prepare(installer(), &why), qPrintable(why));
    QCOMPARE(::chmod(raw(m_dir->path()).constData(), 0755), 0);
    const QString stage = m_dir->filePath(QStringLiteral("stage"));
    QVERIFY(QDir().mkdir(stage));
    QCOMPARE(::chown(raw(stage).constData(), user.uid, user.gid), 0);
    QVERIFY(run.run(user, {stage + QStringLiteral("/scan")}, QProcessEnvironment::systemEnvironment(), 30000));
    QVERIFY2(run.succeeded(), qPrintable(run.failure()));
    checkInstalled(stage + QStringLiteral("/scan"), user.uid);
}

void tst_sharedinstall::rootRefusesFoldersOfUsers_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("reason");
    // A link of root's is followed, and where it leads is judged by the same
    // rule: here into a third user's project.
    QTest::newRow("link of root's above scan/") << "link" << "project" << "not root's";
    // A user's DESTDIR where the install root's folder became that user's
    // link into the third user's project.
    QTest::newRow("link of another user's above scan/") << "user's link" << "stage/vonu" << "a link that is not root's";
    // Every folder the link leads through counts, not only its end.
    QTest::newRow("link of root's through a folder of another user") << "link through" << "users" << "not root's";
    QTest::newRow("a folder of another user on the way") << "owner" << "stage" << "not root's";
    QTest::newRow("writable by all, not sticky") << "open" << "stage" << "writable by others without the sticky bit";
}

// Run as root, the install changes nothing below a folder a user controls:
// it fails naming that folder, and the third user's scan/ and its file
// keep their owner and modes.
void tst_sharedinstall::rootRefusesFoldersOfUsers()
{
    QFETCH(QString, setup);
    QFETCH(QString, refused);
    QFETCH(QString, reason);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    const SystemUser user = systemUser("nobody");
    const SystemUser third = systemUser("daemon");
    VONU_REQUIRE(user.found && third.found, "the system users nobody and daemon are missing");
    const QString stage = m_dir->filePath(QStringLiteral("stage"));
    QString project = m_dir->filePath(QStringLiteral("project"));
    QVERIFY(QDir().mkpath(stage) && QDir().mkpath(project + QStringLiteral("/scan")));
    QVERIFY(writeFile(project + QStringLiteral("/scan/auth"), "third user's secret"));
    for (const QString &path : {project, project + QStringLiteral("/scan"), project + QStringLiteral("/scan/auth")}) {
        QCOMPARE(::chown(raw(path).constData(), third.uid, third.gid), 0);
        QCOMPARE(::chmod(raw(path).constData(), path.endsWith(QLatin1String("auth")) ? 0600 : 0700), 0);
    }
    const QString scan = stage + QStringLiteral("/vonu/scan");
    if (setup == QLatin1String("link through")) {
        // A folder of root's below a folder of the user's, the third user's
        // scan/ moved in.
        const QString users = m_dir->filePath(QStringLiteral("users"));
        QVERIFY(QDir().mkpath(users + QStringLiteral("/vonu")));
        QCOMPARE(::chown(raw(users).constData(), user.uid, user.gid), 0);
        QCOMPARE(::rename(raw(project + QStringLiteral("/scan")).constData(),
                          raw(users + QStringLiteral("/vonu/scan")).constData()),
                 0);
        project = users + QStringLiteral("/vonu");
    }
    if (setup.startsWith(QLatin1String("link")) || setup == QLatin1String("user's link")) {
        const QByteArray link = raw(stage + QStringLiteral("/vonu"));
        QCOMPARE(::symlink(raw(project).constData(), link.constData()), 0);
        if (setup == QLatin1String("user's link"))
            QCOMPARE(::lchown(link.constData(), user.uid, user.gid), 0);
    } else {
        if (setup == QLatin1String("owner"))
            QCOMPARE(::chown(raw(stage).constData(), user.uid, user.gid), 0);
        else
            QCOMPARE(::chmod(raw(stage).constData(), 0777), 0);
        // Whoever controls the folder can put any folder there: the third
        // user's, moved in.
        QVERIFY(QDir().mkpath(stage + QStringLiteral("/vonu")));
        QCOMPARE(::rename(raw(project + QStringLiteral("/scan")).constData(), raw(scan).constData()), 0);
        project = stage + QStringLiteral("/vonu");
    }

    QProcess install;
    install.start(installer(), {scan});
    QVERIFY(install.waitForFinished(10000));
    QCOMPARE(install.exitCode(), 1);
    const QByteArray errors = install.readAllStandardError();
    QVERIFY2(errors.startsWith(("refused: " + m_dir->filePath(refused) + QStringLiteral(": ") + reason).toLocal8Bit()),
             errors.constData());
    for (const QString &path : {project + QStringLiteral("/scan"), project + QStringLiteral("/scan/auth")}) {
        struct stat info;
        QCOMPARE(::lstat(raw(path).constData(), &info), 0);
        QCOMPARE(info.st_uid, third.uid);
        QCOMPARE(info.st_mode & 07777, mode_t(path.endsWith(QLatin1String("auth")) ? 0600 : 0700));
    }
    QVERIFY(!QFileInfo::exists(project + QStringLiteral("/scan/tmp")));
}

void tst_sharedinstall::rootFollowsLinksOfRoots_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("links");
    QTest::addColumn<bool>("followed");
    // /opt as a link of root's to another disk.
    QTest::newRow("absolute link") << "absolute" << 1 << true;
    QTest::newRow("relative link with .. and .") << "relative" << 1 << true;
    QTest::newRow("40 links in a row") << "absolute" << 40 << true;
    QTest::newRow("41 links in a row") << "absolute" << 41 << false;
}

// Links of root's on the way to scan/, in folders of root's, to a folder of
// root's: the install goes through them, up to 40 in all, as the kernel
// does.
void tst_sharedinstall::rootFollowsLinksOfRoots()
{
    QFETCH(QString, written);
    QFETCH(int, links);
    QFETCH(bool, followed);
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    const QString disk = m_dir->filePath(QStringLiteral("disk/vonu"));
    const QString stage = m_dir->filePath(QStringLiteral("stage"));
    const QString chain = m_dir->filePath(QStringLiteral("chain"));
    QVERIFY(QDir().mkpath(disk) && QDir().mkpath(stage) && QDir().mkpath(chain));
    // stage/vonu, then chain/1 ... chain/<links - 1>, each to the next.
    QStringList names{stage + QStringLiteral("/vonu")};
    for (int i = 1; i < links; ++i)
        names << chain + QLatin1Char('/') + QString::number(i);
    for (int i = 0; i < names.size(); ++i) {
        QString target = i + 1 < names.size() ? names.at(i + 1) : disk;
        if (written == QLatin1String("relative"))
            target = QStringLiteral("../disk/./vonu");
        QCOMPARE(::symlink(raw(target).constData(), raw(names.at(i)).constData()), 0);
    }

    QProcess install;
    install.start(installer(), {stage + QStringLiteral("/vonu/scan")});
    QVERIFY(install.waitForFinished(10000));
    const QByteArray errors = install.readAllStandardError();
    if (followed) {
        QVERIFY2(install.exitCode() == 0, errors.constData());
        checkInstalled(disk + QStringLiteral("/scan"), 0);
    } else {
        QCOMPARE(install.exitCode(), 1);
        QVERIFY2(errors.startsWith(("refused: " + names.last() + ": more than 40 links on the way").toLocal8Bit()),
                 errors.constData());
        QVERIFY(!QFileInfo::exists(disk + QStringLiteral("/scan")));
    }
}

// Root's whole install (cmake --install), its DESTDIR a link of root's,
// while another user holds a lockf lock on the pid file and gave the file a
// second name: every program is installed, the holder is named with what to
// do, the pid file stays as it is, and the install fails at its very end,
// saying what it left.
void tst_sharedinstall::wholeInstallPastAUsersLock()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    VONU_REQUIRE(!setprivProgram().isEmpty(), "setpriv (util-linux) is not installed");
    const SystemUser user = systemUser("nobody");
    VONU_REQUIRE(user.found, "the system user nobody is missing");
    QCOMPARE(::chmod(raw(m_dir->path()).constData(), 0755), 0);
    const QString disk = m_dir->filePath(QStringLiteral("disk"));
    const QString stage = m_dir->filePath(QStringLiteral("stage"));
    const QString installRoot = disk + qEnvironmentVariable("VONU_INSTALL_ROOT_DIR");
    // As an earlier install left it.
    const QString pidFile = installRoot + QStringLiteral("/scan/vonudaemon.pid");
    QVERIFY(QDir().mkpath(installRoot + QStringLiteral("/scan")));
    QCOMPARE(::chmod(raw(installRoot + QStringLiteral("/scan")).constData(), 01777), 0);
    QVERIFY(writeFile(pidFile, "4242"));
    QCOMPARE(::chmod(raw(pidFile).constData(), 0666), 0);
    QCOMPARE(::symlink(raw(disk).constData(), raw(stage).constData()), 0);

    const QString holderProgram = m_dir->filePath(QStringLiteral("holder/vonu-lockholder"));
    QVERIFY(copyForUsers(qEnvironmentVariable("VONU_LOCK_HOLDER"), holderProgram));
    UserProcess holder;
    QVERIFY(holder.start(user, holderProgram, {pidFile, QStringLiteral("lockf")},
                         QProcessEnvironment::systemEnvironment()));
    QVERIFY(holder.process.waitForReadyRead(30000));
    QCOMPARE(holder.process.readLine().trimmed(), QByteArray("holding"));
    // Its second name (ln).
    const QString secondName = installRoot + QStringLiteral("/scan/mine");
    QCOMPARE(::link(raw(pidFile).constData(), raw(secondName).constData()), 0);

    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), stage);
    install.setProcessEnvironment(env);
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), qEnvironmentVariable("VONU_TEST_BINARY_DIR")});
    QVERIFY(install.waitForFinished(240000));
    const QByteArray out = install.readAllStandardOutput() + install.readAllStandardError();
    QVERIFY2(install.exitStatus() == QProcess::NormalExit && install.exitCode() != 0, out.constData());
    for (const char *program : {"bin/scanApp", "bin/vonuM9T4FW", "bin/vonuM9T4Cleanup", "bin/vonuM9T4Watchdog",
                                "bin/vonuocr", "scan/sane-vonu-m9t4.so"}) {
        const QFileInfo installed(installRoot + QLatin1Char('/') + QLatin1String(program));
        QVERIFY2(installed.isFile() && installed.isExecutable(), program);
    }
    const QString named = QStringLiteral("%1: the program %2 (process %3) of the user nobody holds its lock, and it "
                                         "is not a scanning application. End that process, then install again")
                              .arg(stage + qEnvironmentVariable("VONU_INSTALL_ROOT_DIR")
                                       + QStringLiteral("/scan/vonudaemon.pid"),
                                   QFileInfo(holderProgram).canonicalFilePath(),
                                   QString::number(holder.process.processId()));
    QVERIFY2(out.contains(("refused: " + named + '\n').toLocal8Bit()), out.constData());
    // Said again at the end, after everything else was installed.
    const int end = out.lastIndexOf("Installed, but left as it was:");
    QVERIFY2(end >= 0 && out.indexOf((named + '\n').toLocal8Bit(), end) > end, out.constData());
    struct stat atName;
    struct stat atSecond;
    QCOMPARE(::lstat(raw(pidFile).constData(), &atName), 0);
    QCOMPARE(::lstat(raw(secondName).constData(), &atSecond), 0);
    QCOMPARE(atName.st_ino, atSecond.st_ino);
    QCOMPARE(readAll(pidFile), QByteArray("4242"));
    QCOMPARE(holder.process.state(), QProcess::Running);
}

QTEST_APPLESS_MAIN(tst_sharedinstall)
#include "tst_sharedinstall.moc"
