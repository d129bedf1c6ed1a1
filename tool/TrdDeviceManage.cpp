/*
 * Polls the printer list file once a period on a worker thread. Under the shared list lock, it
 * replaces the shared list with fresh off-line entries only when the queue names or ports differ
 * in count or order. The window is signalled after the lock is released, and passes repeat until
 * WaitForSleep returns true.
 */
#include "TrdDeviceManage.h"

#include "PrinterListLock.h"
#include "VonuPaths.h"

#include <QTextCodec>

namespace {

// Order matters: the same queues in another order count as a change, and rebuilding the list drops
// the states the status workers had written.
bool sameQueues(const QList<stPrinterInfo> &fresh, const QList<stPrinterManager> &shared)
{
    if (fresh.size() != shared.size())
        return false;
    for (int i = 0; i < fresh.size(); ++i) {
        if (fresh.at(i).strName != shared.at(i).stInfo.strName
            || fresh.at(i).strPort != shared.at(i).stInfo.strPort)
            return false;
    }
    return true;
}

} // namespace

TrdDeviceManage::TrdDeviceManage(QObject *parent, int periodMs)
    : UtilThreadBase(parent),
      m_pPrinterList(nullptr),
      m_pCodec(QTextCodec::codecForName("utf-8")),
      m_iPeriodMs(periodMs)
{
}

TrdDeviceManage::~TrdDeviceManage() = default;

void TrdDeviceManage::Init(PrinterList *list)
{
    m_pPrinterList = list;
}

void TrdDeviceManage::InitStPrinterInfo(stPrinterInfo &info)
{
    info.strName.clear();
    info.enType = QStringLiteral("-1");
    info.iConnectType = 0;
    info.strPort.clear();
    info.strURI.clear();
}

void TrdDeviceManage::InitStPrinterState(stPrinterState &state)
{
    // The state is default-constructed first so no field keeps an earlier value, and only then
    // marked off-line.
    state = stPrinterState();
    state.enCurrentStatus = StatusOffline;
}

QList<stPrinterInfo> TrdDeviceManage::GetPrinterInfo(bool)
{
    return PrinterListReader::read(VonuPaths::path(QStringLiteral("cfg/printerlist.ini")));
}

QList<stPrinterManager> TrdDeviceManage::GetInitPrinterList(QList<stPrinterInfo> infos)
{
    QList<stPrinterManager> entries;
    for (const stPrinterInfo &info : infos) {
        stPrinterManager entry;
        entry.stInfo = info;
        InitStPrinterState(entry.stState);
        entries.append(entry);
    }
    return entries;
}

void TrdDeviceManage::SlotTaskStart()
{
    // A second start signal returns at once, so only one loop runs per worker.
    if (m_bStarted)
        return;
    m_bStarted = true;

    do {
        if (m_pPrinterList) {
            const QList<stPrinterInfo> fresh = GetPrinterInfo(true);
            bool replaced = false;
            {
                std::lock_guard<std::mutex> lock(PrinterListLock::mutex());
                if (!sameQueues(fresh, m_pPrinterList->entries())) {
                    m_pPrinterList->replace(GetInitPrinterList(fresh));
                    replaced = true;
                }
            }
            if (replaced)
                emit SgnUpdatePrinterList();
        }
    } while (!WaitForSleep(m_iPeriodMs));
}

void TrdDeviceManage::SlotThreadQuit()
{
    m_bQuit = true;
}
