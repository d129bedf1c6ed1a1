// The monitor service's own revision of the Tamsu status map, the error code
// map and the KTRW item decoder. The print assistant links its own instead.

#include "ErrorCodeRanges.h"
#include "PrinterStatusCodes.h"
#include "UtilPrinterStatus.h"

int GetPrinterStatusEnum_Tamsu(unsigned long raw)
{
    static const int kStatus[4] = {StatusReady, StatusInitialize, StatusBusy, StatusSleeping};
    if (raw < 1 || raw > 4)
        return StatusUnknown;
    return kStatus[raw - 1];
}

int GetErrorStatusEnum(unsigned long code)
{
    const int value = FindErrorCodeRange(c_stErrorCodeRanges, c_iErrorCodeRangeCount, code);
    return value < 0 ? ErrorStatusUnknown : value;
}

bool UtilPrinterStatus::parseRecvBuf_Tamsu(unsigned char *buf, unsigned long len)
{
    return walkTamsuItems(buf, len, [this](const TamsuItem &item) {
        switch (item.id) {
        case 6: // printer status
            if (!item.value)
                return false;
            m_dwStatus = byteToDWORD(item.value, item.n);
            return true;
        case 7: // sub-status: 1 to 3 keep the status, anything else clears it
            if (!item.value)
                return false;
            if (item.n == 1 && (item.value[0] < 1 || item.value[0] > 3))
                m_dwStatus = 0;
            return true;
        case 9:
        case 12: {
            if (!item.value)
                return false;
            const unsigned long code = byteToDWORD(item.value, item.n);
            auto &codes = item.id == 9 ? m_vecErrorCodes : m_vecWarningCodes;
            if (code != 0)
                codes.push_back(code);
            m_dwErrorCount = m_vecErrorCodes.size();
            m_dwWarningCount = m_vecWarningCodes.size();
            return true;
        }
        default:
            return true;
        }
    });
}
