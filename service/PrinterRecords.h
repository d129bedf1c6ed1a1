#pragma once

#include "PrinterState.h"

#include <QList>
#include <QString>

// One CUPS queue of the suite, as discovered or as read from the printer list
// file.
struct stPrinterInfo
{
    QString strName;       // queue name, also the base name of its PPD
    QString enType;        // model display name, as the PPD's *ModelName writes it
    int iConnectType = 0;  // 1 USB, 2 network, 0 unset
    QString strPort;       // USB: device URI after "usb://"; network: the host
    QString strURI;        // the queue's device URI
};

// One print job seen by the job watch.
struct stJobState
{
    QString strJobID;
    int iState = 0;
};

// One entry of a program's shared printer list.
struct stPrinterManager
{
    stPrinterInfo stInfo;
    stPrinterState stState;
    QList<stJobState> listJob;
    bool bNeedStatus = false;
};
