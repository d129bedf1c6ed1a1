/*
 * Exercises the USB status and cancel paths of TrdGetPrinterStatus and TrdCheckPrinterCancel
 * against a FakeUsbBus that records every request and counts open handles and contexts. Each test
 * builds a bus from short device specs, hands it to the worker or listener, calls one entry point,
 * then checks the return code, which device got the single control transfer and whether interface
 * 0 was claimed. It also checks that nothing was left open. Status tests also check the decoded
 * state and when the status file is rewritten. The last test runs on the real libusb bus and only
 * requires a failure code.
 */
#include "FakeUsbBus.h"
#include "StatusFile.h"
#include "TrdCheckPrinterCancel.h"
#include "TrdGetPrinterStatus.h"

#include "Replies.h"

#include <QtTest>

#include <libusb.h>
#include <sys/stat.h>

namespace {

// Vendor id for every fake device; specs vary only in product id and serial.
const uint16_t kVid = 0x2F5A;
const uint16_t kPlainPid = 0x01F4; // Vonu VP4095, USB
const uint16_t kTamsuPid = 0x0108; // Vonu TS1002
// Ports give the model after the slash and an optional serial query item, matching the fake
// devices' AB12 and T1.
const char kPlainPort[] = "Vonu/VP4095?serial=AB12";
const char kTamsuPort[] = "Vonu/TS1002?serial=T1";

// "pid:serial[:flag]" with flag nopen, noserial or nodesc.
FakeUsbDeviceSpec device(const QString &text)
{
    // Missing fields come back empty from value(); for example "01F4:AB12:nopen" gives productId
    // 0x01F4, serial AB12 and an open error, and without a third field no error is set.
    const QStringList f = text.split(QLatin1Char(':'));
    FakeUsbDeviceSpec d;
    d.vendorId = kVid;
    // Parsed as base 16, so "01F4" becomes 500, equal to kPlainPid; a non-hex field yields 0.
    d.productId = static_cast<uint16_t>(f.value(0).toUInt(nullptr, 16));
    d.serial = f.value(1).toStdString();
    const QString flag = f.value(2);
    if (flag == "nopen")
        d.openError = LIBUSB_ERROR_ACCESS;
    if (flag == "noserial")
        d.serialError = LIBUSB_ERROR_PIPE;
    if (flag == "nodesc")
        d.descriptorError = LIBUSB_ERROR_IO;
    return d;
}

std::vector<unsigned char> bytes(const QByteArray &b)
{
    return std::vector<unsigned char>(b.begin(), b.end());
}

// Keeps only control transfers; claims and detaches are filtered out by kind.
std::vector<FakeUsbRequest> controls(const FakeUsbBus &bus)
{
    return bus.requests(FakeUsbRequest::Control);
}

bool claimed(const FakeUsbBus &bus)
{
    return !bus.requests(FakeUsbRequest::ClaimInterface).empty();
}

QByteArray fileOf(const QString &queue)
{
    QFile f(StatusFile::path(queue));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Overwrites a status file with other content, so a later poll shows whether it rewrote the file.
void setFile(const QString &queue, const QByteArray &content)
{
    QFile f(StatusFile::path(queue));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestUsbTransport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void deviceSelection_data();
    void deviceSelection();
    void plainAndVendorStatusRequests_data();
    void plainAndVendorStatusRequests();
    void tamsuReplyRefused_data();
    void tamsuReplyRefused();
    void transferErrorIsTheResult();
    void kernelDriverDetachedNotClaimed();
    void rewriteRulePlain();
    void rewriteRuleKtrw();
    void classCancel_data();
    void classCancel();
    void vendorCancelDoesNotClaim();
    void realBusHasNoSuchPrinter();

private:
    QTemporaryDir m_root;
};

void TestUsbTransport::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("VONU_M9T4_ROOT", m_root.path().toLocal8Bit());
    qputenv("VONU_LOG_DIR", m_root.filePath("nolog").toLocal8Bit());
}

void TestUsbTransport::deviceSelection_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("selected");

    // selected is the index of the device expected to get the one control transfer, or -1 for
    // none; with no serial item, index 0 has the wrong product id, so index 1 is the first match.
    QTest::newRow("no serial item: first device with the ids")
        << QStringList {"0100:AB12", "01F4:ZZZZ", "01F4:AB12"} << "Vonu/VP4095?" << 0 << 1;
    // Device serial AB12XYZ starts with ab12 when case is ignored, so it matches; the reverse in
    // the next row does not.
    QTest::newRow("serial compared ignoring case, as a prefix")
        << QStringList {"01F4:AB12XYZ"} << "Vonu/VP4095?serial=ab12" << 0 << 0;
    QTest::newRow("queue serial longer than the device's")
        << QStringList {"01F4:AB12"} << "Vonu/VP4095?serial=AB12XYZ" << -5 << -1;
    QTest::newRow("two matching devices: the first")
        << QStringList {"01F4:AB12-1", "01F4:AB12-2"} << kPlainPort << 0 << 0;
    // A device that fails to open or to report its serial is skipped, and the walk goes on to the
    // next device.
    QTest::newRow("unopenable device before a good one")
        << QStringList {"01F4:AB12:nopen", "01F4:AB12"} << kPlainPort << 0 << 1;
    QTest::newRow("serial unreadable before a good one")
        << QStringList {"01F4:AB12:noserial", "01F4:AB12"} << kPlainPort << 0 << 1;
    // Codes traced through the rows: -4 when the last candidate fails to open or the bus is empty,
    // -5 when devices exist but none match, -1 for an unknown model, -2 and -3 for library start
    // and list failures.
    QTest::newRow("last device with the ids fails to open")
        << QStringList {"01F4:ZZZZ", "01F4:AB12:nopen"} << kPlainPort << -4 << -1;
    QTest::newRow("empty bus") << QStringList {} << kPlainPort << -4 << -1;
    QTest::newRow("no match, last device another model")
        << QStringList {"01F4:ZZZZ", "0100:AB12"} << kPlainPort << -5 << -1;
    // Unlike open and serial errors, a descriptor error ends the search at once, even though a
    // matching device follows.
    QTest::newRow("descriptor unreadable stops the walk")
        << QStringList {"0100:X:nodesc", "01F4:AB12"} << kPlainPort << -4 << -1;
    QTest::newRow("model not in the table")
        << QStringList {"01F4:AB12"} << "Vonu/NOSUCH?serial=AB12" << -1 << -1;
    // "init" and "list" are not devices; deviceSelection turns them into bus-wide errors.
    QTest::newRow("library cannot start") << QStringList {"init"} << kPlainPort << -2 << -1;
    QTest::newRow("device list unreadable") << QStringList {"list"} << kPlainPort << -3 << -1;
}

void TestUsbTransport::deviceSelection()
{
    QFETCH(QStringList, devices);
    QFETCH(QString, port);
    QFETCH(int, result);
    QFETCH(int, selected);

    FakeUsbBus bus;
    for (const QString &d : devices) {
        if (d == "init")
            bus.setInitError(LIBUSB_ERROR_NO_MEM);
        else if (d == "list")
            bus.setListError(LIBUSB_ERROR_NO_MEM);
        else
            bus.addDevice(device(d));
    }
    TrdGetPrinterStatus worker(nullptr, &bus);
    unsigned char data[64] = {};
    unsigned int transferred = 0;
    // Calls the low-level transfer directly with class request 0xA1/0x33; only the return code and
    // the device that got the transfer are checked.
    QCOMPARE(worker.GetUSBStatus(port, 0xA1, 0x33, 0, 0, sizeof data, data, &transferred), result);

    const std::vector<FakeUsbRequest> sent = controls(bus);
    if (selected < 0) {
        QVERIFY(sent.empty());
    } else {
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(int(sent.front().device), selected);
    }
    // Every row, failing or not, must leave no handle or context open.
    QCOMPARE(bus.openHandles(), 0);
    QCOMPARE(bus.openContexts(), 0);
}

void TestUsbTransport::plainAndVendorStatusRequests_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("pid");
    QTest::addColumn<int>("requestType");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("errors");

    QTest::newRow("class request")
        << "Vonu VP4095" << kPlainPort << int(kPlainPid) << 0xA1 << 0x33 << 0
        << Replies::plain(16, {0x110D}, 8000).mid(7) << int(StatusPrinting) << 1;
    QTest::newRow("vendor request, Tamsu family")
        << "Vonu TS1002" << kTamsuPort << int(kTamsuPid) << 0xC1 << 0x01 << 0x0102
        << Replies::ktrwUsbFrame(Replies::ktrwData(4, {0x1203})) << int(StatusSleeping) << 1;
}

void TestUsbTransport::plainAndVendorStatusRequests()
{
    QFETCH(QString, model);
    QFETCH(QString, port);
    QFETCH(int, pid);
    QFETCH(int, requestType);
    QFETCH(int, request);
    QFETCH(int, value);
    QFETCH(QByteArray, reply);
    QFETCH(int, status);
    QFETCH(int, errors);

    FakeUsbBus bus;
    // The device is built from the pid in hex and the port's serial, for example "1f4:AB12";
    // lower-case hex parses the same way.
    const size_t dev = bus.addDevice(device(QString::number(pid, 16) + ":" + QUrlQuery(QUrl(port)).queryItemValue("serial")));
    bus.setControlReply(dev, requestType, request, bytes(reply));

    TrdGetPrinterStatus worker(nullptr, &bus);
    stPrinterManager printer;
    // The queue name comes from the model's second word, for example usb-VP4095.
    printer.stInfo.strName = "usb-" + model.section(' ', 1);
    printer.stInfo.enType = model;
    printer.stInfo.iConnectType = 1;
    printer.stInfo.strPort = port;
    // A nonzero fail count shows that a successful poll resets it to 0.
    printer.stState.iFailCount = 3;
    worker.setCurrentPrinter(printer);

    QCOMPARE(worker.GetPrinterStatusUSB(port), 0);
    const std::vector<FakeUsbRequest> sent = controls(bus);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(int(sent[0].requestType), requestType);
    QCOMPARE(int(sent[0].request), request);
    QCOMPARE(int(sent[0].value), value);
    QCOMPARE(int(sent[0].index), 0);
    // Both families read with wLength 1024 and a 2000 ms timeout, and neither claims the
    // interface.
    QCOMPARE(int(sent[0].length), 1024);
    QCOMPARE(sent[0].timeoutMs, 2000u);
    QVERIFY(!claimed(bus));

    const stPrinterState &state = worker.currentPrinter().stState;
    QCOMPARE(state.enCurrentStatus, status);
    QCOMPARE(state.listErrorCode.size(), errors);
    QCOMPARE(state.iFailCount, 0);
    // The file holds the 7-byte prefix and the transfer.
    QCOMPARE(fileOf(printer.stInfo.strName), QByteArray(7, '\0') + reply);
    // Only the permission bits are compared; the status file must be 0644.
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(StatusFile::path(printer.stInfo.strName)).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0644u);
}

void TestUsbTransport::tamsuReplyRefused_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Both rows start from a valid frame and break one field: the first magic byte, or byte 28,
    // which is the result byte.
    QByteArray noMagic = Replies::ktrwUsbFrame(Replies::ktrwData(1));
    noMagic[0] = 'X';
    QByteArray failed = Replies::ktrwUsbFrame(Replies::ktrwData(1));
    failed[28] = 1;
    QTest::newRow("no magic") << noMagic;
    QTest::newRow("result byte not 0") << failed;
}

void TestUsbTransport::tamsuReplyRefused()
{
    QFETCH(QByteArray, reply);
    FakeUsbBus bus;
    bus.setControlReply(bus.addDevice(device("0108:T1")), 0xC1, 0x01, bytes(reply));
    TrdGetPrinterStatus worker(nullptr, &bus);
    stPrinterManager printer;
    printer.stInfo.strName = "tamsu-refused";
    printer.stInfo.enType = "Vonu TS1002";
    printer.stState.enCurrentStatus = StatusBusy;
    worker.setCurrentPrinter(printer);
    // A refused vendor reply returns -1, leaves StatusBusy and writes no file, unlike an
    // undecodable plain reply, which is still written.
    QCOMPARE(worker.GetPrinterStatusUSB(kTamsuPort), -1);
    QCOMPARE(worker.currentPrinter().stState.enCurrentStatus, int(StatusBusy));
    QVERIFY(!StatusFile::exists("tamsu-refused"));
}

void TestUsbTransport::transferErrorIsTheResult()
{
    FakeUsbBus bus;
    // A transfer error is returned as the libusb code itself, and the handle is still closed.
    bus.setControlReply(bus.addDevice(device("01F4:AB12")), 0xA1, 0x33, {}, LIBUSB_ERROR_NOT_FOUND);
    TrdGetPrinterStatus worker(nullptr, &bus);
    QCOMPARE(worker.GetPrinterStatusUSB(kPlainPort), int(LIBUSB_ERROR_NOT_FOUND));
    QCOMPARE(bus.openHandles(), 0);
}

void TestUsbTransport::kernelDriverDetachedNotClaimed()
{
    FakeUsbBus bus;
    FakeUsbDeviceSpec spec = device("01F4:AB12");
    // With a kernel driver active, the first recorded request must be its detach, and no claim
    // follows.
    spec.kernelDriverActive = true;
    bus.setControlReply(bus.addDevice(spec), 0xA1, 0x33, bytes(Replies::plain(0).mid(7)));
    TrdGetPrinterStatus worker(nullptr, &bus);
    QCOMPARE(worker.GetPrinterStatusUSB(kPlainPort), 0);
    const std::vector<FakeUsbRequest> all = bus.requests();
    QVERIFY(!all.empty());
    QCOMPARE(int(all.front().kind), int(FakeUsbRequest::DetachKernelDriver));
    QVERIFY(!claimed(bus));
}

// Plain replies: a missing file is written and the reply remembered; after
// that only changes are.
void TestUsbTransport::rewriteRulePlain()
{
    FakeUsbBus bus;
    const size_t dev = bus.addDevice(device("01F4:AB12"));
    TrdGetPrinterStatus worker(nullptr, &bus);
    stPrinterManager printer;
    printer.stInfo.strName = "rewrite-plain";
    printer.stInfo.enType = "Vonu VP4095";
    worker.setCurrentPrinter(printer);
    // a and b differ, so a changed reply can be detected; only bytes from offset 7 are sent, and
    // the worker's zero prefix makes the file equal a.
    const QByteArray a = Replies::plain(0);
    const QByteArray b = Replies::plain(2);
    const QByteArray prefix(7, '\0');

    bus.setControlReply(dev, 0xA1, 0x33, bytes(a.mid(7)));
    QCOMPARE(worker.GetPrinterStatusUSB(kPlainPort), 0);
    QCOMPARE(fileOf("rewrite-plain"), a);
    // The same reply again; once the file is replaced by "marker", a further poll leaves "marker",
    // so an unchanged reply is not rewritten even though the file differs from it.
    QCOMPARE(worker.GetPrinterStatusUSB(kPlainPort), 0);
    setFile("rewrite-plain", "marker");
    QCOMPARE(worker.GetPrinterStatusUSB(kPlainPort), 0);
    QCOMPARE(fileOf("rewrite-plain"), QByteArray("marker"));

    bus.setControlReply(dev, 0xA1, 0x33, bytes(b.mid(7)));
    // A changed reply replaces "marker"; plain(2) decodes to StatusBusy.
    QCOMPARE(worker.GetPrinterStatusUSB(kPlainPort), 0);
    QCOMPARE(fileOf("rewrite-plain"), b);
    QCOMPARE(worker.currentPrinter().stState.enCurrentStatus, int(StatusBusy));

    // Once the file is removed, the same reply is written again.
    QVERIFY(QFile::remove(StatusFile::path("rewrite-plain")));
    QCOMPARE(worker.GetPrinterStatusUSB(kPlainPort), 0);
    QCOMPARE(fileOf("rewrite-plain"), b);

    // A reply that does not decode is still written, and changes no state.
    bus.setControlReply(dev, 0xA1, 0x33, {0x00, 0x01});
    // Two bytes fail decoding with -1 but are still written after the prefix.
    QCOMPARE(worker.GetPrinterStatusUSB(kPlainPort), -1);
    QCOMPARE(fileOf("rewrite-plain"), prefix + QByteArray("\x00\x01", 2));
    QCOMPARE(worker.currentPrinter().stState.enCurrentStatus, int(StatusBusy));
}

void TestUsbTransport::rewriteRuleKtrw()
{
    FakeUsbBus bus;
    const size_t dev = bus.addDevice(device("0108:T1"));
    TrdGetPrinterStatus worker(nullptr, &bus);
    stPrinterManager printer;
    printer.stInfo.strName = "rewrite-ktrw";
    printer.stInfo.enType = "Vonu TS1002";
    worker.setCurrentPrinter(printer);
    const QByteArray a = Replies::ktrwUsbFrame(Replies::ktrwData(1));
    const QByteArray prefix(7, '\0');

    // The KTRW frame is stored whole after the zero prefix, and the same rule is checked: written
    // when missing, then left alone while the reply is unchanged.
    bus.setControlReply(dev, 0xC1, 0x01, bytes(a));
    QCOMPARE(worker.GetPrinterStatusUSB(kTamsuPort), 0);
    QCOMPARE(fileOf("rewrite-ktrw"), prefix + a);
    setFile("rewrite-ktrw", "marker");
    QCOMPARE(worker.GetPrinterStatusUSB(kTamsuPort), 0);
    QCOMPARE(fileOf("rewrite-ktrw"), QByteArray("marker"));

    QVERIFY(QFile::remove(StatusFile::path("rewrite-ktrw")));
    QCOMPARE(worker.GetPrinterStatusUSB(kTamsuPort), 0);
    QCOMPARE(fileOf("rewrite-ktrw"), prefix + a);
}

void TestUsbTransport::classCancel_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<bool>("claimFails");
    QTest::addColumn<int>("result");
    // 5 is the byte count of the fake's reply; -6 comes from a failed claim of interface 0.
    QTest::newRow("sent, bytes returned") << QStringList {"01F4:AB12"} << false << 5;
    QTest::newRow("printer not plugged in") << QStringList {"0100:AB12"} << false << -5;
    QTest::newRow("empty bus") << QStringList {} << false << -4;
    QTest::newRow("interface not claimed") << QStringList {"01F4:AB12"} << true << -6;
}

void TestUsbTransport::classCancel()
{
    QFETCH(QStringList, devices);
    QFETCH(bool, claimFails);
    QFETCH(int, result);
    FakeUsbBus bus;
    for (const QString &d : devices) {
        FakeUsbDeviceSpec spec = device(d);
        if (claimFails)
            spec.claimError = LIBUSB_ERROR_BUSY;
        // Every device gets the cancel reply, so only device selection decides the outcome.
        bus.setControlReply(bus.addDevice(spec), 0xA1, 0x34, {1, 2, 3, 4, 5});
    }
    TrdCheckPrinterCancel listener(nullptr, &bus);
    QCOMPARE(listener.CancelPrinterJobUSB(kPlainPort), result);
    const std::vector<FakeUsbRequest> sent = controls(bus);
    if (result == 5) {
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(int(sent[0].requestType), 0xA1);
        QCOMPARE(int(sent[0].request), 0x34);
        QCOMPARE(int(sent[0].value), 0);
        // Cancel is a class request with wLength 1017 and needs interface 0 claimed, unlike the
        // status read.
        QCOMPARE(int(sent[0].length), 1017);
        QVERIFY(claimed(bus));
    } else {
        QVERIFY(sent.empty());
    }
    QCOMPARE(bus.openHandles(), 0);
    QCOMPARE(bus.openContexts(), 0);
}

void TestUsbTransport::vendorCancelDoesNotClaim()
{
    FakeUsbBus bus;
    bus.setControlReply(bus.addDevice(device("0108:T1")), 0xC1, 0x02, {9, 9});
    TrdCheckPrinterCancel listener(nullptr, &bus);
    // The vendor cancel returns 0 rather than the byte count, sends wValue 0x0100 and wLength 64,
    // and never claims.
    QCOMPARE(listener.CancelPrinterJobUSB_Tamsu(kTamsuPort), 0);
    const std::vector<FakeUsbRequest> sent = controls(bus);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(int(sent[0].requestType), 0xC1);
    QCOMPARE(int(sent[0].request), 0x02);
    QCOMPARE(int(sent[0].value), 0x0100);
    QCOMPARE(int(sent[0].length), 64);
    QVERIFY(!claimed(bus));
    QCOMPARE(bus.openHandles(), 0);
}

// The libusb implementation on this machine's bus, where no printer of the
// suite is plugged in: a clean failure, nothing left open (ASan).
void TestUsbTransport::realBusHasNoSuchPrinter()
{
    // The default-constructed worker and listener use the machine's real libusb; any no-device
    // code is accepted, and the code is printed on failure.
    TrdGetPrinterStatus worker;
    const int rc = worker.GetPrinterStatusUSB("Vonu/VP4095?serial=NOTHERE");
    QVERIFY2(rc == -2 || rc == -3 || rc == -4 || rc == -5, qPrintable(QString::number(rc)));
    TrdCheckPrinterCancel listener;
    const int cancel = listener.CancelPrinterJobUSB("Vonu/VP4095?serial=NOTHERE");
    QVERIFY2(cancel >= -5 && cancel <= -2, qPrintable(QString::number(cancel)));
}

QTEST_GUILESS_MAIN(TestUsbTransport)
#include "tst_usbtransport.moc"
