// The watchdog's checks and passes, in this process, against a stand-in
// service. Runs as the first process of a private PID namespace: ending
// "every process of the service's name" reaches only this test's.
#include "GlobalLogger.h"
#include "MissingPrecondition.h"
#include "ProcessNames.h"
#include "ServiceRoot.h"
#include "ServiceWatchdog.h"
#include "SystemUser.h"

#include <QDateTime>
#include <QFile>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What /proc/<pid>/exe reads, as the kernel gives it.
QByteArray exeLink(qint64 pid)
{
    char target[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/" + QByteArray::number(pid) + "/exe").constData(), target,
                                 sizeof target);
    return n > 0 ? QByteArray(target, int(n)) : QByteArray();
}

} // namespace

class TestWatchdogChecks : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void heartbeat_data();
    void heartbeat();
    void processCheck();
    void missingServiceStartedWithoutHeartbeatCheck();
    void staleHeartbeatRestarts();
    void startedServiceGetsTimeForItsFirstBeat();
    void beatingServiceKept();
    void periodicRestartRunsNoCheck();
    void serviceThatOutlivesTermIsKilled_data();
    void serviceThatOutlivesTermIsKilled();
    void processIdentity();
    void replacedServiceIsFoundAgain();
    void othersAreNeitherCountedNorEnded_data();
    void othersAreNeitherCountedNorEnded();
    void upgradedProgramStillCounts();

private:
    void startStandIn();
    bool setHeartbeatAge(qint64 seconds);

    ServiceRoot m_root;
};

void TestWatchdogChecks::initTestCase()
{
    VONU_REQUIRE(getpid() == 1, QStringLiteral("ends processes by name: runs only as the first process of a "
                                               "private PID namespace (vonu_add_qtest PRIVATE_PIDS)"));
    QVERIFY(m_root.isValid());
    QVERIFY(m_root.installStandIn());
    VONU_REQUIRE(::geteuid() == 0, "runs programs as another user: needs root");
    VONU_REQUIRE(!setprivProgram().isEmpty(), "setpriv (util-linux) is not installed");
    VONU_REQUIRE(systemUser("nobody").found, "the system user nobody is missing");
    qputenv("VONU_M9T4_ROOT", QFile::encodeName(m_root.root()));
    qputenv("VONU_LOG_DIR", QFile::encodeName(m_root.logDir()));
    QCOMPARE(initGlobalLogger(MonitorService), 0);
}

void TestWatchdogChecks::cleanup()
{
    QVERIFY(ServiceRoot::killServices());
    m_root.stopBeating(false);
    QFile::remove(m_root.heartbeat());
    QFile::remove(m_root.logDir() + "MonitorService.log");
}

void TestWatchdogChecks::startStandIn()
{
    QVERIFY(QProcess::startDetached(m_root.root() + "bin/vonuM9T4Service", {}));
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_root.heartbeat()), 3000);
}

bool TestWatchdogChecks::setHeartbeatAge(qint64 seconds)
{
    QFile file(m_root.heartbeat());
    return file.open(QIODevice::WriteOnly)
           && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
}

void TestWatchdogChecks::heartbeat_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<qint64>("age");
    QTest::addColumn<bool>("fresh");
    QTest::newRow("just written") << true << qint64(0) << true;
    QTest::newRow("9 s old: still fresh") << true << qint64(9) << true;
    QTest::newRow("10 s old") << true << qint64(10) << false;
    QTest::newRow("an hour old") << true << qint64(3600) << false;
    QTest::newRow("an hour in the future") << true << qint64(-3600) << true;
    QTest::newRow("missing") << false << qint64(0) << false;
}

void TestWatchdogChecks::heartbeat()
{
    QFETCH(bool, exists);
    QFETCH(qint64, age);
    QFETCH(bool, fresh);
    if (exists)
        QVERIFY(setHeartbeatAge(age));
    ServiceWatchdog watchdog;
    QCOMPARE(watchdog.CheckServiceHeartbeat(), fresh);
    QCOMPARE(m_root.logCount("[ERROR] [MonitorService]"), fresh ? 0 : 1);
    QCOMPARE(m_root.messageCount("heartbeat timeout!"), fresh ? 0 : 1);
}

void TestWatchdogChecks::processCheck()
{
    ServiceWatchdog watchdog;
    QVERIFY(!watchdog.CheckIsRunning());
    QCOMPARE(m_root.logCount("[ERROR] [MonitorService] [../tools/watchdog/ServiceWatchdog.cpp:"), 1);
    QCOMPARE(m_root.messageCount("service not found!"), 1);
    startStandIn();
    QVERIFY(watchdog.CheckIsRunning());
    QCOMPARE(m_root.messageCount("service not found!"), 1);
}

// Not running: the first pass says so, restarts with index 1 and does not
// look at the heartbeat.
void TestWatchdogChecks::missingServiceStartedWithoutHeartbeatCheck()
{
    QVERIFY(setHeartbeatAge(3600));
    ServiceWatchdog watchdog;
    QVERIFY(watchdog.RunPass());
    QCOMPARE(watchdog.index(), 0);
    QCOMPARE(m_root.messageCount("service not found!"), 1);
    QCOMPARE(m_root.logCount("[DEBUG] [MonitorService]"), 1);
    QCOMPARE(m_root.messageCount("run service, index = 1"), 1);
    QCOMPARE(m_root.messageCount("heartbeat timeout!"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 2000);
}

void TestWatchdogChecks::staleHeartbeatRestarts()
{
    startStandIn();
    const QList<qint64> before = ServiceRoot::servicePids();
    m_root.stopBeating(true);
    QTest::qWait(1200); // a touch under way when the flag came is done
    QVERIFY(setHeartbeatAge(10));
    ServiceWatchdog watchdog;
    QVERIFY(watchdog.RunPass());
    QCOMPARE(m_root.messageCount("service not found!"), 0);
    QCOMPARE(m_root.messageCount("heartbeat timeout!"), 1);
    QCOMPARE(m_root.messageCount("run service, index = 1"), 1);
    m_root.stopBeating(false);
    // The old process was ended, a new one started.
    QTRY_VERIFY_WITH_TIMEOUT(!ServiceRoot::servicePids().isEmpty(), 2000);
    const QList<qint64> after = ServiceRoot::servicePids();
    QCOMPARE(after.size(), 1);
    QVERIFY(after.first() != before.first());
}

// A service started by the watchdog that has not beaten yet (a slow start,
// an old heartbeat file left over) is not ended on the next pass.
void TestWatchdogChecks::startedServiceGetsTimeForItsFirstBeat()
{
    m_root.stopBeating(true);
    QVERIFY(setHeartbeatAge(3600));
    ServiceWatchdog watchdog;
    QVERIFY(watchdog.RunPass());
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 2000);
    const QList<qint64> started = ServiceRoot::servicePids();
    for (int pass = 1; pass <= 2; ++pass) {
        QVERIFY(!watchdog.RunPass());
        QTest::qWait(500);
    }
    QCOMPARE(ServiceRoot::servicePids(), started);
    QCOMPARE(m_root.messageCount("heartbeat timeout!"), 0);
    m_root.stopBeating(false);
}

void TestWatchdogChecks::beatingServiceKept()
{
    startStandIn();
    const QList<qint64> before = ServiceRoot::servicePids();
    ServiceWatchdog watchdog;
    for (int pass = 1; pass <= 3; ++pass) {
        QVERIFY(!watchdog.RunPass());
        QCOMPARE(watchdog.index(), pass);
        QTest::qWait(1000);
    }
    QCOMPARE(ServiceRoot::servicePids(), before);
    QCOMPARE(m_root.logCount("run service"), 0);
    QCOMPARE(m_root.logCount("[ERROR]"), 0);
}

// The pass of the periodic restart (here the 3rd) restarts without running
// either check, even with the service gone; counting starts again.
void TestWatchdogChecks::periodicRestartRunsNoCheck()
{
    startStandIn();
    const QList<qint64> first = ServiceRoot::servicePids();
    ServiceWatchdog watchdog(3);
    QVERIFY(!watchdog.RunPass());
    QVERIFY(!watchdog.RunPass());
    QCOMPARE(ServiceRoot::servicePids(), first);
    QVERIFY(ServiceRoot::killServices());
    QFile::remove(m_root.heartbeat());
    QVERIFY(watchdog.RunPass());
    QCOMPARE(watchdog.index(), 0);
    QCOMPARE(m_root.messageCount("run service, index = 3"), 1);
    QCOMPARE(m_root.messageCount("service not found!"), 0);
    QCOMPARE(m_root.messageCount("heartbeat timeout!"), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 2000);
    QVERIFY(ServiceRoot::servicePids() != first);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_root.heartbeat()), 3000);

    // A running, beating service is restarted on the 3rd pass again.
    const QList<qint64> second = ServiceRoot::servicePids();
    QVERIFY(!watchdog.RunPass());
    QVERIFY(!watchdog.RunPass());
    QVERIFY(watchdog.RunPass());
    QCOMPARE(m_root.messageCount("run service, index = 3"), 2);
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 2000);
    QVERIFY(ServiceRoot::servicePids() != second);
}

void TestWatchdogChecks::serviceThatOutlivesTermIsKilled_data()
{
    QTest::addColumn<bool>("ignoresTerm");
    QTest::addColumn<bool>("stopped");
    QTest::newRow("ignores SIGTERM") << true << false;
    QTest::newRow("stopped (SIGSTOP)") << false << true;
}

// A service that survives SIGTERM is killed after the wait, so the new one
// does not take it for a running instance; the restart is logged.
void TestWatchdogChecks::serviceThatOutlivesTermIsKilled()
{
    QFETCH(bool, ignoresTerm);
    QFETCH(bool, stopped);
    QVERIFY(m_root.installStandIn(ignoresTerm));
    startStandIn();
    const qint64 old = ServiceRoot::servicePids().value(0);
    if (stopped)
        QCOMPARE(::kill(pid_t(old), SIGSTOP), 0);
    QTest::qWait(300); // it has read its flag
    QFile::remove(m_root.heartbeat());

    ServiceWatchdog watchdog(3600, 1500);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(watchdog.RunPass());
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_root.logCount(QStringLiteral("did not end within 1500 ms of SIGTERM: SIGKILL")), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 2000);
    QVERIFY(!ServiceRoot::servicePids().contains(old));
    QVERIFY(m_root.installStandIn());
}

// What tells a process found earlier from another one that later got its
// id: the start time, and the program.
void TestWatchdogChecks::processIdentity()
{
    RunningProcess me;
    QVERIFY(runningProcess(::getpid(), me));
    QCOMPARE(me.pid, qint64(::getpid()));
    QVERIFY(me.startTime > 0);
    const QString myProgram = QCoreApplication::applicationFilePath();
    QVERIFY(stillRuns(me, myProgram));
    QVERIFY(!stillRuns(me, m_root.root() + "bin/vonuM9T4Service"));
    RunningProcess reused = me;
    ++reused.startTime;
    QVERIFY(!stillRuns(reused, myProgram));
    QVERIFY(!stillRuns(RunningProcess(), myProgram));

    // Ended, not reaped: it does not run.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    RunningProcess ended;
    QTRY_VERIFY(!runningProcess(child, ended));
    QVERIFY(QFile::exists(QStringLiteral("/proc/%1/stat").arg(child)));
    ::waitpid(child, nullptr, 0);
}

// The service found first is looked at by its id; once it is gone, another
// process of the name is found in /proc.
void TestWatchdogChecks::replacedServiceIsFoundAgain()
{
    startStandIn();
    ServiceWatchdog watchdog;
    QVERIFY(watchdog.CheckIsRunning());
    QVERIFY(ServiceRoot::killServices());
    QVERIFY(!watchdog.CheckIsRunning());
    startStandIn();
    QVERIFY(watchdog.CheckIsRunning());
    QVERIFY(watchdog.CheckIsRunning());
    QCOMPARE(m_root.messageCount("service not found!"), 1);
}

void TestWatchdogChecks::othersAreNeitherCountedNorEnded_data()
{
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<bool>("serviceProgram");
    QTest::newRow("nobody runs the service's program") << true << true;
    QTest::newRow("nobody runs another program of the name") << true << false;
    QTest::newRow("root runs another program of the name") << false << false;
}

// A process of the service's name that is not this user's run of the
// service's program: the service is not found, a restart starts it, and the
// other process is never signalled.
void TestWatchdogChecks::othersAreNeitherCountedNorEnded()
{
    QFETCH(bool, asNobody);
    QFETCH(bool, serviceProgram);
    const SystemUser nobody = systemUser("nobody");
    const QString program = serviceProgram ? m_root.root() + "bin/vonuM9T4Service" : m_root.otherProgramOfTheName();
    QVERIFY(!program.isEmpty());
    const qint64 other = ServiceRoot::startDetached({program, "1000"}, asNobody ? &nobody : nullptr);
    QVERIFY(other > 0);
    QTRY_COMPARE_WITH_TIMEOUT(processIdsNamed("vonuM9T4Service"), QList<qint64>{other}, 3000);
    RunningProcess found;
    QVERIFY(runningProcess(other, found));
    QVERIFY(ServiceRoot::servicePids().isEmpty());

    ServiceWatchdog watchdog(3600, 1000);
    QVERIFY(!watchdog.CheckIsRunning());
    QCOMPARE(m_root.messageCount("service not found!"), 1);
    QVERIFY(watchdog.RunPass());
    QCOMPARE(m_root.messageCount("run service, index = 1"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 3000);
    QVERIFY(watchdog.CheckIsRunning());
    RunningProcess now;
    QVERIFY(runningProcess(other, now));
    QCOMPARE(now.startTime, found.startTime);
    QCOMPARE(m_root.logCount("SIGKILL"), 0);
}

// After an upgrade the running service's program shows as
// ".../vonuM9T4Service (deleted)": still the service, found and ended.
void TestWatchdogChecks::upgradedProgramStillCounts()
{
    startStandIn();
    const QList<qint64> old = ServiceRoot::servicePids();
    QVERIFY(m_root.installStandIn());
    QVERIFY2(exeLink(old.first()).endsWith(" (deleted)"), exeLink(old.first()).constData());
    ServiceWatchdog watchdog(1);
    QVERIFY(watchdog.CheckIsRunning());
    QCOMPARE(m_root.messageCount("service not found!"), 0);
    QVERIFY(watchdog.RunPass()); // the periodic restart
    QTRY_COMPARE_WITH_TIMEOUT(ServiceRoot::servicePids().size(), 1, 3000);
    QVERIFY(ServiceRoot::servicePids() != old);
    RunningProcess gone;
    QVERIFY(!runningProcess(old.first(), gone));
}

QTEST_GUILESS_MAIN(TestWatchdogChecks)
#include "tst_watchdog_checks.moc"
