// The print assistant's own revision of the Tamsu status map, the error code
// map and the KTRW item decoder. The monitor service links its own instead;
// the two never meet in one binary.

#include "ErrorCodeRanges.h"
#include "PrinterStatusCodes.h"
#include "UtilPrinterStatus.h"

#include <iterator>

namespace {

// Codes only the print assistant knows; looked up before the shared ones.
const stErrorCodeRange kToolErrorCodes[] = {
    {0x6120, 0x6120, 6},
    {0x6201, 0x6201, 24},
    {0x6100, 0x6100, 30},
    {0x6110, 0x6110, 34},
    {0x6210, 0x6211, 34},
    {0x6105, 0x6105, 37},
    {0x6800, 0x6800, 50},
    {0x1208, 0x1208, 51},
    {0x1221, 0x1221, 52},
    {0x1301, 0x1301, 53},
    {0x2104, 0x2104, 54},
    {0x2105, 0x2105, 55},
    {0x6112, 0x6112, 56},
    {0x6131, 0x6131, 57},
    {0x6132, 0x6132, 58},
    {0x6152, 0x6152, 59},
    {0x6153, 0x6153, 60},
    {0x6170, 0x6170, 61},
    {0x6171, 0x6171, 62},
    {0x6150, 0x6150, 63},
    {0x6250, 0x6250, 63},
    {0x6154, 0x6154, 64},
    {0x6254, 0x6254, 64},
    {0x6155, 0x6155, 65},
    {0x6255, 0x6255, 65},
    {0x6156, 0x6156, 66},
    {0x6256, 0x6256, 66},
    {0x6257, 0x6257, 67},
    {0x6258, 0x6258, 68},
    {0x6259, 0x6259, 69},
    {0x6300, 0x6300, 70},
    {0x6151, 0x6151, 71},
    {0x615B, 0x615B, 71},
    {0x6181, 0x6182, 71},
    {0x6263, 0x6265, 71},
    {0x615A, 0x615A, 72},
    {0x6266, 0x6266, 72},
    {0x6143, 0x6143, 73},
    {0x6144, 0x6144, 74},
    {0x6139, 0x6139, 75},
    {0x6140, 0x6140, 76},
    {0x6141, 0x6141, 77},
    {0x6121, 0x6121, 78},
    {0x6122, 0x6122, 79},
    {0x7200, 0x7200, 80},
    {0x7201, 0x7201, 81},
    {0x7202, 0x7202, 82},
    {0x7203, 0x7203, 83},
    {0x7204, 0x7204, 84},
    {0x5200, 0x5200, 85},
    {0x5201, 0x5201, 86},
    {0x6301, 0x6301, 87},
    {0x6302, 0x6302, 88},
    {0x6303, 0x6303, 89},
    {0x6304, 0x6304, 90},
    {0x6400, 0x6400, 91},
    {0x6401, 0x6401, 92},
    {0x7004, 0x7004, 93},
    {0x1131, 0x1131, 94},
    {0x1304, 0x1304, 95},
    {0x1134, 0x1134, 96},
    {0x5121, 0x5121, 97},
    {0x9200, 0x9200, 98},
    {0x9201, 0x9201, 99},
};

// Item ids of a KTRW status reply.
constexpr unsigned long kItemStatus = 6;
constexpr unsigned long kItemSubStatus = 7;
// The sub-status item writes the same m_szStatus[0] as kItemStatus, so whichever of the two is
// handled later decides the state.
constexpr unsigned long kItemError = 9;
constexpr unsigned long kItemWarning = 12;
constexpr unsigned long kItemTonerLevel = 29;

constexpr unsigned long kSupplyRemainingToner = 0x1000;

// A code item counts as set when its first two bytes are not both zero.
unsigned long codeItemCount(const unsigned char *value, unsigned long n)
{
    // A value with no bytes counts as no code set. A one-byte value is judged by that byte alone,
    // so it is never read past its end.
    if (n == 0)
        return 0;
    if (n == 1)
        return value[0] != 0 ? 1 : 0;
    return (value[0] != 0 || value[1] != 0) ? 1 : 0;
}

} // namespace

// Raw 2 gives off-line, 3 ready, 8 printing, 12 sleeping and 18 reporting; for example, raw 8
// reads kStatus[6]. Raw 7, 11 and 13 to 17 and anything outside 2 to 18 give StatusUnknown.
int GetPrinterStatusEnum_Tamsu(unsigned long raw)
{
    // Indexed by raw - 2, for raw 2 to 18.
    static const int kStatus[17] = {
        StatusOffline, StatusReady, StatusInitialize, StatusBusy, StatusCancelingJob,
        StatusUnknown, StatusPrinting, StatusScanning, StatusCopying, StatusUnknown,
        StatusSleeping, StatusUnknown, StatusUnknown, StatusUnknown, StatusUnknown,
        StatusUnknown, StatusReporting,
    };
    // The bound keeps raw - 2 within the 17 entries; for raw 0 or 1 the unsigned subtraction would
    // wrap to a huge index.
    if (raw < 2 || raw > 18)
        return StatusUnknown;
    return kStatus[raw - 2];
}

// The assistant's own ranges are searched first, so a code listed in both tables takes its row
// from kToolErrorCodes. A negative result means no range matched, and a code in neither table
// gives ErrorStatusUnknown.
int GetErrorStatusEnum(unsigned long code)
{
    int value = FindErrorCodeRange(kToolErrorCodes, std::size(kToolErrorCodes), code);
    if (value < 0)
        value = FindErrorCodeRange(c_stErrorCodeRanges, c_iErrorCodeRangeCount, code);
    return value < 0 ? ErrorStatusUnknown : value;
}

// Each item of the reply is passed to the callback. An item with a null value pointer of a known
// id reports false, and any unknown id returns true and is skipped.
bool UtilPrinterStatus::parseRecvBuf_Tamsu(unsigned char *buf, unsigned long len)
{
    return walkTamsuItems(buf, len, [this](const TamsuItem &item) {
        switch (item.id) {
        case kItemStatus: {
            if (!item.value)
                return false;
            static const unsigned char kStates[4] = {StatusReady, StatusInitialize, StatusBusy,
                                                     StatusSleeping};
            // Only a one-byte value of 1 to 4 changes the state; for example, 3 gives kStates[2],
            // busy. Any other length or value keeps the earlier state and still counts as handled.
            if (item.n == 1 && item.value[0] >= 1 && item.value[0] <= 4) {
                m_szStatus[0] = kStates[item.value[0] - 1];
                // m_dwStatus is kept equal to m_szStatus[0].
                m_dwStatus = m_szStatus[0];
            }
            return true;
        }
        case kItemSubStatus: {
            if (!item.value)
                return false;
            static const unsigned char kStates[3] = {StatusCopying, StatusPrinting, StatusScanning};
            // The same rule with values 1 to 3: 1 gives copying, 2 printing and 3 scanning.
            if (item.n == 1 && item.value[0] >= 1 && item.value[0] <= 3) {
                m_szStatus[0] = kStates[item.value[0] - 1];
                m_dwStatus = m_szStatus[0];
            }
            return true;
        }
        case kItemError:
        case kItemWarning: {
            if (!item.value)
                return false;
            // Each error or warning item appends its decoded code. The count is overwritten rather
            // than summed, so it reflects only the last item of that kind and is 0 or 1.
            const bool error = item.id == kItemError;
            (error ? m_vecErrorCodes : m_vecWarningCodes).push_back(byteToDWORD(item.value, item.n));
            (error ? m_dwErrorCount : m_dwWarningCount) = codeItemCount(item.value, item.n);
            return true;
        }
        case kItemTonerLevel:
            if (!item.value)
                return false;
            // The level is byte 2; a shorter value carries none.
            if (item.n >= 3)
                setSuppliesData(kSupplyRemainingToner, item.value + 2, 1);
            // A toner item with fewer than three bytes is still handled and leaves the supplies
            // untouched.
            return true;
        default:
            return true;
        }
    });
}
