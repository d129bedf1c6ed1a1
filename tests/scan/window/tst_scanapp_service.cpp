// The scan window against the real monitor service: the service publishes
// cfg/printerlist.ini from a private cupsd's queues, and the window lists
// its scanners once at start and again when a queue arrives.
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <csignal>

#include "ChildProcesses.h"
#include "CupsHarness.h"
#include "MainWindow.h"
#include "MissingPrecondition.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "StandinFixture.h"
#include "ui_MainWindow.h"

// The fixtures are members so that cleanupTestCase can still stop the service after a failed check
// has returned early from the test function.
class TestScanAppService : public QObject
{
    Q_OBJECT

private slots:
    void listsAgainWhenTheServiceRewritesItsList();
    void cleanupTestCase();

private:
    QTemporaryDir m_dir;
    CupsHarness m_cups;
    QProcess m_service;
};

void TestScanAppService::listsAgainWhenTheServiceRewritesItsList()
{
    QProcess pgrep;
    pgrep.start(QStringLiteral("pgrep"), {QStringLiteral("-x"), QStringLiteral("vonuM9T4Service")});
    QVERIFY(pgrep.waitForFinished(5000));
    // pgrep -x matches the exact process name and exits with 0 on a match. The test does not run
    // next to a service it did not start.
    if (pgrep.exitCode() == 0)
        VONU_SKIP_OR_FAIL("a monitor service already runs on this machine");
    QString error;
    if (!m_cups.start(m_dir.filePath(QStringLiteral("cups")), &error))
        VONU_SKIP_OR_FAIL(error);
    // One queue exists before the service starts, so its first published list is not empty.
    QVERIFY(m_cups.addQueue(QStringLiteral("Net1"), QStringLiteral("socket://127.0.0.1"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"))));

    StandinFixture fx;
    QVERIFY2(fx.install(&error), qPrintable(error));
    QVERIFY(fx.script(QStringLiteral("device vonu:first Vonu \"Vonu VP4108\" feeder\n"
                                     "device vonu:second Vonu \"Vonu TS1102\"\n"
                                     "device vonu:third Vonu \"Vonu VZ9001\"\n")));
    QVERIFY(QDir().mkpath(fx.path(QStringLiteral("log"))));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The service is pointed at the fixture's root, so it writes cfg/printerlist.ini there for the
    // window to read.
    env.insert(QStringLiteral("VONU_M9T4_ROOT"), fx.path(QString()));
    env.insert(QStringLiteral("VONU_LOG_DIR"), fx.path(QStringLiteral("log")));
    // The service is ended with SIGKILL; its threads never finish.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    m_service.setProcessEnvironment(env);
    m_service.setProcessChannelMode(QProcess::ForwardedChannels);
    m_service.start(qEnvironmentVariable("VONU_SERVICE_PROGRAM"), QStringList());
    QVERIFY(m_service.waitForStarted());
    const QString list = fx.path(QStringLiteral("cfg/printerlist.ini"));
    // The window is created only after the service has published its list, so its single listing
    // at start is the one counted below.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(list), 30000);

    ScriptedDialogs dialogs;
    MainWindow window;
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(window.ui->cbx_scanners->count(), 3, 15000);
    QCOMPARE(countCalls(fx, QStringLiteral("get_devices")), 1);

    // A new queue: the service rewrites its list, the window lists again.
    QTest::qWait(1100);
    QVERIFY(m_cups.addQueue(QStringLiteral("Net2"), QStringLiteral("socket://127.0.0.2"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"))));
    // Up to 60 s is allowed for the service to notice the new queue and for the window to call
    // get_devices a second time.
    QTRY_COMPARE_WITH_TIMEOUT(countCalls(fx, QStringLiteral("get_devices")), 2, 60000);
    QTRY_COMPARE(window.ui->cbx_scanners->count(), 3);
    QVERIFY(dialogs.messageBoxes.isEmpty());
}

void TestScanAppService::cleanupTestCase()
{
    // This runs once after the test, even when the test ended early, so the service never outlives
    // the run.
    stopService(m_service);
}

QTEST_MAIN(TestScanAppService)
#include "tst_scanapp_service.moc"
