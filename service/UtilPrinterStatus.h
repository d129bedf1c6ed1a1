#pragma once

#include "PrinterState.h"

#include <QString>

#include <vector>

static_assert(sizeof(unsigned long) == 8, "replies carry 64-bit counters in unsigned long");

// Decodes one raw status reply, as handed over with its 7-byte prefix (see
// StatusFile). Made for one reply: construct, call one decoder once, read the
// results. A decoder that returns false may leave part of the reply stored;
// callers drop the object then.
class UtilPrinterStatus
{
public:
    // The supply values, in the order the decoder keeps them.
    enum SupplyValue {
        SupplyType = 0,
        SupplyRemainingToner,
        SupplyWasteToner,
        SupplyOPCRotation,
        SupplyNumberOfPages,
        SupplyNumberOfPrint,
        SupplyPrintDotsCount,
        SupplyPrinterNumOfPages,
        SupplyPrinterNumOfPrint,
        SupplyBlackInk,
        SupplyCyanInk,
        SupplyMagentaInk,
        SupplyYellowInk,
        SupplyValueCount
    };

    static constexpr unsigned long TextFieldSize = 256;
    static constexpr unsigned long SupplyFieldSize = 65;

    UtilPrinterStatus();
    ~UtilPrinterStatus();

    // The plain reply; tovrel selects the layout of the Tovrel family's
    // network replies.
    bool parseRecvBuf(unsigned char *buf, unsigned long len, bool tovrel);
    // The item list of a KTRW reply. Each program links its own revision.
    bool parseRecvBuf_Tamsu(unsigned char *buf, unsigned long len);

    // One supply item: the regular ink ids, and those of CISS models.
    void setSuppliesData(unsigned long id, unsigned char *value, unsigned long n);
    void setSuppliesData_CISS(unsigned long id, unsigned char *value, unsigned long n);

    // Big-endian number of n = 2, 3 or 4 bytes; otherwise the first byte
    // alone, and 0 for an empty value.
    unsigned long byteToDWORD(unsigned char *p, unsigned long n);

    unsigned char *getPrinterStatusValue();

    // Results.
    QString getVenderName() const;      // text 1
    QString getProductName() const;     // text 2
    QString getSerialNumber() const;    // text 3
    QString getFWVersion() const;
    QString getSupplySerialNumber() const;
    unsigned long getStatusValue() const { return m_dwStatus; }
    unsigned long getErrorCount() const { return m_dwErrorCount; }
    unsigned long getWarningCount() const { return m_dwWarningCount; }
    const std::vector<unsigned long> &getErrorCodes() const { return m_vecErrorCodes; }
    const std::vector<unsigned long> &getWarningCodes() const { return m_vecWarningCodes; }
    unsigned long getSupplyValue(SupplyValue which) const { return m_dwSupply[which]; }

    // The record a program keeps after a successful decode: of a plain reply,
    // and of a KTRW reply (texts empty, both counts 1, codes as collected).
    stPrinterState makePrinterState() const;
    stPrinterState makePrinterState_Tamsu() const;

private:
    // One KTRW item handed to a revision's parseRecvBuf_Tamsu: value is null
    // when its n bytes run past the reply.
    struct TamsuItem
    {
        unsigned long id;
        unsigned char *value;
        unsigned long n;
    };

    // Walks the item list of a KTRW reply: count at offset 36, items from 37.
    // apply returns false to fail the decode. A reply of 39 bytes or fewer,
    // or with no items, decodes as true with nothing read; the walk ends
    // when the count is reached or the next item's header does not fit.
    template <typename Apply>
    static bool walkTamsuItems(unsigned char *buf, unsigned long len, Apply apply);

    void storeSupply(unsigned long id, unsigned char *value, unsigned long n,
                     unsigned long firstInkId);
    static void storeText(unsigned char *dst, unsigned long size, const unsigned char *src,
                          unsigned long n);
    static QString textOf(const unsigned char *field, unsigned long size);

    std::vector<unsigned long> m_vecErrorCodes;
    std::vector<unsigned long> m_vecWarningCodes;

    // Fields as received.
    unsigned char m_szReply[1];
    unsigned char m_szField1[2];
    unsigned char m_szField2[2];
    unsigned char m_szText1[TextFieldSize];
    unsigned char m_szText2[TextFieldSize];
    unsigned char m_szText3[TextFieldSize];
    unsigned char m_szField3[2];
    unsigned char m_szStatus[1];
    unsigned char m_szFWVersion[TextFieldSize];
    unsigned char m_szDetail[TextFieldSize];
    unsigned char m_szField4[1];
    unsigned char m_szField5[2];
    unsigned char m_szField6[2];
    unsigned char m_szSupplySerial[SupplyFieldSize];
    unsigned char m_szSupplyValue[SupplyFieldSize];

    // Decoded numbers.
    unsigned long m_dwLen1;
    unsigned long m_dwLen2;
    unsigned long m_dwLen3;
    unsigned long m_dwLenDetail;
    unsigned long m_dwErrorCount;
    unsigned long m_dwWarningCount;
    unsigned long m_dwStatus;
    unsigned long m_dwSupplyCount;
    unsigned long m_dwSupply[SupplyValueCount];
};

template <typename Apply>
bool UtilPrinterStatus::walkTamsuItems(unsigned char *buf, unsigned long len, Apply apply)
{
    constexpr unsigned long kCountAt = 36;
    constexpr unsigned long kFirstItemAt = 37;
    constexpr unsigned long kHeader = 3;
    if (!buf || len <= 39 || buf[kCountAt] == 0)
        return true;
    const unsigned long count = buf[kCountAt];
    unsigned long pos = kFirstItemAt;
    for (unsigned long done = 0;;) {
        const unsigned long id = (static_cast<unsigned long>(buf[pos]) << 8) | buf[pos + 1];
        const unsigned long n = buf[pos + 2];
        const unsigned long valueAt = pos + kHeader;
        TamsuItem item {id, valueAt + n <= len ? buf + valueAt : nullptr, n};
        if (!apply(item))
            return false;
        pos = valueAt + n;
        if (++done >= count)
            return true;
        if (pos + kHeader > len)
            return true;
    }
}
