#pragma once

#include "PrinterList.h"
#include "PrinterRecords.h"
#include "UtilThreadBase.h"

#include <QDateTime>
#include <QString>

// The print assistant's status worker for one index of the shared list: once
// a period it decodes its queue's status file (written by the monitor
// service) when the file changed, or on every pass while the printer is
// off-line, writes the result back and tells the window when what it shows
// changed. A printer that turns to "Canceling job" gets its CUPS job
// cancelled.
class TrdGetPrinterStatus : public UtilThreadBase
{
    Q_OBJECT
public:
    static constexpr int kStatusDataSize = 2048;
    // Failed passes in a row after which the printer shows as off-line.
    static constexpr int kMaxFailCount = 10;

    explicit TrdGetPrinterStatus(QObject *parent = nullptr, int periodMs = 1000);
    ~TrdGetPrinterStatus() override;

    void Init(int index, PrinterList *list);

    // 1: file unchanged, nothing read; 0: decoded; -1: missing, unreadable,
    // refused name or rejected by the decoder. The third argument is unused.
    int GetPrinterStatusFile(QString name, bool offline, QString);
    int CheckPrinterStatus(unsigned char *buf, unsigned long len, bool tovrel);
    int CheckPrinterStatus_Tamsu(unsigned char *buf, unsigned long len);
    bool CheckStatusChange(stPrinterState a, stPrinterState b);

signals:
    void SgnUpdatePrinterStatus(int index);

public slots:
    void SlotTaskStart();
    void SlotThreadQuit();

private:
    void RunOnePass();
    void CancelJobs(const QString &name);

    int m_iPrinterIndex;
    PrinterList *m_pPrinterList;
    stPrinterManager m_stCurrentPrinter;
    char m_szStatusData[kStatusDataSize];
    QDateTime m_timeStatusFile;
    // With the time: a rewrite within the same millisecond still shows.
    qint64 m_iStatusFileSize;
    int m_iPeriodMs;
};
