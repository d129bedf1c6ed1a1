#include "FakeUsbBus.h"
#include "GlobalLogger.h"
#include "MissingPrecondition.h"
#include "PrinterJobCanceller.h"
#include "SystemUser.h"
#include "TrdCheckPrinterCancel.h"

#include "SimPrinter.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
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
    void floodKeepsEarlierLines_data();
    void floodKeepsEarlierLines();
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
    // Files of 1 MiB, two copies kept: an unlimited flood rotates the earlier
    // lines away within seconds even on a slow (sanitized, loaded) build,
    // while the limited listener writes under 100 KB in the ten seconds.
    globalLogger = std::make_shared<Logger>(MonitorService, DEBUG, true, 1, 2);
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
    // The lines of the earlier requests are out of this second's allowance.
    QTest::qWait(1100);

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

// Any user can send requests as fast as the listener takes them. Ten
// seconds of 512-byte requests, naming no queue or a real one (whose cancel
// adds lines of its own), leave the log as it was but for a few lines a
// second and a count of the lines left out: what was logged before is still
// there, and a request after the flood is logged again.
void TestCancelListener::floodKeepsEarlierLines_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("unknown name") << QByteArray(512, 'U');
    QTest::newRow("real queue") << QByteArray(512, 'L');
}

void TestCancelListener::floodKeepsEarlierLines()
{
    QFETCH(QByteArray, name);
    VONU_REQUIRE(::geteuid() == 0, "floods as another user: needs root");
    const SystemUser nobody = systemUser("nobody");
    VONU_REQUIRE(nobody.found, "the system user nobody is missing");
    const QString logPath = QString::fromStdString(globalLogger->filePath());
    auto logged = [&logPath](qint64 from) {
        QFile log(logPath);
        if (!log.open(QIODevice::ReadOnly) || !log.seek(std::min(from, log.size())))
            return QString();
        return QString::fromUtf8(log.readAll());
    };
    const QString before = QStringLiteral("before the flood: %1").arg(QLatin1String(QTest::currentDataTag()));
    VONU_LOG_INFO("%s", before.toUtf8().constData());
    const qint64 start = QFileInfo(logPath).size();
    const int served = m_sim.received().size();

    const int seconds = 5;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(nobody.gid) != 0 || ::setuid(nobody.uid) != 0)
            ::_exit(1);
        const time_t end = ::time(nullptr) + seconds;
        while (::time(nullptr) < end) {
            if (sendMessage(m_queue, name.constData(), static_cast<size_t>(name.size()), 1) != 0)
                ::_exit(2);
        }
        ::_exit(0);
    }
    QVERIFY(child > 0);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QTRY_COMPARE_WITH_TIMEOUT(queued(m_queue), 0, 5000);

    // Still in the log: in the file or one of the copies rotation keeps.
    QString kept = logged(0);
    for (int copy = 1; copy <= 2; ++copy) {
        QFile rotated(logPath + QStringLiteral(".%1.log").arg(copy));
        if (rotated.open(QIODevice::ReadOnly))
            kept += QString::fromUtf8(rotated.readAll());
    }
    QVERIFY(kept.contains(before));
    QTRY_VERIFY_WITH_TIMEOUT(logged(start).contains(QStringLiteral("line(s) of the cancel listener left out")),
                             3000);
    // About ten lines a second, each under 700 bytes, and a count a second.
    const qint64 written = QFileInfo(logPath).size() - start;
    QVERIFY2(written < (seconds + 3) * 11 * 700, qPrintable(QString::number(written)));
    if (name.startsWith('L'))
        QVERIFY(m_sim.received().size() > served + seconds);

    // Once the flood's last second is over, a request is logged whole again.
    QTest::qWait(1100);
    const qint64 after = QFileInfo(logPath).size();
    send(m_queue, QByteArray("Net"));
    QTRY_VERIFY_WITH_TIMEOUT(logged(after).contains(QStringLiteral("recv: Net")), 3000);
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
