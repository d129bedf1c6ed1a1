#include "CancelQueue.h"
#include "ChildProcesses.h"
#include "CupsHarness.h"
#include "MissingPrecondition.h"
#include "ProcessNames.h"
#include "PromptStandIn.h"
#include "Replies.h"
#include "SimPrinter.h"
#include "SystemUser.h"

#include <QtTest>

#include <csignal>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

const char kServiceName[] = "vonuM9T4Service";
const char kQueue[] = "Net1";

} // namespace

// vonuM9T4Service as the run step starts it: a queue of a suite model on the
// simulated printer behind a real cupsd.
class TestServiceE2E : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void missingRootEndsWithOne();
    void publishesQueueAndStatus();
    void secondStartEndsAtOnce();
    void postsStartPrompts();
    void cancelRequestReachesPrinter();
    void listenerEndsWithTheService();
    void logFifoStopsNeitherServiceNorWatchdog();

private:
    QString cfg(const QString &name) const { return m_root + QStringLiteral("/cfg/") + name; }
    QByteArray fileContent(const QString &path) const;
    QProcessEnvironment serviceEnvironment() const;
    // The installed program, as the watchdog starts it and as the service's
    // single-instance check knows it.
    QString program() const { return m_root + QStringLiteral("/bin/") + QLatin1String(kServiceName); }
    bool runAsNobody(const QStringList &command) const;

    QTemporaryDir m_dir;
    QString m_root;
    CupsHarness m_cups;
    PromptStandIn m_prompt;
    SimPrinter m_sim;
    QByteArray m_reply;
    QProcess m_service;
    QProcess m_watchdog;
};

void TestServiceE2E::initTestCase()
{
    if (countProcessesNamed(QLatin1String(kServiceName)) > 0)
        VONU_SKIP_OR_FAIL("a monitor service already runs on this machine");
    QVERIFY(m_dir.isValid());
    m_root = m_dir.filePath(QStringLiteral("root"));
    QString error;
    if (!m_prompt.setUp(m_root, m_dir.filePath(QStringLiteral("stubs")), &error)
        || !m_cups.start(m_dir.filePath(QStringLiteral("cups")), &error))
        VONU_SKIP_OR_FAIL(qPrintable(error));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/log")));
    QVERIFY(QFile::copy(qEnvironmentVariable("VONU_SERVICE_PROGRAM"), program()));

    m_reply = Replies::plain(0);
    QVERIFY(m_sim.writeFile(QStringLiteral("reply"), m_reply));
    QVERIFY(m_sim.start({QStringLiteral("--reply"), m_sim.file(QStringLiteral("reply"))}));
    QVERIFY(m_cups.addQueue(QLatin1String(kQueue), QStringLiteral("socket://127.0.0.1"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"))));
    QVERIFY(m_cups.addQueue(QStringLiteral("acme"), QStringLiteral("socket://127.0.0.1"),
                            CupsHarness::fixturePpd(QStringLiteral("other-maker.ppd"))));

}

void TestServiceE2E::cleanupTestCase()
{
    m_watchdog.kill();
    m_watchdog.waitForFinished(5000);
    stopService(m_service);
    // Services the watchdog started.
    for (const qint64 pid : processIdsRunning(program()))
        ::kill(pid_t(pid), SIGKILL);
}

QProcessEnvironment TestServiceE2E::serviceEnvironment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VONU_M9T4_ROOT"), m_root);
    env.insert(QStringLiteral("VONU_LOG_DIR"), m_root + QStringLiteral("/log"));
    // The service is ended with SIGKILL; its threads never finish.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

QByteArray TestServiceE2E::fileContent(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestServiceE2E::missingRootEndsWithOne()
{
    QProcess service;
    QProcessEnvironment env = serviceEnvironment();
    env.insert(QStringLiteral("VONU_M9T4_ROOT"), m_dir.filePath(QStringLiteral("missing/root")));
    service.setProcessEnvironment(env);
    service.start(program(), QStringList());
    QVERIFY(service.waitForFinished(10000));
    QCOMPARE(service.exitCode(), 1);
    QVERIFY(service.readAllStandardError().contains("Failed to create key file: No such file or directory"));
}

void TestServiceE2E::publishesQueueAndStatus()
{
    m_service.setProcessEnvironment(serviceEnvironment());
    m_service.setProcessChannelMode(QProcess::ForwardedChannels);
    m_service.start(program(), QStringList());
    QVERIFY(m_service.waitForStarted());

    const QString list = cfg(QStringLiteral("printerlist.ini"));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(list), 15000);
    QSettings ini(list, QSettings::IniFormat);
    ini.setIniCodec("utf-8");
    QCOMPARE(ini.value(QStringLiteral("Main/Count")).toString(), QStringLiteral("1"));
    QCOMPARE(ini.value(QStringLiteral("printer_0/Name")).toString(), QLatin1String(kQueue));
    QCOMPARE(ini.value(QStringLiteral("printer_0/Model")).toString(), QStringLiteral("Vonu VP4001"));
    QCOMPARE(ini.value(QStringLiteral("printer_0/Port")).toString(), QStringLiteral("127.0.0.1"));
    QVERIFY(QFile::exists(cfg(QStringLiteral("service.hb"))));
    QVERIFY(QFile::exists(m_root + QStringLiteral("/sem_duplex_tamsuvel")));
    // The simulated printer's reply, as the status worker received it.
    QTRY_COMPARE_WITH_TIMEOUT(fileContent(cfg(QLatin1String(kQueue) + QStringLiteral(".dat"))), m_reply,
                              30000);
    // Service and duplex listener.
    QCOMPARE(countProcessesNamed(QLatin1String(kServiceName)), 2);
}

void TestServiceE2E::secondStartEndsAtOnce()
{
    QProcess second;
    second.setProcessEnvironment(serviceEnvironment());
    QElapsedTimer clock;
    clock.start();
    second.start(program(), QStringList());
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_service.state(), QProcess::Running);
    QCOMPARE(countProcessesNamed(QLatin1String(kServiceName)), 2);
}

void TestServiceE2E::postsStartPrompts()
{
    const key_t key = ftok(QFile::encodeName(m_root + QStringLiteral("/sem_duplex_tamsuvel")).constData(), 'A');
    QVERIFY(key != -1);
    const int id = semget(key, 1, 0);
    QVERIFY(id >= 0);
    // One post, one prompt; a post after that prompt has ended, another.
    for (int i = 1; i <= 2; ++i) {
        struct sembuf op {0, 1, 0};
        QCOMPARE(semop(id, &op, 1), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_prompt.records().size(), i, 30000);
        QTRY_COMPARE(semctl(id, 0, GETVAL), 0);
    }
    for (const QString &rec : m_prompt.records()) {
        const QMap<QString, QString> values = PromptStandIn::readRecord(rec);
        QCOMPARE(values.value(QStringLiteral("user")), QLatin1String(PromptStandIn::user()));
        QCOMPARE(values.value(QStringLiteral("XDG_RUNTIME_DIR")),
                 QStringLiteral("/run/user/%1").arg(m_prompt.uid()));
        QCOMPARE(values.value(QStringLiteral("DISPLAY")), QStringLiteral(":0"));
    }
    QTRY_COMPARE(semctl(id, 0, GETVAL), 0);
}

void TestServiceE2E::cancelRequestReachesPrinter()
{
    QVERIFY(CancelQueue::send(kQueue));
    QTRY_VERIFY_WITH_TIMEOUT(m_sim.received().contains(CancelQueue::datagram()), 5000);
}

// A service that dies without an orderly end (a crash, SIGKILL) takes its
// duplex listener with it, so the next start is not taken for a second
// instance and runs.
void TestServiceE2E::listenerEndsWithTheService()
{
    const key_t key = ftok(QFile::encodeName(m_root + QStringLiteral("/sem_duplex_tamsuvel")).constData(), 'A');
    QVERIFY(key != -1);
    QVERIFY(semget(key, 1, 0) >= 0);
    m_service.kill();
    QVERIFY(m_service.waitForFinished(5000));
    QTRY_COMPARE_WITH_TIMEOUT(countProcessesNamed(QLatin1String(kServiceName)), 0, 5000);
    // The listener removed the set on its way out.
    QCOMPARE(semget(key, 1, 0), -1);

    const QString heartbeat = cfg(QStringLiteral("service.hb"));
    QVERIFY(QFile::remove(heartbeat));
    m_service.start(program(), QStringList());
    QVERIFY(m_service.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(heartbeat), 15000);
    QCOMPARE(m_service.state(), QProcess::Running);
    QCOMPARE(countProcessesNamed(QLatin1String(kServiceName)), 2);
}

bool TestServiceE2E::runAsNobody(const QStringList &command) const
{
    QProcess run;
    run.start(setprivProgram(), setprivArguments(systemUser("nobody"), command));
    return run.waitForFinished(10000) && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
}

// The user who owns the log folder swaps the service's log file for a FIFO
// nobody reads while the service and the watchdog run: the service goes on
// (its heartbeat stays fresh), the watchdog still restarts a crashed service,
// and once the FIFO is gone both log again.
void TestServiceE2E::logFifoStopsNeitherServiceNorWatchdog()
{
    VONU_REQUIRE(!setprivProgram().isEmpty(), "setpriv (util-linux) is not installed");
    const SystemUser nobody = systemUser("nobody");
    VONU_REQUIRE(nobody.found, "the system user nobody is missing");
    const QString logDir = m_root + QStringLiteral("/log");
    const QString log = logDir + QStringLiteral("/MonitorService.log");
    QCOMPARE(::chown(QFile::encodeName(logDir).constData(), nobody.uid, nobody.gid), 0);
    QCOMPARE(m_service.state(), QProcess::Running);

    m_watchdog.setProcessEnvironment(serviceEnvironment());
    m_watchdog.start(qEnvironmentVariable("VONU_WATCHDOG_PROGRAM"), QStringList());
    QVERIFY(m_watchdog.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(fileContent(log).contains("Start watchdog, enable log"), 5000);

    QVERIFY(runAsNobody({QStringLiteral("mkfifo"), logDir + QStringLiteral("/swap")}));
    QVERIFY(runAsNobody({QStringLiteral("mv"), QStringLiteral("-f"), logDir + QStringLiteral("/swap"), log}));
    struct stat st {};
    QCOMPARE(::lstat(QFile::encodeName(log).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));
    const QDateTime swapped = QDateTime::currentDateTime();

    // Passes go on (one every 5 s, each beating and logging): the heartbeat
    // is never older than the watchdog's limit, it was still written late in
    // the time, and the watchdog leaves the service alone.
    const QString heartbeat = cfg(QStringLiteral("service.hb"));
    for (int second = 0; second < 20; ++second) {
        QTest::qWait(1000);
        const qint64 age = QFileInfo(heartbeat).lastModified().secsTo(QDateTime::currentDateTime());
        QVERIFY2(age <= 9, qPrintable(QStringLiteral("heartbeat %1 s old").arg(age)));
    }
    QVERIFY(QFileInfo(heartbeat).lastModified() > swapped.addSecs(11));
    QCOMPARE(m_service.state(), QProcess::Running);
    QCOMPARE(m_watchdog.state(), QProcess::Running);

    // A crash: the watchdog, whose lines find the FIFO too, starts it again.
    const QList<qint64> crashed = processIdsRunning(program());
    m_service.kill();
    QVERIFY(m_service.waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(processIdsRunning(program()).size() == 2
                                 && !processIdsRunning(program()).contains(crashed.value(0))
                                 && !processIdsRunning(program()).contains(crashed.value(1)),
                             10000);
    QCOMPARE(::lstat(QFile::encodeName(log).constData(), &st), 0);
    QVERIFY(S_ISFIFO(st.st_mode));

    // The FIFO gone, the next lines make a new file.
    QVERIFY(QFile::remove(log));
    QTRY_VERIFY_WITH_TIMEOUT(fileContent(log).contains("] [MonitorService] ["), 10000);
    QCOMPARE(::lstat(QFile::encodeName(log).constData(), &st), 0);
    QVERIFY(S_ISREG(st.st_mode));
}

QTEST_GUILESS_MAIN(TestServiceE2E)
#include "tst_service_e2e.moc"
