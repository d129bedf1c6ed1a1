// Operations of the status worker that the print assistant offers but never
// calls: an earlier file read, a direct UDP poll, the USB id lookup and the
// polling-period rule.

#include "TrdGetPrinterStatus.h"

#include "GlobalLogger.h"
#include "ModelInfo.h"
#include "PrinterUdpLink.h"
#include "StatusFile.h"
#include "VonuPaths.h"

#include <QProcess>

#include <cstring>

namespace {

// Looked for in this order; the first hit wins.
const char *const kVidPidModels[] = {"VP4095", "VP4090", "VP4091", "VP4092", "VP4093"};

const stModelInfo *modelByCode(const QString &code)
{
    for (const stModelInfo &row : c_stModelInfoList) {
        if (row.strShortName == code)
            return &row;
    }
    return nullptr;
}

constexpr int kUsbPeriodMs = 100;
constexpr int kIdlePeriodMs = 100;
constexpr int kActivePeriodMs = 1000;
constexpr int kOfflinePeriodMs = 10000;
constexpr int kUdpReplyTimeoutMs = 1000;

} // namespace

// The first table row's iVID is stored before any match, so vid changes even when 0 is returned;
// pid is set only on a match. A model counts as present when its code followed by '?' occurs in
// the port, and codes are tried in kVidPidModels order.
int TrdGetPrinterStatus::GetPrinterVidPid(QString port, int &vid, int &pid)
{
    vid = c_stModelInfoList[0].iVID;
    for (const char *code : kVidPidModels) {
        const QString name = QString::fromLatin1(code);
        if (!port.contains(name + QLatin1Char('?')))
            continue;
        // A code found in the port but missing from the model table is skipped and the search goes
        // on with the next code.
        if (const stModelInfo *row = modelByCode(name)) {
            pid = row->iPID;
            return 1;
        }
    }
    return 0;
}

int TrdGetPrinterStatus::GetPrinterStatusUDP(QString address, bool tovrel)
{
    // Returns -1 for an empty address, any nonzero code from the exchange as it stands, and -5 for
    // a reply no longer than the status file prefix; otherwise CheckPrinterStatus decides the
    // result.
    if (address.isEmpty())
        return -1;
    // The eight listed bytes are followed by seven zero bytes, since the rest of the array is
    // zero-initialised.
    static const unsigned char kRequest[15] = {0xA5, 0x00, 0x0C, 0x50, 0xE0, 0x74, 0x08, 0x03};
    // Clearing first leaves every byte past the reply at zero when CheckPrinterStatus reads the
    // buffer.
    std::memset(m_szStatusData, 0, sizeof(m_szStatusData));
    unsigned char *data = reinterpret_cast<unsigned char *>(m_szStatusData);
    unsigned long received = 0;
    const int rc = PrinterUdpLink::exchange(address, kRequest, sizeof kRequest, data,
                                            sizeof m_szStatusData, kUdpReplyTimeoutMs, received);
    if (rc != 0)
        return rc;
    if (received <= StatusFile::PrefixSize)
        return -5;
    return CheckPrinterStatus(data, received, tovrel);
}

int TrdGetPrinterStatus::GetPrinterStatusUSB(QString)
{
    try {
        unsigned long len = 0;
        // The port argument is not used; the status file is read by the current printer's name.
        // Result 1 from ReadStatusFile gives 1, any other result -1, and an exception 0.
        return ReadStatusFile(m_stCurrentPrinter.stInfo.strName, false, len) == 1 ? 1 : -1;
    } catch (...) {
        VONU_LOG_ERROR("throw error");
        return 0;
    }
}

bool TrdGetPrinterStatus::QueueShowsPrinting(const QString &name)
{
    // The queue name is one argument of its own; the first line of the
    // answer is read from the pipe.
    if (!VonuPaths::isSafeName(name))
        return false;
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), QStringList() << QStringLiteral("-p") << name);
    // waitForFinished(-1) waits without limit for lpstat to end.
    if (!lpstat.waitForStarted() || !lpstat.waitForFinished(-1))
        return false;
    const QString line = QString::fromUtf8(lpstat.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
    // Only the first output line is checked, for the English or the translated printing word in
    // any case.
    return line.contains(QLatin1String("printing"), Qt::CaseInsensitive)
        || line.contains(tr("正在打印"), Qt::CaseInsensitive);
}

// USB printers (connect type 1) are always polled every 100 ms. A ready network printer is polled
// only while its queue shows printing, then every 1000 ms; offline every 10000 ms; any other
// status every 1000 ms. On false, periodMs is left at 100.
bool TrdGetPrinterStatus::CheckNeedStatus(int &periodMs)
{
    const stPrinterManager &printer = m_stCurrentPrinter;
    if (printer.stInfo.iConnectType == 1) {
        periodMs = kUsbPeriodMs;
        return true;
    }
    periodMs = kIdlePeriodMs;
    switch (printer.stState.enCurrentStatus) {
    case StatusReady:
        if (!QueueShowsPrinting(printer.stInfo.strName))
            return false;
        periodMs = kActivePeriodMs;
        return true;
    case StatusOffline:
        periodMs = kOfflinePeriodMs;
        return true;
    default:
        periodMs = kActivePeriodMs;
        return true;
    }
}
