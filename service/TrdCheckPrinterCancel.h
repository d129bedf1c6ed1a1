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
// receive in its own thread; ends when the queue can no longer be read.
// Messages of any other type are taken and dropped, so they cannot fill the
// queue.
class TrdCheckPrinterCancel : public UtilThreadBase
{
    Q_OBJECT
public:
    static const int kQueueKey = 20250925;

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

private:
    void serve(const QString &name);

    PrinterList *m_pPrinterList;
    UsbBus &m_bus;
};
