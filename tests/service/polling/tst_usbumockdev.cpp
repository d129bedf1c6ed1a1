// The service's USB status and cancel requests through the real libusb, to
// a printer emulated with umockdev: what goes over the wire, what the
// service makes of the replies, and the job watch's cancel of a USB printer.
#include "EmulatedPrinter.h"
#include "MissingPrecondition.h"
#include "Replies.h"
#include "StatusFile.h"
#include "StubProgram.h"
#include "TrdCheckPrinterCancel.h"
#include "TrdGetPrinterStatus.h"

#include <QtTest>

#include <memory>

namespace {

constexpr uint16_t kVid = 0x2F5A;
constexpr uint16_t kPlainPid = 0x01F4; // Vonu VP4095
constexpr uint16_t kTamsuPid = 0x0108; // Vonu TS1002
const char kPlainPort[] = "Vonu/VP4095?serial=AB12";
const char kTamsuPort[] = "Vonu/TS1002?serial=T1";

QByteArray fileOf(const QString &queue)
{
    QFile f(StatusFile::path(queue));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

stPrinterManager usbPrinter(const QString &name, const QString &model, const QString &port)
{
    stPrinterManager printer;
    printer.stInfo.strName = name;
    printer.stInfo.enType = model;
    printer.stInfo.iConnectType = 1;
    printer.stInfo.strPort = port;
    return printer;
}

} // namespace

class TestUsbUmockdev : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QDir m_bin;
    std::unique_ptr<EmulatedPrinter> m_printer;

    // A printer of the suite on the emulated bus, for one test; none (the
    // test skipped, or failed under CI) where umockdev cannot emulate it.
    void plugIn(uint16_t pid, const QByteArray &serial, bool driverBound)
    {
        m_printer = std::make_unique<EmulatedPrinter>(kVid, pid, serial);
        QString why;
        if (!m_printer->start(why)) {
            m_printer.reset();
            VONU_SKIP_OR_FAIL(why);
        }
        m_printer->setKernelDriverBound(driverBound);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        qputenv("VONU_M9T4_ROOT", m_root.path().toLocal8Bit());
        qputenv("VONU_LOG_DIR", m_root.filePath("nolog").toLocal8Bit());
        QVERIFY(QDir(m_root.path()).mkpath("cfg"));
        QVERIFY(QDir(m_root.path()).mkpath("stubs"));
        m_bin = QDir(m_root.filePath("stubs"));
        QVERIFY(StubProgram::install(m_bin, "lpstat"));
        StubProgram::putFirstOnPath(m_bin);
    }

    void cleanup() { m_printer.reset(); }

    // Class request 0x33, or the vendor request of the Tamsu family; the
    // reply decoded and kept in the status file; the interface never
    // claimed, a bound usblp detached first.
    void statusRequest_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("pid");
        QTest::addColumn<bool>("driverBound");
        QTest::addColumn<int>("requestType");
        QTest::addColumn<int>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("status");

        const QByteArray plain = Replies::plain(16, {0x110D}, 8000).mid(7);
        const QByteArray ktrw = Replies::ktrwUsbFrame(Replies::ktrwData(4, {0x1203}));
        QTest::newRow("class request")
            << "Vonu VP4095" << kPlainPort << int(kPlainPid) << false << 0xA1 << 0x33 << plain
            << "A1/33 value=0000 index=0 length=1024" << int(StatusPrinting);
        QTest::newRow("class request, usblp bound")
            << "Vonu VP4095" << kPlainPort << int(kPlainPid) << true << 0xA1 << 0x33 << plain
            << "A1/33 value=0000 index=0 length=1024" << int(StatusPrinting);
        QTest::newRow("vendor request, Tamsu family")
            << "Vonu TS1002" << kTamsuPort << int(kTamsuPid) << true << 0xC1 << 0x01 << ktrw
            << "C1/01 value=0102 index=0 length=1024" << int(StatusSleeping);
    }

    void statusRequest()
    {
        QFETCH(QString, model);
        QFETCH(QString, port);
        QFETCH(int, pid);
        QFETCH(bool, driverBound);
        QFETCH(int, requestType);
        QFETCH(int, request);
        QFETCH(QByteArray, reply);
        QFETCH(QString, sent);
        QFETCH(int, status);
        plugIn(uint16_t(pid), QUrlQuery(QUrl(port)).queryItemValue("serial").toLatin1() + "-0042", driverBound);
        if (!m_printer)
            return;
        m_printer->setControlReply(requestType, request, reply);

        TrdGetPrinterStatus worker;
        const QString queue = "usb-" + model.section(' ', 1);
        worker.setCurrentPrinter(usbPrinter(queue, model, port));
        QCOMPARE(EmulatedPrinter::serve([&] { return worker.GetPrinterStatusUSB(port); }), 0);

        QCOMPARE(m_printer->controlRequests(), QStringList {sent});
        QCOMPARE(m_printer->interfaceOps(), driverBound ? QStringList {"detach0"} : QStringList {});
        const stPrinterState &state = worker.currentPrinter().stState;
        QCOMPARE(state.enCurrentStatus, status);
        QCOMPARE(state.listErrorCode.size(), 1);
        QCOMPARE(fileOf(queue), QByteArray(7, '\0') + reply);
    }

    // The cancel listener's requests: class request 0x34 with interface 0
    // claimed (usblp detached first) and given back, or the Tamsu vendor
    // request without a claim.
    void cancelRequest_data()
    {
        QTest::addColumn<bool>("tamsu");
        QTest::addColumn<bool>("driverBound");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QStringList>("ops");
        QTest::newRow("class request") << false << false << 5 << "A1/34 value=0000 index=0 length=1017"
                                       << QStringList {"claim0", "release0"};
        QTest::newRow("class request, usblp bound")
            << false << true << 5 << "A1/34 value=0000 index=0 length=1017"
            << QStringList {"detach0", "claim0", "release0"};
        QTest::newRow("vendor request, Tamsu family")
            << true << true << 0 << "C1/02 value=0100 index=0 length=64" << QStringList {"detach0"};
    }

    void cancelRequest()
    {
        QFETCH(bool, tamsu);
        QFETCH(bool, driverBound);
        QFETCH(int, result);
        QFETCH(QString, sent);
        QFETCH(QStringList, ops);
        plugIn(tamsu ? kTamsuPid : kPlainPid, tamsu ? "T1-0042" : "AB12-0042", driverBound);
        if (!m_printer)
            return;
        m_printer->setControlReply(0xA1, 0x34, QByteArray("\x01\x02\x03\x04\x05", 5));
        m_printer->setControlReply(0xC1, 0x02, QByteArray("\x09\x09", 2));

        TrdCheckPrinterCancel listener;
        const int rc = EmulatedPrinter::serve([&] {
            return tamsu ? listener.CancelPrinterJobUSB_Tamsu(kTamsuPort) : listener.CancelPrinterJobUSB(kPlainPort);
        });
        QCOMPARE(rc, result);
        QCOMPARE(m_printer->controlRequests(), QStringList {sent});
        QCOMPARE(m_printer->interfaceOps(), ops);
    }

    // The job watch: a job of a USB queue that CUPS shows printing and then
    // cancelled by its user is cancelled on the printer as well.
    void jobWatchCancelsOnUsbPrinter()
    {
        plugIn(kPlainPid, "AB12-0042", true);
        if (!m_printer)
            return;
        m_printer->setControlReply(0xA1, 0x34, QByteArray(1, '\0'));
        TrdGetPrinterStatus worker;
        worker.setCurrentPrinter(usbPrinter("Desk", "Vonu VP4095", kPlainPort));

        QVERIFY(StubProgram::setOutput(m_bin, "lpstat",
                                       "Desk-7   alice   1024   Mon 14 Dec 2026 09:00:00\n"
                                       "\tAlerts: job-printing\n"));
        QCOMPARE(worker.CheckJobStatus(), 0);
        QCOMPARE(worker.currentPrinter().listJob.size(), 1);
        QVERIFY(m_printer->controlRequests().isEmpty());

        QVERIFY(StubProgram::setOutput(m_bin, "lpstat",
                                       "Desk-7   alice   1024   Mon 14 Dec 2026 09:00:00\n"
                                       "\tAlerts: job-canceled-by-user\n"));
        QCOMPARE(EmulatedPrinter::serve([&] { return worker.CheckJobStatus(); }), 0);
        QCOMPARE(m_printer->controlRequests(), QStringList {"A1/34 value=0000 index=0 length=1017"});
        QCOMPARE(m_printer->interfaceOps(), QStringList({"detach0", "claim0", "release0"}));
        QVERIFY(worker.currentPrinter().listJob.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestUsbUmockdev)
#include "tst_usbumockdev.moc"
