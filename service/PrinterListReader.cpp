/*
 * Turns the printer list INI file into stPrinterInfo records: it reads Main/Count, then one
 * "printer_N" group for each entry, in order.
 */
#include "PrinterListReader.h"

#include <QFileInfo>
#include <QSettings>

QList<stPrinterInfo> PrinterListReader::read(const QString &path)
{
    QList<stPrinterInfo> infos;
    if (!QFileInfo::exists(path))
        return infos;

    QSettings settings(path, QSettings::IniFormat);
    settings.setIniCodec("utf-8");
    // A missing or non-numeric Count reads as 0 and gives an empty list, and a negative one runs
    // no rounds. A larger one is capped, so Count 1000 yields 256 entries.
    const int count = qMin(settings.value(QStringLiteral("Main/Count")).toInt(), kMaxPrinters);
    for (int i = 0; i < count; ++i) {
        stPrinterInfo info;
        // A missing group still yields an entry, with empty texts and connect type 0.
        settings.beginGroup(QStringLiteral("printer_%1").arg(i));
        info.strName = settings.value(QStringLiteral("Name")).toString();
        info.enType = settings.value(QStringLiteral("Model")).toString();
        info.iConnectType = settings.value(QStringLiteral("ConnectType")).toInt();
        info.strPort = settings.value(QStringLiteral("Port")).toString();
        info.strURI = settings.value(QStringLiteral("URI")).toString();
        settings.endGroup();
        infos.append(info);
    }
    return infos;
}
