#include "FakeUsbBus.h"
#include "GlobalLogger.h"
#include "MissingPrecondition.h"
#include "PrinterJobCanceller.h"
#include "SystemUser.h"
#include "TrdCheckPrinterCancel.h"

#include "SimPrinter.h"

#include <QtTest>

#include <atomic>
#include <cstring>
#include <grp.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Sends size bytes of text (at most 1024) as a message of type; the result
// of msgsnd.
int sendMessage(int queue, const char *text, size_t size, long type, int flags = 0)
{
    struct
    {
        long mtype;
        char mtext[1024];
    } msg {};
    msg.mtype = type;
    std::memcpy(msg.mtext, text, size);
    return ::msgsnd(queue, &msg, size, flags);
}

// Sends text as a message of exactly text.size() bytes.
void send(int queue, const QByteArray &text, long type = 1)
{
    QCOMPARE(sendMessage(queue, text.constData(), static_cast<size_t>(text.size()), type), 0);
}

// A name in a whole 512-byte field, as the outside sender writes it.
const char kNetField[512] = "Net";

int queued(int queue)
{
    msqid_ds info {};
    return ::msgctl(queue, IPC_STAT, &info) == 0 ? int(info.msg_qnum) : -1;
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
    void otherTypesCannotClogTheQueue();
    void usbCancels();
    void networkCancelWithoutPrinter();
    void endsWhenAskedAndTheQueueIsRemoved();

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
    QVERIFY(QDir().mkpath(m_root.filePath("log")));
    qputenv("VONU_LOG_DIR", m_root.filePath("log").toLocal8Bit());
    globalLogger = std::make_shared<Logger>(MonitorService);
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
    m_listener->SlotThreadQuit();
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

// Every user may write to the queue. Another user fills it with messages of
// type 2, as many as fit: they are taken and dropped, so a real request still
// gets in and is served; they cancel nothing, and the log tells of them in a
// few lines.
void TestCancelListener::otherTypesCannotClogTheQueue()
{
    VONU_REQUIRE(::geteuid() == 0, "sends as another user: needs root");
    const SystemUser nobody = systemUser("nobody");
    VONU_REQUIRE(nobody.found, "the system user nobody is missing");
    const int before = m_sim.received().size();

    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0)
            ::_exit(255);
        int sent = 0;
        for (int i = 0; i < 64; ++i)
            sent += sendMessage(m_queue, kNetField, sizeof kNetField, 2, IPC_NOWAIT) == 0 ? 1 : 0;
        ::_exit(sent);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    // At least a full queue's worth: 16384 bytes by default, 32 messages.
    QVERIFY2(WEXITSTATUS(status) >= 32, qPrintable(QString::number(WEXITSTATUS(status))));
    QTRY_COMPARE_WITH_TIMEOUT(queued(m_queue), 0, 3000);

    QCOMPARE(sendMessage(m_queue, kNetField, sizeof kNetField, 1, IPC_NOWAIT), 0);
    QVERIFY(m_sim.waitForReceived(before + 1));
    QTest::qWait(200);
    QCOMPARE(m_sim.received().size(), before + 1);

    QFile log(QString::fromStdString(globalLogger->filePath()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const int lines = QString::fromUtf8(log.readAll()).count(QStringLiteral("not of type 1"));
    QVERIFY2(lines >= 1 && lines <= 8, qPrintable(QString::number(lines)));
}

void TestCancelListener::usbCancels()
{
    m_bus.clearRequests();
    send(m_queue, QByteArray("Usb"));
    send(m_queue, QByteArray("Tamsu"));
    QTRY_COMPARE_WITH_TIMEOUT(m_bus.requests(FakeUsbRequest::Control).size(), size_t(2), 5000);
    const std::vector<FakeUsbRequest> sent = m_bus.requests(FakeUsbRequest::Control);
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
    QCOMPARE(m_bus.requests(FakeUsbRequest::ClaimInterface).size(), size_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(m_bus.openHandles(), 0, 2000);
}

void TestCancelListener::networkCancelWithoutPrinter()
{
    // No reply is awaited, so nobody listening still counts as sent.
    QCOMPARE(PrinterJobCanceller::cancelNet("127.0.0.3"), 0);
    QCOMPARE(PrinterJobCanceller::cancelNet(""), -1);
    QCOMPARE(PrinterJobCanceller::cancelNet("no-such-printer.invalid"), -1);
}

// A removed queue is made again (tst_cancelqueue_owner); only a listener
// asked to quit ends there.
void TestCancelListener::endsWhenAskedAndTheQueueIsRemoved()
{
    m_listener->SlotThreadQuit();
    QCOMPARE(::msgctl(m_queue, IPC_RMID, nullptr), 0);
    m_queue = -1;
    // The slot returns, so the thread's event loop runs again.
    std::atomic<bool> idle(false);
    QMetaObject::invokeMethod(m_listener, [&idle] { idle = true; }, Qt::QueuedConnection);
    QTRY_VERIFY_WITH_TIMEOUT(idle.load(), 5000);
}

QTEST_GUILESS_MAIN(TestCancelListener)
#include "tst_cancellistener.moc"
