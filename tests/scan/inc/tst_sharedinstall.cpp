// The install's step for scan/: its folders and machine-wide shared files,
// made when missing, a leftover of a user handed to root, links and second
// names refused untouched, and a package staged by a user left to that user.
#include "LinkProtections.h"
#include "SharedInstall.h"
#include "UserRun.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray raw(const QString &path)
{
    return QFile::encodeName(path);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QString installer()
{
    return qEnvironmentVariable("VONU_INSTALL_SHARED");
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
    void stagedByAUser();
    void rootRefusesFoldersOfUsers_data();
    void rootRefusesFoldersOfUsers();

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
    VONU_REQUIRE_LINK_PROTECTIONS();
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
    QTest::newRow("second name at auth") << "auth" << "hard link" << "the file has another name (hard link)";
    QTest::newRow("link at the profile") << "scanApp.conf" << "link" << "Too many levels of symbolic links";
    QTest::newRow("FIFO at the log") << "scanAppLog.log" << "fifo" << "not a regular file";
    QTest::newRow("link at tmp") << "tmp" << "link" << "not a folder (a link or a file)";
}

// Nothing that another user may have put at a name is chowned, opened to
// everybody or written through; the install fails, naming it.
void tst_sharedinstall::refusesLinks()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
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

    QProcess install;
    install.start(installer(), {m_scan});
    QVERIFY(install.waitForFinished(10000));
    QCOMPARE(install.exitCode(), 1);
    const QByteArray errors = install.readAllStandardError();
    QVERIFY2(errors.contains(("refused: " + path + QStringLiteral(": ") + reason + QLatin1Char('\n')).toLocal8Bit()),
             errors.constData());
    struct stat info;
    QCOMPARE(::stat(raw(victim).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0700));
    if (name != QLatin1String("tmp"))
        QCOMPARE(readAll(victim), QByteArray("secret"));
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
    // A user's DESTDIR where the install root's folder became a link into
    // a third user's project.
    QTest::newRow("link above scan/") << "link" << "stage/vonu" << "a link or not a folder";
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
    if (setup == QLatin1String("link")) {
        // Even in a folder of root's, the walk follows no link.
        QCOMPARE(::symlink(raw(project).constData(), raw(stage + QStringLiteral("/vonu")).constData()), 0);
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

QTEST_APPLESS_MAIN(tst_sharedinstall)
#include "tst_sharedinstall.moc"
