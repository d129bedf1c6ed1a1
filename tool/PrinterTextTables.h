#pragma once

#include <QString>

// User-visible texts of every printer state (row = enPrinterStatus) and every
// error or warning condition (row = enErrorStatus). Column 0 is the English
// text, kept as written; column 1 is the Chinese source text translated in
// context "App" at the moment the table is filled, so the catalog installed
// then decides the language.
class PrinterTextTables
{
public:
    static constexpr int kStatusRows = 17;
    static constexpr int kErrorRows = 100;
    static constexpr int kTextColumn = 1;

    static void FillStatusTable(QString table[kStatusRows][2]);
    static void FillErrorTable(QString table[kErrorRows][2]);
    // A remedy per condition; rows without one are empty.
    static void FillHintTable(QString table[kErrorRows][2]);
};
