/*
 * Decodes a printer's status reply into fixed fields and numbers, then turns them into an
 * stPrinterState record. parseRecvBuf walks the reply with a ReplyCursor in layout order: the
 * header bytes, three length-prefixed texts, the status byte, the firmware and detail texts, the
 * error and warning code lists, and then the supply items. Each supply item goes to
 * setSuppliesData or setSuppliesData_CISS, chosen by the model's CISS flag, and both funnel into
 * storeSupply with a different first ink id. Texts land in zero-filled fixed arrays through
 * storeText and are read back through textOf. The makePrinterState functions only read what a
 * decode stored, so they are called after it.
 */
#include "UtilPrinterStatus.h"

#include "ModelsCapability.h"
#include "ReplyCursor.h"

#include <cstring>

namespace {

// Passed to the cursor as its starting offset, so the prefix that comes with each reply is skipped
// before the first field.
constexpr unsigned long kPrefixSize = 7;

// First ink ids of the two supply tables; cyan, magenta and yellow follow at
// steps of 0x100.
constexpr unsigned long kInkIds = 0x4043;
constexpr unsigned long kInkIdsCISS = 0x4060;

// Steps over the Tovrel family's extra block, whose values nobody reads.
bool skipTovrelBlock(ReplyCursor &in)
{
    unsigned long n = 0;
    // Each length-prefixed run is a two-byte count read into n, followed by n bytes. The && chain
    // stops at the first read that fails, so a reply cut inside the block returns false.
    return in.take(1) && in.takeNumber(2, n) && in.take(n) && in.take(4) && in.take(2)
           && in.takeNumber(2, n) && in.take(n) && in.takeNumber(2, n) && in.take(n)
           && in.take(1) && in.take(1) && in.take(2) && in.takeNumber(2, n) && in.take(n)
           && in.take(2) && in.take(2);
}

// The error rows of the first count codes: as many as the decoder counted,
// never more than it kept.
QList<enErrorStatus> errorRowsOf(const std::vector<unsigned long> &codes, unsigned long count)
{
    QList<enErrorStatus> rows;
    // Bounded by both the count and the vector, so a count of 3 with two stored codes yields two
    // rows, and a count of 0 yields an empty list.
    for (unsigned long i = 0; i < count && i < codes.size(); ++i)
        rows.append(static_cast<enErrorStatus>(GetErrorStatusEnum(codes[i])));
    return rows;
}

} // namespace

// Zeroes every field, so the getters return empty texts and zero values before any decode, and
// supply values the reply never mentions stay 0.
UtilPrinterStatus::UtilPrinterStatus()
{
    std::memset(m_szReply, 0, sizeof(m_szReply));
    std::memset(m_szField1, 0, sizeof(m_szField1));
    std::memset(m_szField2, 0, sizeof(m_szField2));
    std::memset(m_szText1, 0, sizeof(m_szText1));
    std::memset(m_szText2, 0, sizeof(m_szText2));
    std::memset(m_szText3, 0, sizeof(m_szText3));
    std::memset(m_szField3, 0, sizeof(m_szField3));
    std::memset(m_szStatus, 0, sizeof(m_szStatus));
    std::memset(m_szFWVersion, 0, sizeof(m_szFWVersion));
    std::memset(m_szDetail, 0, sizeof(m_szDetail));
    std::memset(m_szField4, 0, sizeof(m_szField4));
    std::memset(m_szField5, 0, sizeof(m_szField5));
    std::memset(m_szField6, 0, sizeof(m_szField6));
    std::memset(m_szSupplySerial, 0, sizeof(m_szSupplySerial));
    std::memset(m_szSupplyValue, 0, sizeof(m_szSupplyValue));
    m_dwLen1 = m_dwLen2 = m_dwLen3 = m_dwLenDetail = 0;
    m_dwErrorCount = m_dwWarningCount = 0;
    m_dwStatus = 0;
    m_dwSupplyCount = 0;
    std::memset(m_dwSupply, 0, sizeof(m_dwSupply));
}

UtilPrinterStatus::~UtilPrinterStatus() = default;

// Clears the whole field first, so a shorter text leaves no bytes from an earlier one, and a null
// source or an n of 0 leaves the field all zeros. A 300-byte text keeps its first 256 bytes with
// no terminating zero, which textOf allows for.
void UtilPrinterStatus::storeText(unsigned char *dst, unsigned long size, const unsigned char *src,
                                  unsigned long n)
{
    // Longer texts are cut to their field.
    std::memset(dst, 0, size);
    if (src && n > 0)
        std::memcpy(dst, src, n < size ? n : size);
}

QString UtilPrinterStatus::textOf(const unsigned char *field, unsigned long size)
{
    const char *text = reinterpret_cast<const char *>(field);
    // qstrnlen stops at the first zero byte or at size, so a full field with no terminator still
    // reads as exactly size bytes; the bytes are taken as UTF-8.
    return QString::fromUtf8(text, static_cast<int>(qstrnlen(text, static_cast<uint>(size))));
}

bool UtilPrinterStatus::parseRecvBuf(unsigned char *buf, unsigned long len, bool tovrel)
{
    // Every read below fails the whole decode as soon as the reply runs short, returning false
    // with the fields read so far kept.
    ReplyCursor in(buf, len, kPrefixSize);
    if (!in.copy(m_szReply, 1) || !in.copy(m_szField1, 2) || !in.copy(m_szField2, 2))
        return false;

    const unsigned char *text1 = nullptr;
    if (!in.takeNumber(2, m_dwLen1) || !(text1 = in.take(m_dwLen1)))
        return false;
    storeText(m_szText1, TextFieldSize, text1, m_dwLen1);
    // Chosen only after text 1 is stored, because getVenderName reads it back. The firmware and
    // detail lengths are two bytes wide for tovrel replies or when text 1 contains K7Q5, and one
    // byte otherwise.
    const unsigned long lengthWidth =
        tovrel ? 2 : (getVenderName().contains(QLatin1String("K7Q5")) ? 2 : 1);

    const unsigned char *field = nullptr;
    if (!in.takeNumber(2, m_dwLen2) || !(field = in.take(m_dwLen2)))
        return false;
    storeText(m_szText2, TextFieldSize, field, m_dwLen2);
    if (!in.takeNumber(2, m_dwLen3) || !(field = in.take(m_dwLen3)))
        return false;
    storeText(m_szText3, TextFieldSize, field, m_dwLen3);

    if (!in.copy(m_szField3, 2) || !in.copy(m_szStatus, 1))
        return false;
    // The status byte is kept both raw in m_szStatus and as a number for the status-enum lookups.
    m_dwStatus = m_szStatus[0];
    // The Tovrel layout has one more byte after the status, which is skipped unread.
    if (tovrel && !in.take(1))
        return false;

    unsigned long n = 0;
    if (!in.takeNumber(lengthWidth, n) || !(field = in.take(n)))
        return false;
    storeText(m_szFWVersion, TextFieldSize, field, n);
    if (!in.takeNumber(lengthWidth, m_dwLenDetail) || !(field = in.take(m_dwLenDetail)))
        return false;
    storeText(m_szDetail, TextFieldSize, field, m_dwLenDetail);

    // Error codes come first, then warning codes. Each list is a one-byte count followed by that
    // many two-byte codes, so a count of 2 consumes five bytes. Codes are appended and never
    // cleared.
    for (auto codes : {std::make_pair(&m_dwErrorCount, &m_vecErrorCodes),
                       std::make_pair(&m_dwWarningCount, &m_vecWarningCodes)}) {
        if (!in.takeNumber(1, *codes.first))
            return false;
        for (unsigned long i = 0; i < *codes.first; ++i) {
            unsigned long code = 0;
            if (!in.takeNumber(2, code))
                return false;
            codes.second->push_back(code);
        }
    }

    // In the Tovrel layout this block sits between the code lists and the supply header.
    if (tovrel && !skipTovrelBlock(in))
        return false;
    if (!in.copy(m_szField4, 1) || !in.copy(m_szField5, 2) || !in.copy(m_szField6, 2)
        || !in.takeNumber(1, m_dwSupplyCount))
        return false;

    // The model named by text 1 decides the ink ids, once per reply.
    const bool ciss = ModelsCapability::IsTovrelCISSPrinter(
        QString::fromUtf8(reinterpret_cast<const char *>(text1), static_cast<int>(m_dwLen1)));
    // Each supply item is a two-byte id, a one-byte length k and k value bytes.
    for (unsigned long i = 0; i < m_dwSupplyCount; ++i) {
        unsigned long id = 0;
        unsigned long k = 0;
        const unsigned char *value = nullptr;
        if (!in.takeNumber(2, id) || !in.takeNumber(1, k) || !(value = in.take(k)))
            return false;
        // At most 65 bytes go through the shared scratch buffer, and the handler gets that
        // shortened length, so a 70-byte value is handled as its first 65 bytes.
        const unsigned long kept = k < SupplyFieldSize ? k : SupplyFieldSize;
        std::memcpy(m_szSupplyValue, value, kept);
        if (ciss)
            setSuppliesData_CISS(id, m_szSupplyValue, kept);
        else
            setSuppliesData(id, m_szSupplyValue, kept);
    }
    // Returned once every supply item has been read; nothing checks for bytes after the last item.
    return true;
}

void UtilPrinterStatus::setSuppliesData(unsigned long id, unsigned char *value, unsigned long n)
{
    storeSupply(id, value, n, kInkIds);
}

void UtilPrinterStatus::setSuppliesData_CISS(unsigned long id, unsigned char *value,
                                             unsigned long n)
{
    storeSupply(id, value, n, kInkIdsCISS);
}

// Ids 0x0000 to 0x1102 land in fixed slots the same way for both tables; only the ink ids depend
// on firstInkId. An id that matches nothing changes nothing.
void UtilPrinterStatus::storeSupply(unsigned long id, unsigned char *value, unsigned long n,
                                    unsigned long firstInkId)
{
    // A null value counts as empty, so byteToDWORD returns 0 and storeText clears the field.
    if (!value)
        n = 0;
    switch (id) {
    case 0x0000:
        storeText(m_szSupplySerial, SupplyFieldSize, value, n);
        return;
    case 0x0001: m_dwSupply[SupplyType] = byteToDWORD(value, n); return;
    case 0x1000:
        // With an n of 3 the yellow level is set to 0; an n of 1 or 2 is read as a single number
        // into the remaining-toner slot.
        if (n > 2) {
            // A long toner value carries the four ink levels instead.
            m_dwSupply[SupplyBlackInk] = value[0];
            m_dwSupply[SupplyCyanInk] = value[1];
            m_dwSupply[SupplyMagentaInk] = value[2];
            m_dwSupply[SupplyYellowInk] = n > 3 ? value[3] : 0;
        } else {
            m_dwSupply[SupplyRemainingToner] = byteToDWORD(value, n);
        }
        return;
    case 0x1001: m_dwSupply[SupplyWasteToner] = byteToDWORD(value, n); return;
    case 0x1002: m_dwSupply[SupplyOPCRotation] = byteToDWORD(value, n); return;
    case 0x1003: m_dwSupply[SupplyNumberOfPages] = byteToDWORD(value, n); return;
    case 0x1004: m_dwSupply[SupplyNumberOfPrint] = byteToDWORD(value, n); return;
    case 0x1100: m_dwSupply[SupplyPrintDotsCount] = byteToDWORD(value, n); return;
    case 0x1101: m_dwSupply[SupplyPrinterNumOfPages] = byteToDWORD(value, n); return;
    case 0x1102: m_dwSupply[SupplyPrinterNumOfPrint] = byteToDWORD(value, n); return;
    default: break;
    }
    const SupplyValue inks[4] = {SupplyBlackInk, SupplyCyanInk, SupplyMagentaInk, SupplyYellowInk};
    for (unsigned long i = 0; i < 4; ++i) {
        // With the regular table, id 0x4243 equals 0x4043 + 0x100 * 2 and sets the magenta level;
        // the CISS table matches 0x4060, 0x4160 and so on instead.
        if (id == firstInkId + 0x100 * i)
            m_dwSupply[inks[i]] = byteToDWORD(value, n);
    }
}

unsigned long UtilPrinterStatus::byteToDWORD(unsigned char *p, unsigned long n)
{
    if (!p || n == 0)
        return 0;
    if (n < 2 || n > 4)
        return p[0];
    unsigned long value = 0;
    // Shifts in one byte at a time, most significant first: the bytes 01 02 03 give 0x010203,
    // which is 66051.
    for (unsigned long i = 0; i < n; ++i)
        value = (value << 8) | p[i];
    return value;
}

// Points at the one-byte raw status array inside this object, so it stays valid only while the
// object lives.
unsigned char *UtilPrinterStatus::getPrinterStatusValue()
{
    return m_szStatus;
}

QString UtilPrinterStatus::getVenderName() const
{
    return textOf(m_szText1, TextFieldSize);
}

QString UtilPrinterStatus::getProductName() const
{
    return textOf(m_szText2, TextFieldSize);
}

QString UtilPrinterStatus::getSerialNumber() const
{
    return textOf(m_szText3, TextFieldSize);
}

QString UtilPrinterStatus::getFWVersion() const
{
    return textOf(m_szFWVersion, TextFieldSize);
}

QString UtilPrinterStatus::getSupplySerialNumber() const
{
    return textOf(m_szSupplySerial, SupplyFieldSize);
}

// The enum fields go through the shared lookups GetPrinterStatusEnum and GetTonerTypeEnum, and the
// error and warning lists are cut to the counts from the reply. Cyan and magenta are stored in the
// blue and red fields.
stPrinterState UtilPrinterStatus::makePrinterState() const
{
    stPrinterState state;
    state.strPrinterSerialNumber = getSerialNumber();
    state.enCurrentStatus = GetPrinterStatusEnum(m_dwStatus);
    state.strFWVersion = getFWVersion();
    state.strVenderName = getVenderName();
    state.strProductName = getProductName();
    state.iNumberOfError = static_cast<int>(m_dwErrorCount);
    state.iNumberOfWarning = static_cast<int>(m_dwWarningCount);
    state.listErrorCode = errorRowsOf(m_vecErrorCodes, m_dwErrorCount);
    state.listWarningCode = errorRowsOf(m_vecWarningCodes, m_dwWarningCount);
    state.strSupplySerialNumber = getSupplySerialNumber();
    state.enSpplyType = GetTonerTypeEnum(m_dwSupply[SupplyType]);
    state.dwRemainingToner = m_dwSupply[SupplyRemainingToner];
    state.dwWasteToner = m_dwSupply[SupplyWasteToner];
    state.dwBlackInkRemainer = m_dwSupply[SupplyBlackInk];
    state.dwBlueInkRemainer = m_dwSupply[SupplyCyanInk];
    state.dwRedInkRemainer = m_dwSupply[SupplyMagentaInk];
    state.dwYellowInkRemainer = m_dwSupply[SupplyYellowInk];
    state.dwOPCRotation = m_dwSupply[SupplyOPCRotation];
    state.dwNumberOfPages = m_dwSupply[SupplyNumberOfPages];
    state.dwNumberOfPrint = m_dwSupply[SupplyNumberOfPrint];
    state.dwPrintDotsCount = m_dwSupply[SupplyPrintDotsCount];
    state.dwPrinterNumOfPages = m_dwSupply[SupplyPrinterNumOfPages];
    state.dwPrinterNumOfPrint = m_dwSupply[SupplyPrinterNumOfPrint];
    state.iFailCount = 0;
    return state;
}

// Uses the Tamsu status lookup and fills only the status, the code lists, the supply serial, the
// supply type and the remaining toner; every other field keeps the value stPrinterState starts
// with.
stPrinterState UtilPrinterStatus::makePrinterState_Tamsu() const
{
    stPrinterState state;
    state.enCurrentStatus = GetPrinterStatusEnum_Tamsu(m_dwStatus);
    // Both counts are 1 whatever the reply holds; readers count the lists.
    state.iNumberOfError = 1;
    state.iNumberOfWarning = 1;
    state.listErrorCode = errorRowsOf(m_vecErrorCodes, m_dwErrorCount);
    state.listWarningCode = errorRowsOf(m_vecWarningCodes, m_dwWarningCount);
    state.strSupplySerialNumber = getSupplySerialNumber();
    state.enSpplyType = GetTonerTypeEnum(m_dwSupply[SupplyType]);
    state.dwRemainingToner = m_dwSupply[SupplyRemainingToner];
    state.iFailCount = 0;
    return state;
}
