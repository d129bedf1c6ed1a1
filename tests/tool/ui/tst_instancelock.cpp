// The print assistant's single-instance lock: which folder keeps it, and
// that it is held by one open file at a time, never by a started program.
#include "InstanceLock.h"
#include "MissingPrecondition.h"
#include "SystemUser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// lstat reads a link itself, not its target; only permission bits come back, or mode_t(-1) when
// the path is missing, which matches no expected mode.
mode_t modeOf(const QString &path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : mode_t(-1);
}

// The session folder of this user when the machine has one: taken before
// the home's.
QString runUserFolder()
{
    const QString dir = QStringLiteral("/run/user/%1").arg(::getuid());
    struct stat info;
    // Counts only a real folder (a link fails S_ISDIR under lstat) owned by this user with exactly
    // 0700.
    const bool own = ::lstat(QFile::encodeName(dir).constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::getuid() && (info.st_mode & 07777) == 0700;
    return own ? dir : QString();
}

} // namespace

class TestInstanceLock : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // XDG_RUNTIME_DIR and HOME as the test started, put back after every test since the tests
    // change both.
    QByteArray m_xdg;
    QByteArray m_home;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_xdg = qgetenv("XDG_RUNTIME_DIR");
        m_home = qgetenv("HOME");
    }

    void cleanup()
    {
        qputenv("XDG_RUNTIME_DIR", m_xdg);
        qputenv("HOME", m_home);
    }

    // The rows show the rules: the runtime folder counts only when it is a real folder of this
    // user that others cannot enter; otherwise home/.cache, made when missing, refused when a link
    // or group-writable.
    void folder_data()
    {
        QTest::addColumn<QString>("runtime"); // own, link, open, other, unset
        QTest::addColumn<QString>("cache");   // missing, own, link, open
        QTest::addColumn<QString>("where");   // runtime, cache, none
        QTest::newRow("runtime folder") << "own" << "own" << "runtime";
        QTest::newRow("runtime folder a link") << "link" << "own" << "cache";
        QTest::newRow("runtime folder others can enter") << "open" << "own" << "cache";
        QTest::newRow("runtime folder of another user") << "other" << "own" << "cache";
        QTest::newRow("no runtime folder, cache made") << "unset" << "missing" << "cache";
        QTest::newRow("no runtime folder, cache a link") << "unset" << "link" << "none";
        QTest::newRow("no runtime folder, cache the group writes") << "unset" << "open" << "none";
    }

    void folder()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, cache);
        QFETCH(QString, where);
        QTemporaryDir dir;
        const QString run = dir.filePath("run");
        const QString home = dir.filePath("home");
        QVERIFY(QDir().mkpath(run) && QDir().mkpath(home));
        // 0755 lets others enter the runtime folder in the open row; every other row gets 0700.
        QCOMPARE(::chmod(QFile::encodeName(run).constData(), runtime == "open" ? 0755 : 0700), 0);
        QCOMPARE(::chmod(QFile::encodeName(home).constData(), 0755), 0);
        if (runtime == "other") {
            VONU_REQUIRE(::geteuid() == 0, "hands a folder to another user: needs root");
            const SystemUser nobody = systemUser("nobody");
            VONU_REQUIRE(nobody.found, "the system user nobody is missing");
            QCOMPARE(::chown(QFile::encodeName(run).constData(), nobody.uid, nobody.gid), 0);
        }
        if (runtime == "link") {
            // The link points at the real folder, so only the path being a link sets this row
            // apart.
            QVERIFY(QFile::link(run, dir.filePath("run-link")));
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath("run-link")));
        } else if (runtime == "unset") {
            qunsetenv("XDG_RUNTIME_DIR");
        } else {
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        }
        qputenv("HOME", QFile::encodeName(home));
        const QString cacheDir = home + "/.cache";
        if (cache == "link") {
            QVERIFY(QDir().mkpath(dir.filePath("elsewhere")));
            QVERIFY(QFile::link(dir.filePath("elsewhere"), cacheDir));
        } else if (cache != "missing") {
            QVERIFY(QDir().mkpath(cacheDir));
            // 0775 adds the group's write bit in the open row.
            QCOMPARE(::chmod(QFile::encodeName(cacheDir).constData(), cache == "open" ? 0775 : 0700), 0);
        }

        // The machine's own session folder of this user comes before the home.
        QString expected = where == "runtime" ? (runtime == "link" ? dir.filePath("run-link") : run) : QString();
        // When the fixture's folders are refused, this user's /run/user folder, if the machine has
        // a usable one, comes first: then even rows expecting none expect that folder.
        if (where != "runtime" && !runUserFolder().isEmpty())
            expected = runUserFolder();
        else if (where == "cache")
            expected = cacheDir;

        // Constructing the lock tries to take it at once; state() and path() report the outcome.
        InstanceLock lock("vonutest");
        if (expected.isEmpty()) {
            QCOMPARE(lock.state(), InstanceLock::Unavailable);
            QVERIFY(lock.path().isEmpty());
            // Nothing was created through the cache link in its target folder.
            QVERIFY(QDir(dir.filePath("elsewhere")).isEmpty());
            return;
        }
        QCOMPARE(lock.state(), InstanceLock::Taken);
        // The name is vonu-<name>.lock, here <folder>/vonu-vonutest.lock.
        QCOMPARE(lock.path(), expected + "/vonu-vonutest.lock");
        QCOMPARE(modeOf(lock.path()), mode_t(0600));
        // A cache folder the lock had to make is owner-only.
        if (expected == cacheDir && cache == "missing")
            QCOMPARE(modeOf(cacheDir), mode_t(0700));
    }

    // One open file holds it at a time, another name is another lock, and a
    // program started meanwhile (the firmware updater) never holds it.
    void heldByOneAtATime()
    {
        // QTemporaryDir makes its folder owner-only (0700), so it serves as this user's runtime
        // folder.
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.path()));
        auto first = std::make_unique<InstanceLock>("vonutest");
        QCOMPARE(first->state(), InstanceLock::Taken);
        // A second lock of the same name in this same process is refused, so holding goes by open
        // file, not by process.
        QCOMPARE(InstanceLock("vonutest").state(), InstanceLock::Held);
        // Another name maps to another file and is taken independently.
        QCOMPARE(InstanceLock("vonuother").state(), InstanceLock::Taken);

        QProcess child;
        // Started while first is held and still running after first goes: Taken below shows a
        // child never keeps the lock.
        child.start("sleep", {"30"});
        QVERIFY(child.waitForStarted());
        first.reset();
        QCOMPARE(InstanceLock("vonutest").state(), InstanceLock::Taken);
        // Ends the 30-second sleep instead of waiting for it.
        child.kill();
        child.waitForFinished();
    }
};

QTEST_GUILESS_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
