#include "TrdCheckPrinterCancel.h"

#include "GlobalLogger.h"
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

void TrdCheckPrinterCancel::SlotTaskStart()
{
    VONU_LOG_DEBUG("start");
    const int queue = ::msgget(kQueueKey, IPC_CREAT | 0666);
    if (queue < 0)
        return;
    quint64 dropped = 0;
    for (;;) {
        stCancelJobMsg msg;
        std::memset(&msg, 0, sizeof msg);
        // An over-long text is cut to the field instead of blocking the queue.
        // Every type is taken: every user may write to the queue, and
        // messages nobody reads would fill it until a real request no longer
        // fits.
        const ssize_t n = ::msgrcv(queue, &msg, sizeof msg.mtext, 0, MSG_NOERROR);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            VONU_LOG_ERROR("msgrcv failed");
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
