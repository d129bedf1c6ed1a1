/*
 * Checks the number-to-enum mappings from PrinterStatusCodes.h: raw printer status codes, the
 * Tamsu status codes, the full error-code table and the toner type. Each data slot fills rows that
 * its paired slot fetches and compares, so a failure names the row. Results are compared as int,
 * so the enum values must match exactly and not just convert alike. The sweeps over whole code
 * ranges also count the known results, so an extra mapping fails as well as a wrong one.
 */
#include "PrinterStatusCodes.h"

#include <QtTest>

#include <map>

class TestStatusCodes : public QObject
{
    Q_OBJECT

private slots:
    void rawStatus_data();
    void rawStatus();
    void noRawStatusGivesOfflineErrorOrMismatch();
    void tamsuStatus_data();
    void tamsuStatus();
    void errorMapMatchesTheTable();
    void errorMapComparesAllBits();
    void tonerTypeIsAlwaysZero();
};

void TestStatusCodes::rawStatus_data()
{
    QTest::addColumn<unsigned long>("raw");
    QTest::addColumn<int>("status");
    // Besides each known code, the rows hold the codes just outside every known block (4, 6, 15,
    // 20, 31, 36). 0x100000000 has only bit 32 set, so it must give StatusUnknown and not
    // StatusReady, as it would if the high bits were dropped.
    const std::pair<unsigned long, int> rows[] = {
        {0, StatusReady},        {1, StatusInitialize}, {2, StatusBusy},
        {3, StatusCancelingJob}, {4, StatusUnknown},    {5, StatusSleeping},
        {6, StatusUnknown},      {15, StatusUnknown},   {16, StatusPrinting},
        {17, StatusScanning},    {18, StatusCopying},   {19, StatusReporting},
        {20, StatusUnknown},     {31, StatusUnknown},   {32, StatusCleaning},
        {33, StatusAlignment},   {34, StatusScanBack},  {35, StatusDebug},
        {36, StatusUnknown},     {255, StatusUnknown},  {0x100000000ul, StatusUnknown},
    };
    for (const auto &row : rows)
        QTest::addRow("raw %lu", row.first) << row.first << row.second;
}

void TestStatusCodes::rawStatus()
{
    QFETCH(unsigned long, raw);
    QFETCH(int, status);
    QCOMPARE(GetPrinterStatusEnum(raw), status);
}

void TestStatusCodes::noRawStatusGivesOfflineErrorOrMismatch()
{
    int known = 0;
    // In 0 to 0x1FF exactly 13 codes are known: 0, 1, 2, 3, 5, 16 to 19 and 32 to 35, that is 4 +
    // 1 + 4 + 4.
    for (unsigned long raw = 0; raw < 0x200; ++raw) {
        const int s = GetPrinterStatusEnum(raw);
        QVERIFY(s != StatusVersionMismatch && s != StatusOffline && s != StatusError);
        // This range check holds only while StatusUnknown and StatusDebug bound the decoder's
        // results in enum order.
        QVERIFY(s >= StatusUnknown && s <= StatusDebug);
        known += s != StatusUnknown;
    }
    QCOMPARE(known, 13);
}

void TestStatusCodes::tamsuStatus_data()
{
    QTest::addColumn<unsigned long>("raw");
    QTest::addColumn<int>("status");
    // The Tamsu codes sit one above the raw ones: 0 is unknown and 1 is ready. Code 4 gives
    // sleeping here, where raw 4 is unknown.
    QTest::newRow("0") << 0ul << int(StatusUnknown);
    QTest::newRow("1") << 1ul << int(StatusReady);
    QTest::newRow("2") << 2ul << int(StatusInitialize);
    QTest::newRow("3") << 3ul << int(StatusBusy);
    QTest::newRow("4") << 4ul << int(StatusSleeping);
    QTest::newRow("5") << 5ul << int(StatusUnknown);
    QTest::newRow("huge") << ~0ul << int(StatusUnknown);
}

void TestStatusCodes::tamsuStatus()
{
    QFETCH(unsigned long, raw);
    QFETCH(int, status);
    QCOMPARE(GetPrinterStatusEnum_Tamsu(raw), status);
}

void TestStatusCodes::errorMapMatchesTheTable()
{
    // The error table as runs of consecutive codes with the same row.
    const struct { unsigned long first, last; int value; } runs[] = {
        {0x1200, 0x1200, 1},  {0x1203, 0x1203, 2},  {0x2200, 0x2200, 3},  {0x0100, 0x0101, 4},
        {0x0200, 0x0200, 4},  {0x0202, 0x0202, 4},  {0x1108, 0x1108, 4},  {0x1201, 0x1202, 4},
        {0x1204, 0x1207, 4},  {0x1209, 0x120B, 4},  {0x1211, 0x1211, 4},  {0x1213, 0x121F, 4},
        {0x1212, 0x1212, 5},  {0x1106, 0x1106, 6},  {0x1109, 0x110C, 10}, {0x110D, 0x110D, 11},
        {0x110E, 0x110E, 12}, {0x1123, 0x1123, 12}, {0x112F, 0x112F, 12}, {0x11EE, 0x11EF, 12},
        {0x110F, 0x110F, 13}, {0x11EA, 0x11EA, 14}, {0x1110, 0x1110, 17}, {0x1121, 0x1121, 18},
        {0x1111, 0x1111, 19}, {0x1125, 0x1125, 19}, {0x1122, 0x1122, 20}, {0x1124, 0x1124, 20},
        {0x1112, 0x1114, 21}, {0x1126, 0x1126, 22}, {0x1128, 0x1129, 22}, {0x1115, 0x1115, 23},
        {0x1127, 0x1127, 23}, {0x1130, 0x1130, 24}, {0x1140, 0x1140, 25}, {0x2100, 0x2100, 26},
        {0x2102, 0x2102, 27}, {0x2103, 0x2103, 28}, {0x1132, 0x1132, 29}, {0x11A0, 0x11A0, 30},
        {0x11A1, 0x11A1, 31}, {0x11A2, 0x11A2, 32}, {0x1133, 0x1133, 33}, {0x11B0, 0x11B8, 34},
        {0x11C0, 0x11C6, 35}, {0x11D0, 0x11D6, 36}, {0x11E0, 0x11E3, 37}, {0x0110, 0x0110, 38},
        {0x4211, 0x4211, 39}, {0x4213, 0x4213, 40}, {0x4214, 0x4214, 41}, {0x4100, 0x4100, 42},
        {0x4200, 0x4201, 42}, {0x4210, 0x4210, 42}, {0x4212, 0x4212, 42}, {0x4F00, 0x4F00, 42},
        {0xE100, 0xE100, 43}, {0x5000, 0x5000, 44}, {0x11F0, 0x11F0, 45}, {0x11F1, 0x11F1, 46},
        {0x1302, 0x1302, 47}, {0x1303, 0x1303, 48}, {0x11F2, 0x11F2, 49},
    };
    // emplace returns false for a key already present, so two runs that overlap fail here and are
    // not silently merged.
    std::map<unsigned long, int> expected;
    for (const auto &run : runs) {
        for (unsigned long code = run.first; code <= run.last; ++code)
            QVERIFY2(expected.emplace(code, run.value).second, "code listed twice");
    }
    // The runs must expand to 113 codes, the same count the sweep below must find.
    QCOMPARE(int(expected.size()), 113);

    // Every 16-bit code, which covers both neighbours of each range end.
    int known = 0;
    // The sweep covers all 65536 codes, so a run's first and last codes are checked along with the
    // codes on either side of it.
    for (unsigned long code = 0; code <= 0xFFFF; ++code) {
        const auto it = expected.find(code);
        const int want = it == expected.end() ? int(ErrorStatusUnknown) : it->second;
        const int got = GetErrorStatusEnum(code);
        // QFAIL stops at the first mismatch and prints the code as four hex digits, e.g. "code
        // 0x1208: 4, expected 0".
        if (got != want)
            QFAIL(qPrintable(QStringLiteral("code 0x%1: %2, expected %3")
                                 .arg(code, 4, 16, QLatin1Char('0')).arg(got).arg(want)));
        known += got != ErrorStatusUnknown;
    }
    QCOMPARE(known, 113);
}

// Gaps between neighbouring runs must give 0. So must codes whose low 16 bits are 0x1200 but which
// carry bit 16 or bit 40, which would give 1 if the lookup masked the value to 16 bits.
void TestStatusCodes::errorMapComparesAllBits()
{
    QCOMPARE(GetErrorStatusEnum(0x1208), 0);
    QCOMPARE(GetErrorStatusEnum(0x1210), 0);
    QCOMPARE(GetErrorStatusEnum(0x1120), 0);
    QCOMPARE(GetErrorStatusEnum(0x1131), 0);
    QCOMPARE(GetErrorStatusEnum(0x11B9), 0);
    QCOMPARE(GetErrorStatusEnum(0x1200 | 0x10000), 0);
    QCOMPARE(GetErrorStatusEnum(0x1200 | (1ul << 40)), 0);
}

void TestStatusCodes::tonerTypeIsAlwaysZero()
{
    // The list includes all bits set, so every input, however large, must give 0.
    for (unsigned long type : {0ul, 1ul, 2ul, 0xFFul, ~0ul})
        QCOMPARE(GetTonerTypeEnum(type), 0);
}

QTEST_GUILESS_MAIN(TestStatusCodes)
#include "tst_status_codes.moc"
