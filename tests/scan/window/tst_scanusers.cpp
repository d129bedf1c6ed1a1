// Several users on one machine: the save folder another user wrote into the
// shared profile, another user's leftovers at the page names, the scan
// folder's owner, a link at a kept page's name. Each victim is a real process
// (root or daemon through setpriv) running the window; nobody plays the other
// user. No row depends on the kernel's link protections: the window refuses
// what they would refuse by itself, so every row runs with them off too.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fts.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "MissingPrecondition.h"
#include "ScanWindowTest.h"
#include "StandinFixture.h"
#include "TrustedFolder.h"
#include "UserRun.h"

namespace {

// The scan helper waits for two devices and scans from the first.
const char *const kDevice = "device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                            "device vonu:second Vonu \"Vonu TS1102\"\n"
                            "parameters rgb 40 30\n";
const char *const kModel = "Vonu VP4108";

SystemUser userNamed(const QString &name)
{
    if (name == QLatin1String("root")) {
        SystemUser root;
        root.found = true;
        return root;
    }
    return systemUser(name.toLatin1().constData());
}

// Makes each name in folder as an empty file owned by user, in a child that
// has become that user (the files are made by system calls only, through
// the folder's descriptor: there are up to 30,000 of them).
bool plantAs(const SystemUser &user, const QString &folder, const QStringList &names)
{
    QByteArrayList raw;
    for (const QString &name : names)
        raw << QFile::encodeName(name);
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)
            ::_exit(1);
        for (const QByteArray &name : raw) {
            const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                ::_exit(2);
            ::close(fd);
        }
        ::_exit(0);
    }
    ::close(dir);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Removes the names from folder through its descriptor, so the fixture's
// removal does not walk them one path at a time.
void removeFrom(const QString &folder, const QStringList &names)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return;
    for (const QString &name : names)
        ::unlinkat(dir, QFile::encodeName(name).constData(), 0);
    ::close(dir);
}

bool chownTo(const QString &path, const SystemUser &user, mode_t mode)
{
    const QByteArray raw = QFile::encodeName(path);
    return ::chown(raw.constData(), user.uid, user.gid) == 0 && ::chmod(raw.constData(), mode) == 0;
}

// One walk below a folder (links not followed): how many entries it holds
// itself, and every entry at any depth that belongs to uid. A sorted listing
// and a QDirIterator took some 7 s for 30,000 entries on a loaded machine.
struct FolderWalk
{
    bool read = false;
    int inFolder = 0;
    QStringList ownedBy;
};

FolderWalk walkBelow(const QString &folder, uid_t uid)
{
    FolderWalk walk;
    QByteArray root = QFile::encodeName(folder);
    char *roots[] = {root.data(), nullptr};
    FTS *tree = ::fts_open(roots, FTS_PHYSICAL | FTS_NOCHDIR, nullptr);
    if (!tree)
        return walk;
    walk.read = true;
    while (const FTSENT *entry = ::fts_read(tree)) {
        if (entry->fts_level == 0 || entry->fts_info == FTS_DP)
            continue;
        if (entry->fts_info == FTS_NS || entry->fts_info == FTS_ERR || entry->fts_info == FTS_DNR)
            walk.read = false;
        if (entry->fts_level == 1)
            ++walk.inFolder;
        if (entry->fts_info != FTS_NS && entry->fts_statp->st_uid == uid)
            walk.ownedBy << QFile::decodeName(entry->fts_path);
    }
    ::fts_close(tree);
    return walk;
}

} // namespace

class TestScanUsers : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void storedSaveFolder_data();
    void storedSaveFolder();
    void leftoverPageNames_data();
    void leftoverPageNames();
    void scanFolderOwner_data();
    void scanFolderOwner();
    void danglingLinkAtKeptPage_data();
    void danglingLinkAtKeptPage();
    void sharedFileClosedToUser_data();
    void sharedFileClosedToUser();

private:
    // Why the cases cannot run here, or "".
    QString missing() const;
    // Runs the helper named by the environment variable as user; its lines
    // that start with one of prefixes.
    QString runAs(const char *helper, const SystemUser &user, const QString &home, const QStringList &arguments,
                  const QStringList &prefixes = {"box: ", "folder: ", "pages: ", "shown: "});
    // One scan from the first device as user, with a home in the install root.
    QString scanAs(const SystemUser &user);

    StandinFixture *m_fx = nullptr;
    TrustedFolder *m_trusted = nullptr;
    SystemUser m_nobody;
};

void TestScanUsers::init()
{
    m_fx = new StandinFixture;
    m_trusted = new TrustedFolder;
    m_nobody = systemUser("nobody");
}

void TestScanUsers::cleanup()
{
    delete m_trusted;
    m_trusted = nullptr;
    delete m_fx;
    m_fx = nullptr;
}

QString TestScanUsers::missing() const
{
    if (::geteuid() != 0)
        return QStringLiteral("the test must run as root to act as other users");
    if (QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return QStringLiteral("setpriv (util-linux) is not installed");
    if (!m_nobody.found || !systemUser("daemon").found)
        return QStringLiteral("the system users nobody and daemon are missing");
    return m_trusted->why();
}

QString TestScanUsers::runAs(const char *helper, const SystemUser &user, const QString &home,
                             const QStringList &arguments, const QStringList &prefixes)
{
    const QString program = qEnvironmentVariable(helper);
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("%1 does not name a built helper").arg(QLatin1String(helper));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    UserRun run;
    QString why;
    if (!run.prepare(program, &why))
        return why;
    if (!run.run(user, arguments, env, 120000) || !run.succeeded())
        return run.failure();
    QString out;
    for (const QString &line : QString::fromUtf8(run.out).split(QLatin1Char('\n'))) {
        for (const QString &prefix : prefixes) {
            if (line.startsWith(prefix))
                out += line + QLatin1Char('\n');
        }
    }
    return out;
}

QString TestScanUsers::scanAs(const SystemUser &user)
{
    const QString home = m_fx->path(QStringLiteral("home"));
    if (!QDir().mkpath(home) || !chownTo(home, user, 0755))
        return QStringLiteral("no home for the scan");
    return runAs("VONU_SCAN_AS_USER", user, home, {QStringLiteral("0"), QString::fromLatin1(kModel)});
}

void TestScanUsers::storedSaveFolder_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("result");
    for (const char *user : {"root", "daemon"}) {
        auto row = [&](const char *where, const char *result) {
            QTest::addRow("%s, %s", user, where) << QString::fromLatin1(user) << QString::fromLatin1(where)
                                                << QString::fromLatin1(result);
        };
        // Root's HOME here is not its home of the password database.
        row("own folder in the home, missing", qstrcmp(user, "root") == 0 ? "reset" : "saved");
        row("/tmp", "reset");
        row("missing below /tmp", "reset");
        row("own folder below /tmp", "reset");
        row("scan/", "reset");
        row("own folder in another user's folder", "reset");
        row("default folder in a home below /tmp", "nothing");
    }
    // Root writes anywhere it owns.
    QTest::newRow("daemon, own folder it cannot write") << "daemon" << "unwritable" << "reset";
    // To root every root-owned folder is its own: a stored folder counts
    // only inside its home of the password database.
    QTest::newRow("root, folder in its home, missing") << "root" << "root's home" << "saved";
    QTest::newRow("root, root's folder elsewhere, missing") << "root" << "elsewhere" << "reset";
}

// The save folder of the shared profile is used only where no other user
// can reach into it; otherwise the default folder takes its place (or, when
// that fails too, nothing is saved), and the pages stay.
void TestScanUsers::storedSaveFolder()
{
    QFETCH(QString, user);
    QFETCH(QString, where);
    QFETCH(QString, result);
    VONU_REQUIRE(missing().isEmpty(), missing());
    const SystemUser victim = userNamed(user);
    QVERIFY(prepareSharedScanWindow(*m_fx, QString::fromLatin1(kDevice)));
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/vonu-planted-XXXXXX"));
    QVERIFY(tmp.isValid());
    // Straight below /tmp, which the victim must not take for a way in, and
    // gone again (the test's own temporary folder is root's and closed).
    const QString plantedMissing =
        QStringLiteral("/tmp/") + QFileInfo(tmp.path()).fileName() + QStringLiteral("-missing");
    QVERIFY(chownTo(tmp.path(), m_nobody, 0755));

    const TrustedFolder rootsHome(TrustedFolder::ForOwnSaves);
    QString home = m_trusted->path(QStringLiteral("home-") + user);
    if (where.startsWith(QLatin1String("default")))
        home = tmp.filePath(QStringLiteral("home-") + user);
    QVERIFY(QDir().mkpath(home) && chownTo(home, victim, 0755));
    QString stored = home + QStringLiteral("/docs");
    if (where == QLatin1String("/tmp")) {
        stored = QStringLiteral("/tmp");
    } else if (where.startsWith(QLatin1String("missing"))) {
        // Its parent is missing too: the nearest folder is /tmp, root's.
        stored = plantedMissing + QStringLiteral("/scans");
    } else if (where.startsWith(QLatin1String("own folder below"))) {
        stored = tmp.filePath(QStringLiteral("own"));
        QVERIFY(QDir().mkpath(stored) && chownTo(stored, victim, 0700));
    } else if (where == QLatin1String("scan/")) {
        stored = m_fx->path(QStringLiteral("scan"));
    } else if (where.startsWith(QLatin1String("own folder in another"))) {
        QVERIFY(m_trusted->folderOf(QStringLiteral("home-nobody"), m_nobody.uid, m_nobody.gid));
        stored = m_trusted->path(QStringLiteral("home-nobody/for-") + user);
        QVERIFY(QDir().mkpath(stored) && chownTo(stored, victim, 0755));
    } else if (where == QLatin1String("unwritable")) {
        QVERIFY(QDir().mkpath(stored) && chownTo(stored, victim, 0555));
    } else if (where.startsWith(QLatin1String("default"))) {
        stored = home + QStringLiteral("/vonuScan");
    } else if (where == QLatin1String("root's home")) {
        QVERIFY(rootsHome.isValid());
        stored = rootsHome.path(QStringLiteral("docs"));
    } else if (where == QLatin1String("elsewhere")) {
        // As /srv/office/scans would be.
        stored = m_trusted->path(QStringLiteral("srv/office/scans"));
    }

    const QString out = runAs("VONU_SAVE_AS_USER", victim, home, {stored});
    const bool madeMissing = QFileInfo::exists(plantedMissing);
    QDir(plantedMissing).removeRecursively();
    const QString fallback = home + QStringLiteral("/vonuScan");
    if (result == QLatin1String("saved")) {
        QCOMPARE(out, QStringLiteral("box: save Finished\nfolder: %1\npages: 0\n").arg(stored));
        const QFileInfo saved(stored + QStringLiteral("/scan.jpg"));
        QVERIFY(saved.isFile());
        QCOMPARE(saved.ownerId(), victim.uid);
        QCOMPARE(QFileInfo(stored).permissions() & (QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
        return;
    }
    const QString told = result == QLatin1String("reset")
                             ? QStringLiteral("path cant reach,reset save path")
                             : QStringLiteral("Nothing was saved: the save folder %1 cannot be used. It must be a folder "
                                              "of your own that you can write, and no other user may write to it or "
                                              "to any folder above it (such as /tmp). Please choose another folder.")
                                   .arg(fallback);
    QCOMPARE(out, QStringLiteral("box: %1\nfolder: %2\npages: 1\n").arg(told, fallback));
    // Nothing of the victim's within the other user's reach.
    QVERIFY(!madeMissing);
    if (where.contains(QLatin1String("missing")) || where == QLatin1String("elsewhere"))
        QVERIFY(!QFileInfo::exists(stored));
    QVERIFY(!QFileInfo::exists(stored + QStringLiteral("/scan.jpg")));
    if (result == QLatin1String("nothing"))
        QVERIFY(QDir(fallback).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestScanUsers::leftoverPageNames_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("engineNames");
    for (const char *user : {"root", "daemon"}) {
        // vonuscane_0.rgb and the hundred names the engine tries after it.
        QTest::addRow("%s, the engine's page names", user) << QString::fromLatin1(user) << true;
        // <time>r<n> for every n of the next half minute.
        QTest::addRow("%s, the page list's names", user) << QString::fromLatin1(user) << false;
    }
}

// Another user's empty files at every name a page could take stop nobody's
// scan: each job and each page list keeps its files in a folder of its own.
// The leftovers stay (they are that user's); the victim leaves nothing.
void TestScanUsers::leftoverPageNames()
{
    QFETCH(QString, user);
    QFETCH(bool, engineNames);
    VONU_REQUIRE(missing().isEmpty(), missing());
    const SystemUser victim = userNamed(user);
    QVERIFY(prepareSharedScanWindow(*m_fx, QString::fromLatin1(kDevice) + QStringLiteral("page pattern 3600\n")));
    const QString tmp = m_fx->path(QStringLiteral("scan/tmp"));
    QStringList names;
    if (engineNames) {
        names << QStringLiteral("vonuscane_0.rgb");
        for (int k = 1; k <= 100; ++k)
            names << QStringLiteral("vonuscane_0-%1.rgb").arg(k);
    } else {
        const QDateTime now = QDateTime::currentDateTime();
        for (int s = 0; s < 30; ++s) {
            const QString stamp = now.addSecs(s).toString(QStringLiteral("yyyyMMddHHmmss"));
            for (int n = 0; n < 1000; ++n)
                names << stamp + QLatin1Char('r') + QString::number(n);
        }
    }
    QVERIFY(plantAs(m_nobody, tmp, names));

    QCOMPARE(scanAs(victim),
             QStringLiteral("pages: 1\nshown: 1\n"));
    const FolderWalk walk = walkBelow(tmp, victim.uid);
    QVERIFY(walk.read);
    QCOMPARE(walk.inFolder, names.size());
    QCOMPARE(walk.ownedBy, QStringList());
    removeFrom(tmp, names);
}

void TestScanUsers::scanFolderOwner_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("taken");
    for (const char *user : {"root", "daemon"}) {
        QTest::addRow("%s, another user's", user) << QString::fromLatin1(user) << "nobody" << 01777 << false;
        QTest::addRow("%s, root's, not sticky", user) << QString::fromLatin1(user) << "root" << 0777 << false;
        QTest::addRow("%s, the user's own", user) << QString::fromLatin1(user) << QString::fromLatin1(user) << 01777
                                                << true;
        // Nobody else can write it: safe without the sticky bit.
        QTest::addRow("%s, the user's own, closed", user) << QString::fromLatin1(user) << QString::fromLatin1(user)
                                                        << 0700 << true;
    }
    QTest::newRow("root, root's, closed to others") << "root" << "root" << 0755 << true;
}

// scan/tmp/ holds every user's pages: one that is not root's (or the
// user's own), or that others can write without the sticky bit, is refused
// with a message naming it, and nothing is made in it.
void TestScanUsers::scanFolderOwner()
{
    QFETCH(QString, user);
    QFETCH(QString, owner);
    QFETCH(int, mode);
    QFETCH(bool, taken);
    VONU_REQUIRE(missing().isEmpty(), missing());
    const SystemUser victim = userNamed(user);
    QVERIFY(prepareSharedScanWindow(*m_fx, QString::fromLatin1(kDevice) + QStringLiteral("page pattern 3600\n")));
    const QString tmp = m_fx->path(QStringLiteral("scan/tmp"));
    QVERIFY(chownTo(tmp, userNamed(owner), mode_t(mode)));

    const QString out = scanAs(victim);
    if (taken) {
        QCOMPARE(out, QStringLiteral("pages: 1\nshown: 1\n"));
    } else {
        QCOMPARE(out, QStringLiteral("box: The folder %1/ is not safe for scanned pages: it must belong to root and "
                                     "have the sticky bit (mode 1777). Please ask the administrator to fix it.\n"
                                     "pages: 0\nshown: 0\n")
                          .arg(tmp));
        QVERIFY(!m_fx->calls().contains(QStringLiteral("start")));
    }
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestScanUsers::danglingLinkAtKeptPage_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("owner");
    for (const char *user : {"root", "daemon"}) {
        QTest::addRow("%s, scan/tmp/ as installed", user) << QString::fromLatin1(user) << "root";
        // The kernel follows a link whose owner owns the sticky folder.
        QTest::addRow("%s, scan/tmp/ of the link's owner", user) << QString::fromLatin1(user) << "nobody";
    }
}

// A page the page list refuses (no usable size) is kept under the name
// "vonuscane_<width>_<height>.rgb"; another user's dangling link there is
// never written through, and the kept page goes at exit.
void TestScanUsers::danglingLinkAtKeptPage()
{
    QFETCH(QString, user);
    QFETCH(QString, owner);
    VONU_REQUIRE(missing().isEmpty(), missing());
    const SystemUser victim = userNamed(user);
    QVERIFY(prepareSharedScanWindow(*m_fx, QString::fromLatin1(kDevice)
                                               + QStringLiteral("parameters rgb 0 30\npage pattern 3600\n")));
    const QString tmp = m_fx->path(QStringLiteral("scan/tmp"));
    QVERIFY(chownTo(tmp, userNamed(owner), 01777));
    // Where the victim may make files, so a copy through the link would land.
    QVERIFY(m_trusted->folderOf(QStringLiteral("victim"), victim.uid, victim.gid));
    const QString target = m_trusted->path(QStringLiteral("victim/made-through-the-link"));
    const QString link = tmp + QStringLiteral("/vonuscane_0_30.rgb");
    QVERIFY(QFile::link(target, link));
    QCOMPARE(::lchown(QFile::encodeName(link).constData(), m_nobody.uid, m_nobody.gid), 0);

    const QString out = scanAs(victim);
    const QString told = owner == QLatin1String("root")
                             ? QStringLiteral("1 scanned page(s) could not be added: the scanner gave no usable page size.")
                             : QStringLiteral("The folder %1/ is not safe for scanned pages: it must belong to root "
                                              "and have the sticky bit (mode 1777). Please ask the administrator to "
                                              "fix it.")
                                   .arg(tmp);
    QVERIFY2(!QFileInfo::exists(target), "written through the link");
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(out, QStringLiteral("box: %1\npages: 0\nshown: 0\n").arg(told));
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("vonuscane_0_30.rgb")});
}

void TestScanUsers::sharedFileClosedToUser_data()
{
    QTest::addColumn<bool>("secondName");
    // An administrator tidying permissions kept it to root.
    QTest::newRow("kept to its owner") << false;
    QTest::newRow("second name (hard link)") << true;
}

// A shared file of scan/ the user cannot open is told in a box, answered as a
// real box is (a loop of its own, here until the first listing has ended):
// the searching cover still goes, and a page is scanned into the page panel.
void TestScanUsers::sharedFileClosedToUser()
{
    QFETCH(bool, secondName);
    VONU_REQUIRE(missing().isEmpty(), missing());
    QVERIFY(prepareSharedScanWindow(*m_fx, QString::fromLatin1(kDevice) + QStringLiteral("page pattern 3600\n")));
    const QString log = m_fx->path(QStringLiteral("scan/scanAppLog.log"));
    const QByteArray logName = QFile::encodeName(log);
    QString reason;
    if (secondName) {
        const QString other = m_fx->dataFile(QStringLiteral("other"), "text");
        QVERIFY(QFile::setPermissions(other, QFileDevice::Permissions(0x6444)));
        QCOMPARE(::link(QFile::encodeName(other).constData(), logName.constData()), 0);
    } else {
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QCOMPARE(::chmod(logName.constData(), 0600), 0);
        reason = QString::fromLocal8Bit(std::strerror(EACCES));
    }
    const QString home = m_fx->path(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home) && chownTo(home, m_nobody, 0755));
    const QString out = runAs("VONU_SCAN_AS_USER", m_nobody, home,
                              {QStringLiteral("0"), QString::fromLatin1(kModel), QStringLiteral("modal")},
                              {QStringLiteral("box: "), QStringLiteral("pages: "), QStringLiteral("shown: "),
                               QStringLiteral("panel: ")});
    const QString told =
        secondName ? QStringLiteral("The shared file %1 cannot be opened: it is a file with a second name (a hard "
                                    "link). The administrator repairs it by starting the scanning application as "
                                    "root, or by installing again.")
                         .arg(log)
                   : QStringLiteral("The shared file %1 cannot be opened (%2). Please ask the administrator to "
                                    "check it.")
                         .arg(log, reason);
    QCOMPARE(out, QStringLiteral("box: %1\npages: 1\nshown: 1\npanel: shown\n").arg(told));
}

QTEST_GUILESS_MAIN(TestScanUsers)
#include "tst_scanusers.moc"
