/*
 * Compares two printer states field by field, so callers can act only when something a user sees
 * has changed.
 */
#include "StatusChange.h"

bool CheckStatusChange(const stPrinterState &a, const stPrinterState &b)
{
    return a.enCurrentStatus != b.enCurrentStatus || a.dwRemainingToner != b.dwRemainingToner
        || a.dwBlackInkRemainer != b.dwBlackInkRemainer
        || a.dwBlueInkRemainer != b.dwBlueInkRemainer
        || a.dwRedInkRemainer != b.dwRedInkRemainer
        || a.dwYellowInkRemainer != b.dwYellowInkRemainer
        || a.listErrorCode != b.listErrorCode || a.listWarningCode != b.listWarningCode;
}
