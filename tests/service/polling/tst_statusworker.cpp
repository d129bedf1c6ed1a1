#include "FakeUsbBus.h"
#include "StatusFile.h"
#include "TrdGetPrinterStatus.h"

#include "Replies.h"
#include "SimPrinter.h"
#include "StubProgram.h"
#include "WorkerThread.h"
#include "../decode/ReplyBuilder.h"

#include <QtTest>

#include <libusb.h>

namespace {

// The USB entries' port, in the form vendor/model?serial=; pollFollowsConnectionAndModel builds
// the same form for other models.
const char kUsbPort[] = "Vonu/VP4095?serial=AB12";

// USB entries start with bNeedStatus set, so the worker polls them.
stPrinterManager usbEntry(const QString &name, int status = StatusOffline)
{
    stPrinterManager m;
    m.stInfo.strName = name;
    m.stInfo.enType = "Vonu VP4095";
    m.stInfo.iConnectType = 1;
    m.stInfo.strPort = kUsbPort;
    m.stInfo.strURI = QStringLiteral("usb://") + kUsbPort;
    m.stState.enCurrentStatus = status;
    m.bNeedStatus = true;
    return m;
}

// Network entries also start marked for polling and point at the local SimPrinter.
stPrinterManager netEntry(const QString &name, int status = StatusOffline)
{
    stPrinterManager m;
    m.stInfo.strName = name;
    m.stInfo.enType = "Vonu VP4001";
    m.stInfo.iConnectType = 2;
    m.stInfo.strPort = "127.0.0.1";
    m.stInfo.strURI = "socket://127.0.0.1";
    m.stState.enCurrentStatus = status;
    m.bNeedStatus = true;
    return m;
}

// The product id picks which model the device shows; usbPrinterGone passes another id to offer a
// device of a different model.
FakeUsbDeviceSpec usbDevice(uint16_t pid = 0x01F4)
{
    FakeUsbDeviceSpec d;
    d.vendorId = 0x2F5A;
    d.productId = pid;
    d.serial = "AB12CD";
    return d;
}

// The USB answer is the plain reply without its first 7 bytes. The status file still ends up
// holding the full plain reply, as usbAndNetworkPrintersKeptCurrent checks.
std::vector<unsigned char> usbReply(quint8 status)
{
    const QByteArray r = Replies::plain(status).mid(7);
    return std::vector<unsigned char>(r.begin(), r.end());
}

// An index outside the list gives a default entry, because the result of copyEntry is not checked.
stPrinterManager entryAt(const PrinterList &list, int index)
{
    stPrinterManager m;
    list.copyEntry(index, m);
    return m;
}

int controlCount(const FakeUsbBus &bus)
{
    return int(bus.requests(FakeUsbRequest::Control).size());
}

// Writes 8 zero bytes so a test can see the worker delete the file.
void putStatusFile(const QString &queue)
{
    const unsigned char old[8] = {};
    QVERIFY(StatusFile::write(queue, old, sizeof old));
}

} // namespace

class TestStatusWorker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void schedule_data();
    void schedule();
    void pollFollowsConnectionAndModel_data();
    void pollFollowsConnectionAndModel();
    void networkPrinterOfflineAtTheSixthFailure();
    void statusFileFollowsRepliesAfterOfflineReset_data();
    void statusFileFollowsRepliesAfterOfflineReset();
    void usbPrinterGone_data();
    void usbPrinterGone();
    void resultForAReplacedQueueIsDropped();
    void usbAndNetworkPrintersKeptCurrent();

private:
    QTemporaryDir m_root;
    QDir m_bin;
};

void TestStatusWorker::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("VONU_M9T4_ROOT", m_root.path().toLocal8Bit());
    qputenv("VONU_LOG_DIR", m_root.filePath("nolog").toLocal8Bit());

    QVERIFY(QDir(m_root.path()).mkpath("bin"));
    m_bin = QDir(m_root.filePath("bin"));
    QVERIFY(StubProgram::install(m_bin, "lpstat"));
    StubProgram::putFirstOnPath(m_bin);
    // No scheduler: the machine's own is never asked.
    qputenv("CUPS_SERVER", m_root.filePath("no-cupsd.sock").toLocal8Bit());
}

void TestStatusWorker::schedule_data()
{
    QTest::addColumn<int>("connection");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("poll");
    QTest::addColumn<int>("period");

    // Whether CUPS shows a ready queue printing is asked of a real scheduler
    // in tst_service_cups_printing_check; here none answers.
    QTest::newRow("USB, off-line") << 1 << int(StatusOffline) << true << 1500;
    QTest::newRow("USB, ready") << 1 << int(StatusReady) << true << 1500;
    QTest::newRow("network, off-line") << 2 << int(StatusOffline) << true << 10000;
    QTest::newRow("network, busy") << 2 << int(StatusBusy) << true << 1000;
    QTest::newRow("network, ready, no scheduler answers") << 2 << int(StatusReady) << false << 100;
}

void TestStatusWorker::schedule()
{
    QFETCH(int, connection);
    QFETCH(int, status);
    QFETCH(bool, poll);
    QFETCH(int, period);

    // The stub is given output that would show Q printing and its record is cleared, so the last
    // check proves lpstat never ran.
    QVERIFY(StubProgram::setOutput(m_bin, "lpstat", "printer Q now printing Q-12.  enabled since Mon\n"));
    StubProgram::forgetArgs(m_bin, "lpstat");

    PrinterList list;
    stPrinterManager m = connection == 1 ? usbEntry("Q", status) : netEntry("Q", status);
    // The entry under test sits at index 1, matching Init(1, ...), so the entry at 0 must not be
    // the one judged.
    list.replace({netEntry("other"), m});
    TrdGetPrinterStatus worker;
    worker.Init(1, &list);
    int got = -1;
    QCOMPARE(worker.CheckNeedStatus(got), poll);
    QCOMPARE(got, period);
    // The question goes to the scheduler in-process; no program is started.
    QCOMPARE(StubProgram::lastArgs(m_bin, "lpstat"), QByteArray("<not run>"));
}

void TestStatusWorker::pollFollowsConnectionAndModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("connection");
    QTest::addColumn<QByteArray>("plainReply"); // what a plain UDP poll gets
    QTest::addColumn<QByteArray>("request");    // USB: type and request; UDP: first bytes
    QTest::addColumn<int>("status");

    // Every row's reply carries the single error 0x110D, so each row expects one entry in
    // listErrorCode.
    const QByteArray plain = Replies::plain(16, {0x110D});
    replybuilder::PlainReply tovrel;
    tovrel.tovrel = true;
    tovrel.status = 16;
    tovrel.errors = {0x110D};
    const QByteArray udpPlain = QByteArray::fromHex("A5000C50E074080300000000000000");

    // USB rows give the request type and request of the first control transfer; network rows give
    // the start of the first datagram. Tamsu models are answered with KTRW data 4 and end up
    // sleeping, while the others decode status 16 as printing.
    QTest::newRow("USB: class request") << "Vonu VP4095" << 1 << plain
                                        << QByteArray::fromHex("A133") << int(StatusPrinting);
    QTest::newRow("USB, Tamsu family: vendor request")
        << "Vonu TS1002" << 1 << plain << QByteArray::fromHex("C101") << int(StatusSleeping);
    QTest::newRow("network: plain request") << "Vonu VP4001" << 2 << plain << udpPlain
                                            << int(StatusPrinting);
    QTest::newRow("network, Tovrel family: its reply layout")
        << "Vonu TI2001" << 2 << tovrel.bytes() << udpPlain << int(StatusPrinting);
    QTest::newRow("network, Tamsu family: KTRW request")
        << "Vonu TS1002" << 2 << plain << QByteArray("KTRW") << int(StatusSleeping);
}

// One worker pass picks the request and the decoder from the entry's
// connection and model.
void TestStatusWorker::pollFollowsConnectionAndModel()
{
    QFETCH(QString, model);
    QFETCH(int, connection);
    QFETCH(QByteArray, plainReply);
    QFETCH(QByteArray, request);
    QFETCH(int, status);

    SimPrinter sim;
    QVERIFY(sim.writeFile("reply", plainReply));
    QVERIFY(sim.writeFile("ktrw", Replies::ktrwData(4, {0x1203})));
    QVERIFY(sim.start({"--reply", sim.file("reply"), "--ktrw-data", sim.file("ktrw")}));
    FakeUsbBus fake;
    // Both product ids answer the class request with the plain reply from byte 7 on, and the
    // vendor request with a KTRW frame. The model on the entry alone therefore decides which
    // request is sent.
    const std::vector<unsigned char> usbPlain(plainReply.begin() + 7, plainReply.end());
    const QByteArray frame = Replies::ktrwUsbFrame(Replies::ktrwData(4, {0x1203}));
    for (uint16_t pid : {uint16_t(0x01F4), uint16_t(0x0108)}) {
        const size_t dev = fake.addDevice(usbDevice(pid));
        fake.setControlReply(dev, 0xA1, 0x33, usbPlain);
        fake.setControlReply(dev, 0xC1, 0x01, std::vector<unsigned char>(frame.begin(), frame.end()));
    }

    stPrinterManager m = connection == 1 ? usbEntry("choice") : netEntry("choice");
    m.stInfo.enType = model;
    if (connection == 1) {
        // For example, Vonu TS1002 gives Vonu/TS1002?serial=AB12.
        m.stInfo.strPort = model.section(' ', 0, 0) + "/" + model.section(' ', 1) + "?serial=AB12";
        m.stInfo.strURI = "usb://" + m.stInfo.strPort;
    }
    PrinterList list;
    list.replace({m});
    // Short periods and a 300 reply timeout let several passes finish inside the five-second wait.
    stStatusTiming timing;
    timing.iUsbPeriod = 100;
    timing.iOfflinePeriod = 100;
    timing.iReplyTimeout = 300;
    WorkerThread<TrdGetPrinterStatus> run(new TrdGetPrinterStatus(nullptr, &fake, timing));
    run.worker()->Init(0, &list);
    run.start();

    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, status, 5000);
    QCOMPARE(entryAt(list, 0).stState.listErrorCode.size(), 1);
    if (connection == 1) {
        const std::vector<FakeUsbRequest> sent = fake.requests(FakeUsbRequest::Control);
        QVERIFY(!sent.empty());
        // The first control transfer's request type and request, taken as two bytes, must match
        // the row, A133 or C101.
        QCOMPARE(QByteArray(1, char(sent.front().requestType)) + char(sent.front().request),
                 request);
        QVERIFY(sim.received().isEmpty());
    } else {
        QVERIFY(!sim.received().isEmpty());
        QCOMPARE(sim.received().first().left(request.size()), request);
        QVERIFY(fake.requests(FakeUsbRequest::Control).empty());
    }
}

void TestStatusWorker::networkPrinterOfflineAtTheSixthFailure()
{
    SimPrinter sim;
    QVERIFY(sim.start({"--reply", sim.file("reply")})); // no file yet: silent
    putStatusFile("net-fail");

    PrinterList list;
    list.replace({netEntry("net-fail", StatusBusy)});
    stStatusTiming timing;
    // Each poll waits 100 for a reply, and the next busy poll follows after 100, so six failures
    // take well under the ten-second limit.
    timing.iActivePeriod = 100;
    timing.iOfflinePeriod = 400;
    timing.iReplyTimeout = 100;
    WorkerThread<TrdGetPrinterStatus> run(new TrdGetPrinterStatus(nullptr, nullptr, timing));
    run.worker()->Init(0, &list);
    run.start();

    // It keeps its last state while the failures count up to five.
    int maxFailWhileBusy = 0;
    QElapsedTimer clock;
    clock.start();
    stPrinterManager m;
    for (;;) {
        // Reads the entry every 10 ms until its state leaves busy, recording the highest fail
        // count seen before that.
        m = entryAt(list, 0);
        if (m.stState.enCurrentStatus != StatusBusy)
            break;
        // The sixth poll deletes the file before its result is written back.
        if (m.stState.iFailCount <= 4)
            QVERIFY(StatusFile::exists("net-fail"));
        maxFailWhileBusy = qMax(maxFailWhileBusy, m.stState.iFailCount);
        QVERIFY2(clock.elapsed() < 10000, "printer never declared off-line");
        QThread::msleep(10);
    }
    // Five failures are counted while the entry stays busy. At the sixth it goes off-line, the
    // count resets to 0 and the file is deleted, and at least six polls reached the printer.
    QCOMPARE(maxFailWhileBusy, 5);
    QCOMPARE(m.stState.enCurrentStatus, int(StatusOffline));
    QCOMPARE(m.stState.iFailCount, 0);
    QVERIFY(!StatusFile::exists("net-fail"));
    QVERIFY(sim.received().size() >= 6);

    // One good reply brings it back.
    QVERIFY(sim.writeFile("reply", Replies::plain(2)));
    // Raw status 2 decodes as busy. The good reply also clears the fail count and writes the file
    // again.
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, int(StatusBusy), 5000);
    QCOMPARE(entryAt(list, 0).stState.iFailCount, 0);
    QVERIFY(StatusFile::exists("net-fail"));
}

void TestStatusWorker::statusFileFollowsRepliesAfterOfflineReset_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("replyFile"); // what the printer answers from
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<int>("skip"); // leading bytes of the file that vary per reply
    QTest::addColumn<int>("statusA");

    QTest::newRow("plain") << "Vonu VP4001" << "reply" << Replies::plain(16) << Replies::plain(2) << 0
                           << int(StatusPrinting);

    replybuilder::PlainReply tovrel;
    tovrel.tovrel = true;
    tovrel.status = 16;
    const QByteArray ta = tovrel.bytes();
    tovrel.status = 2;
    QTest::newRow("Tovrel") << "Vonu TI2001" << "reply" << ta << tovrel.bytes() << 0 << int(StatusPrinting);

    // The file holds 7 zero bytes and the frame, whose header echoes the
    // request's serial number; the data from frame byte 28 are the reply's.
    // Raw 2 is "Initialize" in the Tamsu map, 3 busy.
    QTest::newRow("KTRW") << "Vonu TS1002" << "ktrw" << Replies::ktrwData(2) << Replies::ktrwData(3) << 35
                          << int(StatusInitialize);
}

// Reply A is written and remembered, the printer goes silent and is reset
// off-line (file deleted), comes back with B, then with A again: the file
// follows every step, so the assistant never keeps showing B.
void TestStatusWorker::statusFileFollowsRepliesAfterOfflineReset()
{
    QFETCH(QString, model);
    QFETCH(QString, replyFile);
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(int, skip);
    QFETCH(int, statusA);

    const QString queue = "follow";
    // The status file's content with the varying header skipped. For KTRW that is 35 bytes: 7 zero
    // bytes plus 28 bytes of frame header.
    auto fileData = [&]() { return StatusFile::read(queue, 4096).mid(skip); };
    // Starts without any file left by an earlier row.
    QFile::remove(StatusFile::path(queue));
    SimPrinter sim;
    QVERIFY(sim.writeFile(replyFile, a));
    // Both reply files are named so one command line serves every row; only the row's replyFile is
    // written.
    QVERIFY(sim.start({"--reply", sim.file("reply"), "--ktrw-data", sim.file("ktrw")}));

    PrinterList list;
    stPrinterManager m = netEntry(queue, StatusBusy);
    m.stInfo.enType = model;
    list.replace({m});
    stStatusTiming timing;
    timing.iActivePeriod = 100;
    timing.iOfflinePeriod = 100;
    timing.iReplyTimeout = 100;
    WorkerThread<TrdGetPrinterStatus> run(new TrdGetPrinterStatus(nullptr, nullptr, timing));
    run.worker()->Init(0, &list);
    run.start();

    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, statusA, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(fileData(), a, 2000);

    // Removing the reply file makes the simulated printer silent, which leads to the off-line
    // reset and the deleted file.
    QVERIFY(QFile::remove(sim.file(replyFile)));
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, int(StatusOffline), 10000);
    QVERIFY(!StatusFile::exists(queue));

    // After the reset the file must be made again from b.
    QVERIFY(sim.writeFile(replyFile, b));
    QTRY_COMPARE_WITH_TIMEOUT(fileData(), b, 5000);

    // Going back to a must replace b in the file as well, not only in the list.
    QVERIFY(sim.writeFile(replyFile, a));
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, statusA, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(fileData(), a, 2000);
}

void TestStatusWorker::usbPrinterGone_data()
{
    QTest::addColumn<QString>("bus");
    QTest::addColumn<bool>("reset");
    // Rows marked reset expect the entry reset to off-line with its errors and file gone. In the
    // other rows a failing transfer or an undecodable reply leaves the last state in place over
    // the awaited passes.
    QTest::newRow("unplugged (-5)") << "other-model" << true;
    QTest::newRow("no longer opens (-4)") << "no-open" << true;
    QTest::newRow("transfer fails") << "pipe" << false;
    QTest::newRow("reply does not decode") << "garbage" << false;
}

void TestStatusWorker::usbPrinterGone()
{
    QFETCH(QString, bus);
    QFETCH(bool, reset);

    FakeUsbBus fake;
    // other-model offers only a device with another product id, so no device of the entry's model
    // is there.
    FakeUsbDeviceSpec d = usbDevice(bus == "other-model" ? 0x0100 : 0x01F4);
    if (bus == "no-open")
        d.openError = LIBUSB_ERROR_NO_DEVICE;
    const size_t dev = fake.addDevice(d);
    if (bus == "pipe")
        fake.setControlReply(dev, 0xA1, 0x33, {}, LIBUSB_ERROR_PIPE);
    if (bus == "garbage")
        fake.setControlReply(dev, 0xA1, 0x33, {1, 2, 3});

    const QString name = "usb-gone";
    putStatusFile(name);
    PrinterList list;
    stPrinterManager m = usbEntry(name, StatusPrinting);
    // Errors, error count and vendor name are set so a reset (errors cleared) can be told from a
    // kept state, and so the test can check that the vendor name survives both.
    m.stState.listErrorCode = {enErrorStatus(11)};
    m.stState.iNumberOfError = 1;
    m.stState.strVenderName = "kept";
    list.replace({m});

    stStatusTiming timing;
    timing.iUsbPeriod = 100;
    {
        WorkerThread<TrdGetPrinterStatus> run(new TrdGetPrinterStatus(nullptr, &fake, timing));
        run.worker()->Init(0, &list);
        run.start();
        // The second poll starts after the first result was written back.
        QTRY_VERIFY_WITH_TIMEOUT(fake.contextsMade() >= 2, 5000);
    }
    const stPrinterState s = entryAt(list, 0).stState;
    if (reset) {
        QCOMPARE(s.enCurrentStatus, int(StatusOffline));
        QVERIFY(s.listErrorCode.isEmpty());
        QCOMPARE(s.iNumberOfError, 0);
        QVERIFY(!StatusFile::exists(name));
    } else {
        QCOMPARE(s.enCurrentStatus, int(StatusPrinting));
        QCOMPARE(s.listErrorCode.size(), 1);
    }
    QCOMPARE(s.strVenderName, QStringLiteral("kept"));
    // In every row the fail count stays 0, so USB failures are not counted as network failures
    // are.
    QCOMPARE(s.iFailCount, 0);
}

void TestStatusWorker::resultForAReplacedQueueIsDropped()
{
    FakeUsbBus fake;
    fake.setControlReply(fake.addDevice(usbDevice()), 0xA1, 0x33, usbReply(0));
    PrinterList list;
    list.replace({usbEntry("queue-a")});
    stStatusTiming timing;
    // A long period keeps the worker waiting between its first and second poll while the list is
    // replaced.
    timing.iUsbPeriod = 800;
    WorkerThread<TrdGetPrinterStatus> run(new TrdGetPrinterStatus(nullptr, &fake, timing));
    run.worker()->Init(0, &list);
    run.start();
    // Exactly one control transfer means the first poll of queue-a has been sent.
    QTRY_COMPARE_WITH_TIMEOUT(controlCount(fake), 1, 5000);

    // While the worker waits, the queue is deleted and another takes the
    // index; the new one is not to be polled.
    stPrinterManager b = usbEntry("queue-b");
    b.bNeedStatus = false;
    list.replace({b});

    // After two seconds the entry is still queue-b as it was made: off-line, with no vendor name
    // and no status file. There is also no second transfer, so neither queue-a's result nor a new
    // poll touched it.
    QTest::qWait(2000);
    const stPrinterManager now = entryAt(list, 0);
    QCOMPARE(now.stInfo.strName, QStringLiteral("queue-b"));
    QCOMPARE(now.stState.enCurrentStatus, int(StatusOffline));
    QVERIFY(now.stState.strVenderName.isEmpty());
    QCOMPARE(controlCount(fake), 1);
    QVERIFY(!StatusFile::exists("queue-b"));
}

void TestStatusWorker::usbAndNetworkPrintersKeptCurrent()
{
    SimPrinter sim;
    QVERIFY(sim.writeFile("reply", Replies::plain(2, {0x110D})));
    QVERIFY(sim.start({"--reply", sim.file("reply")}));
    FakeUsbBus fake;
    const size_t dev = fake.addDevice(usbDevice());
    fake.setControlReply(dev, 0xA1, 0x33, usbReply(16));

    PrinterList list;
    list.replace({usbEntry("e2e-usb"), netEntry("e2e-net")});
    stStatusTiming timing;
    timing.iUsbPeriod = 200;
    timing.iActivePeriod = 200;
    timing.iOfflinePeriod = 200;
    // Two workers share the list and the fake bus, one on each index.
    WorkerThread<TrdGetPrinterStatus> usb(new TrdGetPrinterStatus(nullptr, &fake, timing));
    WorkerThread<TrdGetPrinterStatus> net(new TrdGetPrinterStatus(nullptr, &fake, timing));
    usb.worker()->Init(0, &list);
    net.worker()->Init(1, &list);
    usb.start();
    net.start();

    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, int(StatusPrinting), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 1).stState.enCurrentStatus, int(StatusBusy), 5000);
    // The reply's error 0x110D is expected in the list as enErrorStatus(11).
    QCOMPARE(entryAt(list, 1).stState.listErrorCode, QList<enErrorStatus> {enErrorStatus(11)});
    // The network file holds the reply as sent; the USB file holds the full plain reply, although
    // the USB answer lacked its first 7 bytes.
    QCOMPARE(StatusFile::read("e2e-net", 4096), Replies::plain(2, {0x110D}));
    QCOMPARE(StatusFile::read("e2e-usb", 4096), Replies::plain(16));

    // The printers change; the list and the files follow.
    QVERIFY(sim.writeFile("reply", Replies::plain(16)));
    // The two printers swap statuses, so each entry must move to the other state.
    fake.setControlReply(dev, 0xA1, 0x33, usbReply(2));
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 1).stState.enCurrentStatus, int(StatusPrinting), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, int(StatusBusy), 5000);
    // The error from the first reply is gone once the new reply carries none.
    QVERIFY(entryAt(list, 1).stState.listErrorCode.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(StatusFile::read("e2e-net", 4096), Replies::plain(16), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(StatusFile::read("e2e-usb", 4096), Replies::plain(2), 2000);
}

QTEST_GUILESS_MAIN(TestStatusWorker)
#include "tst_statusworker.moc"
