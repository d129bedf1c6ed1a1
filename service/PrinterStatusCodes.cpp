/*
 * Maps the printer's raw status byte to enPrinterStatus through a fixed table, and reports every
 * supply type as 0.
 */
#include "PrinterStatusCodes.h"

namespace {

// Indexed by the raw status byte 0 to 35.
const unsigned char kStatusByRaw[36] = {
    StatusReady,     StatusInitialize, StatusBusy,      StatusCancelingJob, // 0-3
    StatusUnknown,   StatusSleeping,   StatusUnknown,   StatusUnknown,      // 4-7
    StatusUnknown,   StatusUnknown,    StatusUnknown,   StatusUnknown,      // 8-11
    StatusUnknown,   StatusUnknown,    StatusUnknown,   StatusUnknown,      // 12-15
    StatusPrinting,  StatusScanning,   StatusCopying,   StatusReporting,    // 16-19
    StatusUnknown,   StatusUnknown,    StatusUnknown,   StatusUnknown,      // 20-23
    StatusUnknown,   StatusUnknown,    StatusUnknown,   StatusUnknown,      // 24-27
    StatusUnknown,   StatusUnknown,    StatusUnknown,   StatusUnknown,      // 28-31
    StatusCleaning,  StatusAlignment,  StatusScanBack,  StatusDebug,        // 32-35
};

} // namespace

int GetPrinterStatusEnum(unsigned long raw)
{
    // The table holds unsigned char, so sizeof gives its 36 entries. Raw 36 or more gives
    // StatusUnknown, raw 16 gives StatusPrinting, and raw 4 is a gap in the table that also gives
    // StatusUnknown.
    if (raw >= sizeof(kStatusByRaw))
        return StatusUnknown;
    return kStatusByRaw[raw];
}

int GetTonerTypeEnum(unsigned long)
{
    // The type argument is ignored.
    return 0;
}
