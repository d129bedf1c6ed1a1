#include "TrdDeviceManage.h"

#include "CupsListing.h"
#include "GlobalLogger.h"
#include "ModelInfo.h"
#include "PrinterList.h"
#include "PrinterListFile.h"
#include "PublishedFile.h"
#include "ToolProcess.h"
#include "TrdCheckPrinterCancel.h"
#include "TrdGetPrinterStatus.h"
#include "VonuPaths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace {

const char kVendorPrefix[] = "Vonu";
// Heartbeats stay at most 8 s apart, under the watchdog's limit (stale at
// 10 whole seconds): 5 s of pause plus a listing of at most 3 s, the 2 s
// time-out and the second libcups waits for the interim answer; a request
// that timed out is never sent again.
const int kListingTimeoutMs = CupsConnection::kServiceTimeoutMs;
// A pass may wait up to the listing's time-out on a hung scheduler, so the
// heartbeat is also written through the pause: it is then never older than
// one pass (at most about 3.5 s), far inside the watchdog's 9 s on a loaded
// machine too.
const int kBeatPeriodMs = 2000;


QString listPath()
{
    return VonuPaths::path(QStringLiteral("cfg/printerlist.ini"));
}

// The text of a line up to its first NUL byte.
QString lineText(const QByteArray &raw)
{
    const int nul = raw.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? raw : raw.left(nul));
}

// A URI handed to lpadmin must not read as an option.
bool isSafeUri(const QString &uri)
{
    if (uri.isEmpty() || uri.startsWith(QLatin1Char('-')))
        return false;
    return std::none_of(uri.begin(), uri.end(),
                        [](QChar c) { return c.category() == QChar::Other_Control || c.isSpace(); });
}

} // namespace

TrdDeviceManage::TrdDeviceManage(QObject *parent, int passPeriodMs, const stStatusTiming &timing)
    : UtilThreadBase(parent), m_passPeriodMs(passPeriodMs), m_timing(timing),
      m_devices(kListingTimeoutMs),
      m_listingOutage("Failed to run lpstat -v", "lpstat -v: the scheduler answers again"),
      m_listWriteFailure("printer list not written", "printer list written again")
{
}

TrdDeviceManage::~TrdDeviceManage() = default;

void TrdDeviceManage::Init(PrinterList *list)
{
    m_pPrinterList = list;
}

bool TrdDeviceManage::CheckNeedStatus()
{
    return true;
}

void TrdDeviceManage::InitStPrinterInfo(stPrinterInfo &info)
{
    info = stPrinterInfo();
}

void TrdDeviceManage::InitStPrinterState(stPrinterState &state)
{
    state = stPrinterState();
}

QList<stPrinterManager> TrdDeviceManage::GetInitPrinterList(const QList<stPrinterInfo> &infos)
{
    QList<stPrinterManager> entries;
    for (const stPrinterInfo &info : infos) {
        stPrinterManager entry;
        entry.stInfo = info;
        InitStPrinterState(entry.stState);
        entry.bNeedStatus = false;
        entries.append(entry);
    }
    return entries;
}

void TrdDeviceManage::SlotThreadQuit()
{
    m_bQuit = true;
}

void TrdDeviceManage::SlotTaskStart()
{
    if (m_bStarted)
        return;
    m_bStarted = true;

    StartCancelListener();

    bool force = true;
    for (;;) {
        WriteHeartbeat();

        bool ok = true;
        const QList<stPrinterInfo> infos = GetPrinterInfo(&ok);
        if (!ok) {
            // CUPS did not answer: the shared list, the published list and
            // the status files stay as they are, also in a first pass, which
            // knows no list yet; the list is written once CUPS answers.
            if (PauseBeating(m_passPeriodMs))
                return;
            continue;
        }
        VONU_LOG_DEBUG("printer num:%d", infos.size());

        const bool changed = !SameQueues(infos);
        if (changed && infos.size() > m_listStatusThread.size())
            AddStatusWorkers(infos.size());
        // Every pass, not only on a change: a worker still busy with a queue
        // that just went away may write its file after the change.
        RemoveStaleStatusFiles(infos);
        if (changed) {
            m_pPrinterList->replace(GetInitPrinterList(infos));
            force = true;
        }

        const bool saved = SavePrinterInfo(infos, force);

        const bool needStatus = CheckNeedStatus();
        for (int i = 0; i < infos.size(); ++i)
            m_pPrinterList->setNeedStatus(i, needStatus);

        if (PauseBeating(m_passPeriodMs))
            return;
        // A list that could not be written is tried again.
        force = !saved;
    }
}

bool TrdDeviceManage::PauseBeating(int ms)
{
    for (int left = ms; left > 0; left -= kBeatPeriodMs) {
        WriteHeartbeat();
        if (WaitForSleep(std::min(left, kBeatPeriodMs)))
            return true;
    }
    return false;
}

void TrdDeviceManage::StartCancelListener()
{
    auto *listener = new TrdCheckPrinterCancel(nullptr);
    auto *thread = new QThread(nullptr);
    listener->moveToThread(thread);
    thread->start(QThread::InheritPriority);
    listener->Init(m_pPrinterList);
    connect(this, &TrdDeviceManage::SgnCheckCancelThreadStart, listener,
            &TrdCheckPrinterCancel::SlotTaskStart);
    connect(this, &TrdDeviceManage::SgnThreadQuit, listener, &TrdCheckPrinterCancel::SlotThreadQuit,
            Qt::DirectConnection);
    emit SgnCheckCancelThreadStart();
}

void TrdDeviceManage::AddStatusWorkers(int count)
{
    for (int index = m_listStatusThread.size(); index < count; ++index) {
        auto *worker = new TrdGetPrinterStatus(nullptr, nullptr, m_timing);
        auto *thread = new QThread(nullptr);
        worker->moveToThread(thread);
        thread->start(QThread::InheritPriority);
        worker->Init(index, m_pPrinterList);
        connect(this, &TrdDeviceManage::SgnStatusThreadStart, worker,
                &TrdGetPrinterStatus::SlotTaskStart);
        connect(this, &TrdDeviceManage::SgnThreadQuit, worker, &TrdGetPrinterStatus::SlotThreadQuit,
                Qt::DirectConnection);
        m_listStatusThread.append(worker);
        m_listThread.append(thread);
        m_workerCount = m_listStatusThread.size();
    }
    emit SgnStatusThreadStart();
}

bool TrdDeviceManage::SameQueues(const QList<stPrinterInfo> &infos) const
{
    const QList<stPrinterManager> current = m_pPrinterList->entries();
    if (current.size() != infos.size())
        return false;
    for (int i = 0; i < infos.size(); ++i) {
        const stPrinterInfo &a = infos.at(i);
        const stPrinterInfo &b = current.at(i).stInfo;
        // The model too: a queue made again under its name with the PPD of
        // another model needs another decoder and USB rule.
        if (a.strName != b.strName || a.strPort != b.strPort || a.strURI != b.strURI
            || a.enType != b.enType)
            return false;
    }
    return true;
}

void TrdDeviceManage::RemoveStaleStatusFiles(const QList<stPrinterInfo> &infos)
{
    const QDir cfg(VonuPaths::path(QStringLiteral("cfg/")));
    if (!cfg.exists())
        return;
    QStringList keep;
    for (const stPrinterInfo &info : infos)
        keep.append(info.strName + QStringLiteral(".dat"));
    const QStringList files = cfg.entryList({QStringLiteral("*.dat")}, QDir::Files | QDir::NoSymLinks);
    for (const QString &file : files) {
        if (!keep.contains(file, Qt::CaseSensitive))
            QFile::remove(cfg.filePath(file));
    }
}

bool TrdDeviceManage::ListDevices(QStringList &lines)
{
    // lpstat -v's own request, asked in-process: starting lpstat every pass
    // cost more than all the rest of an idle pass.
    // Failures are logged once per outage, with the reason.
    QString why;
    if (m_devices.lines(lines, why)) {
        m_listingOutage.succeeded();
        return true;
    }
    m_listingOutage.failed(why);
    return false;
}

QList<stPrinterInfo> TrdDeviceManage::GetPrinterInfo(bool *ok)
{
    if (ok)
        *ok = true;
    QList<stPrinterInfo> infos;
    const QDir ppdDir(VonuPaths::ppdDir());
    if (!QFileInfo(ppdDir.path()).isDir()) {
        VONU_LOG_ERROR("目录不存在::%s", VonuPaths::ppdDir().toUtf8().constData());
        return infos;
    }
    QFileInfoList entries = ppdDir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                                                 QDir::NoSort);
    std::stable_sort(entries.begin(), entries.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName().toLower() < b.fileName().toLower();
    });

    QStringList lines;
    if (!ListDevices(lines)) {
        if (ok)
            *ok = false;
        return infos;
    }

    for (const QFileInfo &entry : entries) {
        stPrinterInfo info;
        InitStPrinterInfo(info);
        if (!SearchModelInFile(entry.absoluteFilePath(), info))
            continue;
        info.strName = entry.completeBaseName();
        // The name becomes a file name (its status file) and an argument.
        if (!VonuPaths::isSafeName(info.strName)) {
            VONU_LOG_ERROR("queue name refused: %s", info.strName.toUtf8().constData());
            continue;
        }
        info.strURI = CupsListing::uriForQueue(lines, info.strName);
        if (info.strURI.isEmpty()) {
            VONU_LOG_ERROR("无法获取打印机 %s 的 URI", info.strName.toUtf8().constData());
            continue;
        }
        VONU_LOG_DEBUG("stTemp.strURI is %s\n", info.strURI.toUtf8().constData());
        if (info.strURI.startsWith(QLatin1String("usb"), Qt::CaseInsensitive)) {
            info.iConnectType = 1;
            info.strPort = info.strURI.mid(6);
            infos.append(info);
        } else if (info.strURI.startsWith(QLatin1String("socket"), Qt::CaseInsensitive)) {
            info.iConnectType = 2;
            info.strPort = CupsListing::socketHost(info.strURI);
            infos.append(info);
        }
    }
    return infos;
}

bool TrdDeviceManage::SearchModelInFile(const QString &path, stPrinterInfo &info)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        VONU_LOG_ERROR("Open filePath is %s error\n", path.toUtf8().constData());
        return false;
    }
    while (!file.atEnd()) {
        const QString model = CupsListing::ppdModel(file.readLine());
        if (!model.isEmpty()) {
            info.enType = model;
            return true;
        }
    }
    return false;
}

bool TrdDeviceManage::SavePrinterInfo(const QList<stPrinterInfo> &infos, bool force)
{
    MakePathExist(VonuPaths::path(QStringLiteral("cfg/")));
    const QString path = listPath();
    QFileInfo file(path);
    // Readable by every user, written only by the service. Only the mode
    // bits count: the flags of the caller's own access always differ, and a
    // change of mode every pass would look like a change of the file.
    const QFileDevice::Permissions modeBits = QFileDevice::ReadOwner | QFileDevice::WriteOwner
        | QFileDevice::ExeOwner | QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (file.exists() && (file.permissions() & modeBits) != PublishedFile::mode())
        QFile::setPermissions(path, PublishedFile::mode());
    if (!force && file.exists()) {
        const FileIdentity now = FileIdentity::of(path);
        if (now == m_listWritten)
            return true;
        // Not the file written last: changed in place or replaced since.
        // Read once per change; one that no longer holds the list (does not
        // read, cut short, a group or key missing or changed) is written
        // anew, so no program goes without the list until the next start.
        if (PrinterListFile::holds(path, infos)) {
            m_listWritten = now;
            return true;
        }
        VONU_LOG_ERROR("printer list damaged since it was written: writing it anew");
    }
    QString why;
    if (!PrinterListFile::write(path, infos, &why)) {
        m_listWriteFailure.failed(why);
        return false;
    }
    m_listWriteFailure.succeeded();
    m_listWritten = FileIdentity::of(path);
    return true;
}

void TrdDeviceManage::WriteHeartbeat()
{
    MakePathExist(VonuPaths::path(QStringLiteral("cfg/")));
    const QByteArray stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("[yyyy-MM-dd hh:mm:ss.zzz]")).toLatin1();
    PublishedFile::write(VonuPaths::path(QStringLiteral("cfg/service.hb")), stamp);
}

bool TrdDeviceManage::CheckDriverMatch(const QString &name, QString &model)
{
    return CupsListing::queueModel(name, model);
}

bool TrdDeviceManage::ChangeNetPrinterURI(const QString &name, const QString &uri)
{
    if (!VonuPaths::isSafeName(name) || !isSafeUri(uri))
        return false;
    return ToolProcess::run(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), uri});
}

QString TrdDeviceManage::GetNewName(const QString &base)
{
    const QList<stPrinterInfo> infos = GetPrinterInfo();
    auto taken = [&infos](const QString &candidate) {
        return std::any_of(infos.begin(), infos.end(), [&candidate](const stPrinterInfo &info) {
            return info.strName.compare(candidate, Qt::CaseInsensitive) == 0;
        });
    };
    QString candidate = base;
    for (int n = 2; taken(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n);
    return candidate;
}

bool TrdDeviceManage::AddPrinterViaURI(const QString &uri)
{
    const QString prefix = QStringLiteral("usb://") + QLatin1String(kVendorPrefix) + QLatin1Char('/');
    const int end = uri.indexOf(QLatin1String("?serial"));
    const QString code =
        uri.startsWith(prefix, Qt::CaseInsensitive) && end > prefix.size()
            ? uri.mid(prefix.size(), end - prefix.size())
            : QString();
    QString ppdName;
    for (const stModelInfo &row : c_stModelInfoList) {
        if (!code.isEmpty() && row.strShortName.compare(code, Qt::CaseInsensitive) == 0)
            ppdName = row.strPPDName;
    }
    if (ppdName.isEmpty()) {
        VONU_LOG_DEBUG("not found model : %s", uri.toUtf8().constData());
        return false;
    }
    const QString name = GetNewName(QLatin1String(kVendorPrefix) + QLatin1Char('-') + code);
    if (!VonuPaths::isSafeName(name) || !isSafeUri(uri))
        return false;
    return ToolProcess::run(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"), uri,
                    QStringLiteral("-m"), QLatin1String(kVendorPrefix) + QLatin1Char('/') + ppdName});
}

void TrdDeviceManage::CheckNewPNP(const QList<stPrinterInfo> &list)
{
    QByteArray out;
    // Read from the pipe: nothing else needs the listing in a file.
    if (!ToolProcess::run(QStringLiteral("lpinfo"),
                 {QStringLiteral("--include-schemes"), QStringLiteral("usb"), QStringLiteral("-v")},
                 &out))
        return;
    const QString prefix = QStringLiteral("usb://") + QLatin1String(kVendorPrefix) + QLatin1Char('/');
    for (const QString &line : lineText(out).split(QLatin1Char('\n'))) {
        const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            continue;
        const QString uri = pieces.at(1).trimmed();
        if (!uri.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const bool known = std::any_of(list.begin(), list.end(), [&uri](const stPrinterInfo &info) {
            return info.strURI.compare(uri, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            AddPrinterViaURI(uri);
    }
}
