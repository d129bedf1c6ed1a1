// Root's whole install (cmake --install into a DESTDIR) placing the scanner
// backend into scan/, which every user writes into, and its test.conf into
// root's data/standin/: what a user (nobody) put at the backend's name, or
// keeps putting there while the install runs, gives way to root's backend
// with the built bytes, named with its owner; a real backend stays; nothing
// outside the tree changes; what cannot be placed is listed with what to
// do, never with a remedy that just failed.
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
#include <functional>
#include <sys/mount.h>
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
    int install(QByteArray *output);
    // The backend as root places it: root's, 0755, one name, the built bytes;
    // test.conf too unless told otherwise; no hidden new file left.
    void checkBackend(bool withConf = true);
    // The root-only file outside the tree, as made.
    void checkOutside();
    // Whatever stands at path becomes nobody's.
    void giveToNobody(const QString &path);
    // A user's loop (forked, as nobody) at the backend's name until the
    // guard goes: "create" a file O_EXCL, "link" renamed onto it, "mkdir".
    pid_t startRacer(const QString &racer);

    SystemUser m_nobody;
    // One install made in initTestCase; each row starts from a copy.
    QString m_installed;
    QByteArray m_built;
    QScopedPointer<QTemporaryDir> m_dir;
    QScopedPointer<QTemporaryDir> m_keepInstalled;
    QString m_stage;
    QString m_root;
    QString m_scan;
    QString m_backend;
    QString m_outside;
};

// Rows need no link protection: root never opens, follows or writes a
// name in scan/ by path, with or without them.
void tst_backendinstall::initTestCase()
{
    VONU_REQUIRE(::geteuid() == 0, "the test must run as root to install as root");
    m_nobody = systemUser("nobody");
    VONU_REQUIRE(m_nobody.found, "the system user nobody is missing");
    m_built = readAll(builtBackend());
    QVERIFY2(m_built.size() > 1000, qPrintable(builtBackend()));
    m_root = qEnvironmentVariable("VONU_INSTALL_ROOT_DIR");
    // A whole install copies every program, most of each row's time: it is
    // done once, and each row's stage is a copy of it.
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    m_stage = m_dir->filePath(QStringLiteral("installed"));
    m_scan = m_stage + m_root + QStringLiteral("/scan");
    m_backend = m_scan + QStringLiteral("/sane-vonu-m9t4.so");
    QByteArray output;
    QVERIFY2(install(&output) == 0, output.constData());
    checkBackend();
    m_installed = m_stage;
    m_keepInstalled.reset(m_dir.take());
}

// A stage below a root-only folder the users can pass through, installed
// once, as an administrator's machine before a re-install.
void tst_backendinstall::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    QCOMPARE(::chmod(raw(m_dir->path()).constData(), 0755), 0);
    m_stage = m_dir->filePath(QStringLiteral("stage"));
    m_scan = m_stage + m_root + QStringLiteral("/scan");
    m_backend = m_scan + QStringLiteral("/sane-vonu-m9t4.so");
    m_outside = m_dir->filePath(QStringLiteral("outside"));
    QVERIFY(writeFile(m_outside, "root's secret"));
    QCOMPARE(::chmod(raw(m_outside).constData(), 0600), 0);
    // The programs as second names (cp -al keeps owners, modes and times,
    // so the row's install finds them up to date, as a re-install of the
    // same build does, and never writes them); scan/ as a real copy, since
    // a second name there is what the install repairs.
    const QString scan = m_root + QStringLiteral("/scan");
    QProcess copy;
    copy.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp -al \"$1\" \"$2\" && rm -r \"$2$3\" && cp -a \"$1$3\" \"$2$3\""),
                                      QStringLiteral("sh"), m_installed, m_stage, scan});
    QVERIFY(copy.waitForFinished(120000));
    QVERIFY2(copy.exitCode() == 0, copy.readAllStandardError().constData());
    checkBackend();
}

int tst_backendinstall::install(QByteArray *output)
{
    QProcess install;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DESTDIR"), m_stage);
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
        // Root's, in a folder of root's no user can write, never in scan/.
        const QString folder = m_stage + m_root + QStringLiteral("/data/standin");
        QCOMPARE(::lstat(raw(folder).constData(), &info), 0);
        QVERIFY(S_ISDIR(info.st_mode));
        QCOMPARE(info.st_uid, uid_t(0));
        QCOMPARE(info.st_mode & 07777, mode_t(0755));
        const QString conf = folder + QStringLiteral("/test.conf");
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
    QVERIFY(manifest.contains(m_root + QStringLiteral("/data/standin/test.conf")));
    // What the backend's step moved aside goes within the same install.
    const QStringList asides = QDir(m_scan)
                                   .entryList({QStringLiteral(".vonu-aside-*")}, QDir::AllEntries | QDir::Hidden);
    QVERIFY2(asides.isEmpty(), qPrintable(asides.join(QLatin1Char(' '))));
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

pid_t tst_backendinstall::startRacer(const QString &racer)
{
    const QByteArray name = raw(m_backend);
    const QByteArray prepared = raw(m_scan + QStringLiteral("/.prepared-by-nobody"));
    const QByteArray target = raw(m_outside);
    const QByteArray kind = racer.toLatin1();
    const SystemUser user = m_nobody;
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    if (!becomeUser(user))
        _exit(1);
    for (;;) {
        if (kind == "link") {
            ::symlink(target.constData(), prepared.constData());
            ::rename(prepared.constData(), name.constData());
        } else if (kind == "mkdir") {
            ::mkdir(name.constData(), 0755);
        } else {
            const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0755);
            if (fd >= 0)
                ::close(fd);
        }
    }
}

void tst_backendinstall::racingUserNeverGetsIt_data()
{
    QTest::addColumn<QString>("racer");
    // Each round from a scan/ that the install makes afresh, as a first
    // install: the name is free until the backend's step.
    QTest::addColumn<bool>("freshScan");
    QTest::newRow("user creating the name O_EXCL in a loop") << "create" << false;
    QTest::newRow("user renaming a link onto the name in a loop") << "link" << false;
    QTest::newRow("user making a folder at the name in a loop, fresh scan/") << "mkdir" << true;
}

// A user keeps taking the backend's name while root installs again and
// again, the first time with no backend there: each install leaves root's
// backend with the built bytes, and the link's target is never written.
void tst_backendinstall::racingUserNeverGetsIt()
{
    QFETCH(QString, racer);
    QFETCH(bool, freshScan);
    const QByteArray name = raw(m_backend);
    QCOMPARE(::unlink(name.constData()), 0);
    const pid_t child = startRacer(racer);
    QVERIFY(child > 0);
    auto endRacer = qScopeGuard([child]() {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    // The user has the name before the first install.
    QTRY_VERIFY([&]() {
        struct stat info;
        return ::lstat(name.constData(), &info) == 0 && info.st_uid == m_nobody.uid;
    }());

    for (int round = 1; round <= 4; ++round) {
        if (freshScan) {
            // Renamed away first: the loop cannot refill it meanwhile.
            const QString old = m_dir->filePath(QStringLiteral("old-scan-%1").arg(round));
            QCOMPARE(::rename(raw(m_scan).constData(), raw(old).constData()), 0);
            QVERIFY(QDir(old).removeRecursively());
        }
        QByteArray output;
        const int exitCode = install(&output);
        QVERIFY2(exitCode == 0, qPrintable(QStringLiteral("install %1: %2").arg(round).arg(QString::fromLocal8Bit(output))));
        checkBackend();
        checkOutside();
        QCOMPARE(::waitpid(child, nullptr, WNOHANG), 0);
    }
}

void tst_backendinstall::refusedFolderIsListed_data()
{
    QTest::addColumn<QString>("folder");
    // What keeps it there, with the remedy that works.
    QTest::addColumn<QString>("remedy");
    QTest::newRow("a link at scan/") << "scan" << QString();
    QTest::newRow("an immutable folder of a user's at the backend's name")
        << "+i" << "%1 has the immutable flag: chattr -i %1, then install again";
    QTest::newRow("an append-only folder of a user's at the backend's name")
        << "+a" << "%1 has the append-only flag: chattr -a %1, then install again";
    QTest::newRow("a mount at the backend's name")
        << "mount" << "Another file system is mounted at %1: umount %1, then install again";
    // %2: scan/.
    QTest::newRow("a folder of a user's at the backend's name in a read-only scan/")
        << "read-only" << "The file system of %2 is mounted read-only, so nothing in it can change until it is "
                          "mounted read-write; then install again";
}

// What cannot be placed is never written into and is listed at the
// install's end, which fails; the rest is installed, test.conf included
// (it is no longer in scan/). A folder at the backend's name that cannot be
// moved is named with what keeps it there, not with "Remove it", which
// would fail the same way.
void tst_backendinstall::refusedFolderIsListed()
{
    QFETCH(QString, folder);
    QFETCH(QString, remedy);
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkdir(elsewhere));
    QString refusal;
    std::function<void()> undo = []() {};
    auto undoAtEnd = qScopeGuard([&undo]() { undo(); });
    if (folder == QLatin1String("scan")) {
        QVERIFY(QDir(m_scan).removeRecursively());
        QCOMPARE(::symlink(raw(elsewhere).constData(), raw(m_scan).constData()), 0);
        refusal = "refused: " + m_backend + ": not installed, since " + m_scan + " is refused: ";
    } else {
        QCOMPARE(::unlink(raw(m_backend).constData()), 0);
        QVERIFY(QDir().mkdir(m_backend));
        giveToNobody(m_backend);
        QProcess block;
        if (folder == QLatin1String("mount")) {
            // As the user's folder: the mount's root is what stands at the name.
            const QByteArray options = QStringLiteral("mode=0755,uid=%1,gid=%2").arg(m_nobody.uid).arg(m_nobody.gid).toLatin1();
            VONU_REQUIRE(::mount("tmpfs", raw(m_backend).constData(), "tmpfs", 0, options.constData()) == 0,
                         "tmpfs cannot be mounted here");
            undo = [this]() { ::umount2(raw(m_backend).constData(), MNT_DETACH); };
        } else if (folder == QLatin1String("read-only")) {
            const QByteArray scan = raw(m_scan);
            VONU_REQUIRE(::mount(scan.constData(), scan.constData(), nullptr, MS_BIND, nullptr) == 0,
                         "scan/ cannot be bound onto itself here");
            undo = [scan]() { ::umount2(scan.constData(), MNT_DETACH); };
            QCOMPARE(::mount(nullptr, scan.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0);
        } else {
            block.start(QStringLiteral("chattr"), {folder, m_backend});
            VONU_REQUIRE(block.waitForFinished(30000) && block.exitCode() == 0,
                         "chattr " + folder + " failed (e2fsprogs missing, or no such flag on this file system)");
            undo = [this, folder]() {
                QProcess::execute(QStringLiteral("chattr"), {QString(folder).replace('+', '-'), m_backend});
            };
        }
        refusal = "refused: " + m_backend + ": ";
    }

    // The install ends with the list, after CMake's own manifest step
    // would have run: it writes the manifest itself.
    const QString manifestFile = qEnvironmentVariable("VONU_TEST_BINARY_DIR") + QStringLiteral("/install_manifest.txt");
    QFile::remove(manifestFile);
    QByteArray output;
    QVERIFY(install(&output) != 0);
    QVERIFY2(output.contains(refusal.toLocal8Bit()), output.constData());
    const QStringList manifest = QString::fromLocal8Bit(readAll(manifestFile)).split('\n');
    for (const char *installed : {"/bin/scanApp", "/bin/vonuocr", "/data/standin/test.conf"})
        QVERIFY2(manifest.contains(m_root + QLatin1String(installed)), installed);
    QVERIFY(!manifest.contains(m_root + QStringLiteral("/scan/sane-vonu-m9t4.so")));
    QVERIFY2(output.contains("Installed, but left as it was:"), output.constData());
    QVERIFY2(QFileInfo::exists(m_stage + m_root + QStringLiteral("/bin/scanApp")), output.constData());
    if (folder == QLatin1String("scan")) {
        QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                 QStringList());
    } else {
        const int at = output.indexOf(refusal.toLocal8Bit());
        const QByteArray line = output.mid(at, output.indexOf('\n', at) - at);
        const QString told = QString(remedy).replace(QLatin1String("%1"), m_backend).replace(QLatin1String("%2"), m_scan);
        QVERIFY2(line.endsWith((". It is a folder of the user nobody. " + told).toLocal8Bit()), line.constData());
        QVERIFY2(!line.contains("Remove it"), line.constData());
        QVERIFY(QFileInfo(m_backend).isDir());
    }
    // test.conf is root's, in data/standin/, whatever became of scan/.
    const QString conf = m_stage + m_root + QStringLiteral("/data/standin/test.conf");
    QCOMPARE(readAll(conf), readAll(sourceConf()));
}

QTEST_APPLESS_MAIN(tst_backendinstall)
#include "tst_backendinstall.moc"
