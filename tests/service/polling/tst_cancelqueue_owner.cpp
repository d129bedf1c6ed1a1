// The cancel queue's key is fixed, so any user can make the queue before the
// service does, or remove it under the listener. Run in a private IPC and PID
// namespace with the real users nobody and daemon.
#include "AsUser.h"
#include "GlobalLogger.h"
#include "MissingPrecondition.h"
#include "TrdCheckPrinterCancel.h"

#include "SimPrinter.h"

#include <QtTest>

#include <cstring>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <unistd.h>

namespace {

const key_t kKey = TrdCheckPrinterCancel::kQueueKey;
const char kReplaced[] = "cancel queue of another user removed";
const char kMadeAgain[] = "msgrcv failed";

struct Request
{
    long mtype;
    char mtext[512];
};

// A request as the outside sender makes it: opens the queue asking for 0666.
int sendRequest(const char *name, size_t size = sizeof(Request::mtext))
{
    const int queue = ::msgget(kKey, 0666);
    if (queue < 0)
        return 1;
    Request msg {};
    msg.mtype = 1;
    std::strncpy(msg.mtext, name, sizeof msg.mtext - 1);
    return ::msgsnd(queue, &msg, size, IPC_NOWAIT) == 0 ? 0 : 2;
}

// The system's default room of a new queue, in this IPC namespace.
unsigned long defaultQueueBytes()
{
    QFile file(QStringLiteral("/proc/sys/kernel/msgmnb"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toULong() : 0;
}

bool queueInfo(int queue, msqid_ds &info)
{
    return ::msgctl(queue, IPC_STAT, &info) == 0;
}

int logCount(const char *text)
{
    QFile log(QString::fromStdString(globalLogger->filePath()));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()).count(QLatin1String(text)) : 0;
}

} // namespace

class TestCancelQueueOwner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void queueOfAnotherUserIsReplaced_data();
    void queueOfAnotherUserIsReplaced();
    void removedQueueIsMadeAgain();

private:
    void startListener();
    void stopListener();
    bool served(int before);

    QTemporaryDir m_root;
    SimPrinter m_sim;
    PrinterList m_list;
    QThread m_thread;
    TrdCheckPrinterCancel *m_listener = nullptr;
    SystemUser m_nobody;
    SystemUser m_daemon;
};

void TestCancelQueueOwner::initTestCase()
{
    QVERIFY(m_root.isValid());
    VONU_REQUIRE(::geteuid() == 0, "acts as other users: needs root");
    m_nobody = systemUser("nobody");
    m_daemon = systemUser("daemon");
    VONU_REQUIRE(m_nobody.found && m_daemon.found, "the system users nobody and daemon are needed");
    QVERIFY(QDir().mkpath(m_root.filePath("log")));
    qputenv("VONU_LOG_DIR", m_root.filePath("log").toLocal8Bit());
    globalLogger = std::make_shared<Logger>(MonitorService);
    globalLogger->setConsoleOutput(false);
    QVERIFY(m_sim.start());
    stPrinterManager net;
    net.stInfo.strName = QStringLiteral("Net");
    net.stInfo.enType = QStringLiteral("Vonu VP4001");
    net.stInfo.iConnectType = 2;
    net.stInfo.strPort = QStringLiteral("127.0.0.1");
    net.stInfo.strURI = QStringLiteral("socket://127.0.0.1");
    m_list.replace({net});
}

void TestCancelQueueOwner::cleanup()
{
    stopListener();
    const int queue = ::msgget(kKey, 0);
    if (queue >= 0)
        ::msgctl(queue, IPC_RMID, nullptr);
}

void TestCancelQueueOwner::startListener()
{
    m_listener = new TrdCheckPrinterCancel(nullptr);
    m_listener->Init(&m_list);
    m_listener->moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(m_listener, "SlotTaskStart", Qt::QueuedConnection);
}

void TestCancelQueueOwner::stopListener()
{
    if (!m_listener)
        return;
    m_listener->SlotThreadQuit();
    // A failed receive ends the loop once quit is asked.
    const int queue = ::msgget(kKey, 0);
    if (queue >= 0)
        ::msgctl(queue, IPC_RMID, nullptr);
    m_thread.quit();
    QVERIFY(m_thread.wait(10000));
    delete m_listener;
    m_listener = nullptr;
}

// daemon's request reaches the printer, once.
bool TestCancelQueueOwner::served(int before)
{
    if (runAsUser(m_daemon, [] { return sendRequest("Net"); }) != 0)
        return false;
    if (!m_sim.waitForReceived(before + 1))
        return false;
    QTest::qWait(300);
    return m_sim.received().size() == before + 1;
}

// A queue made by nobody before the service: too small for any request, or
// closed to others, or handed to root but still nobody's to change. It is
// removed with its request and made again by the service: root's, 0666, the
// default room; daemon's request is served, nobody's old one is not. The
// service's own queue is kept, with what it holds.
void TestCancelQueueOwner::queueOfAnotherUserIsReplaced_data()
{
    QTest::addColumn<QString>("maker");
    QTest::addColumn<int>("mode");
    QTest::addColumn<unsigned long>("bytes"); // 0: the default
    QTest::addColumn<bool>("handToRoot");
    QTest::newRow("nobody's, no room for a request") << "nobody" << 0666 << 4ul << false;
    QTest::newRow("nobody's, closed to others") << "nobody" << 0600 << 0ul << false;
    QTest::newRow("made by nobody, owner root") << "nobody" << 0666 << 0ul << true;
    QTest::newRow("the service's own") << "root" << 0666 << 0ul << false;
}

void TestCancelQueueOwner::queueOfAnotherUserIsReplaced()
{
    QFETCH(QString, maker);
    QFETCH(int, mode);
    QFETCH(unsigned long, bytes);
    QFETCH(bool, handToRoot);
    const bool foreign = maker != QLatin1String("root");
    const int before = m_sim.received().size();
    const int replacedBefore = logCount(kReplaced);

    auto make = [mode, bytes, handToRoot]() {
        const int queue = ::msgget(kKey, IPC_CREAT | IPC_EXCL | mode);
        if (queue < 0)
            return 1;
        // A request left waiting, small enough for the smallest room.
        if (sendRequest("Net", 4) != 0)
            return 2;
        msqid_ds info {};
        if (::msgctl(queue, IPC_STAT, &info) != 0)
            return 3;
        if (bytes)
            info.msg_qbytes = bytes;
        if (handToRoot) {
            info.msg_perm.uid = 0;
            info.msg_perm.gid = 0;
        }
        return ::msgctl(queue, IPC_SET, &info) == 0 ? 0 : 4;
    };
    QCOMPARE(foreign ? runAsUser(m_nobody, make) : make(), 0);
    const int old = ::msgget(kKey, 0);
    QVERIFY(old >= 0);

    startListener();
    if (foreign) {
        QTRY_VERIFY_WITH_TIMEOUT(::msgget(kKey, 0) != old, 5000);
        QTRY_VERIFY(::msgget(kKey, 0) >= 0);
        msqid_ds info {};
        QVERIFY(queueInfo(::msgget(kKey, 0), info));
        QCOMPARE(info.msg_perm.uid, uid_t(0));
        QCOMPARE(info.msg_perm.cuid, uid_t(0));
        QCOMPARE(info.msg_perm.mode & 0777, 0666u);
        QCOMPARE(static_cast<unsigned long>(info.msg_qbytes), defaultQueueBytes());
        QCOMPARE(static_cast<unsigned long>(info.msg_qnum), 0ul);
        QVERIFY(served(before));
        QCOMPARE(logCount(kReplaced) - replacedBefore, 1);
    } else {
        // The waiting request is served, then daemon's.
        QVERIFY(m_sim.waitForReceived(before + 1));
        QCOMPARE(::msgget(kKey, 0), old);
        QVERIFY(served(before + 1));
        QCOMPARE(logCount(kReplaced), replacedBefore);
    }
}

// Removing the queue under the listener no longer ends it: it makes the queue
// again, logs that once, and serves the next request.
void TestCancelQueueOwner::removedQueueIsMadeAgain()
{
    const int madeBefore = logCount(kMadeAgain);
    startListener();
    QTRY_VERIFY_WITH_TIMEOUT(::msgget(kKey, 0) >= 0, 5000);
    for (int round = 1; round <= 2; ++round) {
        const int queue = ::msgget(kKey, 0);
        QCOMPARE(::msgctl(queue, IPC_RMID, nullptr), 0);
        QTRY_VERIFY_WITH_TIMEOUT(::msgget(kKey, 0) >= 0 && ::msgget(kKey, 0) != queue, 5000);
        msqid_ds info {};
        QVERIFY(queueInfo(::msgget(kKey, 0), info));
        QCOMPARE(info.msg_perm.mode & 0777, 0666u);
        QVERIFY(served(m_sim.received().size()));
        QCOMPARE(logCount(kMadeAgain) - madeBefore, round);
    }
}

QTEST_GUILESS_MAIN(TestCancelQueueOwner)
#include "tst_cancelqueue_owner.moc"
