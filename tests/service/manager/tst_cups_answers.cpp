// The service's CUPS client against a stand-in scheduler on a Unix socket:
// what a hung scheduler costs, what callers of the ready check wait, and how
// bad, odd and large answers are taken.
#include "CupsAnswer.h"
#include "CupsConnection.h"
#include "CupsDeviceListing.h"
#include "CupsQueueStates.h"
#include "StandInScheduler.h"

#include <QtTest>

#include <cups/ipp.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using Printer = StandInScheduler::Printer;

ipp_t *answerHead()
{
    ipp_t *answer = ippNew();
    ippSetVersion(answer, 2, 0);
    ippSetStatusCode(answer, IPP_STATUS_OK);
    ippSetRequestId(answer, 1);
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    return answer;
}

// A printer's attributes with the value tags wrong: none of them counts.
QByteArray wrongTagsBody()
{
    ipp_t *answer = answerHead();
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_KEYWORD, "printer-name", nullptr, "a");
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_TEXT, "device-uri", nullptr, "socket://127.0.0.1");
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-state", 4);
    ippAddSeparator(answer);
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_INTEGER, "printer-name", 7);
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "socket://127.0.0.2");
    ippAddSeparator(answer);
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "b");
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "socket://127.0.0.3");
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", 4);
    return StandInScheduler::ippBytes(answer);
}

// A valid IPP message of at least bytes: printer a, printing, with filler
// attributes.
QByteArray paddedBody(qint64 bytes)
{
    ipp_t *answer = answerHead();
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "a");
    ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "socket://127.0.0.1");
    ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", 4);
    const QByteArray filler(32000, 'x');
    for (int i = 0; qint64(i) * filler.size() < bytes; ++i)
        ippAddOctetString(answer, IPP_TAG_PRINTER, "printer-filler", filler.constData(), filler.size());
    return StandInScheduler::ippBytes(answer);
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

} // namespace

class TestCupsAnswers : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void oneWaitAfterAGoodAnswer_data();
    void oneWaitAfterAGoodAnswer();
    void closedKeptConnectionIsAskedAgain();
    void readyCallersShareOneRequest_data();
    void readyCallersShareOneRequest();
    void answers_data();
    void answers();
    void largeAnswerIsNotKept();
    void readyCheckBacksOffWhileFailing_data();
    void readyCheckBacksOffWhileFailing();

private:
    QTemporaryDir m_dir;
    StandInScheduler m_scheduler;
};

void TestCupsAnswers::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_scheduler.start(m_dir.filePath(QStringLiteral("cupsd.sock"))));
    // Before libcups is first used: it keeps the server a thread first asks.
    qputenv("CUPS_SERVER", QFile::encodeName(m_scheduler.socketPath()));
}

void TestCupsAnswers::init()
{
    m_scheduler.setSilent();
}

// A kept connection whose scheduler stops answering, or drops the request
// only after a while (stopped mid-request, its successor hangs): the request
// is not sent a second time, so the listing fails within 3 s (1 s for the
// interim answer, 2 s for the final one); two waits would stretch the pass
// past the watchdog's limit.
void TestCupsAnswers::oneWaitAfterAGoodAnswer_data()
{
    QTest::addColumn<int>("dropAfterMs"); // -1: hangs
    QTest::addColumn<QString>("why");
    QTest::newRow("hangs") << -1 << "no answer";
    QTest::newRow("drops the request late") << CupsConnection::kClosedAtOnceMs + 100 << "connection failed";
}

void TestCupsAnswers::oneWaitAfterAGoodAnswer()
{
    QFETCH(int, dropAfterMs);
    QFETCH(QString, why);
    m_scheduler.setAnswer(StandInScheduler::http200(
        StandInScheduler::printersBody({{"a", "socket://127.0.0.1", 3}})));
    CupsDeviceListing listing(CupsConnection::kServiceTimeoutMs);
    QStringList lines;
    QString failure;
    QVERIFY2(listing.lines(lines, failure), qPrintable(failure));
    QCOMPARE(lines, QStringList{QStringLiteral("device for a: socket://127.0.0.1")});

    if (dropAfterMs < 0)
        m_scheduler.setSilent();
    else
        m_scheduler.setDropping(dropAfterMs);
    const int before = m_scheduler.requests();
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!listing.lines(lines, failure));
    const qint64 took = clock.elapsed();
    QVERIFY2(took <= 3500, qPrintable(QString::number(took)));
    QCOMPARE(m_scheduler.requests() - before, 1);
    QVERIFY2(failure.contains(why), qPrintable(failure));
}

// A scheduler that closes the connection after each answer: the kept
// connection is found closed and the request goes out again at once.
void TestCupsAnswers::closedKeptConnectionIsAskedAgain()
{
    m_scheduler.setAnswer(StandInScheduler::http200(StandInScheduler::printersBody({{"a", "usb://Vonu/X", 3}})),
                          true, true);
    CupsDeviceListing listing(CupsConnection::kServiceTimeoutMs);
    for (int i = 0; i < 3; ++i) {
        QStringList lines;
        QString why;
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(listing.lines(lines, why), qPrintable(why));
        QCOMPARE(lines.size(), 1);
        QVERIFY(clock.elapsed() < 1000);
    }
}

// Callers of the ready check that queue behind one request take its result,
// a hung scheduler's failure or a slow answer, as the answer of the period
// instead of each asking in turn.
void TestCupsAnswers::readyCallersShareOneRequest_data()
{
    QTest::addColumn<int>("delayMs"); // -1: hangs
    QTest::addColumn<bool>("printing");
    QTest::addColumn<qint64>("withinMs");
    QTest::newRow("hung scheduler") << -1 << false << qint64(4000);
    QTest::newRow("slow answer") << 600 << true << qint64(1500);
}

void TestCupsAnswers::readyCallersShareOneRequest()
{
    QFETCH(int, delayMs);
    QFETCH(bool, printing);
    QFETCH(qint64, withinMs);
    if (delayMs >= 0)
        m_scheduler.setAnswer(
            StandInScheduler::http200(StandInScheduler::printersBody({{"a", "socket://127.0.0.1", 4}})), true,
            false, delayMs);
    CupsQueueStates states(100);
    const int before = m_scheduler.requests();
    std::vector<int> answered(3, -1);
    std::vector<qint64> took(3, -1);
    std::vector<std::thread> callers;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 3; ++i) {
        callers.emplace_back([&, i]() {
            answered[size_t(i)] = states.isPrinting(QStringLiteral("a")) ? 1 : 0;
            took[size_t(i)] = clock.elapsed();
        });
    }
    for (std::thread &caller : callers)
        caller.join();
    QCOMPARE(answered, std::vector<int>(3, printing ? 1 : 0));
    for (const qint64 t : took)
        QVERIFY2(t >= 0 && t <= withinMs, qPrintable(QString::number(t)));
    QCOMPARE(m_scheduler.requests() - before, 1);
}

void TestCupsAnswers::answers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("interim");
    QTest::addColumn<bool>("closeAfter");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("aPrints");
    QTest::addColumn<QString>("why");

    const QByteArray two = StandInScheduler::printersBody({{"a", "socket://127.0.0.1:9100", 4},
                                                           {"b", "usb://Vonu/VP4001?serial=1", 3}});
    const QStringList twoLines = {QStringLiteral("device for a: socket://127.0.0.1:9100"),
                                  QStringLiteral("device for b: usb://Vonu/VP4001?serial=1")};
    QTest::newRow("good") << StandInScheduler::http200(two) << true << false << true << twoLines << true
                          << QString();
    QTest::newRow("final 200 without the interim 100")
        << StandInScheduler::http200(two) << false << false << true << twoLines << true << QString();
    QTest::newRow("chunked") << StandInScheduler::http200Chunked(two, 7) << true << false << true << twoLines
                             << true << QString();
    QTest::newRow("no queues (not found)")
        << StandInScheduler::http200(StandInScheduler::printersBody({}, IPP_STATUS_ERROR_NOT_FOUND)) << true
        << false << true << QStringList() << false << QString();
    QTest::newRow("HTTP 500")
        << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n") << true << false << false
        << QStringList() << false << QStringLiteral("HTTP status 500");
    QTest::newRow("not IPP")
        << StandInScheduler::http200("<html><body>Forbidden</body></html>") << true << false << false
        << QStringList() << false << QStringLiteral("no IPP message");
    QTest::newRow("truncated") << StandInScheduler::http200(two.left(two.size() / 2)) << true << false << false
                               << QStringList() << false << QStringLiteral("no IPP message");
    QByteArray brokenOff = StandInScheduler::http200(two);
    brokenOff.chop(10);
    QTest::newRow("broken off") << brokenOff << true << true << false << QStringList() << false
                                << QStringLiteral("no IPP message");
    QTest::newRow("IPP error status")
        << StandInScheduler::http200(StandInScheduler::printersBody({{"a", "socket://h", 4}},
                                                                    IPP_STATUS_ERROR_FORBIDDEN))
        << true << false << false << QStringList() << false << QStringLiteral("client-error-forbidden");
    QTest::newRow("wrong value tags")
        << StandInScheduler::http200(wrongTagsBody()) << true << false << true
        << QStringList{QStringLiteral("device for b: socket://127.0.0.3")} << false << QString();
    // Names and states fit in far less than a listing: the ready check reads
    // at most a megabyte of an answer, so one without end costs it little.
    QTest::newRow("over the ready check's cap")
        << StandInScheduler::http200(paddedBody(qint64(2 * CupsQueueStates::kMaxAnswerBytes))) << true << false << true
        << QStringList{QStringLiteral("device for a: socket://127.0.0.1")} << false << QString();
    QTest::newRow("oversize") << StandInScheduler::http200(paddedBody(qint64(CupsAnswer::kMaxBytes) + 65536))
                              << true << false << false << QStringList() << false << QStringLiteral("larger than");
}

// Each answer through both readers of the service: the device listing and
// the printer states of the ready check.
void TestCupsAnswers::answers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, interim);
    QFETCH(bool, closeAfter);
    QFETCH(bool, ok);
    QFETCH(QStringList, lines);
    QFETCH(bool, aPrints);
    QFETCH(QString, why);
    m_scheduler.setAnswer(answer, interim, closeAfter);

    CupsDeviceListing listing(CupsConnection::kServiceTimeoutMs);
    QStringList got;
    QString reason;
    QVERIFY2(listing.lines(got, reason) == ok, qPrintable(reason));
    if (ok)
        QCOMPARE(got, lines);
    else
        QVERIFY2(!reason.isEmpty() && reason.contains(why), qPrintable(reason));

    CupsQueueStates states(100);
    QCOMPARE(states.isPrinting(QStringLiteral("a")), aPrints);
    // Wrong tags: b's state is an enum, a's an integer.
    if (QByteArray(QTest::currentDataTag()) == "wrong value tags")
        QVERIFY(states.isPrinting(QStringLiteral("b")));
}

// An endless answer is read no further than the cap, and what was read of it
// is not kept.
void TestCupsAnswers::largeAnswerIsNotKept()
{
    const QByteArray body = StandInScheduler::endlessBody(48 * 1024 * 1024);
    m_scheduler.setAnswer(StandInScheduler::http200(body));

    CupsDeviceListing listing(CupsConnection::kServiceTimeoutMs);
    const qint64 before = residentKiB();
    QStringList lines;
    QString why;
    QVERIFY(!listing.lines(lines, why));
    QVERIFY2(why.contains(QLatin1String("larger than")), qPrintable(why));
    const qint64 grown = residentKiB() - before;
    QVERIFY2(grown < 24 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
}

// The ready check asks a scheduler that keeps failing less and less often,
// at most once per discovery pass, and every period again from its first
// answer on. Ten requests a second to one that sends an answer without end
// kept a core busy.
void TestCupsAnswers::readyCheckBacksOffWhileFailing_data()
{
    QTest::addColumn<QByteArray>("answer"); // empty: dropped
    QTest::newRow("HTTP 500") << QByteArray("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n");
    QTest::newRow("dropped") << QByteArray();
    QTest::newRow("answer without end")
        << StandInScheduler::http200(StandInScheduler::endlessBody(48 * 1024 * 1024));
}

void TestCupsAnswers::readyCheckBacksOffWhileFailing()
{
    QFETCH(QByteArray, answer);
    if (answer.isEmpty())
        m_scheduler.setDropping(0);
    else
        m_scheduler.setAnswer(answer);
    CupsQueueStates states(100);
    QCOMPARE(CupsQueueStates::kMaxFailurePeriodMs, 5000);
    // A ready printer's worker, waiting in turns, keeps the check asking.
    std::atomic<bool> stop{false};
    std::thread worker([&]() {
        while (!stop)
            states.waitForPrinting(QStringLiteral("idle"), 500);
    });
    auto stopWorker = qScopeGuard([&]() {
        stop = true;
        worker.join();
    });

    int before = m_scheduler.requests();
    QTest::qWait(8000);
    // 100 ms doubled after each failure: asked at about 0, 0.2, 0.6, 1.4,
    // 3.0 and 6.2 s; never more than once per 5 s after that.
    const int failing = m_scheduler.requests() - before;
    QVERIFY2(failing >= 3 && failing <= 10, qPrintable(QString::number(failing)));

    m_scheduler.setAnswer(StandInScheduler::http200(StandInScheduler::printersBody({{"a", "socket://127.0.0.1", 4}})));
    QElapsedTimer clock;
    clock.start();
    // Within the longest pause, 5 s, after a request that may still be
    // reading an endless answer; the next doubling would be 10 s.
    QTRY_VERIFY_WITH_TIMEOUT(states.isPrinting(QStringLiteral("a")), 8000);
    QVERIFY2(clock.elapsed() < 7000, qPrintable(QString::number(clock.elapsed())));

    before = m_scheduler.requests();
    QTest::qWait(2000);
    const int answering = m_scheduler.requests() - before;
    QVERIFY2(answering >= 10, qPrintable(QString::number(answering)));
}

QTEST_GUILESS_MAIN(TestCupsAnswers)
#include "tst_cups_answers.moc"
