#pragma once

#include "PrinterRecords.h"

#include <QList>
#include <QString>

// cfg/printerlist.ini: group Main key Count, groups "printer_%d" with Name,
// Model, ConnectType, Port and URI. Groups of an earlier, longer list stay;
// readers go by Count.
class PrinterListFile
{
public:
    // Replaces the file atomically (mode 0644) with the list written over
    // its former content, or from nothing when the former content does not
    // read as an INI file (damaged, cut off by a power loss). False with why
    // when the file could not be replaced.
    static bool write(const QString &path, const QList<stPrinterInfo> &infos, QString *why = nullptr);

    // Whether the file at path reads whole as an INI file. Over one that
    // does not (random bytes, NUL bytes after a power loss, a line without
    // '=', an unclosed group) no QSettings write works.
    static bool readable(const QString &path);

    // Whether the file at path reads whole and holds what write() puts there
    // for infos: Main/Count and the five keys of each of their groups (the
    // groups of a longer former list, which write() keeps, are not looked at).
    static bool holds(const QString &path, const QList<stPrinterInfo> &infos);
};
