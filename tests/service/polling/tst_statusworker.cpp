#include "FakeUsbBus.h"
#include "StatusFile.h"
#include "TrdGetPrinterStatus.h"

#include "Replies.h"
#include "SimPrinter.h"
#include "StubProgram.h"
#include "WorkerThread.h"

#include <QtTest>

#include <libusb.h>

namespace {

const char kUsbPort[] = "Vonu/VP4095?serial=AB12";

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

FakeUsbDeviceSpec usbDevice(uint16_t pid = 0x01F4)
{
    FakeUsbDeviceSpec d;
    d.vendorId = 0x2F5A;
    d.productId = pid;
    d.serial = "AB12CD";
    return d;
}

std::vector<unsigned char> usbReply(quint8 status)
{
    const QByteArray r = Replies::plain(status).mid(7);
    return std::vector<unsigned char>(r.begin(), r.end());
}

stPrinterManager entryAt(const PrinterList &list, int index)
{
    stPrinterManager m;
    list.copyEntry(index, m);
    return m;
}

int controlCount(const FakeUsbBus &bus)
{
    int n = 0;
    for (const FakeUsbRequest &r : bus.requests())
        n += r.kind == FakeUsbRequest::Control;
    return n;
}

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
    void networkPrinterOfflineAtTheSixthFailure();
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
}

void TestStatusWorker::schedule_data()
{
    QTest::addColumn<int>("connection");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("lpstat");
    QTest::addColumn<bool>("poll");
    QTest::addColumn<int>("period");
    QTest::addColumn<bool>("lpstatRun");

    const QString printing = "printer Q is now printing Q-12.  enabled since Mon\n";
    const QString idle = "printer Q is idle.  enabled since Mon\n";
    QTest::newRow("USB, off-line") << 1 << int(StatusOffline) << printing << true << 1500 << false;
    QTest::newRow("USB, ready") << 1 << int(StatusReady) << idle << true << 1500 << false;
    QTest::newRow("network, off-line") << 2 << int(StatusOffline) << idle << true << 10000 << false;
    QTest::newRow("network, busy") << 2 << int(StatusBusy) << idle << true << 1000 << false;
    QTest::newRow("network, ready, CUPS printing") << 2 << int(StatusReady) << printing << true << 1000 << true;
    QTest::newRow("network, ready, CUPS idle") << 2 << int(StatusReady) << idle << false << 100 << true;
    QTest::newRow("network, ready, PRINTING in capitals")
        << 2 << int(StatusReady) << "printer Q is PRINTING\n" << true << 1000 << true;
    QTest::newRow("network, ready, Chinese status line")
        << 2 << int(StatusReady) << QString::fromUtf8("打印机 Q 正在打印 Q-3。\n") << true << 1000 << true;
    QTest::newRow("network, ready, printing only on the second line")
        << 2 << int(StatusReady) << idle + printing << false << 100 << true;
    QTest::newRow("network, ready, no output") << 2 << int(StatusReady) << "" << false << 100 << true;
}

void TestStatusWorker::schedule()
{
    QFETCH(int, connection);
    QFETCH(int, status);
    QFETCH(QString, lpstat);
    QFETCH(bool, poll);
    QFETCH(int, period);
    QFETCH(bool, lpstatRun);

    QVERIFY(StubProgram::setOutput(m_bin, "lpstat", lpstat.toUtf8()));
    StubProgram::forgetArgs(m_bin, "lpstat");

    PrinterList list;
    stPrinterManager m = connection == 1 ? usbEntry("Q", status) : netEntry("Q", status);
    list.replace({netEntry("other"), m});
    TrdGetPrinterStatus worker;
    worker.Init(1, &list);
    int got = -1;
    QCOMPARE(worker.CheckNeedStatus(got), poll);
    QCOMPARE(got, period);

    QCOMPARE(StubProgram::lastArgs(m_bin, "lpstat"),
             lpstatRun ? QByteArray("-p\nQ\n") : QByteArray("<not run>"));
}

void TestStatusWorker::networkPrinterOfflineAtTheSixthFailure()
{
    SimPrinter sim;
    QVERIFY(sim.start({"--reply", sim.file("reply")})); // no file yet: silent
    putStatusFile("net-fail");

    PrinterList list;
    list.replace({netEntry("net-fail", StatusBusy)});
    stStatusTiming timing;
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
    QCOMPARE(maxFailWhileBusy, 5);
    QCOMPARE(m.stState.enCurrentStatus, int(StatusOffline));
    QCOMPARE(m.stState.iFailCount, 0);
    QVERIFY(!StatusFile::exists("net-fail"));
    QVERIFY(sim.received().size() >= 6);

    // One good reply brings it back.
    QVERIFY(sim.writeFile("reply", Replies::plain(2)));
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, int(StatusBusy), 5000);
    QCOMPARE(entryAt(list, 0).stState.iFailCount, 0);
    QVERIFY(StatusFile::exists("net-fail"));
}

void TestStatusWorker::usbPrinterGone_data()
{
    QTest::addColumn<QString>("bus");
    QTest::addColumn<bool>("reset");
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
    QCOMPARE(s.iFailCount, 0);
}

void TestStatusWorker::resultForAReplacedQueueIsDropped()
{
    FakeUsbBus fake;
    fake.setControlReply(fake.addDevice(usbDevice()), 0xA1, 0x33, usbReply(0));
    PrinterList list;
    list.replace({usbEntry("queue-a")});
    stStatusTiming timing;
    timing.iUsbPeriod = 800;
    WorkerThread<TrdGetPrinterStatus> run(new TrdGetPrinterStatus(nullptr, &fake, timing));
    run.worker()->Init(0, &list);
    run.start();
    QTRY_COMPARE_WITH_TIMEOUT(controlCount(fake), 1, 5000);

    // While the worker waits, the queue is deleted and another takes the
    // index; the new one is not to be polled.
    stPrinterManager b = usbEntry("queue-b");
    b.bNeedStatus = false;
    list.replace({b});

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
    WorkerThread<TrdGetPrinterStatus> usb(new TrdGetPrinterStatus(nullptr, &fake, timing));
    WorkerThread<TrdGetPrinterStatus> net(new TrdGetPrinterStatus(nullptr, &fake, timing));
    usb.worker()->Init(0, &list);
    net.worker()->Init(1, &list);
    usb.start();
    net.start();

    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, int(StatusPrinting), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 1).stState.enCurrentStatus, int(StatusBusy), 5000);
    QCOMPARE(entryAt(list, 1).stState.listErrorCode, QList<enErrorStatus> {enErrorStatus(11)});
    QCOMPARE(StatusFile::read("e2e-net", 4096), Replies::plain(2, {0x110D}));
    QCOMPARE(StatusFile::read("e2e-usb", 4096), Replies::plain(16));

    // The printers change; the list and the files follow.
    QVERIFY(sim.writeFile("reply", Replies::plain(16)));
    fake.setControlReply(dev, 0xA1, 0x33, usbReply(2));
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 1).stState.enCurrentStatus, int(StatusPrinting), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(entryAt(list, 0).stState.enCurrentStatus, int(StatusBusy), 5000);
    QVERIFY(entryAt(list, 1).stState.listErrorCode.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(StatusFile::read("e2e-net", 4096), Replies::plain(16), 2000);
    QTRY_COMPARE_WITH_TIMEOUT(StatusFile::read("e2e-usb", 4096), Replies::plain(2), 2000);
}

QTEST_GUILESS_MAIN(TestStatusWorker)
#include "tst_statusworker.moc"
