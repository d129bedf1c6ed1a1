// Root's whole install (cmake --install into a DESTDIR) placing the scanner
// backend and its test.conf into scan/, which every user writes into: what a
// user (nobody) put at the backend's name, or keeps putting there while the
// install runs, gives way to root's backend with the built bytes, named with
// its owner; a real backend stays; nothing outside the tree changes; a
// folder that is refused is listed instead of written into.
#include "LinkProtections.h"
#include "SystemUser.h"
#include "TestFiles.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString builtBackend()
{
    return qEnvironmentVariable("VONU_STANDIN_BACKEND");
}

QString sourceConf()
{
    return qEnvironmentVariable("VONU_STANDIN_SOURCE_DIR") + QStringLiteral("/test.conf");
}

} // namespace

class tst_backendinstall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void userEntryGivesWay_data();
    void userEntryGivesWay();
    void realBackendStays_data();
    void realBackendStays();
    void racingUserNeverGetsIt_data();
    void racingUserNeverGetsIt();
    void refusedFolderIsListed_data();
    void refusedFolderIsListed();

private:
    // cmake --install of the build into m_stage; its exit code and whole output.
    int install(QByteArray *output, bool always = false);
    // The backend as root places it: root's, 0755, one name, the built bytes;
    // test.conf too unless told otherwise; no hidden new file left.
    void checkBackend(bool withConf = true);
    // The root-only file outside the tree, as made.
    void checkOutside();
    // Whatever stands at path becomes nobody's.
    void giveToNobody(const QString &path);

    SystemUser m_nobody;
    QByteArray m_built;
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_stage;
    QString m_root;
    QString m_scan;
    QString m_backend;
    QString m_outside;
};

void tst_backendinstall::initTestCase()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    VONU_REQUIRE_LINK_PROTECTIONS();
    m_nobody = systemUser("nobody");
    VONU_REQUIRE(m_nobody.found, "the system user nobody is missing");
    m_built = readAll(builtBackend());
    QVERIFY2(m_built.size() > 1000, qPrintable(builtBackend()));
}

// A stage below a root-only folder the users can pass through, installed
// once, as an administrator's machine before a re-install.
void tst_backendinstall::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QCOMPARE(::chmod(raw(m_dir->path()).constData(), 0755), 0);
    m_stage = m_dir->filePath(QStringLiteral("stage"));
    m_root = qEnvironmentVariable("VONU_INSTALL_ROOT_DIR");
    m_scan = m_stage + m_root + QStringLiteral("/scan");
    m_backend = m_scan + QStringLiteral("/sane-vonu-m9t4.so");
    m_outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(writeFile(m_outside, "root's secret"));
    QCOMPARE(::chmod(raw(m_outside).constData(), 0600), 0);
    QByteArray output;
    QVERIFY2(install(&output) == 0, output.constData());
    checkBackend();
}

int tst_backendinstall::install(QByteArray *output, bool always)
{
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), m_stage);
    // As after a rebuild: CMake's own install would copy the backend again.
    if (always)
        env.insert(QStringLiteral("CMAKE_INSTALL_ALWAYS"), QStringLiteral("1"));
    install.setProcessEnvironment(env);
    install.setProcessChannelMode(QProcess::MergedChannels);
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), qEnvironmentVariable("VONU_TEST_BINARY_DIR")});
    if (!install.waitForFinished(120000)) {
        install.kill();
        install.waitForFinished();
    }
    *output = install.readAll();
    return install.exitStatus() == QProcess::NormalExit ? install.exitCode() : -1;
}

void tst_backendinstall::checkBackend(bool withConf)
{
    struct stat info;
    QCOMPARE(::lstat(raw(m_backend).constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_uid, uid_t(0));
    QCOMPARE(info.st_mode & 07777, mode_t(0755));
    QCOMPARE(info.st_nlink, nlink_t(1));
    QVERIFY(readAll(m_backend) == m_built);
    if (withConf) {
        const QString conf = m_scan + QStringLiteral("/sane-vonu-m9t4.d/test.conf");
        QCOMPARE(::lstat(raw(conf).constData(), &info), 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(info.st_mode & 07777, mode_t(0644));
        QCOMPARE(readAll(conf), readAll(sourceConf()));
    }
    QCOMPARE(QDir(m_scan).entryList({QStringLiteral(".sane-vonu-m9t4.so*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
             QStringList());
}

void tst_backendinstall::checkOutside()
{
    struct stat info;
    QCOMPARE(::lstat(raw(m_outside).constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(0));
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(info.st_nlink, nlink_t(1));
    QCOMPARE(readAll(m_outside), QByteArray("root's secret"));
}

void tst_backendinstall::giveToNobody(const QString &path)
{
    QCOMPARE(::lchown(raw(path).constData(), m_nobody.uid, m_nobody.gid), 0);
}

void tst_backendinstall::userEntryGivesWay_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("file") << "a file";
    QTest::newRow("link to a root-only file") << "a link";
    QTest::newRow("FIFO") << "a FIFO";
    QTest::newRow("folder") << "a folder";
}

// Once scan/ is open to all, a user can put anything at the backend's name:
// root's install replaces it with the built backend, says whose it was, and
// lists the backend in install_manifest.txt as before.
void tst_backendinstall::userEntryGivesWay()
{
    QFETCH(QString, kind);
    QCOMPARE(::unlink(raw(m_backend).constData()), 0);
    if (kind == QLatin1String("a file")) {
        QVERIFY(writeFile(m_backend, "a user's own backend"));
        QCOMPARE(::chmod(raw(m_backend).constData(), 0755), 0);
    } else if (kind == QLatin1String("a link")) {
        QCOMPARE(::symlink(raw(m_outside).constData(), raw(m_backend).constData()), 0);
    } else if (kind == QLatin1String("a FIFO")) {
        QCOMPARE(::mkfifo(raw(m_backend).constData(), 0666), 0);
    } else {
        QVERIFY(QDir().mkpath(m_backend + QStringLiteral("/deeper")));
        QVERIFY(writeFile(m_backend + QStringLiteral("/deeper/file"), "x"));
        QCOMPARE(::symlink(raw(m_outside).constData(), raw(m_backend + QStringLiteral("/deeper/link")).constData()), 0);
        for (const QString &path : {m_backend + QStringLiteral("/deeper/link"), m_backend + QStringLiteral("/deeper/file"),
                                    m_backend + QStringLiteral("/deeper")})
            giveToNobody(path);
    }
    giveToNobody(m_backend);

    QByteArray output;
    QVERIFY2(install(&output) == 0, output.constData());
    checkBackend();
    checkOutside();
    QVERIFY2(output.contains(("-- Replaced " + kind + " of the user nobody at " + m_backend + '\n').toLocal8Bit()),
             output.constData());
    const QStringList manifest = QString::fromLocal8Bit(
        readAll(qEnvironmentVariable("VONU_TEST_BINARY_DIR") + QStringLiteral("/install_manifest.txt"))).split('\n');
    QVERIFY(manifest.contains(m_root + QStringLiteral("/scan/sane-vonu-m9t4.so")));
    QVERIFY(manifest.contains(m_root + QStringLiteral("/scan/sane-vonu-m9t4.d/test.conf")));
}

void tst_backendinstall::realBackendStays_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("kept");
    QTest::newRow("a real backend of root's") << "real" << true;
    QTest::newRow("root's with a second name") << "second name" << false;
    QTest::newRow("root's, writable by others") << "open" << false;
    QTest::newRow("an earlier stand-in") << "stand-in" << false;
    QTest::newRow("an empty file of root's") << "empty" << false;
}

// Only a regular file of root's with one name, writable by nobody else,
// not empty and without the stand-in's mark is a backend someone installed
// on purpose; it stays, anything else is replaced. A second name keeps
// its bytes.
void tst_backendinstall::realBackendStays()
{
    QFETCH(QString, kind);
    QFETCH(bool, kept);
    QByteArray bytes = "ELF of the maker's backend";
    if (kind == QLatin1String("stand-in"))
        bytes += " reads VONU_STANDIN_SCRIPT";
    else if (kind == QLatin1String("empty"))
        bytes.clear();
    QCOMPARE(::unlink(raw(m_backend).constData()), 0);
    QVERIFY(writeFile(m_backend, bytes));
    QCOMPARE(::chmod(raw(m_backend).constData(), kind == QLatin1String("open") ? 0777 : 0755), 0);
    const QString second = m_dir->filePath(QStringLiteral("second"));
    if (kind == QLatin1String("second name"))
        QCOMPARE(::link(raw(m_backend).constData(), raw(second).constData()), 0);

    QByteArray output;
    QVERIFY2(install(&output) == 0, output.constData());
    QCOMPARE(output.contains(("-- Keeping the installed scanner backend " + m_backend + '\n').toLocal8Bit()), kept);
    if (kept) {
        QCOMPARE(readAll(m_backend), bytes);
        struct stat info;
        QCOMPARE(::lstat(raw(m_backend).constData(), &info), 0);
        QCOMPARE(info.st_mode & 07777, mode_t(0755));
    } else {
        checkBackend();
    }
    if (kind == QLatin1String("second name"))
        QCOMPARE(readAll(second), bytes);
}

void tst_backendinstall::racingUserNeverGetsIt_data()
{
    QTest::addColumn<bool>("renamesLink");
    QTest::newRow("user creating the name O_EXCL in a loop") << false;
    QTest::newRow("user renaming a link onto the name in a loop") << true;
}

// A user keeps taking the backend's name while root installs again and
// again, the first time with no backend there: each install leaves root's
// backend with the built bytes, and the link's target is never written.
void tst_backendinstall::racingUserNeverGetsIt()
{
    QFETCH(bool, renamesLink);
    const QByteArray name = raw(m_backend);
    const QByteArray prepared = raw(m_scan + QStringLiteral("/.prepared-by-nobody"));
    const QByteArray target = raw(m_outside);
    const SystemUser user = m_nobody;
    QCOMPARE(::unlink(name.constData()), 0);
    const pid_t racer = ::fork();
    if (racer == 0) {
        if (!becomeUser(user))
            _exit(1);
        for (;;) {
            if (renamesLink) {
                ::symlink(target.constData(), prepared.constData());
                ::rename(prepared.constData(), name.constData());
            } else {
                const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0755);
                if (fd >= 0)
                    ::close(fd);
            }
        }
    }
    QVERIFY(racer > 0);
    auto endRacer = qScopeGuard([racer]() {
        ::kill(racer, SIGKILL);
        ::waitpid(racer, nullptr, 0);
    });
    // The user has the name before the first install.
    QTRY_VERIFY([&]() {
        struct stat info;
        return ::lstat(name.constData(), &info) == 0 && info.st_uid == m_nobody.uid;
    }());

    for (int round = 1; round <= 4; ++round) {
        QByteArray output;
        const int exitCode = install(&output, true);
        QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("install %1: %2").arg(round).arg(QString::fromLocal8Bit(output))));
        checkBackend();
        checkOutside();
        QCOMPARE(::waitpid(racer, nullptr, WNOHANG), 0);
    }
}

void tst_backendinstall::refusedFolderIsListed_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("test.conf's folder of another user") << "sane-vonu-m9t4.d";
    QTest::newRow("a link at scan/") << "scan";
}

// A refused folder is never written into: the steps in it are skipped and
// listed at the install's end, which fails; the rest is installed.
void tst_backendinstall::refusedFolderIsListed()
{
    QFETCH(QString, folder);
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    QString refused = m_scan;
    if (folder == QLatin1String("scan")) {
        QVERIFY(QDir(m_scan).removeRecursively());
        QCOMPARE(::symlink(raw(elsewhere).constData(), raw(m_scan).constData()), 0);
    } else {
        refused = m_scan + QLatin1Char('/') + folder;
        QVERIFY(QDir(refused).removeRecursively());
        QVERIFY(QDir().mkdir(refused));
        giveToNobody(refused);
    }
    const QString conf = m_scan + QStringLiteral("/sane-vonu-m9t4.d/test.conf");

    QByteArray output;
    QVERIFY(install(&output) != 0);
    QVERIFY2(output.contains(("refused: " + conf + ": not installed, since " + refused + " is refused: ").toLocal8Bit()),
             output.constData());
    QVERIFY2(output.contains("Installed, but left as it was:"), output.constData());
    QVERIFY2(QFileInfo::exists(m_stage + m_root + QStringLiteral("/bin/scanApp")), output.constData());
    if (folder == QLatin1String("scan")) {
        QVERIFY2(output.contains(("refused: " + m_backend + ": not installed, since " + refused + " is refused: ")
                                     .toLocal8Bit()),
                 output.constData());
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList());
    } else {
        QVERIFY2(output.contains("is refused: a folder of the user nobody. Remove it, then install again"),
                 output.constData());
        QCOMPARE(QDir(refused).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList());
        checkBackend(false);
    }
}

QTEST_APPLESS_MAIN(tst_backendinstall)
#include "tst_backendinstall.moc"
