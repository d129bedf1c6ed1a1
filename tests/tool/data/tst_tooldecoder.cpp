// The print assistant's revision of the KTRW item decoder and of the Tamsu
// status and error code maps.
#include "ErrorCodeRanges.h"
#include "PrinterStatusCodes.h"
#include "StatusReplies.h"
#include "UtilPrinterStatus.h"

#include <QtTest>

using StatusReplies::Bytes;
using StatusReplies::Item;

Q_DECLARE_METATYPE(QList<Item>)
Q_DECLARE_METATYPE(QList<int>)

class TstToolDecoder : public QObject
{
    Q_OBJECT

private slots:
    void tamsuStatusMap_data()
    {
        QTest::addColumn<qulonglong>("raw");
        QTest::addColumn<int>("expected");
        const int table[][2] = {
            {0, StatusUnknown},   {1, StatusUnknown},       {2, StatusOffline},  {3, StatusReady},
            {4, StatusInitialize}, {5, StatusBusy},         {6, StatusCancelingJob}, {7, StatusUnknown},
            {8, StatusPrinting},  {9, StatusScanning},      {10, StatusCopying}, {11, StatusUnknown},
            {12, StatusSleeping}, {13, StatusUnknown},      {17, StatusUnknown}, {18, StatusReporting},
            {19, StatusUnknown},  {255, StatusUnknown},
        };
        for (const auto &row : table)
            QTest::addRow("raw %d", row[0]) << qulonglong(row[0]) << row[1];
        QTest::newRow("above 32 bits") << qulonglong(0x100000003ULL) << int(StatusUnknown);
    }

    void tamsuStatusMap()
    {
        QFETCH(qulonglong, raw);
        QFETCH(int, expected);
        QCOMPARE(GetPrinterStatusEnum_Tamsu(raw), expected);
    }

    void errorMap_data()
    {
        QTest::addColumn<qulonglong>("code");
        QTest::addColumn<int>("expected");
        QTest::newRow("0x1131 own") << qulonglong(0x1131) << 94;
        QTest::newRow("0x110D shared") << qulonglong(0x110D) << 11;
        QTest::newRow("0x11B8 shared range end") << qulonglong(0x11B8) << 34;
        QTest::newRow("0x11B9 gap") << qulonglong(0x11B9) << 0;
        QTest::newRow("0x1208 own") << qulonglong(0x1208) << 51;
        QTest::newRow("0x1210 gap") << qulonglong(0x1210) << 0;
        QTest::newRow("0x6131") << qulonglong(0x6131) << 57;
        QTest::newRow("0x6211") << qulonglong(0x6211) << 34;
        QTest::newRow("0x6212") << qulonglong(0x6212) << 0;
        QTest::newRow("0x6182") << qulonglong(0x6182) << 71;
        QTest::newRow("0x6265") << qulonglong(0x6265) << 71;
        QTest::newRow("0x6266") << qulonglong(0x6266) << 72;
        QTest::newRow("0x9201 last row") << qulonglong(0x9201) << 99;
        QTest::newRow("0x6131 above 16 bits") << qulonglong(0x16131) << 0;
        QTest::newRow("0") << qulonglong(0) << 0;
    }

    void errorMap()
    {
        QFETCH(qulonglong, code);
        QFETCH(int, expected);
        QCOMPARE(GetErrorStatusEnum(code), expected);
    }

    // The shared 113 codes keep their rows, 68 more are known: 181 in all,
    // reaching every row the text table has except those no printer sends.
    void errorMapCoversTheSharedCodes()
    {
        int known = 0;
        QSet<int> rows;
        for (unsigned long code = 0; code <= 0xFFFF; ++code) {
            const int value = GetErrorStatusEnum(code);
            const int shared = FindErrorCodeRange(c_stErrorCodeRanges, c_iErrorCodeRangeCount, code);
            if (shared >= 0)
                QCOMPARE(value, shared);
            if (value != 0) {
                ++known;
                rows.insert(value);
            }
        }
        QCOMPARE(known, 181);
        for (int row = 50; row <= 99; ++row)
            QVERIFY2(rows.contains(row), qPrintable(QString::number(row)));
        for (int row : {7, 8, 9, 15, 16})
            QVERIFY(!rows.contains(row));
    }

    void tamsuItems_data()
    {
        QTest::addColumn<QList<Item>>("items");
        QTest::addColumn<int>("cutTail"); // bytes removed from the end
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("errors");
        QTest::addColumn<QList<int>>("warnings");
        QTest::addColumn<int>("toner");

        const QList<int> none;
        QTest::newRow("ready then printing")
            << QList<Item>{{6, {0x01}}, {7, {0x02}}} << 0 << true << int(StatusPrinting) << none << none << 0;
        QTest::newRow("sleeping then printing")
            << QList<Item>{{6, {0x04}}, {7, {0x02}}} << 0 << true << int(StatusPrinting) << none << none << 0;
        QTest::newRow("sleeping alone")
            << QList<Item>{{6, {0x04}}} << 0 << true << int(StatusSleeping) << none << none << 0;
        QTest::newRow("copying, scanning order")
            << QList<Item>{{7, {0x03}}, {7, {0x01}}} << 0 << true << int(StatusCopying) << none << none << 0;
        QTest::newRow("unknown status byte")
            << QList<Item>{{6, {0x07}}} << 0 << true << int(StatusUnknown) << none << none << 0;
        QTest::newRow("sub-status 5 leaves ready")
            << QList<Item>{{6, {0x01}}, {7, {0x05}}} << 0 << true << int(StatusReady) << none << none << 0;
        QTest::newRow("two-byte status stepped over")
            << QList<Item>{{6, {0x00, 0x01}}, {9, {0x61, 0x31}}} << 0 << true << int(StatusUnknown)
            << QList<int>{57} << none << 0;
        QTest::newRow("error 0 counts none")
            << QList<Item>{{6, {0x01}}, {9, {0x00, 0x00}}, {12, {0x00, 0x00}}} << 0 << true
            << int(StatusReady) << none << none << 0;
        QTest::newRow("error and warning")
            << QList<Item>{{9, {0x61, 0x31}}, {12, {0x11, 0x31}}} << 0 << true << int(StatusUnknown)
            << QList<int>{57} << QList<int>{94} << 0;
        QTest::newRow("one-byte error")
            << QList<Item>{{9, {0x05}}} << 0 << true << int(StatusUnknown) << QList<int>{0} << none << 0;
        QTest::newRow("empty error value")
            << QList<Item>{{9, {}}} << 0 << true << int(StatusUnknown) << none << none << 0;
        QTest::newRow("toner 85")
            << QList<Item>{{29, {0x00, 0x00, 0x55}}} << 0 << true << int(StatusUnknown) << none << none << 85;
        QTest::newRow("short toner value")
            << QList<Item>{{29, {0x00, 0x55}}} << 0 << true << int(StatusUnknown) << none << none << 0;
        QTest::newRow("toner past the end")
            << QList<Item>{{6, {0x01}}, {29, {0x00, 0x00, 0x55}}} << 1 << false << 0 << none << none << 0;
        QTest::newRow("error past the end")
            << QList<Item>{{6, {0x01}}, {9, {0x61, 0x31}}} << 1 << false << 0 << none << none << 0;
        QTest::newRow("other id in the middle")
            << QList<Item>{{6, {0x03}}, {0x20, {1, 2, 3, 4}}, {9, {0x11, 0x0D}}} << 0 << true
            << int(StatusBusy) << QList<int>{11} << none << 0;
        QTest::newRow("other id past the end ends the list")
            << QList<Item>{{6, {0x02}}, {0x20, {1, 2, 3, 4}}} << 2 << true << int(StatusInitialize) << none
            << none << 0;
        QTest::newRow("full request order")
            << QList<Item>{{6, {0x01}}, {7, {0x02}}, {9, {0x00, 0x00}}, {12, {0x62, 0x64}}, {29, {0, 0, 40}}}
            << 0 << true << int(StatusPrinting) << none << QList<int>{71} << 40;
    }

    void tamsuItems()
    {
        QFETCH(QList<Item>, items);
        QFETCH(int, cutTail);
        QFETCH(bool, ok);
        QFETCH(int, status);
        QFETCH(QList<int>, errors);
        QFETCH(QList<int>, warnings);
        QFETCH(int, toner);

        Bytes reply = StatusReplies::tamsu(items);
        reply.resize(reply.size() - cutTail);
        UtilPrinterStatus decoder;
        QCOMPARE(decoder.parseRecvBuf_Tamsu(reply.data(), reply.size()), ok);
        if (!ok)
            return;
        const stPrinterState state = decoder.makePrinterState_Tamsu();
        QCOMPARE(state.enCurrentStatus, status);
        QCOMPARE(int(*decoder.getPrinterStatusValue()), int(decoder.getStatusValue()));
        QList<int> gotErrors, gotWarnings;
        for (enErrorStatus e : state.listErrorCode)
            gotErrors << e;
        for (enErrorStatus w : state.listWarningCode)
            gotWarnings << w;
        QCOMPARE(gotErrors, errors);
        QCOMPARE(gotWarnings, warnings);
        QCOMPARE(int(state.dwRemainingToner), toner);
        // Counts are fixed at 1 whatever the reply holds.
        QCOMPARE(state.iNumberOfError, 1);
        QCOMPARE(state.iNumberOfWarning, 1);
    }

    void shortOrEmptyReplies_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("count");
        QTest::newRow("39 bytes") << 39 << 1;
        QTest::newRow("no items") << 60 << 0;
    }

    void shortOrEmptyReplies()
    {
        QFETCH(int, length);
        QFETCH(int, count);
        Bytes reply = StatusReplies::tamsu({{6, {0x01}}, {9, {0x61, 0x31}}}, count);
        reply.resize(length, 0);
        UtilPrinterStatus decoder;
        QVERIFY(decoder.parseRecvBuf_Tamsu(reply.data(), reply.size()));
        QCOMPARE(decoder.getStatusValue(), 0UL);
        QCOMPARE(decoder.makePrinterState_Tamsu().enCurrentStatus, int(StatusUnknown));
    }
};

QTEST_GUILESS_MAIN(TstToolDecoder)
#include "tst_tooldecoder.moc"
