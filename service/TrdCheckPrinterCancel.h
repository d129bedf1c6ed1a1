#pragma once

#include "PrinterList.h"
#include "UtilThreadBase.h"

#include <QString>

class UsbBus;

// A cancel request on the job-cancel message queue: type 1, the CUPS queue
// name in UTF-8, NUL-ended when shorter than the field.
struct stCancelJobMsg
{
    long mtype;
    char mtext[512];
};

// Receives cancel requests and sends the named printer its own cancel
// command (USB class or vendor request, or the UDP datagram). Blocks in the
// receive in its own thread. The queue's key is fixed, so any user could
// make it first: a queue that is not this user's is removed and made again,
// and a queue removed under the listener is made again too.
// Messages of any other type are taken and dropped, so they cannot fill the
// queue.
class TrdCheckPrinterCancel : public UtilThreadBase
{
    Q_OBJECT
public:
    static const int kQueueKey = 20250925;
    // The listener's log lines a second, all of them (a cancel's included):
    // two requests a second are logged whole.
    static const int kLinesPerSecond = 10;

    explicit TrdCheckPrinterCancel(QObject *parent = nullptr, UsbBus *bus = nullptr);
    ~TrdCheckPrinterCancel() override;

    void Init(PrinterList *list);

    int CancelPrinterJobNet(QString port);
    int CancelPrinterJobUSB(QString port);
    int CancelPrinterJobUSB_Tamsu(QString port);

    // The queue name of a received message: its text up to the first NUL,
    // within the bytes received and the field.
    static QString QueueName(const stCancelJobMsg &msg, long received);

public slots:
    void SlotTaskStart();
    // Lets the receive loop end at its next failed receive instead of making
    // the queue again (the service never asks; tests do).
    void SlotThreadQuit();

private:
    void serve(const QString &name);
    // The queue, this user's own, made with mode 0666 and the system's
    // default room when missing or another user's; -1 (errno set) when it
    // cannot be had.
    static int OpenQueue();
    // OpenQueue, tried again every second until it works (a failure logged
    // once); -1 when quit was asked first.
    int WaitForQueue();

    PrinterList *m_pPrinterList;
    UsbBus &m_bus;
};
