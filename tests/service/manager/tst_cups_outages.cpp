// The running device manager and the ready check of a ready network printer
// through scheduler outages of every kind: a real cupsd stopped or hung, and
// a stand-in on its socket that sends an answer without end, an HTTP error,
// or drops each request. Each question logs one ERROR, with the reason, when
// the outage starts and one line when it ends, however many passes it lasts.
// The manager keeps the service's 5 s pause, and its heartbeat stays fresh
// for the watchdog (9 s) with room to spare through every outage.
#include "CupsHarness.h"
#include "GlobalLogger.h"
#include "LogMark.h"
#include "ManagerRun.h"
#include "MissingPrecondition.h"
#include "PrinterList.h"
#include "Replies.h"
#include "SimPrinter.h"
#include "StandInScheduler.h"
#include "TrdDeviceManage.h"

#include <QtTest>

#include <algorithm>

namespace {

const char kListingFailed[] = "Failed to run lpstat -v";
const char kListingBack[] = "lpstat -v: the scheduler answers again";
const char kStatesFailed[] = "CUPS printer states";
const char kStatesBack[] = "CUPS printer states: the scheduler answers again";
// The service's pause between passes.
const int kPassPeriodMs = 5000;
// The oldest the heartbeat may get while the scheduler fails.
const qint64 kHeartbeatMaxAgeMs = 6000;

} // namespace

class TestCupsOutages : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void outageLogsOnceEachWay_data();
    void outageLogsOnceEachWay();

private:
    QString listCount() const;
    bool printerReady() const;
    qint64 heartbeatAge() const;

    QTemporaryDir m_dir;
    QString m_root;
    CupsHarness m_cups;
    SimPrinter m_sim;
    PrinterList m_list;
    ManagerRun m_run;
};

void TestCupsOutages::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    if (!m_cups.start(m_dir.filePath(QStringLiteral("cups")), &error))
        VONU_SKIP_OR_FAIL(qPrintable(error));
    m_root = m_dir.filePath(QStringLiteral("root"));
    QVERIFY(ManagerRun::useRoot(m_root));

    QVERIFY(m_sim.writeFile(QStringLiteral("reply"), Replies::plain(0)));
    QVERIFY(m_sim.start({QStringLiteral("--reply"), m_sim.file(QStringLiteral("reply"))}));
    QVERIFY(m_cups.addQueue(QStringLiteral("q"), QStringLiteral("socket://127.0.0.1"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"))));

    stStatusTiming timing;
    timing.iOfflinePeriod = 300;
    timing.iActivePeriod = 300;
    timing.iNoEntryPeriod = 300;
    timing.iReplyTimeout = 500;
    m_run.start(&m_list, kPassPeriodMs, timing);
    // Ready: its worker now waits in the ready check, which asks the
    // scheduler while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(printerReady(), 20000);
    QCOMPARE(listCount(), QStringLiteral("1"));
}

void TestCupsOutages::cleanupTestCase()
{
    QVERIFY(m_run.stop());
}

QString TestCupsOutages::listCount() const
{
    QSettings ini(m_root + QStringLiteral("/cfg/printerlist.ini"), QSettings::IniFormat);
    return ini.value(QStringLiteral("Main/Count")).toString();
}

qint64 TestCupsOutages::heartbeatAge() const
{
    const QFileInfo beat(m_root + QStringLiteral("/cfg/service.hb"));
    return beat.exists() ? beat.lastModified().msecsTo(QDateTime::currentDateTime()) : -1;
}

bool TestCupsOutages::printerReady() const
{
    const QList<stPrinterManager> entries = m_list.entries();
    return entries.size() == 1 && entries.first().stState.enCurrentStatus == StatusReady;
}

void TestCupsOutages::outageLogsOnceEachWay_data()
{
    // How cupsd's socket fails: "stopped" and "hung" are the real cupsd,
    // the others a stand-in in its place.
    // Where cupsd is stopped first, the first failure may be its last
    // answer ("HTTP status 503") or a socket that is not there yet.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("why"); // in both ERROR lines, when given
    QTest::newRow("cupsd stopped") << "stopped" << "";
    QTest::newRow("cupsd hung") << "hung" << "no answer";
    QTest::newRow("answer without end") << "endless" << "";
    QTest::newRow("HTTP 500") << "error" << "";
    QTest::newRow("request dropped") << "drops" << "";
}

void TestCupsOutages::outageLogsOnceEachWay()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    QVERIFY(printerReady());
    const LogMark mark(QString::fromStdString(globalLogger->filePath()));

    StandInScheduler standIn;
    if (kind == QLatin1String("hung")) {
        QVERIFY(m_cups.hang());
    } else {
        m_cups.stop();
        if (kind == QLatin1String("endless"))
            standIn.setAnswer(StandInScheduler::http200(StandInScheduler::endlessBody(48 * 1024 * 1024)));
        else if (kind == QLatin1String("error"))
            standIn.setAnswer("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
        else if (kind == QLatin1String("drops"))
            standIn.setDropping(0);
        if (kind != QLatin1String("stopped"))
            QVERIFY(standIn.start(m_cups.socketPath()));
    }
    // Long enough for several failed passes of discovery (a hung scheduler
    // costs 3 s each, plus the pause) and several failed questions of the
    // ready check; the heartbeat's age is looked at all along.
    qint64 oldestBeat = 0;
    QElapsedTimer outage;
    outage.start();
    while (outage.elapsed() < 2 * kPassPeriodMs + 4000) {
        QTest::qWait(100);
        const qint64 age = heartbeatAge();
        QVERIFY(age >= 0);
        oldestBeat = std::max(oldestBeat, age);
    }
    QVERIFY2(oldestBeat <= kHeartbeatMaxAgeMs, qPrintable(QString::number(oldestBeat)));
    QCOMPARE(listCount(), QStringLiteral("1"));

    if (kind == QLatin1String("hung")) {
        QVERIFY(m_cups.resume());
    } else {
        standIn.stop();
        QString error;
        QVERIFY2(m_cups.start(m_dir.filePath(QStringLiteral("cups")), &error), qPrintable(error));
    }
    // The ready check may wait out its longest pause (5 s) before it asks.
    auto ended = [&]() {
        const QStringList lines = mark.lines();
        return !lines.filter(QLatin1String(kListingBack)).isEmpty()
               && !lines.filter(QLatin1String(kStatesBack)).isEmpty();
    };
    QTRY_VERIFY_WITH_TIMEOUT(ended(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(printerReady(), 10000);

    const QStringList lines = mark.lines();
    const QStringList errors = lines.filter(QLatin1String("[ERROR]"));
    const QStringList listing = errors.filter(QLatin1String(kListingFailed));
    const QStringList states = errors.filter(QLatin1String(kStatesFailed));
    QVERIFY2(listing.size() == 1 && states.size() == 1 && errors.size() == 2,
             qPrintable(lines.join(QLatin1Char('\n'))));
    // Each with its reason.
    const QRegularExpression reason(QStringLiteral(": (?=\\S).*%1").arg(why));
    QVERIFY2(listing.first().section(QLatin1String(kListingFailed), 1).contains(reason)
                 && states.first().section(QLatin1String(kStatesFailed), 1).contains(reason),
             qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(lines.filter(QLatin1String(kListingBack)).size(), 1);
    QCOMPARE(lines.filter(QLatin1String(kStatesBack)).size(), 1);
    QCOMPARE(listCount(), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestCupsOutages)
#include "tst_cups_outages.moc"
