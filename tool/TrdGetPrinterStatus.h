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

    // Offered; nothing in the suite calls them.
    // 1 and the product id when port holds one of a few fixed model codes
    // followed by '?', else 0; vid is the suite's vendor id either way.
    int GetPrinterVidPid(QString port, int &vid, int &pid);
    // One plain UDP status poll of a printer's address: 0 decoded, -1 empty
    // address or decode failure, -2 socket, -3 not sent whole, -4 time-out
    // not set, -5 no reply or one of 7 bytes or fewer.
    int GetPrinterStatusUDP(QString address, bool tovrel);
    // Reads the status file when it changed, without decoding: 1 unchanged,
    // 0 after an exception, -1 otherwise. The argument is unused.
    int GetPrinterStatusUSB(QString);
    // Whether to read the status now and the period before the next look.
    bool CheckNeedStatus(int &periodMs);

    // The working copy of the entry (the worker's thread alone uses it
    // while the worker runs).
    const stPrinterManager &currentPrinter() const { return m_stCurrentPrinter; }
    void setCurrentPrinter(const stPrinterManager &printer) { m_stCurrentPrinter = printer; }

signals:
    void SgnUpdatePrinterStatus(int index);

public slots:
    void SlotTaskStart();
    void SlotThreadQuit();

private:
    void RunOnePass();
    void CancelJobs(const QString &name);
    // 0 read into m_szStatusData (size in got), 1 unchanged, -1 missing or
    // unreadable.
    int ReadStatusFile(const QString &name, bool force, unsigned long &got);
    bool QueueShowsPrinting(const QString &name);

    int m_iPrinterIndex;
    PrinterList *m_pPrinterList;
    stPrinterManager m_stCurrentPrinter;
    char m_szStatusData[kStatusDataSize];
    QDateTime m_timeStatusFile;
    // With the time: a rewrite within the same millisecond still shows.
    qint64 m_iStatusFileSize;
    int m_iPeriodMs;
};
