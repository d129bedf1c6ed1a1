/*
 * Drives TrdGetPrinterStatus's two UDP status polls against a SimPrinter process, then checks the
 * return code, the printer state left behind, the status file and the request datagram the
 * simulator received. Each data row supplies simulator flags and a reply. The test builds a
 * stPrinterManager that starts in StatusBusy, hands it to the worker and polls with a 500 ms reply
 * timeout. Failing rows expect StatusBusy unchanged, so a different status proves decoding ran.
 * initTestCase sets the root and log environment to a temporary directory before any test runs.
 */
#include "StatusFile.h"
#include "TrdGetPrinterStatus.h"

#include "Replies.h"
#include "SimPrinter.h"

#include <QtTest>

namespace {

// The exact bytes the plain poll must send, compared with the first datagram the simulator saw.
const QByteArray kPlainRequest = QByteArray::fromHex("A5000C50E074080300000000000000");

QByteArray fileOf(const QString &queue)
{
    QFile f(StatusFile::path(queue));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

} // namespace

class TestUdpStatus : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void plainPoll_data();
    void plainPoll();
    void ktrwPoll_data();
    void ktrwPoll();

private:
    QTemporaryDir m_root;
};

void TestUdpStatus::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Set before any worker is constructed, so the status files the tests remove and read are
    // expected under m_root.
    qputenv("VONU_M9T4_ROOT", m_root.path().toLocal8Bit());
    qputenv("VONU_LOG_DIR", m_root.filePath("nolog").toLocal8Bit());
}

void TestUdpStatus::plainPoll_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("status");

    // One decodable plain reply reused by most rows; its 8000 is the toner value checked on
    // success and 0x110D its single error entry.
    const QByteArray printing = Replies::plain(16, {0x110D}, 8000);
    QTest::newRow("reply decoded") << QStringList() << printing << "127.0.0.1" << 0
                                   << int(StatusPrinting);
    QTest::newRow("host name resolved") << QStringList() << printing << "localhost" << 0
                                        << int(StatusPrinting);
    // This row and the next mark the length threshold: a 7-byte datagram gives -5 and no file,
    // while 8 bytes are kept as received and fail only in decoding with -1.
    QTest::newRow("7 bytes are no reply") << QStringList() << printing.left(7) << "127.0.0.1"
                                          << -5 << int(StatusBusy);
    QTest::newRow("8 bytes reach the decoder") << QStringList() << printing.left(8)
                                               << "127.0.0.1" << -1 << int(StatusBusy);
    QTest::newRow("silent printer") << QStringList {"--silent"} << printing << "127.0.0.1"
                                    << -5 << int(StatusBusy);
    // A reply from an address other than the polled one must be dropped, giving the same -5 as a
    // silent printer.
    QTest::newRow("reply from another address ignored")
        << QStringList {"--reply-from", "127.0.0.2"} << printing << "127.0.0.1" << -5
        << int(StatusBusy);
    // Empty and unresolvable hosts fail with -1 before anything is sent; plainPoll checks that the
    // simulator received nothing.
    QTest::newRow("empty host") << QStringList() << printing << "" << -1 << int(StatusBusy);
    QTest::newRow("host name that does not resolve")
        << QStringList() << printing << "no-such-printer.invalid" << -1 << int(StatusBusy);
}

void TestUdpStatus::plainPoll()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QByteArray, reply);
    QFETCH(QString, host);
    QFETCH(int, result);
    QFETCH(int, status);

    SimPrinter sim;
    QVERIFY(sim.writeFile("reply", reply));
    // The reply file argument is appended after whatever flags the row gives.
    QVERIFY(sim.start(simArgs << "--reply" << sim.file("reply")));

    stStatusTiming timing;
    // A short timeout keeps the rows that get no reply quick.
    timing.iReplyTimeout = 500;
    TrdGetPrinterStatus worker(nullptr, nullptr, timing);
    stPrinterManager printer;
    printer.stInfo.strName = "net-plain";
    // Removed first, so a file left by an earlier row cannot pass the file check.
    QFile::remove(StatusFile::path(printer.stInfo.strName));
    printer.stInfo.enType = "Vonu VP4001";
    printer.stInfo.iConnectType = 2;
    // The start value that failing rows expect to find unchanged.
    printer.stState.enCurrentStatus = StatusBusy;
    worker.setCurrentPrinter(printer);

    QCOMPARE(worker.GetPrinterStatusUDP(host, false), result);
    QCOMPARE(worker.currentPrinter().stState.enCurrentStatus, status);
    if (result == 0) {
        QCOMPARE(worker.currentPrinter().stState.dwRemainingToner, 8000ull);
        QCOMPARE(worker.currentPrinter().stState.listErrorCode.size(), 1);
    }
    // A received reply is written before decoding; the datagram is the file,
    // its own first 7 bytes being the prefix.
    const bool received = result == 0 || reply.size() == 8;
    if (received)
        QCOMPARE(fileOf(printer.stInfo.strName), reply);
    else
        QVERIFY(!StatusFile::exists(printer.stInfo.strName));
    // Rows whose host resolves must have sent exactly kPlainRequest; the unresolvable host is
    // recognised by "invalid" in its name.
    if (!host.isEmpty() && !host.contains("invalid")) {
        QVERIFY(sim.waitForReceived(1));
        QCOMPARE(sim.received().first(), kPlainRequest);
    } else {
        QVERIFY(sim.received().isEmpty());
    }
}

void TestUdpStatus::ktrwPoll_data()
{
    QTest::addColumn<QStringList>("simArgs");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<int>>("errors");

    // Error 0x1203 is expected to give error code 2 and StatusSleeping; in the next row code 0
    // adds no list entry.
    QTest::newRow("reply decoded") << QStringList() << Replies::ktrwData(4, {0x1203}) << 0
                                   << int(StatusSleeping) << QList<int> {2};
    QTest::newRow("error code 0 adds nothing") << QStringList() << Replies::ktrwData(1, {0})
                                               << 0 << int(StatusReady) << QList<int> {};
    QTest::newRow("wrong SN") << QStringList {"--ktrw-bad-sn"} << Replies::ktrwData(1) << -5
                              << int(StatusBusy) << QList<int> {};
    // The first data byte is forced to 1 so that the result byte is nonzero.
    QTest::newRow("result byte not 0") << QStringList() << QByteArray(1, '\1') + Replies::ktrwData(1).mid(1)
                                       << -5 << int(StatusBusy) << QList<int> {};
    QTest::newRow("silent printer") << QStringList {"--silent"} << Replies::ktrwData(1) << -5
                                    << int(StatusBusy) << QList<int> {};
}

void TestUdpStatus::ktrwPoll()
{
    QFETCH(QStringList, simArgs);
    QFETCH(QByteArray, data);
    QFETCH(int, result);
    QFETCH(int, status);
    QFETCH(QList<int>, errors);

    SimPrinter sim;
    QVERIFY(sim.writeFile("ktrw", data));
    QVERIFY(sim.start(simArgs << "--ktrw-data" << sim.file("ktrw")));

    stStatusTiming timing;
    timing.iReplyTimeout = 500;
    TrdGetPrinterStatus worker(nullptr, nullptr, timing);
    stPrinterManager printer;
    printer.stInfo.strName = "net-ktrw";
    printer.stInfo.enType = "Vonu TS1002";
    printer.stInfo.iConnectType = 2;
    printer.stState.enCurrentStatus = StatusBusy;
    worker.setCurrentPrinter(printer);
    QFile::remove(StatusFile::path("net-ktrw"));

    QCOMPARE(worker.GetPrinterStatusUDP_Tamsu("127.0.0.1"), result);
    const stPrinterState &state = worker.currentPrinter().stState;
    QCOMPARE(state.enCurrentStatus, status);
    QList<int> got;
    // listErrorCode holds enErrorStatus values; they are converted to int to compare with the
    // row's QList<int>.
    for (enErrorStatus e : state.listErrorCode)
        got << int(e);
    QCOMPARE(got, errors);
    if (result == 0) {
        QCOMPARE(state.iNumberOfError, 1);
        // On success the file holds a 7-byte zero prefix, then a 28-byte header starting with
        // "KTRW", then the data unchanged, so the data starts at offset 35.
        const QByteArray file = fileOf("net-ktrw");
        QCOMPARE(file.left(7), QByteArray(7, '\0'));
        QCOMPARE(file.mid(7, 4), QByteArray("KTRW"));
        QCOMPARE(file.mid(7 + 28), data);
    } else {
        QVERIFY(!StatusFile::exists("net-ktrw"));
    }

    // Checked for failing rows too: the request must have been sent before any reply could be
    // rejected.
    QVERIFY(sim.waitForReceived(1));
    const QByteArray request = sim.received().first();
    // A 39-byte request: magic at offset 0, a fixed 12-byte field at 16 and a fixed tail from 28.
    QCOMPARE(request.size(), 39);
    QCOMPARE(request.left(4), QByteArray("KTRW"));
    QCOMPARE(request.mid(16, 12), QByteArray::fromHex("0015" "50A1010100050156" "0001"));
    QCOMPARE(request.mid(28), QByteArray::fromHex("050006000700090" "00C001D"));
}

QTEST_GUILESS_MAIN(TestUdpStatus)
#include "tst_udpstatus.moc"
