/*
 * Runs one status worker per list index. Each pass copies its entry from the shared list, reads
 * the queue's status file only when its time or size changed (or on every pass while off-line),
 * and decodes it with the layout chosen by printer type and connection. Failed passes are counted
 * until the printer turns off-line. Under the shared lock the result is written back only if the
 * slot still holds the same queue; the change signal and any cancel command follow outside the
 * lock.
 */
#include "TrdGetPrinterStatus.h"

#include "GlobalLogger.h"
#include "PrinterListLock.h"
#include "StatusChange.h"
#include "StatusFile.h"
#include "UtilPrinterStatus.h"
#include "VonuPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstring>

TrdGetPrinterStatus::TrdGetPrinterStatus(QObject *parent, int periodMs)
    : UtilThreadBase(parent),
      m_iPrinterIndex(-1),
      m_pPrinterList(nullptr),
      m_iStatusFileSize(-1),
      m_iPeriodMs(periodMs)
{
    m_stCurrentPrinter.stState.enCurrentStatus = StatusUnknown;
    std::memset(m_szStatusData, 0, sizeof(m_szStatusData));
}

TrdGetPrinterStatus::~TrdGetPrinterStatus() = default;

void TrdGetPrinterStatus::Init(int index, PrinterList *list)
{
    m_iPrinterIndex = index;
    m_pPrinterList = list;
}

int TrdGetPrinterStatus::ReadStatusFile(const QString &name, bool force, unsigned long &got)
{
    got = 0;
    // Empty for a name unfit for a path (it comes from a file anyone can read).
    const QString path = StatusFile::path(name);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        // Forgetting the stamp makes the file's reappearance count as a change, even with its old
        // time and size.
        m_timeStatusFile = QDateTime();
        m_iStatusFileSize = -1;
        return -1;
    }
    const QDateTime modified = info.lastModified();
    const qint64 size = info.size();
    if (!force && modified == m_timeStatusFile && size == m_iStatusFileSize)
        return 1;
    // Taken before reading: a file that fails to decode waits for its next change.
    m_timeStatusFile = modified;
    m_iStatusFileSize = size;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The buffer is cleared before each read so bytes of a longer earlier file do not linger past
    // the new length. A file larger than kStatusDataSize is cut to that size.
    std::memset(m_szStatusData, 0, sizeof(m_szStatusData));
    const qint64 n = file.read(m_szStatusData, sizeof(m_szStatusData));
    if (n < 0)
        return -1;
    got = static_cast<unsigned long>(n);
    return 0;
}

int TrdGetPrinterStatus::GetPrinterStatusFile(QString name, bool offline, QString)
{
    try {
        unsigned long len = 0;
        const int read = ReadStatusFile(name, offline, len);
        if (read != 0)
            return read;
        unsigned char *data = reinterpret_cast<unsigned char *>(m_szStatusData);
        const stPrinterInfo &printer = m_stCurrentPrinter.stInfo;
        // LayoutPlain, and any layout value the switch does not name, fall through to the plain
        // decoder.
        switch (StatusFile::layoutFor(printer.enType, printer.iConnectType)) {
        case StatusFile::LayoutTamsu:
            return CheckPrinterStatus_Tamsu(data, len);
        case StatusFile::LayoutTovrel:
            return CheckPrinterStatus(data, len, true);
        case StatusFile::LayoutPlain:
            break;
        }
        return CheckPrinterStatus(data, len, false);
    } catch (...) {
        VONU_LOG_ERROR("throw error");
        // An exception counts as result 0, so it neither raises the fail count nor marks the
        // printer off-line.
        return 0;
    }
}

int TrdGetPrinterStatus::CheckPrinterStatus(unsigned char *buf, unsigned long len, bool tovrel)
{
    UtilPrinterStatus status;
    if (!status.parseRecvBuf(buf, len, tovrel))
        return -1;
    VONU_LOG_DEBUG("status:%d", static_cast<int>(status.getStatusValue()));
    m_stCurrentPrinter.stState = status.makePrinterState();
    return 0;
}

int TrdGetPrinterStatus::CheckPrinterStatus_Tamsu(unsigned char *buf, unsigned long len)
{
    UtilPrinterStatus status;
    if (!status.parseRecvBuf_Tamsu(buf, len))
        return -1;
    m_stCurrentPrinter.stState = status.makePrinterState_Tamsu();
    return 0;
}

bool TrdGetPrinterStatus::CheckStatusChange(stPrinterState a, stPrinterState b)
{
    return ::CheckStatusChange(a, b);
}

void TrdGetPrinterStatus::CancelJobs(const QString &name)
{
    // Never through a shell: the queue name is one argument of its own.
    if (!VonuPaths::isSafeName(name))
        return;
    VONU_LOG_DEBUG("cancel by printer %s", name.toLocal8Bit().constData());
    QProcess cancel;
    cancel.setProcessChannelMode(QProcess::ForwardedChannels);
    cancel.start(QStringLiteral("cancel"), QStringList() << name);
    // Bounded, so a stuck scheduler cannot hold the worker (and the
    // assistant's exit, which waits for it) for ever.
    if (cancel.waitForStarted() && !cancel.waitForFinished(30000)) {
        VONU_LOG_ERROR("cancel %s did not finish, stopped", name.toLocal8Bit().constData());
        // The command is killed after 30 seconds, then given up to one more second to end.
        cancel.kill();
        cancel.waitForFinished(1000);
    }
}

void TrdGetPrinterStatus::RunOnePass()
{
    if (!m_pPrinterList || !m_pPrinterList->copyEntry(m_iPrinterIndex, m_stCurrentPrinter))
        return;

    stPrinterState &state = m_stCurrentPrinter.stState;
    const int result = GetPrinterStatusFile(m_stCurrentPrinter.stInfo.strName,
                                            state.enCurrentStatus == StatusOffline,
                                            m_stCurrentPrinter.stInfo.enType);
    // Only results below zero count; an unchanged file (1) leaves the count as it is. With
    // kMaxFailCount at 10, the printer turns off-line once the count reaches 11.
    if (result < 0 && ++state.iFailCount > kMaxFailCount)
        setStateOffline(state);

    bool written = false;
    bool changed = false;
    bool startsCanceling = false;
    {
        std::lock_guard<std::mutex> lock(PrinterListLock::mutex());
        stPrinterManager shared;
        // Matching name and URI guards against the list worker having replaced the list during the
        // pass. A slot that now holds another queue is left alone, and nothing is signalled.
        if (m_pPrinterList->copyEntry(m_iPrinterIndex, shared)
            && shared.stInfo.strName == m_stCurrentPrinter.stInfo.strName
            && shared.stInfo.strURI == m_stCurrentPrinter.stInfo.strURI) {
            changed = CheckStatusChange(state, shared.stState);
            // The cancel fires only on the step into canceling; later passes see the shared state
            // already canceling.
            startsCanceling = changed && shared.stState.enCurrentStatus != StatusCancelingJob
                && state.enCurrentStatus == StatusCancelingJob;
            written = m_pPrinterList->writeBack(m_iPrinterIndex, m_stCurrentPrinter);
        }
    }
    if (!written)
        return;
    // Outside the lock: the command may take its time, the others go on.
    if (startsCanceling)
        CancelJobs(m_stCurrentPrinter.stInfo.strName);
    if (changed)
        emit SgnUpdatePrinterStatus(m_iPrinterIndex);
}

void TrdGetPrinterStatus::SlotTaskStart()
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    // The first pass runs at once, then one runs per period until WaitForSleep returns true.
    do {
        RunOnePass();
    } while (!WaitForSleep(m_iPeriodMs));
}

void TrdGetPrinterStatus::SlotThreadQuit()
{
    m_bQuit = true;
}
