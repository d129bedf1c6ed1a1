#pragma once

#include "PrinterRecords.h"

#include <QList>
#include <QString>

// Reads cfg/printerlist.ini as the programs that only look at it do: the
// entries "printer_0" up to Main/Count, at most kMaxPrinters of them, since
// the file may have been written by anyone who can write cfg/.
class PrinterListReader
{
public:
    static constexpr int kMaxPrinters = 256;

    // Empty when the file is missing.
    static QList<stPrinterInfo> read(const QString &path);
};
