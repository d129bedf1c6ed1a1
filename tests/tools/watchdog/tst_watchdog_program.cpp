// The built watchdog program, with the built monitor service and with a
// stand-in whose heartbeat stops. Runs as the first process of a private
// PID, IPC and network namespace, so the service's semaphore and every
// process of its name are this test's own.
#include "MissingPrecondition.h"
#include "ProcessNames.h"
#include "ServiceRoot.h"
#include "SystemUser.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

QString fdTarget(qint64 pid, int fd)
{
    return QFile::symLinkTarget(QStringLiteral("/proc/%1/fd/%2").arg(pid).arg(fd));
}

// The service proper among its processes: the one whose parent is not one of
// them (the other is its duplex listener).
qint64 mainService()
{
    const QList<qint64> pids = ServiceRoot::servicePids();
    for (const qint64 pid : pids) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        const QByteArray line = stat.open(QIODevice::ReadOnly) ? stat.read(4096) : QByteArray();
        if (!pids.contains(line.mid(line.lastIndexOf(')') + 2).split(' ').value(1).toLongLong()))
            return pid;
    }
    return 0;
}

} // namespace

class TestWatchdogProgram : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void startsAndKeepsTheService();
    void restartsWhenTheHeartbeatStops();
    void anotherUsersProgramOfTheNameIsLeftAlone();

private:
    std::unique_ptr<QProcess> startWatchdog(const ServiceRoot &root);
    void checkNoNohupOutput();

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_watchdog;
};

void TestWatchdogProgram::initTestCase()
{
    VONU_REQUIRE(getpid() == 1, QStringLiteral("ends processes by name: runs only as the first process of a "
                                               "private PID namespace (vonu_add_qtest PRIVATE_PIDS)"));
    QVERIFY(m_dir.isValid());
    QVERIFY(QDir().mkpath(m_dir.filePath("work")) && QDir().mkpath(m_dir.filePath("home")));
}

void TestWatchdogProgram::cleanup()
{
    if (m_watchdog) {
        m_watchdog->kill();
        m_watchdog->waitForFinished(5000);
        m_watchdog.reset();
    }
    QVERIFY(ServiceRoot::killServices());
}

std::unique_ptr<QProcess> TestWatchdogProgram::startWatchdog(const ServiceRoot &root)
{
    auto watchdog = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VONU_M9T4_ROOT", root.root());
    env.insert("VONU_LOG_DIR", root.logDir());
    env.insert("HOME", m_dir.filePath("home"));
    // The service asks a scheduler that is not there: no queues, quickly.
    env.insert("CUPS_SERVER", m_dir.filePath("no-cupsd.sock"));
    watchdog->setProcessEnvironment(env);
    watchdog->setWorkingDirectory(m_dir.filePath("work"));
    watchdog->start(qEnvironmentVariable("VONU_WATCHDOG_PROGRAM"), QStringList());
    return watchdog;
}

void TestWatchdogProgram::checkNoNohupOutput()
{
    QCOMPARE(QDir(m_dir.filePath("work")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(QDir(m_dir.filePath("home")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

// No service: started within about 2 s as index 1, with its standard channels
// on /dev/null; a beating service then keeps its processes well past the
// 9 s heartbeat limit.
void TestWatchdogProgram::startsAndKeepsTheService()
{
    ServiceRoot root;
    QVERIFY(root.isValid());
    QVERIFY(root.installProgram(qEnvironmentVariable("VONU_SERVICE_PROGRAM")));
    m_watchdog = startWatchdog(root);
    QVERIFY(m_watchdog->waitForStarted());
    // The service and its forked duplex listener.
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 2, 2500);
    QCOMPARE(root.logCount("[INFO] [MonitorService] [../tools/watchdog/main.cpp:"), 1);
    QCOMPARE(root.messageCount("Start watchdog, enable log"), 1);
    QCOMPARE(root.messageCount("run service, index = 1"), 1);
    QCOMPARE(root.messageCount("service not found!"), 1);
    QCOMPARE(root.messageCount("heartbeat timeout!"), 0);

    const QList<qint64> pids = ServiceRoot::servicePids();
    for (const qint64 pid : pids) {
        for (int fd = 0; fd <= 2; ++fd)
            QCOMPARE(fdTarget(pid, fd), QString("/dev/null"));
    }
    QTest::qWait(13000);
    QCOMPARE(m_watchdog->state(), QProcess::Running);
    QCOMPARE(ServiceRoot::servicePids(), pids);
    QCOMPARE(root.logCount("run service"), 1);
    QCOMPARE(root.messageCount("heartbeat timeout!"), 0);
    QVERIFY(QFile::exists(root.heartbeat()));
    QCOMPARE(m_watchdog->readAllStandardOutput(), QByteArray());
    QCOMPARE(m_watchdog->readAllStandardError(), QByteArray());
    checkNoNohupOutput();
}

// A service that runs but no longer beats is ended and started anew within
// about 12 s.
void TestWatchdogProgram::restartsWhenTheHeartbeatStops()
{
    ServiceRoot root;
    QVERIFY(root.isValid());
    QVERIFY(root.installStandIn());
    m_watchdog = startWatchdog(root);
    QVERIFY(m_watchdog->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 2500);
    const qint64 first = ServiceRoot::servicePids().first();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(root.heartbeat()), 3000);
    QTest::qWait(3000);
    QCOMPARE(ServiceRoot::servicePids(), QList<qint64>{first});

    root.stopBeating(true);
    QTRY_COMPARE_WITH_TIMEOUT(root.messageCount("heartbeat timeout!"), 1, 13000);
    root.stopBeating(false);
    QTRY_VERIFY_WITH_TIMEOUT(!ServiceRoot::servicePids().isEmpty() && !ServiceRoot::servicePids().contains(first),
                             3000);
    QCOMPARE(root.messageCount("run service, index = 1"), 1);
    QCOMPARE(root.logCount("run service, index = "), 2);
    checkNoNohupOutput();
}

// Another user runs a program of the service's name before the service
// starts and while the watchdog restarts it: the service is still started
// (it does not take that process for a running instance) and restarted after
// a crash, and the other user's process is never signalled.
void TestWatchdogProgram::anotherUsersProgramOfTheNameIsLeftAlone()
{
    VONU_REQUIRE(::geteuid() == 0, "runs a program as another user: needs root");
    VONU_REQUIRE(!setprivProgram().isEmpty(), "setpriv (util-linux) is not installed");
    const SystemUser nobody = systemUser("nobody");
    VONU_REQUIRE(nobody.found, "the system user nobody is missing");
    ServiceRoot root;
    QVERIFY(root.isValid());
    QVERIFY(root.installProgram(qEnvironmentVariable("VONU_SERVICE_PROGRAM")));
    const QString other = root.otherProgramOfTheName();
    QVERIFY(!other.isEmpty());
    const qint64 theirs = ServiceRoot::startDetached({other, "1000"}, &nobody);
    QVERIFY(theirs > 0);
    QTRY_COMPARE_WITH_TIMEOUT(processIdsNamed("vonuM9T4Service"), QList<qint64>{theirs}, 3000);
    RunningProcess before;
    QVERIFY(runningProcess(theirs, before));

    m_watchdog = startWatchdog(root);
    QVERIFY(m_watchdog->waitForStarted());
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 2, 4000);
    QCOMPARE(root.messageCount("service not found!"), 1);
    const QList<qint64> first = ServiceRoot::servicePids();
    QTest::qWait(2500); // a second instance would have ended by now
    QCOMPARE(ServiceRoot::servicePids(), first);
    QCOMPARE(root.logCount("run service"), 1);

    // A crash: the watchdog starts the service again, beside the other
    // user's process.
    const qint64 service = mainService();
    QVERIFY(service > 0);
    QCOMPARE(::kill(pid_t(service), SIGKILL), 0);
    QTRY_COMPARE_WITH_TIMEOUT(root.logCount("run service, index = "), 2, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(ServiceRoot::servicePids().size() == 2 && !ServiceRoot::servicePids().contains(service),
                             4000);
    const QList<qint64> second = ServiceRoot::servicePids();
    QTest::qWait(2500);
    QCOMPARE(ServiceRoot::servicePids(), second);

    RunningProcess after;
    QVERIFY(runningProcess(theirs, after));
    QCOMPARE(after.startTime, before.startTime);
    QCOMPARE(root.logCount("SIGKILL"), 0);
}

QTEST_GUILESS_MAIN(TestWatchdogProgram)
#include "tst_watchdog_program.moc"
