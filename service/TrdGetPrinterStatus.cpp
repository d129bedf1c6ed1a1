/*
 * The status worker's loop. Each pass copies the entry at its index from the shared list and
 * decides from the connection type and decoded status whether to poll and how long to wait. It
 * then polls over USB or one of two UDP forms, turns repeated failures into an off-line state and
 * writes the working copy back to the list. A ready network printer that CUPS shows idle is not
 * polled; the worker waits on the shared CUPS answer instead. Init must run before SlotTaskStart;
 * without a list or a valid index the loop only sleeps.
 */
#include "TrdGetPrinterStatus.h"

#include "CupsQueueStates.h"
#include "GlobalLogger.h"
#include "LibUsbBus.h"
#include "ModelsCapability.h"
#include "StatusChange.h"
#include "StatusFile.h"
#include "VonuPaths.h"

#include <QTextCodec>

#include <cstring>

// Null bus or cups selects the process-wide object; both are kept as references, so the objects
// passed in must outlive the worker.
TrdGetPrinterStatus::TrdGetPrinterStatus(QObject *parent, UsbBus *bus,
                                         const stStatusTiming &timing, CupsQueueStates *cups)
    : UtilThreadBase(parent),
      m_iPrinterIndex(-1),
      m_pPrinterList(nullptr),
      m_iLastRecvLen(0),
      m_pCodec(QTextCodec::codecForName("utf-8")),
      m_bus(bus ? *bus : LibUsbBus::instance()),
      m_cups(cups ? *cups : CupsQueueStates::shared()),
      m_timing(timing)
{
    // With the zeroed buffer and a remembered length of 0, the first reply of nonzero length
    // counts as changed.
    std::memset(m_szLastRecvBuf, 0, sizeof m_szLastRecvBuf);
}

TrdGetPrinterStatus::~TrdGetPrinterStatus() = default;

// The loop reads these without a lock, so they are set before SlotTaskStart runs.
void TrdGetPrinterStatus::Init(int index, PrinterList *list)
{
    m_iPrinterIndex = index;
    m_pPrinterList = list;
}

bool TrdGetPrinterStatus::CheckStatusChange(stPrinterState a, stPrinterState b)
{
    return ::CheckStatusChange(a, b);
}

void TrdGetPrinterStatus::SlotThreadQuit()
{
    m_bQuit = true;
}

bool TrdGetPrinterStatus::cupsShowsPrinting(const QString &queue)
{
    // Asked in-process, and shared: a ready printer asks ten times a second.
    return m_cups.isPrinting(queue);
}

bool TrdGetPrinterStatus::CheckNeedStatus(int &period)
{
    m_readyQueue.clear();
    stPrinterManager entry;
    // A missing entry is not polled and gets iReadyCheckPeriod as its wait, since period was set
    // just above.
    const bool haveEntry = m_pPrinterList && m_pPrinterList->copyEntry(m_iPrinterIndex, entry);
    // A USB printer is polled every pass whatever its state, for example every 1500 ms with the
    // default timing.
    if (haveEntry && entry.stInfo.iConnectType == 1) {
        period = m_timing.iUsbPeriod;
        return true;
    }
    period = m_timing.iReadyCheckPeriod;
    if (!haveEntry)
        return false;
    switch (entry.stState.enCurrentStatus) {
    case StatusOffline:
        period = m_timing.iOfflinePeriod;
        return true;
    case StatusReady:
        // A ready network printer is polled only while CUPS shows its queue printing, then at the
        // active period.
        if (cupsShowsPrinting(entry.stInfo.strName)) {
            period = m_timing.iActivePeriod;
            return true;
        }
        // Remembered so that waitNotPolled waits on the CUPS answer for this queue instead of
        // sleeping.
        m_readyQueue = entry.stInfo.strName;
        return false;
    default:
        period = m_timing.iActivePeriod;
        return true;
    }
}

bool TrdGetPrinterStatus::waitNotPolled(int period)
{
    if (m_readyQueue.isEmpty())
        return WaitForSleep(period);
    // Ready and not printing: sleep until the shared answer, asked every
    // period by one thread for all workers, shows the queue printing, rather
    // than every worker waking every period to look. One slice at most, so
    // the quit flag and a changed entry are still seen.
    m_cups.waitForPrinting(m_readyQueue, kReadyWaitSliceMs);
    return m_bQuit.load();
}

void TrdGetPrinterStatus::resetOffline()
{
    // Only the working copy changes here; the list sees the off-line state at the writeBack at the
    // end of the pass.
    StatusFile::remove(m_stCurrentPrinter.stInfo.strName);
    setStateOffline(m_stCurrentPrinter.stState);
}

void TrdGetPrinterStatus::SlotTaskStart()
{
    // A second call, such as a duplicate start signal, returns at once instead of running a second
    // loop.
    if (m_bStarted)
        return;
    m_bStarted = true;

    for (;;) {
        int period = m_timing.iNoEntryPeriod;
        if (!m_pPrinterList || m_iPrinterIndex < 0 || m_iPrinterIndex >= m_pPrinterList->size()) {
            if (WaitForSleep(m_timing.iNoEntryPeriod))
                return;
            continue;
        }
        if (!CheckNeedStatus(period)) {
            if (waitNotPolled(period))
                return;
            continue;
        }
        // If the entry vanished since CheckNeedStatus looked, the loop starts over at once without
        // waiting.
        if (!m_pPrinterList->copyEntry(m_iPrinterIndex, m_stCurrentPrinter))
            continue;

        // With bNeedStatus clear the pass does not poll but still waits and writes the entry back.
        if (m_stCurrentPrinter.bNeedStatus) {
            const stPrinterInfo info = m_stCurrentPrinter.stInfo;
            VONU_LOG_DEBUG("try to connect %s", info.strName.toUtf8().constData());
            const bool usb = info.iConnectType == 1;
            int rc;
            if (usb)
                rc = GetPrinterStatusUSB(info.strPort);
            else if (ModelsCapability::IsTamsuPrinter(info.enType))
                rc = GetPrinterStatusUDP_Tamsu(info.strPort);
            else
                rc = GetPrinterStatusUDP(info.strPort,
                                         ModelsCapability::IsTovrelPrinter(info.enType));
            // USB resets only on -4 or -5 from the device selection. Any network failure raises
            // iFailCount, which lives in the working copy, and the state resets once it passes 5,
            // the sixth counted failure.
            if (rc < 0) {
                VONU_LOG_ERROR("connect %s fail, ret = %d", info.strName.toUtf8().constData(), rc);
                if (usb) {
                    // The device is gone or can no longer be opened.
                    if (rc == -5 || rc == -4)
                        resetOffline();
                } else if (++m_stCurrentPrinter.stState.iFailCount > 5) {
                    resetOffline();
                }
            }
        }

        // The wait is cut into ten slices so that quit is seen within a tenth of the period, for
        // example 100 ms slices of a 1000 ms period.
        for (int i = 0; i < 10; ++i) {
            if (WaitForSleep(period / 10))
                return;
        }
        // Written back after the wait, so the list gets the decoded state and the failure count of
        // this pass.
        m_pPrinterList->writeBack(m_iPrinterIndex, m_stCurrentPrinter);
    }
}
