#include "TrdCheckPrinterCancel.h"

#include "FailureStreak.h"
#include "GlobalLogger.h"
#include "IpcOwner.h"
#include "LineRateLimit.h"
#include "LibUsbBus.h"
#include "ModelsCapability.h"
#include "PrinterJobCanceller.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/msg.h>

TrdCheckPrinterCancel::TrdCheckPrinterCancel(QObject *parent, UsbBus *bus)
    : UtilThreadBase(parent), m_pPrinterList(nullptr), m_bus(bus ? *bus : LibUsbBus::instance())
{
}

TrdCheckPrinterCancel::~TrdCheckPrinterCancel() = default;

void TrdCheckPrinterCancel::Init(PrinterList *list)
{
    m_pPrinterList = list;
}

int TrdCheckPrinterCancel::CancelPrinterJobNet(QString port)
{
    return PrinterJobCanceller::cancelNet(port);
}

int TrdCheckPrinterCancel::CancelPrinterJobUSB(QString port)
{
    return PrinterJobCanceller::cancelUsbClass(m_bus, port, DEBUG);
}

int TrdCheckPrinterCancel::CancelPrinterJobUSB_Tamsu(QString port)
{
    return PrinterJobCanceller::cancelUsbVendor(m_bus, port);
}

QString TrdCheckPrinterCancel::QueueName(const stCancelJobMsg &msg, long received)
{
    if (received <= 0)
        return QString();
    const size_t n = std::min(static_cast<size_t>(received), sizeof msg.mtext);
    return QString::fromUtf8(msg.mtext, static_cast<int>(strnlen(msg.mtext, n)));
}

void TrdCheckPrinterCancel::serve(const QString &name)
{
    stPrinterManager entry;
    if (!m_pPrinterList || !m_pPrinterList->findByName(name, entry))
        return;
    const stPrinterInfo &info = entry.stInfo;
    VONU_LOG_DEBUG("cancel job: %s", info.strName.toUtf8().constData());
    if (info.iConnectType == 1) {
        if (ModelsCapability::IsTamsuPrinter(info.enType))
            CancelPrinterJobUSB_Tamsu(info.strPort);
        else
            CancelPrinterJobUSB(info.strPort);
    } else {
        CancelPrinterJobNet(info.strPort);
    }
}

int TrdCheckPrinterCancel::OpenQueue()
{
    // A few rounds: another user may make the queue again between the
    // removal and the exclusive creation.
    for (int round = 0; round < 8; ++round) {
        // Made here, the queue gets the system's default room. An outside
        // sender opens it asking for 0666, so nothing narrower.
        int queue = ::msgget(kQueueKey, IPC_CREAT | IPC_EXCL | 0666);
        if (queue >= 0 || errno != EEXIST)
            return queue;
        queue = ::msgget(kQueueKey, 0);
        if (queue < 0) {
            if (errno == ENOENT)
                continue;
            return -1;
        }
        msqid_ds info {};
        if (::msgctl(queue, IPC_STAT, &info) != 0) {
            if (errno == EIDRM || errno == EINVAL)
                continue;
            return -1;
        }
        if (isOwnIpcObject(info.msg_perm))
            return queue;
        // Its maker could shrink it until no request fits, read the requests
        // or remove it at will.
        VONU_LOG_ERROR("cancel queue of another user removed (owner %u, made by %u, %lu message(s), "
                       "room %lu bytes); making it again",
                       unsigned(info.msg_perm.uid), unsigned(info.msg_perm.cuid),
                       static_cast<unsigned long>(info.msg_qnum),
                       static_cast<unsigned long>(info.msg_qbytes));
        if (::msgctl(queue, IPC_RMID, nullptr) != 0 && errno != EIDRM && errno != EINVAL)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

int TrdCheckPrinterCancel::WaitForQueue()
{
    FailureStreak failure("cancel queue cannot be made", "cancel queue made again");
    for (;;) {
        const int queue = OpenQueue();
        if (queue >= 0) {
            failure.succeeded();
            return queue;
        }
        failure.failed(QString::fromLocal8Bit(std::strerror(errno)));
        if (WaitForSleep(1000))
            return -1;
    }
}

void TrdCheckPrinterCancel::SlotThreadQuit()
{
    m_bQuit = true;
}

void TrdCheckPrinterCancel::SlotTaskStart()
{
    // Any local user can send: a flood of requests must not write the log
    // over, and with it the lines that tell what happened before.
    LineRateLimit lines(kLinesPerSecond);
    lines.install();
    VONU_LOG_DEBUG("start");
    int queue = WaitForQueue();
    if (queue < 0)
        return;
    quint64 dropped = 0;
    for (;;) {
        if (const std::uint64_t leftOut = lines.takeLeftOut())
            VONU_LOG_INFO("%llu line(s) of the cancel listener left out: more than %d a second",
                          static_cast<unsigned long long>(leftOut), lines.perSecond());
        stCancelJobMsg msg;
        std::memset(&msg, 0, sizeof msg);
        // An over-long text is cut to the field instead of blocking the queue.
        // Every type is taken: every user may write to the queue, and
        // messages nobody reads would fill it until a real request no longer
        // fits. While lines wait to be counted, the receive does not block,
        // so their count is logged when their second is over.
        const int flags = MSG_NOERROR | (lines.holdsLeftOut() ? IPC_NOWAIT : 0);
        const ssize_t n = ::msgrcv(queue, &msg, sizeof msg.mtext, 0, flags);
        if (n < 0) {
            const int err = errno;
            if (err == EINTR)
                continue;
            if (err == ENOMSG) {
                if (WaitForSleep(std::max(lines.msLeftInSecond(), 1)))
                    return;
                continue;
            }
            if (m_bQuit)
                return;
            if (err == EIDRM || err == EINVAL) {
                // Removed under the listener: requests still come, so the
                // queue is made again instead of ending here.
                VONU_LOG_ERROR("msgrcv failed: %s; making the cancel queue again", std::strerror(err));
                queue = WaitForQueue();
                if (queue < 0)
                    return;
                continue;
            }
            VONU_LOG_ERROR("msgrcv failed: %s", std::strerror(err));
            return;
        }
        if (msg.mtype != 1) {
            // Anyone can send thousands: a line at 1, 2, 4, 8, ... of them.
            ++dropped;
            if ((dropped & (dropped - 1)) == 0)
                VONU_LOG_DEBUG("dropped %llu message(s) not of type 1, the last of type %ld",
                               static_cast<unsigned long long>(dropped), msg.mtype);
            continue;
        }
        const QString name = QueueName(msg, static_cast<long>(n));
        VONU_LOG_DEBUG("recv: %s", name.toUtf8().constData());
        serve(name);
    }
}
