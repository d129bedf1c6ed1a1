#include "FakeUsbBus.h"
#include "PrinterJobCanceller.h"
#include "TrdCheckPrinterCancel.h"

#include "SimPrinter.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <sys/ipc.h>
#include <sys/msg.h>

namespace {

const QByteArray kCancelDatagram = QByteArray::fromHex("A13400000000F903");

stPrinterManager entry(const QString &name, const QString &model, int connection,
                       const QString &port)
{
    stPrinterManager m;
    m.stInfo.strName = name;
    m.stInfo.enType = model;
    m.stInfo.iConnectType = connection;
    m.stInfo.strPort = port;
    m.stInfo.strURI = (connection == 1 ? "usb://" : "socket://") + port;
    return m;
}

// Sends text as a type-1 message of exactly text.size() bytes.
void send(int queue, const QByteArray &text, long type = 1)
{
    struct
    {
        long mtype;
        char mtext[1024];
    } msg {};
    msg.mtype = type;
    std::memcpy(msg.mtext, text.constData(), static_cast<size_t>(text.size()));
    QCOMPARE(::msgsnd(queue, &msg, static_cast<size_t>(text.size()), 0), 0);
}

int queued(int queue)
{
    msqid_ds info {};
    return ::msgctl(queue, IPC_STAT, &info) == 0 ? int(info.msg_qnum) : -1;
}

QList<FakeUsbRequest> controls(const FakeUsbBus &bus)
{
    QList<FakeUsbRequest> out;
    for (const FakeUsbRequest &r : bus.requests()) {
        if (r.kind == FakeUsbRequest::Control)
            out.append(r);
    }
    return out;
}

} // namespace

class TestCancelListener : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void networkCancelReachesThePrinter();
    void namesMatchExactly();
    void overlongMessageThenGoodOne();
    void fullLengthNameWithoutNul();
    void otherMessageTypesStayQueued();
    void usbCancels();
    void networkCancelWithoutPrinter();
    void endsWhenTheQueueIsRemoved();

private:
    QTemporaryDir m_root;
    SimPrinter m_sim;
    FakeUsbBus m_bus;
    PrinterList m_list;
    QThread m_thread;
    TrdCheckPrinterCancel *m_listener = nullptr;
    int m_queue = -1;
    QString m_longName;
};

void TestCancelListener::initTestCase()
{
    QVERIFY(m_root.isValid());
    qputenv("VONU_LOG_DIR", m_root.filePath("nolog").toLocal8Bit());
    QVERIFY(m_sim.start());

    FakeUsbDeviceSpec plain;
    plain.vendorId = 0x2F5A;
    plain.productId = 0x01F4;
    plain.serial = "AB12";
    m_bus.addDevice(plain);
    FakeUsbDeviceSpec tamsu = plain;
    tamsu.productId = 0x0108;
    m_bus.addDevice(tamsu);

    m_longName = QString(512, QLatin1Char('L'));
    m_list.replace({entry("Net", "Vonu VP4001", 2, "127.0.0.1"),
                    entry("Usb", "Vonu VP4095", 1, "Vonu/VP4095?serial=AB12"),
                    entry("Tamsu", "Vonu TS1002", 1, "Vonu/TS1002?serial=AB12"),
                    entry(m_longName, "Vonu VP4001", 2, "127.0.0.1")});

    m_listener = new TrdCheckPrinterCancel(nullptr, &m_bus);
    m_listener->Init(&m_list);
    m_listener->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_listener, "SlotTaskStart", Qt::QueuedConnection);

    // The listener makes the queue; a sender only opens it.
    QTRY_VERIFY_WITH_TIMEOUT((m_queue = ::msgget(TrdCheckPrinterCancel::kQueueKey, 0)) >= 0, 5000);
    msqid_ds info {};
    QCOMPARE(::msgctl(m_queue, IPC_STAT, &info), 0);
    QCOMPARE(info.msg_perm.mode & 0777, 0666u);
}

void TestCancelListener::cleanupTestCase()
{
    if (m_queue >= 0)
        ::msgctl(m_queue, IPC_RMID, nullptr);
    m_thread.quit();
    m_thread.wait();
    delete m_listener;
}

void TestCancelListener::networkCancelReachesThePrinter()
{
    const int before = m_sim.received().size();
    send(m_queue, QByteArray("Net") + '\0');
    QVERIFY(m_sim.waitForReceived(before + 1));
    QCOMPARE(m_sim.received().last(), kCancelDatagram);
}

void TestCancelListener::namesMatchExactly()
{
    const int before = m_sim.received().size();
    send(m_queue, QByteArray("net") + '\0');
    send(m_queue, QByteArray("Net "));
    send(m_queue, QByteArray("Net") + '\0');
    QVERIFY(m_sim.waitForReceived(before + 1));
    QTest::qWait(200);
    QCOMPARE(m_sim.received().size(), before + 1);
}

void TestCancelListener::overlongMessageThenGoodOne()
{
    const int before = m_sim.received().size();
    send(m_queue, QByteArray(700, 'N'));
    send(m_queue, QByteArray("Net"));
    QVERIFY(m_sim.waitForReceived(before + 1));
    QCOMPARE(queued(m_queue), 0);
    QCOMPARE(m_sim.received().last(), kCancelDatagram);
}

void TestCancelListener::fullLengthNameWithoutNul()
{
    const int before = m_sim.received().size();
    send(m_queue, m_longName.toUtf8());
    QVERIFY(m_sim.waitForReceived(before + 1));
}

void TestCancelListener::otherMessageTypesStayQueued()
{
    const int before = m_sim.received().size();
    send(m_queue, QByteArray("Net"), 2);
    send(m_queue, QByteArray("Net"));
    QVERIFY(m_sim.waitForReceived(before + 1));
    QCOMPARE(queued(m_queue), 1);
    struct
    {
        long mtype;
        char mtext[512];
    } msg {};
    QVERIFY(::msgrcv(m_queue, &msg, sizeof msg.mtext, 2, IPC_NOWAIT) >= 0);
}

void TestCancelListener::usbCancels()
{
    m_bus.clearRequests();
    send(m_queue, QByteArray("Usb"));
    send(m_queue, QByteArray("Tamsu"));
    QTRY_COMPARE_WITH_TIMEOUT(controls(m_bus).size(), 2, 5000);
    const QList<FakeUsbRequest> sent = controls(m_bus);
    // Class request on the first device, interface claimed.
    QCOMPARE(int(sent[0].device), 0);
    QCOMPARE(int(sent[0].requestType), 0xA1);
    QCOMPARE(int(sent[0].request), 0x34);
    QCOMPARE(int(sent[0].length), 1017);
    // Vendor request on the Tamsu device, interface not claimed.
    QCOMPARE(int(sent[1].device), 1);
    QCOMPARE(int(sent[1].requestType), 0xC1);
    QCOMPARE(int(sent[1].request), 0x02);
    QCOMPARE(int(sent[1].value), 0x0100);
    QCOMPARE(int(sent[1].length), 64);
    int claims = 0;
    for (const FakeUsbRequest &r : m_bus.requests())
        claims += r.kind == FakeUsbRequest::ClaimInterface;
    QCOMPARE(claims, 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_bus.openHandles(), 0, 2000);
}

void TestCancelListener::networkCancelWithoutPrinter()
{
    // No reply is awaited, so nobody listening still counts as sent.
    QCOMPARE(PrinterJobCanceller::cancelNet("127.0.0.3"), 0);
    QCOMPARE(PrinterJobCanceller::cancelNet(""), -1);
    QCOMPARE(PrinterJobCanceller::cancelNet("no-such-printer.invalid"), -1);
}

void TestCancelListener::endsWhenTheQueueIsRemoved()
{
    QCOMPARE(::msgctl(m_queue, IPC_RMID, nullptr), 0);
    m_queue = -1;
    // The slot returns, so the thread's event loop runs again.
    std::atomic<bool> idle(false);
    QMetaObject::invokeMethod(m_listener, [&idle] { idle = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(idle.load(), 5000);
}

QTEST_GUILESS_MAIN(TestCancelListener)
#include "tst_cancellistener.moc"
