// One print assistant per desktop user: the installed program run by real
// users (root, nobody, daemon) at once, each starting its window; and a
// process of another user that takes this user's former lock name (an
// abstract socket name) and carries the program's name neither keeps this
// user's assistant from starting nor, once it lets go, lets a second one
// start. Runs in a private PID and network namespace.
#include "MissingPrecondition.h"
#include "ProcessNames.h"
#include "SystemUser.h"
#include "WaitingChild.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const char kProgram[] = "vonuM9T4Tool";

// A started assistant and the folders it writes into.
struct Started
{
    QProcess process;
    QString log;
    QString errors;
};

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestToolInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<std::unique_ptr<Started>> m_started;
    QList<pid_t> m_squatters;

    QString root() const { return m_dir.filePath(QStringLiteral("root")); }
    QString installed() const { return root() + QStringLiteral("/bin/") + QLatin1String(kProgram); }

    // Starts the installed assistant as user (the test's own user when null),
    // with a log folder of its own, and a home of that user's own unless
    // given; with XDG_RUNTIME_DIR only when given.
    Started &start(const char *name, const SystemUser *user, QString home = QString(),
                   const QString &runtime = QString())
    {
        const QString mine = m_dir.filePath(QStringLiteral("%1-%2").arg(name).arg(m_started.size()));
        if (home.isEmpty())
            home = mine + QStringLiteral("/home");
        const QString log = mine + QStringLiteral("/log");
        QDir().mkpath(home);
        QDir().mkpath(log);
        if (user) {
            for (const QString &dir : {home, log})
                ::chown(QFile::encodeName(dir).constData(), user->uid, user->gid);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VONU_M9T4_ROOT"), root());
        env.insert(QStringLiteral("VONU_LOG_DIR"), log);
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        if (!runtime.isEmpty())
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // Ended with SIGKILL: its threads never finish.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        auto started = std::make_unique<Started>();
        started->log = log + QStringLiteral("/Monitor.log");
        // Goes with the test's folder; a failure's message carries its end.
        started->errors = mine + QStringLiteral("/stderr.txt");
        started->process.setProcessEnvironment(env);
        started->process.setStandardErrorFile(started->errors);
        started->process.setWorkingDirectory(home);
        if (user)
            started->process.start(setprivProgram(), setprivArguments(*user, {installed(), QStringLiteral("-hide")}));
        else
            started->process.start(installed(), {QStringLiteral("-hide")});
        m_started.push_back(std::move(started));
        return *m_started.back();
    }

    // A process of user named like the assistant that holds the lock name
    // of the user uid (any user can bind any abstract name).
    pid_t squatLock(const SystemUser &user, uid_t uid)
    {
        const QByteArray key = "vonu-single-instance/" + QByteArray::number(uid) + "/vonum9t4tool";
        const pid_t pid = startWaitingChild(&user, [&key] {
            prctl(PR_SET_NAME, kProgram);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr {};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path + 1, key.constData(), static_cast<size_t>(key.size()));
            const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + key.size());
            return fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr *>(&addr), length) == 0;
        });
        if (pid > 0)
            m_squatters.append(pid);
        return pid;
    }

    static bool runs(const Started &started)
    {
        return fileContent(started.log).contains("InitThread end");
    }

    // What a start that did not come to what was awaited left: the end of
    // its log and of its standard error (a sanitizer's report fits).
    static QString failure(const Started &started, const char *what = "no window")
    {
        return QStringLiteral("%1; its log: %2\nits standard error: %3")
            .arg(QLatin1String(what), QString::fromUtf8(fileContent(started.log).right(400)),
                 QString::fromUtf8(fileContent(started.errors).right(12000)));
    }

private slots:
    void initTestCase()
    {
        VONU_REQUIRE(::geteuid() == 0, "runs the assistant as other users: needs root");
        VONU_REQUIRE(!setprivProgram().isEmpty(), "setpriv (util-linux) is not installed");
        VONU_REQUIRE(systemUser("nobody").found && systemUser("daemon").found,
                     "the system users nobody and daemon are needed");
        QVERIFY(m_dir.isValid());
        // Every user reaches the install root and runs its program.
        QCOMPARE(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755), 0);
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/bin")));
        QVERIFY(QDir().mkpath(root() + QStringLiteral("/cfg")));
        QVERIFY(QFile::copy(qEnvironmentVariable("VONU_TOOL_PROGRAM"), installed()));
        QCOMPARE(::chmod(QFile::encodeName(installed()).constData(), 0755), 0);
        QFile list(root() + QStringLiteral("/cfg/printerlist.ini"));
        QVERIFY(list.open(QIODevice::WriteOnly));
        list.write("[Main]\nCount=0\n");
    }

    void cleanup()
    {
        for (const auto &started : m_started) {
            started->process.kill();
            started->process.waitForFinished(5000);
        }
        m_started.clear();
        for (const pid_t pid : m_squatters)
            endWaitingChild(pid);
        m_squatters.clear();
    }

    // nobody's assistant runs; daemon's and then root's start beside it, and
    // each of them gets its window.
    void eachUserHasOne()
    {
        const SystemUser nobody = systemUser("nobody");
        const SystemUser daemon = systemUser("daemon");
        Started &first = start("nobody", &nobody);
        QTRY_VERIFY2_WITH_TIMEOUT(runs(first), qPrintable(failure(first)), 20000);
        Started &second = start("daemon", &daemon);
        QTRY_VERIFY2_WITH_TIMEOUT(runs(second), qPrintable(failure(second)), 20000);
        Started &third = start("root", nullptr);
        QTRY_VERIFY2_WITH_TIMEOUT(runs(third), qPrintable(failure(third)), 20000);
        for (const auto &started : m_started)
            QCOMPARE(started->process.state(), QProcess::Running);
        QCOMPARE(countProcessesNamed(QLatin1String(kProgram)), 3);
    }

    // nobody holds root's former lock name with a process named like the
    // assistant while root's assistant starts, then lets go: that assistant
    // runs, and root's next start still finds it and stops at the notice.
    // Both starts share the lock's folder, as one user's starts do: the
    // session's runtime folder, or without one the home.
    void lockNameTakenThenFreed_data()
    {
        QTest::addColumn<bool>("runtimeFolder");
        QTest::newRow("runtime folder") << true;
        QTest::newRow("home, no runtime folder") << false;
    }

    void lockNameTakenThenFreed()
    {
        QFETCH(bool, runtimeFolder);
        const SystemUser nobody = systemUser("nobody");
        const QString home = m_dir.filePath(runtimeFolder ? QStringLiteral("home-a") : QStringLiteral("home-b"));
        const QString runtime = runtimeFolder ? m_dir.filePath(QStringLiteral("run")) : QString();
        QVERIFY(QDir().mkpath(home));
        if (runtimeFolder) {
            QVERIFY(QDir().mkpath(runtime));
            QCOMPARE(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
        }
        const pid_t squatter = squatLock(nobody, ::getuid());
        QVERIFY(squatter > 0);
        QTRY_COMPARE(countProcessesNamed(QLatin1String(kProgram)), 1);
        Started &first = start("root", nullptr, home, runtime);
        QTRY_VERIFY2_WITH_TIMEOUT(runs(first), qPrintable(failure(first)), 20000);

        endWaitingChild(squatter);
        m_squatters.removeAll(squatter);
        QTRY_COMPARE(countProcessesNamed(QLatin1String(kProgram)), 1);
        Started &second = start("root", nullptr, home, runtime);
        QTRY_VERIFY2_WITH_TIMEOUT(fileContent(second.log).contains("another instance runs"),
                                  qPrintable(failure(second, "no notice")), 20000);
        QVERIFY(!fileContent(second.log).contains("InitThread start"));
        QVERIFY(first.process.state() != QProcess::NotRunning);
    }
};

QTEST_GUILESS_MAIN(TestToolInstance)
#include "tst_instance.moc"
