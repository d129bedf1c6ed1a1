#pragma once

#include "CupsDeviceListing.h"
#include "FailureStreak.h"
#include "FileIdentity.h"
#include "PrinterRecords.h"
#include "TrdGetPrinterStatus.h"
#include "UtilThreadBase.h"

#include <QList>
#include <QString>

#include <atomic>

class PrinterList;
class QThread;

// The service's main loop: every pass beats the heartbeat, finds the suite's
// CUPS queues, publishes them in cfg/printerlist.ini, keeps the shared list in
// step and gives every printer index a status worker.
class TrdDeviceManage : public UtilThreadBase
{
    Q_OBJECT
public:
    // passPeriodMs is the pause between passes; timing goes to every status
    // worker.
    explicit TrdDeviceManage(QObject *parent = nullptr, int passPeriodMs = 5000,
                             const stStatusTiming &timing = stStatusTiming());
    ~TrdDeviceManage() override;

    void Init(PrinterList *list);

    bool CheckNeedStatus();
    void InitStPrinterInfo(stPrinterInfo &info);
    void InitStPrinterState(stPrinterState &state);
    QList<stPrinterManager> GetInitPrinterList(const QList<stPrinterInfo> &infos);
    // Discovery. ok turns false when CUPS could not be asked, so the caller
    // keeps what it had instead of taking an empty list.
    QList<stPrinterInfo> GetPrinterInfo(bool *ok = nullptr);
    bool SearchModelInFile(const QString &path, stPrinterInfo &info);
    // False when the list file should have been written and could not be;
    // the loop then writes it on the next pass too.
    bool SavePrinterInfo(const QList<stPrinterInfo> &infos, bool force);
    void WriteHeartbeat();

    // Offered to other tools; nothing in the service calls them.
    bool CheckDriverMatch(const QString &name, QString &model);
    bool ChangeNetPrinterURI(const QString &name, const QString &uri);
    QString GetNewName(const QString &base);
    bool AddPrinterViaURI(const QString &uri);
    void CheckNewPNP(const QList<stPrinterInfo> &list);

    // Status workers made so far; safe to ask from any thread.
    int statusWorkerCount() const { return m_workerCount.load(); }

signals:
    void SgnUpdatePrinterList();
    void SgnStatusThreadStart();
    void SgnThreadQuit();
    void SgnCheckCancelThreadStart();

public slots:
    void SlotTaskStart();
    void SlotThreadQuit();

private:
    void StartCancelListener();
    void AddStatusWorkers(int count);
    void RemoveStaleStatusFiles(const QList<stPrinterInfo> &infos);
    bool SameQueues(const QList<stPrinterInfo> &infos) const;
    bool ListDevices(QStringList &lines);
    // The pause between passes, with a heartbeat at its start and every
    // beat period; true as soon as quit was requested.
    bool PauseBeating(int ms);

    QList<TrdGetPrinterStatus *> m_listStatusThread;
    QList<QThread *> m_listThread;
    PrinterList *m_pPrinterList = nullptr;
    int m_passPeriodMs;
    stStatusTiming m_timing;
    std::atomic<int> m_workerCount{0};
    CupsDeviceListing m_devices;
    FailureStreak m_listingOutage;
    FailureStreak m_listWriteFailure;
    // The printer list as the service last wrote it (or last found it
    // readable).
    FileIdentity m_listWritten;
};
