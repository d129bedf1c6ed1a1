#pragma once

#include <QString>

// One row of the model table.
struct stModelInfo
{
    QString strShortName;    // model code carried by USB device URIs before '?'
    QString strDisplayName;  // "Vonu " + code; the PPD's *ModelName
    QString strPPDName;
    int iVID;
    int iPID;
    QString strSerialPrefix; // empty, or the first four characters of the USB serial
};

constexpr int c_iModelInfoCount = 265;
extern const stModelInfo c_stModelInfoList[c_iModelInfoCount];
