// The firmware transfer over the scripted bus: every row of the failure
// table with its result, its log lines in order, what reached the device,
// and nothing left open afterwards.
#include "FakeUsbBus.h"
#include "GlobalLogger.h"
#include "LogLines.h"
#include "UtilLibusb.h"

#include <QTemporaryDir>
#include <QtTest>

#include <libusb.h>

#include <functional>

namespace {

// The same vendor id the model table uses; product id 0x01F4 is the one the port lookup gives for
// VP4095.
constexpr uint16_t kVid = 0x2F5A;
constexpr uint16_t kPid = 0x01F4;
// Images are sent in chunks of this size, so kMiB + 1 bytes go as bulk calls of kMiB and then 1.
constexpr int kMiB = 0x100000;

// Attribute value 2 is the USB bulk transfer type, and bit 7 of the address marks an IN endpoint.
UsbEndpointDescriptor bulk(uint8_t address)
{
    return { address, 2 };
}

// A suite printer with a printer-class interface: bulk IN 0x81, bulk OUT 0x01.
FakeUsbDeviceSpec printer(const std::string &serial)
{
    FakeUsbDeviceSpec spec;
    spec.vendorId = kVid;
    spec.productId = kPid;
    spec.serial = serial;
    spec.configs = { FakeUsbBus::printerConfig({ bulk(0x81), bulk(0x01) }) };
    return spec;
}

// One row of the failure table, with the call's inputs and everything the call must leave behind.
struct Case
{
    const char *name;
    std::function<void(FakeUsbBus &)> setup;
    QString port;
    // Image length passed to FWUpdateTask; the image itself comes from image().
    int len;
    // Return code of FWUpdateTask: 0 on success and negative on failure, with the value telling
    // which stage failed.
    int result;
    QStringList log;
    QList<int> bulkLengths;      // bulk calls made, in order
    QString interfaceOps;        // claim/detach/release, in order
    // Index of the device in the order the bus added them, or -1 when no bytes need to arrive.
    int device;                  // the device that must have received the image
};

const QString kPort = QStringLiteral("VP4095?serial=AA01XYZ");
// Expected lines as logLines returns them, "LEVEL message"; the trailing blanks are part of the
// text.
const QString kSuccess = QStringLiteral("DEBUG *** success! ");
const QString kSearchFailed = QStringLiteral("ERROR *** get_device_descriptor failed! ");
const QString kInvalidParam = QStringLiteral("ERROR *** error=LIBUSB_ERROR_INVALID_PARAM ");

// The length line carries the count of the last bulk call, so kMiB + 1 bytes log "length = 1".
QString lengthLine(int n)
{
    return QStringLiteral("DEBUG *** length = %1 ").arg(n);
}

const QList<Case> &cases()
{
    // Built once and shared by the data and test functions; rows are looked up by index.
    static const QList<Case> all = {
        { "empty image", [](FakeUsbBus &b) { b.addDevice(printer("AA01XYZ")); }, kPort, 0, 0,
          { lengthLine(0), kSuccess }, {}, "claim0 release0", 0 },
        { "exactly one chunk", [](FakeUsbBus &b) { b.addDevice(printer("AA01XYZ")); }, kPort,
          kMiB, 0, { lengthLine(kMiB), kSuccess }, { kMiB }, "claim0 release0", 0 },
        { "one byte over one chunk", [](FakeUsbBus &b) { b.addDevice(printer("AA01XYZ")); },
          kPort, kMiB + 1, 0, { lengthLine(1), kSuccess }, { kMiB, 1 }, "claim0 release0", 0 },
        { "serial prefix, other letter case",
          [](FakeUsbBus &b) { b.addDevice(printer("abc123")); }, "VP4095?serial=ABC", 5, 0,
          { lengthLine(5), kSuccess }, { 5 }, "claim0 release0", 0 },
        { "device serial shorter than wanted",
          [](FakeUsbBus &b) { b.addDevice(printer("AB")); }, "VP4095?serial=ABC", 5, -2,
          { kSearchFailed, kInvalidParam }, {}, "", -1 },
        { "port without serial takes the first printer",
          [](FakeUsbBus &b) {
              // The port has no serial, so the first printer found (ZZ99, device 0) receives the
              // image.
              b.addDevice(printer("ZZ99"));
              b.addDevice(printer("AA01XYZ"));
          },
          "VP4095", 5, 0, { lengthLine(5), kSuccess }, { 5 }, "claim0 release0", 0 },
        { "second of two printers of one model",
          [](FakeUsbBus &b) {
              // The serial skips ZZ99, and device 1 receives the image.
              b.addDevice(printer("ZZ99"));
              b.addDevice(printer("AA01XYZ"));
          },
          kPort, 5, 0, { lengthLine(5), kSuccess }, { 5 }, "claim0 release0", 1 },
        { "first printer does not open",
          [](FakeUsbBus &b) {
              // A device that fails to open is skipped, and the search goes on to the next one
              // with the same serial.
              FakeUsbDeviceSpec first = printer("AA01XYZ");
              first.openError = LIBUSB_ERROR_ACCESS;
              b.addDevice(first);
              b.addDevice(printer("AA01XYZ"));
          },
          kPort, 5, 0, { lengthLine(5), kSuccess }, { 5 }, "claim0 release0", 1 },
        { "other ids only",
          [](FakeUsbBus &b) {
              // A different product id never matches, so the search fails with -2.
              FakeUsbDeviceSpec other = printer("AA01XYZ");
              other.productId = 0x0195;
              b.addDevice(other);
          },
          kPort, 5, -2, { kSearchFailed, kInvalidParam }, {}, "", -1 },
        { "no device", [](FakeUsbBus &) {}, kPort, 5, -2, { kSearchFailed, kInvalidParam }, {},
          "", -1 },
        { "device list unreadable", [](FakeUsbBus &b) { b.setListError(LIBUSB_ERROR_NO_MEM); },
          kPort, 5, -2, { kSearchFailed, "ERROR *** error=LIBUSB_ERROR_NO_MEM " }, {}, "", -1 },
        { "device descriptor unreadable",
          [](FakeUsbBus &b) {
              // A descriptor error stops the search even though a good printer follows. It adds
              // its own log line, and the final error is LIBUSB_ERROR_IO instead of the
              // invalid-parameter default.
              FakeUsbDeviceSpec other = printer("ZZ99");
              other.productId = 0x0195;
              b.addDevice(other);
              FakeUsbDeviceSpec broken = printer("AA01XYZ");
              broken.descriptorError = LIBUSB_ERROR_IO;
              b.addDevice(broken);
              b.addDevice(printer("AA01XYZ"));
          },
          kPort, 5, -2,
          { "ERROR *** libusb_get_device_descriptor failed! i:2 ", kSearchFailed,
            "ERROR *** error=LIBUSB_ERROR_IO " },
          {}, "", -1 },
        { "serial unreadable",
          [](FakeUsbBus &b) {
              // An unreadable serial counts as no match.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.serialError = LIBUSB_ERROR_PIPE;
              b.addDevice(spec);
          },
          kPort, 5, -2, { kSearchFailed, kInvalidParam }, {}, "", -1 },
        { "bulk OUT 0x02",
          [](FakeUsbBus &b) {
              // Only OUT endpoint 0x01 is accepted; 0x02 yields -3.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.configs = { FakeUsbBus::printerConfig({ bulk(0x81), bulk(0x02) }) };
              b.addDevice(spec);
          },
          kPort, 5, -3, { "ERROR *** get_device_endpoint failed! rv:-2 ", kInvalidParam }, {},
          "", -1 },
        { "bulk OUT 0x01 then 0x03",
          [](FakeUsbBus &b) {
              // The later OUT endpoint 0x03 replaces 0x01, as matchWithEndpoint shows, so this
              // fails too.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.configs = { FakeUsbBus::printerConfig({ bulk(0x01), bulk(0x81), bulk(0x03) }) };
              b.addDevice(spec);
          },
          kPort, 5, -3, { "ERROR *** get_device_endpoint failed! rv:-2 ", kInvalidParam }, {},
          "", -1 },
        { "interrupt IN only",
          [](FakeUsbBus &b) {
              // Type 3 is an interrupt endpoint, which leaves the interface without a bulk IN.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.configs = { FakeUsbBus::printerConfig({ { 0x81, 3 }, bulk(0x01) }) };
              b.addDevice(spec);
          },
          kPort, 5, -3, { "ERROR *** get_device_endpoint failed! rv:-2 ", kInvalidParam }, {},
          "", -1 },
        { "no configuration",
          [](FakeUsbBus &b) {
              // A device with no configuration has no endpoint to find.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.configs.clear();
              b.addDevice(spec);
          },
          kPort, 5, -3, { "ERROR *** get_device_endpoint failed! rv:-2 ", kInvalidParam }, {},
          "", -1 },
        { "second configuration carries the printer interface",
          [](FakeUsbBus &b) {
              // The first configuration's interface is class 8, not printer class 7. The printer
              // interface in the second configuration has number 1, hence "claim1 release1".
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              UsbConfigDescriptor other = FakeUsbBus::printerConfig({ bulk(0x82), bulk(0x02) });
              other.interfaces[0].altsettings[0].bInterfaceClass = 8;
              UsbConfigDescriptor second = FakeUsbBus::printerConfig({ bulk(0x81), bulk(0x01) });
              second.interfaces[0].altsettings[0].bInterfaceNumber = 1;
              spec.configs = { other, second };
              b.addDevice(spec);
          },
          kPort, 5, 0, { lengthLine(5), kSuccess }, { 5 }, "claim1 release1", 0 },
        { "configuration unreadable",
          [](FakeUsbBus &b) {
              // A configuration read error gives rv:-1 instead of -2 and reports LIBUSB_ERROR_IO.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.configError = LIBUSB_ERROR_IO;
              b.addDevice(spec);
          },
          kPort, 5, -3,
          { "ERROR *** libusb_get_config_descriptor failed! ",
            "ERROR *** get_device_endpoint failed! rv:-1 ", "ERROR *** error=LIBUSB_ERROR_IO " },
          {}, "", -1 },
        { "open fails for the transfer",
          [](FakeUsbBus &b) {
              // Only the second open fails, so the search finds the device and the transfer stage
              // returns -4. It logs one line and no error= line.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.openError = LIBUSB_ERROR_ACCESS;
              spec.openErrorFrom = 1; // the search's open succeeds
              b.addDevice(spec);
          },
          kPort, 5, -4,
          { "ERROR *** Permission denied or Can not find the USB board (Maybe the USB driver "
            "has not been installed correctly), quit!" },
          {}, "", -1 },
        { "kernel driver holds the interface",
          [](FakeUsbBus &b) {
              // The first claim is followed by a detach and a second claim, and then the transfer
              // succeeds.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.kernelDriverActive = true;
              b.addDevice(spec);
          },
          kPort, 5, 0, { lengthLine(5), kSuccess }, { 5 }, "claim0 detach0 claim0 release0", 0 },
        { "detach fails",
          [](FakeUsbBus &b) {
              // After a failed detach, the interface is still released and the call returns -5.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.kernelDriverActive = true;
              spec.detachError = LIBUSB_ERROR_ACCESS;
              b.addDevice(spec);
          },
          kPort, 5, -5,
          { "ERROR *** libusb_detach_kernel_driver failed! rv-3",
            "ERROR *** error=LIBUSB_ERROR_ACCESS " },
          {}, "claim0 detach0 release0", -1 },
        { "second claim fails",
          [](FakeUsbBus &b) {
              // The second claim fails with -5, and the interface is still released.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.kernelDriverActive = true;
              spec.claimError = LIBUSB_ERROR_BUSY;
              b.addDevice(spec);
          },
          kPort, 5, -5,
          { "ERROR *** libusb_claim_interface failed! rv-6", "ERROR *** error=LIBUSB_ERROR_BUSY " },
          {}, "claim0 detach0 claim0 release0", -1 },
        { "bulk call fails",
          [](FakeUsbBus &b) {
              // The first chunk goes through and the second times out. Both calls are recorded,
              // and the result is -7.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.bulkSteps = { {}, { LIBUSB_ERROR_TIMEOUT, -1 } };
              b.addDevice(spec);
          },
          kPort, kMiB + 10, -7,
          { "ERROR *** bulk_transfer failed! ", lengthLine(0),
            "ERROR *** error=LIBUSB_ERROR_TIMEOUT " },
          { kMiB, 10 }, "claim0 release0", -1 },
        { "short transfer",
          [](FakeUsbBus &b) {
              // A call that moves 100 of 1000 bytes counts as failed, with no error= line.
              FakeUsbDeviceSpec spec = printer("AA01XYZ");
              spec.bulkSteps = { { 0, 100 } };
              b.addDevice(spec);
          },
          kPort, 1000, -7, { "ERROR *** bulk_transfer failed! ", lengthLine(100) }, { 1000 },
          "claim0 release0", -1 },
        { "library does not start", [](FakeUsbBus &b) { b.setInitError(LIBUSB_ERROR_OTHER); },
          kPort, 5, -1,
          { "ERROR *** initial USB lib failed! ", "ERROR *** init_libusb failed! " }, {}, "", -1 },
    };
    // Every row ends with the library context, the handles and the device references all released.
    return all;
}

// Turns the bus's claim, detach and release requests into a string such as "claim0 detach0 claim0
// release0", skipping every other request kind.
QString interfaceOps(const FakeUsbBus &bus)
{
    QStringList ops;
    for (const FakeUsbRequest &r : bus.requests()) {
        if (r.kind == FakeUsbRequest::ClaimInterface)
            ops << QStringLiteral("claim%1").arg(r.index);
        else if (r.kind == FakeUsbRequest::DetachKernelDriver)
            ops << QStringLiteral("detach%1").arg(r.index);
        else if (r.kind == FakeUsbRequest::ReleaseInterface)
            ops << QStringLiteral("release%1").arg(r.index);
    }
    return ops.join(QLatin1Char(' '));
}

// Byte i is (131*i + i/251) & 0xFF; for example, i = 2 gives 262 & 255 = 6. The i/251 term stops
// the pattern from repeating every 256 bytes, so chunks that are reordered or duplicated change
// the received bytes.
QByteArray image(int len)
{
    QByteArray bytes(len, Qt::Uninitialized);
    for (int i = 0; i < len; ++i)
        bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
    return bytes;
}

} // namespace

class TestFwTransfer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The file where the logger writes the Monitor module's lines inside VONU_LOG_DIR.
    QString logFile() const { return m_dir.path() + QStringLiteral("/Monitor.log"); }

private slots:
    // The logger is set up once for the suite, pointing into the temporary directory, before any
    // row runs.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        qputenv("VONU_LOG_DIR", m_dir.path().toLocal8Bit());
        QCOMPARE(initGlobalLogger(Monitor), 0);
    }

    void transfer_data()
    {
        QTest::addColumn<int>("index");
        // Rows carry only an index, since Case holds function objects that QTest data columns
        // cannot store.
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases().at(i).name) << i;
    }

    void transfer()
    {
        QFETCH(int, index);
        const Case &c = cases().at(index);
        FakeUsbBus bus;
        c.setup(bus);
        // Removed so that only this row's lines are compared.
        QFile::remove(logFile());
        QByteArray data = image(c.len);

        QCOMPARE(FWUpdateTask(bus, kVid, kPid, c.port, data.data(), c.len), c.result);

        QCOMPARE(logLines(logFile()), c.log);
        QList<int> lengths;
        QByteArray received;
        int receiver = -1;
        // Every bulk request must record requestType 0x01 and kFWChunkTimeoutMs. The receiver ends
        // up as the device of the last bulk call.
        for (const FakeUsbRequest &r : bus.requests(FakeUsbRequest::Bulk)) {
            lengths << r.bulkLength;
            QCOMPARE(int(r.requestType), 0x01);
            QCOMPARE(r.timeoutMs, kFWChunkTimeoutMs);
            received.append(reinterpret_cast<const char *>(r.data.data()),
                            static_cast<int>(r.data.size()));
            receiver = static_cast<int>(r.device);
        }
        QCOMPARE(lengths, c.bulkLengths);
        QCOMPARE(interfaceOps(bus), c.interfaceOps);
        // For the empty image there is no bulk call, so only the empty byte comparison applies.
        if (c.device >= 0) {
            QCOMPARE(received, data);
            if (!lengths.isEmpty())
                QCOMPARE(receiver, c.device);
        }
        // Nothing survives the call.
        QCOMPARE(bus.openHandles(), 0);
        // Exactly one library context is made per call, even when the library fails to start, and
        // none stays open.
        QCOMPARE(bus.openContexts(), 0);
        QCOMPARE(bus.liveDevices(), 0);
        QCOMPARE(bus.contextsMade(), 1);
    }

    // The endpoint test of one setting on its own.
    void matchWithEndpoint_data()
    {
        // Each entry packs an endpoint as address in the high byte and attributes in the low byte;
        // for example, 0x8102 is address 0x81 with bulk attributes 2.
        QTest::addColumn<QList<int>>("endpoints"); // address << 8 | attributes
        QTest::addColumn<bool>("match");
        QTest::addColumn<int>("in");
        QTest::addColumn<int>("out");
        QTest::newRow("none") << QList<int>() << false << 0 << 0;
        QTest::newRow("bulk in and out") << QList<int>{ 0x8102, 0x0102 } << true << 0x81 << 0x01;
        // For each direction, the last matching endpoint wins, so 0x03 replaces 0x01.
        QTest::newRow("later of a direction wins")
            << QList<int>{ 0x0102, 0x8102, 0x0302 } << true << 0x81 << 0x03;
        // The OUT address is filled in even when the match fails; IN stays 0 because the interrupt
        // endpoint does not match the wanted type 2.
        QTest::newRow("interrupt in") << QList<int>{ 0x8103, 0x0102 } << false << 0 << 0x01;
        QTest::newRow("out only") << QList<int>{ 0x0102 } << false << 0 << 0x01;
    }

    void matchWithEndpoint()
    {
        QFETCH(QList<int>, endpoints);
        QFETCH(bool, match);
        QFETCH(int, in);
        QFETCH(int, out);
        // Class 7 is the USB printer class, and dev.bmAttributes holds the wanted transfer type.
        UsbInterfaceDescriptor alt;
        alt.bInterfaceClass = 7;
        for (int e : endpoints)
            alt.endpoints.push_back({ static_cast<uint8_t>(e >> 8), static_cast<uint8_t>(e & 0xFF) });
        userDevice dev;
        dev.bmAttributes = 2;
        QCOMPARE(match_with_endpoint(&alt, &dev), match);
        QCOMPARE(int(dev.bInEndpointAddress), in);
        QCOMPARE(int(dev.bOutEndpointAddress), out);
    }
};

QTEST_GUILESS_MAIN(TestFwTransfer)
#include "tst_fwtransfer.moc"
