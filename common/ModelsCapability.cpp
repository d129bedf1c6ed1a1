/*
 * Answers every capability question through hasAnyFlag. It scans the capability table for the
 * first row whose name equals the model, ignoring case, and reports whether any bit of the given
 * mask is set in that row's flags. The combined questions pass several bits, so IsNetworkSupported
 * is true for a row that has only the Wi-Fi bit. A later row with the same name is never read.
 */
#include "ModelsCapability.h"

#include "ModelsCapTable.h"

bool ModelsCapability::hasAnyFlag(const QString &model, unsigned int mask)
{
    for (const stModelCapRow &row : models_cap_table) {
        // Each row name is converted from Latin-1 on every call, so a lookup does one conversion
        // per row until the match.
        if (QString::fromLatin1(row.name).compare(model, Qt::CaseInsensitive) == 0)
            return (row.flags & mask) != 0;
    }
    return false;
}

bool ModelsCapability::IsWifiSupported(const QString &model) { return hasAnyFlag(model, CapWifi); }
bool ModelsCapability::IsTamsuPrinter(const QString &model) { return hasAnyFlag(model, CapTamsu); }
bool ModelsCapability::IsNetworkSupported(const QString &model)
{
    return hasAnyFlag(model, CapNetwork | CapWifi);
}
bool ModelsCapability::IsTovrelPrinter(const QString &model)
{
    return hasAnyFlag(model, CapTovrelIIC | CapTovrelCISS);
}
bool ModelsCapability::IsTovrelIICPrinter(const QString &model) { return hasAnyFlag(model, CapTovrelIIC); }
bool ModelsCapability::IsTovrelCISSPrinter(const QString &model) { return hasAnyFlag(model, CapTovrelCISS); }
bool ModelsCapability::IsSupportSilent(const QString &model) { return hasAnyFlag(model, CapSilent); }
bool ModelsCapability::IsTamsuORTovrelPrinter(const QString &model)
{
    return hasAnyFlag(model, CapTamsu | CapTovrelIIC | CapTovrelCISS);
}
bool ModelsCapability::IsHttpsScan(QString model) { return hasAnyFlag(model, CapHttpsScan); }
bool ModelsCapability::IsSupportDADF(const QString &model) { return hasAnyFlag(model, CapDADF); }
bool ModelsCapability::IsSupportZFFunc(const QString &model) { return hasAnyFlag(model, CapZFFunc); }
bool ModelsCapability::IsSupportEncrypt(const QString &model) { return hasAnyFlag(model, CapEncrypt); }
