#pragma once

#include "PrinterList.h"
#include "PrinterListReader.h"
#include "PrinterRecords.h"
#include "UtilThreadBase.h"

#include <QList>

class QTextCodec;

// The print assistant's list worker: reads the printer list file the monitor
// service writes and, when the set of queues changed, replaces the shared
// list with fresh off-line entries and tells the window.
class TrdDeviceManage : public UtilThreadBase
{
    Q_OBJECT
public:
    // More queues than this in the file are not read; the file is readable
    // by everyone and its count is not trusted.
    static constexpr int kMaxPrinters = PrinterListReader::kMaxPrinters;

    explicit TrdDeviceManage(QObject *parent = nullptr, int periodMs = 3000);
    ~TrdDeviceManage() override;

    void Init(PrinterList *list);

    void InitStPrinterInfo(stPrinterInfo &info);
    void InitStPrinterState(stPrinterState &state);
    QList<stPrinterInfo> GetPrinterInfo(bool);
    QList<stPrinterManager> GetInitPrinterList(QList<stPrinterInfo> infos);

signals:
    void SgnUpdatePrinterList();

public slots:
    void SlotTaskStart();
    void SlotThreadQuit();

private:
    PrinterList *m_pPrinterList;
    QTextCodec *m_pCodec;
    int m_iPeriodMs;
};
