#pragma once

#include "PrinterStatusCodes.h"

#include <QList>
#include <QString>

// The decoded status of one printer; copied by value.
struct stPrinterState
{
    QString strPrinterSerialNumber;
    int enCurrentStatus = StatusOffline;
    QString strFWVersion;
    QString strVenderName;
    QString strProductName;
    int iNumberOfError = 0;
    int iNumberOfWarning = 0;
    QList<enErrorStatus> listErrorCode;
    QList<enErrorStatus> listWarningCode;
    QString strSupplySerialNumber;
    int enSpplyType = 0;
    unsigned long long dwRemainingToner = 0;
    unsigned long long dwWasteToner = 0;
    unsigned long long dwBlackInkRemainer = 0;
    unsigned long long dwBlueInkRemainer = 0;   // cyan
    unsigned long long dwRedInkRemainer = 0;    // magenta
    unsigned long long dwYellowInkRemainer = 0;
    unsigned long long dwOPCRotation = 0;
    unsigned long long dwNumberOfPages = 0;
    unsigned long long dwNumberOfPrint = 0;
    unsigned long long dwPrintDotsCount = 0;
    unsigned long long dwPrinterNumOfPages = 0;
    unsigned long long dwPrinterNumOfPrint = 0;
    int iFailCount = 0;
};

// A printer that stopped answering: off-line, no error or warning codes, the
// failure count started afresh. Supplies and texts stay as last seen.
inline void setStateOffline(stPrinterState &state)
{
    state.enCurrentStatus = StatusOffline;
    state.iNumberOfError = 0;
    state.iNumberOfWarning = 0;
    state.listErrorCode.clear();
    state.listWarningCode.clear();
    state.iFailCount = 0;
}
