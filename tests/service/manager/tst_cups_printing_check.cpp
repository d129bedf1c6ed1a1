#include "CupsHarness.h"
#include "CupsQueueStates.h"
#include "MissingPrecondition.h"
#include "PrinterList.h"
#include "TrdGetPrinterStatus.h"

#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

namespace {

stPrinterManager readyNetEntry(const QString &name)
{
    stPrinterManager m;
    m.stInfo.strName = name;
    m.stInfo.enType = QStringLiteral("Vonu VP4001");
    m.stInfo.iConnectType = 2;
    m.stInfo.strPort = QStringLiteral("127.0.0.1");
    m.stInfo.strURI = QStringLiteral("socket://127.0.0.1:9");
    m.stState.enCurrentStatus = StatusReady;
    m.bNeedStatus = true;
    return m;
}

QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000))
        return QByteArray();
    return p.readAllStandardOutput();
}

QByteArray lpstatLine(const QString &queue)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("lpstat"), {QStringLiteral("-p"), queue});
    if (!p.waitForFinished(30000))
        return QByteArray();
    return p.readAllStandardOutput().split('\n').value(0);
}

int requestsLogged(const QString &accessLog)
{
    QFile log(accessLog);
    return log.open(QIODevice::ReadOnly) ? log.readAll().count("CUPS-Get-Printers") : -1;
}

} // namespace

// The ready check of a network printer asks the real CUPS whether its queue
// is printing, whatever language the service was started in.
class TestCupsPrintingCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void printingQueueIsPolledInEveryLanguage_data();
    void printingQueueIsPolledInEveryLanguage();
    void decisionAgreesWithLpstat_data();
    void decisionAgreesWithLpstat();
    void oneRequestPerPeriodForEveryWorker();
    void waitersOfIdleQueuesSleepAndCupsRestsWithoutThem();
    void queueThatStartsPrintingWakesItsWaiterWithinAPeriod();
    void restartedSchedulerIsAskedAgain();

private:
    QTemporaryDir m_dir;
    CupsHarness m_cups;
};

void TestCupsPrintingCheck::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The job's filters run as the lp user and need their way into the spool.
    QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ExeOwner | QFileDevice::ExeGroup
                                                    | QFileDevice::ExeOther));
    QString error;
    if (!m_cups.start(m_dir.filePath(QStringLiteral("cups")), &error))
        VONU_SKIP_OR_FAIL(qPrintable(error));
    qputenv("VONU_M9T4_ROOT", m_dir.filePath(QStringLiteral("root")).toLocal8Bit());
    qputenv("VONU_LOG_DIR", m_dir.filePath(QStringLiteral("nolog")).toLocal8Bit());

    const QString ppd = CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"));
    // Nothing listens on port 9: the job stays on the printer, which CUPS
    // shows as printing while its backend retries.
    QVERIFY(m_cups.addQueue(QStringLiteral("busy"), QStringLiteral("socket://127.0.0.1:9"), ppd));
    QVERIFY(m_cups.addQueue(QStringLiteral("idle"), QStringLiteral("socket://127.0.0.1:9"), ppd));
    QVERIFY(m_cups.addQueue(QStringLiteral("halted"), QStringLiteral("socket://127.0.0.1:9"), ppd));
    QVERIFY(run(QStringLiteral("cupsdisable"), {QStringLiteral("halted")}).isEmpty());
    const QString job = m_dir.filePath(QStringLiteral("job.txt"));
    QFile file(job);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("page\n");
    file.close();
    QVERIFY(!run(QStringLiteral("lp"), {QStringLiteral("-d"), QStringLiteral("busy"), job}).isEmpty());
    qputenv("LC_ALL", "C");
    QByteArray state;
    QElapsedTimer timer;
    timer.start();
    while (!state.contains("printing") && timer.elapsed() < 15000) {
        QTest::qWait(200);
        state = run(QStringLiteral("lpstat"), {QStringLiteral("-l"), QStringLiteral("-p"), QStringLiteral("busy")});
    }
    QVERIFY2(state.contains("printing"), state.constData());
}

void TestCupsPrintingCheck::cleanup()
{
    qunsetenv("LANG");
    qunsetenv("LANGUAGE");
    qputenv("LC_ALL", "C");
}

void TestCupsPrintingCheck::printingQueueIsPolledInEveryLanguage_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("poll");
    QTest::addColumn<int>("period");

    const QString busy = QStringLiteral("busy");
    QTest::newRow("English") << QByteArray("LANG") << QByteArray("en_US.UTF-8") << busy << true << 1000;
    QTest::newRow("Chinese") << QByteArray("LANG") << QByteArray("zh_CN.UTF-8") << busy << true << 1000;
    QTest::newRow("Russian") << QByteArray("LANG") << QByteArray("ru_RU.UTF-8") << busy << true << 1000;
    QTest::newRow("German, through LC_ALL")
        << QByteArray("LC_ALL") << QByteArray("de_DE.UTF-8") << busy << true << 1000;
    QTest::newRow("Russian, idle queue")
        << QByteArray("LANG") << QByteArray("ru_RU.UTF-8") << QStringLiteral("idle") << false << 100;
}

void TestCupsPrintingCheck::printingQueueIsPolledInEveryLanguage()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, locale);
    QFETCH(QString, queue);
    QFETCH(bool, poll);
    QFETCH(int, period);

    qunsetenv("LC_ALL");
    qputenv(variable.constData(), locale);

    PrinterList list;
    list.replace({readyNetEntry(queue)});
    TrdGetPrinterStatus worker;
    worker.Init(0, &list);
    int got = -1;
    QCOMPARE(worker.CheckNeedStatus(got), poll);
    QCOMPARE(got, period);
}

void TestCupsPrintingCheck::decisionAgreesWithLpstat_data()
{
    QTest::addColumn<QString>("queue");
    QTest::addColumn<bool>("printing");
    QTest::newRow("idle") << QStringLiteral("idle") << false;
    QTest::newRow("printing: a job in processing") << QStringLiteral("busy") << true;
    QTest::newRow("stopped") << QStringLiteral("halted") << false;
    QTest::newRow("queue name in other letter case") << QStringLiteral("BUSY") << true;
    QTest::newRow("unknown queue") << QStringLiteral("nosuchqueue") << false;
}

// The in-process question gives what lpstat -p shows for the same queue.
void TestCupsPrintingCheck::decisionAgreesWithLpstat()
{
    QFETCH(QString, queue);
    QFETCH(bool, printing);

    const QByteArray line = lpstatLine(queue);
    QCOMPARE(line.contains(" now printing "), printing);
    if (queue == QLatin1String("halted"))
        QVERIFY2(line.contains("disabled"), line.constData());

    PrinterList list;
    list.replace({readyNetEntry(queue)});
    CupsQueueStates states;
    TrdGetPrinterStatus worker(nullptr, nullptr, stStatusTiming(), &states);
    worker.Init(0, &list);
    int period = -1;
    QCOMPARE(worker.CheckNeedStatus(period), printing);
    QCOMPARE(period, printing ? 1000 : 100);
}

// Eight workers asking as fast as they can for a second cause about ten
// requests, one per 100 ms period, not one per question.
void TestCupsPrintingCheck::oneRequestPerPeriodForEveryWorker()
{
    CupsQueueStates states(100);
    const QStringList queues{QStringLiteral("busy"), QStringLiteral("idle"), QStringLiteral("halted")};
    PrinterList list;
    QList<stPrinterManager> entries;
    for (const QString &q : queues)
        entries << readyNetEntry(q);
    list.replace(entries);

    const int before = requestsLogged(m_cups.accessLog());
    QVERIFY(before >= 0);
    std::atomic<int> questions{0};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t]() {
            TrdGetPrinterStatus worker(nullptr, nullptr, stStatusTiming(), &states);
            const int index = t % queues.size();
            worker.Init(index, &list);
            QElapsedTimer clock;
            clock.start();
            while (clock.elapsed() < 1000) {
                int period = 0;
                if (worker.CheckNeedStatus(period) != (index == 0))
                    ++wrong;
                ++questions;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(wrong.load(), 0);
    QVERIFY(questions.load() > 100);
    // The log line is written when the answer is sent; give it a moment.
    QTest::qWait(300);
    const int requests = requestsLogged(m_cups.accessLog()) - before;
    QVERIFY2(requests >= 5 && requests <= 13, qPrintable(QString::number(requests)));
}

// Ready idle printers sleep through their whole wait: twenty waiters cost
// the scheduler one request per period, none of them is woken by an idle
// answer, and once nobody waits nobody asks.
void TestCupsPrintingCheck::waitersOfIdleQueuesSleepAndCupsRestsWithoutThem()
{
    CupsQueueStates states(100);
    const int before = requestsLogged(m_cups.accessLog());
    QVERIFY(before >= 0);
    std::atomic<int> early{0};
    std::atomic<int> woken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 20; ++t) {
        threads.emplace_back([&, t]() {
            const QString queue = t % 2 ? QStringLiteral("idle") : QStringLiteral("halted");
            QElapsedTimer clock;
            clock.start();
            if (states.waitForPrinting(queue, 1000))
                ++woken;
            if (clock.elapsed() < 990)
                ++early;
        });
    }
    for (std::thread &t : threads)
        t.join();
    QCOMPARE(woken.load(), 0);
    QCOMPARE(early.load(), 0);
    QTest::qWait(300);
    const int whileWaiting = requestsLogged(m_cups.accessLog()) - before;
    QVERIFY2(whileWaiting >= 5 && whileWaiting <= 14, qPrintable(QString::number(whileWaiting)));

    // At most the one question already under way when the last waiter left.
    QTest::qWait(1000);
    const int afterwards = requestsLogged(m_cups.accessLog()) - before - whileWaiting;
    QVERIFY2(afterwards <= 1, qPrintable(QString::number(afterwards)));
}

// A waiting worker learns within about one period that its queue started
// printing, without waking before.
void TestCupsPrintingCheck::queueThatStartsPrintingWakesItsWaiterWithinAPeriod()
{
    const QString queue = QStringLiteral("late");
    QVERIFY(m_cups.addQueue(queue, QStringLiteral("socket://127.0.0.1:9"),
                            CupsHarness::fixturePpd(QStringLiteral("vonu-vp4001.ppd"))));
    QVERIFY(run(QStringLiteral("cupsdisable"), {queue}).isEmpty());
    QVERIFY(!run(QStringLiteral("lp"), {QStringLiteral("-d"), queue, m_dir.filePath(QStringLiteral("job.txt"))}).isEmpty());
    QVERIFY2(!lpstatLine(queue).contains(" now printing "), lpstatLine(queue).constData());

    CupsQueueStates states(100);
    std::atomic<bool> printing{false};
    std::atomic<qint64> wokenAt{-1};
    QElapsedTimer clock;
    clock.start();
    std::thread waiter([&]() {
        printing = states.waitForPrinting(queue, 10000);
        wokenAt = clock.elapsed();
    });
    QTest::qWait(400);
    QCOMPARE(wokenAt.load(), qint64(-1));
    QVERIFY(run(QStringLiteral("cupsenable"), {queue}).isEmpty());
    const qint64 enabledAt = clock.elapsed();
    waiter.join();
    QVERIFY(printing.load());
    QVERIFY2(lpstatLine(queue).contains(" now printing "), lpstatLine(queue).constData());
    // One period, the scheduler starting the job, and slack for a loaded
    // machine; a worker that only looked at the end of its wait would
    // take ten seconds.
    const qint64 took = wokenAt.load() - enabledAt;
    QVERIFY2(took < 1000, qPrintable(QStringLiteral("%1 ms").arg(took)));

    PrinterList list;
    list.replace({readyNetEntry(queue)});
    TrdGetPrinterStatus worker(nullptr, nullptr, stStatusTiming(), &states);
    worker.Init(0, &list);
    int period = -1;
    QVERIFY(worker.CheckNeedStatus(period));
    QCOMPARE(period, 1000);
}

// The connection is kept between questions; a scheduler that goes away means
// "not printing", and once it is back it is asked again. (Last: it stops the
// scheduler.)
void TestCupsPrintingCheck::restartedSchedulerIsAskedAgain()
{
    CupsQueueStates states(100);
    QVERIFY(states.isPrinting(QStringLiteral("busy")));
    m_cups.stop();
    QTest::qWait(150);
    QVERIFY(!states.isPrinting(QStringLiteral("busy")));
    QString error;
    QVERIFY2(m_cups.start(m_dir.filePath(QStringLiteral("cups")), &error), qPrintable(error));
    // The held job starts again on the restarted scheduler.
    QTRY_VERIFY_WITH_TIMEOUT(states.isPrinting(QStringLiteral("busy")), 20000);
}

QTEST_GUILESS_MAIN(TestCupsPrintingCheck)
#include "tst_cups_printing_check.moc"
