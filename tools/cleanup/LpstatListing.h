#pragma once

#include "PrinterRecords.h"

#include <QString>

// One line of what `lpstat -v` prints, in either of its shapes:
// "device for NAME: URI" (untranslated), or a translated line whose second
// word is the queue name and whose third word holds the URI behind other text.
namespace LpstatListing {

// Fills strName, iConnectType, strPort and strURI of a USB or socket queue
// (socket:// or the maker's vonusocket://). False for any other scheme and
// for a line of neither shape; info is then undefined.
bool parseLine(const QString &line, stPrinterInfo &info);

} // namespace LpstatListing
