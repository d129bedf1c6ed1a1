#pragma once

#include "PrinterList.h"
#include "PrinterRecords.h"
#include "UtilThreadBase.h"

#include <QString>

class CupsQueueStates;
class QTextCodec;
class UsbBus;

// The waits of a status worker, in milliseconds. Tests shorten them.
struct stStatusTiming
{
    int iUsbPeriod = 1500;        // USB printer, any state
    int iOfflinePeriod = 10000;   // network printer off-line
    int iActivePeriod = 1000;     // network printer in any other polled state
    int iReadyCheckPeriod = 100;  // ready network printer, CUPS not printing
    int iNoEntryPeriod = 1000;    // no entry at the worker's index
    int iReplyTimeout = 2000;     // UDP reply wait
};

// The service's status worker for one index of the shared printer list:
// polls its printer over USB or UDP, keeps the queue's status file and the
// decoded state, and declares the printer off-line when it stops answering.
class TrdGetPrinterStatus : public UtilThreadBase
{
    Q_OBJECT
public:
    // bus and cups default to the process-wide ones.
    explicit TrdGetPrinterStatus(QObject *parent = nullptr, UsbBus *bus = nullptr,
                                 const stStatusTiming &timing = stStatusTiming(),
                                 CupsQueueStates *cups = nullptr);
    ~TrdGetPrinterStatus() override;

    void Init(int index, PrinterList *list);

    // Whether to poll now, and the wait after this pass.
    bool CheckNeedStatus(int &period);
    static bool CheckStatusChange(stPrinterState a, stPrinterState b);

    // One poll each; 0 when a reply was received and decoded.
    int GetPrinterStatusUSB(QString port);
    int GetUSBStatus(QString port, unsigned char requestType, unsigned char request,
                     unsigned short value, unsigned short index, unsigned short length,
                     unsigned char *data, unsigned int *transferred);
    int GetPrinterStatusUDP(QString port, bool tovrel);
    int GetPrinterStatusUDP_Tamsu(QString port);

    // True when the reply differs from the last one; remembers it.
    bool CheckRecvBufChange(unsigned char *buf, unsigned long len);

    // Write the status file by the rewrite rule, decode into the working
    // copy; 0 decoded, -1 otherwise.
    int CheckPrinterStatus(unsigned char *buf, unsigned long len, bool tovrel);
    int CheckPrinterStatus_USB_Tamsu(unsigned char *buf, unsigned long len);
    int CheckPrinterStatus_UDP_Tamsu(unsigned char *buf, unsigned long len);

    // Offered helpers.
    int GetCmdOutput(QString command, QString &output);
    QString GetUserName();
    int CheckJobStatus();
    int CancelPrinterNetJob(QString port);
    int CancelPrinterJob(QString port);
    void CancelCUPSJob(QString name);

    // The working copy (the worker's thread alone reads it while it runs).
    const stPrinterManager &currentPrinter() const { return m_stCurrentPrinter; }
    void setCurrentPrinter(const stPrinterManager &printer) { m_stCurrentPrinter = printer; }

signals:
    void SgnUpdatePrinterStatus(int index);

public slots:
    void SlotTaskStart();
    void SlotThreadQuit();

private:
    // The largest reply held: a KTRW reply over UDP with its 7-byte prefix.
    static const unsigned long kLastRecvSize = 2055;

    bool statusFileExists() const;
    // Writes the status file when it is missing or the reply changed.
    void updateStatusFile(unsigned char *buf, unsigned long len, bool logFile);
    int checkKtrwReply(unsigned char *buf, unsigned long len, bool logFile);
    void resetOffline();
    bool cupsShowsPrinting(const QString &queue);
    // The wait of a pass that did not poll; true on quit.
    bool waitNotPolled(int period);

    static const int kReadyWaitSliceMs = 500;

    int m_iPrinterIndex;
    PrinterList *m_pPrinterList;
    stPrinterManager m_stCurrentPrinter;
    int m_iLastRecvLen;
    unsigned char m_szLastRecvBuf[kLastRecvSize];
    QTextCodec *m_pCodec;
    UsbBus &m_bus;
    CupsQueueStates &m_cups;
    stStatusTiming m_timing;
    QString m_readyQueue; // set while the entry is a ready network printer CUPS shows idle
};

// Byte dumps for debugging.
void printHexData(unsigned char *data, unsigned long len);
void test_printByteArray(const unsigned char *data, int len);
