/*
 * Tests the UtilPrinterStatus status decoders: parseRecvBuf for plain and Tovrel replies, and
 * parseRecvBuf_Tamsu for KTRW item replies. Each reply is built from its meaning with
 * ReplyBuilder.h and copied into an ExactBuffer, so any read past the end trips the address
 * sanitizer. After a successful parse, makePrinterState or makePrinterState_Tamsu turns the
 * decoder's fields into an stPrinterState record, which is compared field by field or through the
 * twelve counters of countersOf. The prefix tests feed every shorter length to show that truncated
 * replies fail, or at least stay inside the buffer.
 */
#include "ReplyBuilder.h"
#include "UtilPrinterStatus.h"

#include <QtTest>

#include <memory>

using namespace replybuilder;

// Needed for enErrorStatus lists and Item vectors in the data columns and QFETCH.
Q_DECLARE_METATYPE(enErrorStatus)
Q_DECLARE_METATYPE(replybuilder::Item)

namespace {

// The reply in a heap block of exactly its size, so that any read past the
// end trips the address sanitizer.
struct ExactBuffer
{
    // len < 0 copies the whole reply, and a smaller len keeps only that prefix. A zero size still
    // allocates one byte, but size stays 0, so the decoder is told nothing is there.
    explicit ExactBuffer(const QByteArray &bytes, int len = -1)
        : size(len < 0 ? bytes.size() : len), data(new unsigned char[size > 0 ? size : 1])
    {
        memcpy(data.get(), bytes.constData(), size_t(size));
    }
    int size;
    std::unique_ptr<unsigned char[]> data;
};

bool decodePlain(UtilPrinterStatus &decoder, const QByteArray &bytes, bool tovrel, int len = -1)
{
    ExactBuffer buf(bytes, len);
    return decoder.parseRecvBuf(buf.data.get(), (unsigned long)buf.size, tovrel);
}

bool decodeTamsu(UtilPrinterStatus &decoder, const QByteArray &bytes, int len = -1)
{
    ExactBuffer buf(bytes, len);
    return decoder.parseRecvBuf_Tamsu(buf.data.get(), (unsigned long)buf.size);
}

QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

using Counters = QVector<unsigned long long>;

// toner, waste, black, cyan, magenta, yellow, drum, pages, prints, dots,
// printer pages, printer prints
Counters countersOf(const stPrinterState &s)
{
    // The order must match the comment above, because expected Counters in the tests are written
    // by position.
    return {s.dwRemainingToner, s.dwWasteToner, s.dwBlackInkRemainer, s.dwBlueInkRemainer,
            s.dwRedInkRemainer, s.dwYellowInkRemainer, s.dwOPCRotation, s.dwNumberOfPages,
            s.dwNumberOfPrint, s.dwPrintDotsCount, s.dwPrinterNumOfPages, s.dwPrinterNumOfPrint};
}

} // namespace

class TestReplyDecoder : public QObject
{
    Q_OBJECT

private slots:
    void newRecordIsOffline();
    void plainReplyFillsTheRecord_data();
    void plainReplyFillsTheRecord();
    void lengthWidthFollowsK7Q5_data();
    void lengthWidthFollowsK7Q5();
    void supplyItems_data();
    void supplyItems();
    void cissModelsReadTheirOwnInkIds_data();
    void cissModelsReadTheirOwnInkIds();
    void longTextsAreCut();
    void byteToDWORD_data();
    void byteToDWORD();
    void everyPrefixOfAPlainReplyFails_data();
    void everyPrefixOfAPlainReplyFails();
    void supplyCountWithoutItems_data();
    void supplyCountWithoutItems();
    void tamsuItems_data();
    void tamsuItems();
    void tamsuRecord();
    void everyPrefixOfATamsuReplyStaysInside();
};

void TestReplyDecoder::newRecordIsOffline()
{
    const stPrinterState s;
    QCOMPARE(s.enCurrentStatus, int(StatusOffline));
    QVERIFY(s.strPrinterSerialNumber.isEmpty() && s.strFWVersion.isEmpty());
    QVERIFY(s.listErrorCode.isEmpty() && s.listWarningCode.isEmpty());
    QCOMPARE(countersOf(s), Counters(12, 0));
    QCOMPARE(s.iFailCount, 0);
}

void TestReplyDecoder::plainReplyFillsTheRecord_data()
{
    QTest::addColumn<bool>("tovrel");
    QTest::newRow("plain") << false;
    QTest::newRow("tovrel") << true;
}

void TestReplyDecoder::plainReplyFillsTheRecord()
{
    QFETCH(bool, tovrel);
    PlainReply reply;
    reply.tovrel = tovrel;
    reply.status = 16; // printing
    reply.errors = {0x110D, 0x1208, 0x11B8};
    reply.warnings = {0x1106};
    // Expected counters, traced from these items: 0x1000 {1F 40} gives toner 8000, 0x1001 gives
    // waste 0x010203, and 0x1002 {00 00 10 00} gives drum 0x1000. 0x1004 gives prints 5, and
    // 0x1100 to 0x1102 give 256, 512 and 768. There is no 0x1003, so pages stays 0, and 0x7777 is
    // ignored. A 2-byte toner value sets no inks.
    reply.supplies = {{0x0000, "CART-42"},       {0x0001, bytesOf({0x07})},
                      {0x1000, bytesOf({0x1F, 0x40})}, {0x1001, bytesOf({0x01, 0x02, 0x03})},
                      {0x1002, bytesOf({0, 0, 0x10, 0})}, {0x1004, bytesOf({5})},
                      {0x1100, bytesOf({1, 0})},   {0x1101, bytesOf({2, 0})},
                      {0x1102, bytesOf({3, 0})},   {0x7777, bytesOf({9, 9})}};

    UtilPrinterStatus decoder;
    QVERIFY(decodePlain(decoder, reply.bytes(), tovrel));
    QCOMPARE(decoder.getStatusValue(), 16ul);
    QCOMPARE(*decoder.getPrinterStatusValue(), (unsigned char)16);
    QCOMPARE(decoder.getErrorCodes(), (std::vector<unsigned long> {0x110D, 0x1208, 0x11B8}));

    const stPrinterState s = decoder.makePrinterState();
    QCOMPARE(s.strVenderName, QStringLiteral("Vonu VP4001"));
    QCOMPARE(s.strProductName, QStringLiteral("VP4001 Series"));
    QCOMPARE(s.strPrinterSerialNumber, QStringLiteral("SN0001"));
    QCOMPARE(s.strFWVersion, QStringLiteral("V1.2.3"));
    QCOMPARE(s.enCurrentStatus, int(StatusPrinting));
    QCOMPARE(s.iNumberOfError, 3);
    QCOMPARE(s.iNumberOfWarning, 1);
    // The decoder maps raw codes to enErrorStatus: 0x110D to 11, 0x1208 to 0, 0x11B8 to 34, and
    // the warning 0x1106 to 6.
    QCOMPARE(s.listErrorCode, (QList<enErrorStatus> {enErrorStatus(11), enErrorStatus(0),
                                                     enErrorStatus(34)}));
    QCOMPARE(s.listWarningCode, (QList<enErrorStatus> {enErrorStatus(6)}));
    QCOMPARE(s.strSupplySerialNumber, QStringLiteral("CART-42"));
    // The record's supply type stays 0 even though the decoder holds 7 from item 0x0001.
    QCOMPARE(s.enSpplyType, 0);
    QCOMPARE(decoder.getSupplyValue(UtilPrinterStatus::SupplyType), 7ul);
    QCOMPARE(countersOf(s), (Counters {8000, 0x010203, 0, 0, 0, 0, 0x1000, 0, 5, 256, 512, 768}));
    QCOMPARE(s.iFailCount, 0);
}

void TestReplyDecoder::lengthWidthFollowsK7Q5_data()
{
    QTest::addColumn<QByteArray>("text1");
    QTest::addColumn<int>("width");
    QTest::newRow("plain model, 1 byte") << QByteArray("Vonu VP4001") << 1;
    QTest::newRow("K7Q5 inside, 2 bytes") << QByteArray("Vonu K7Q5 MFP") << 2;
    QTest::newRow("k7q5 lower case, 1 byte") << QByteArray("Vonu k7q5 MFP") << 1;
}

void TestReplyDecoder::lengthWidthFollowsK7Q5()
{
    QFETCH(QByteArray, text1);
    QFETCH(int, width);
    PlainReply reply;
    reply.text1 = text1;
    reply.firmware = "FW-9";
    reply.errors = {0x1200};
    // Both widths are built for each model. Only the width that matches the case-sensitive "K7Q5"
    // test on text1 must give back the firmware and the error code.
    for (int w : {1, 2}) {
        reply.lengthWidth = w;
        UtilPrinterStatus decoder;
        const bool ok = decodePlain(decoder, reply.bytes(), false);
        // The other width misreads the fields: the reply either fails or
        // decodes into something else.
        const bool right = ok && decoder.getFWVersion() == QLatin1String("FW-9")
                           && decoder.getErrorCodes() == std::vector<unsigned long> {0x1200};
        QCOMPARE(right, w == width);
    }
}

void TestReplyDecoder::supplyItems_data()
{
    QTest::addColumn<QVector<Item>>("items");
    QTest::addColumn<Counters>("expected");
    const Counters zero(12, 0);
    auto with = [&](int index, unsigned long long v) { Counters c = zero; c[index] = v; return c; };

    QTest::newRow("toner 2 bytes") << QVector<Item> {{0x1000, bytesOf({0x1F, 0x40})}} << with(0, 8000);
    QTest::newRow("toner 1 byte") << QVector<Item> {{0x1000, bytesOf({0x55})}} << with(0, 0x55);
    QTest::newRow("toner empty value") << QVector<Item> {{0x1000, QByteArray()}} << zero;
    // Four bytes are split into black, cyan, magenta and yellow instead of the toner value, and
    // three bytes leave yellow at 0.
    QTest::newRow("toner 4 bytes are inks")
        << QVector<Item> {{0x1000, bytesOf({0x10, 0x20, 0x30, 0x40})}}
        << Counters {0, 0, 16, 32, 48, 64, 0, 0, 0, 0, 0, 0};
    QTest::newRow("toner 3 bytes, yellow 0")
        << QVector<Item> {{0x1000, bytesOf({0x10, 0x20, 0x30})}}
        << Counters {0, 0, 16, 32, 48, 0, 0, 0, 0, 0, 0, 0};
    QTest::newRow("inks leave the toner as it was")
        << QVector<Item> {{0x1000, bytesOf({0x1F, 0x40})}, {0x1000, bytesOf({1, 2, 3, 4})}}
        << Counters {8000, 0, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
    QTest::newRow("a later item overwrites")
        << QVector<Item> {{0x1003, bytesOf({0, 9})}, {0x1003, bytesOf({0, 7})}} << with(7, 7);
    QTest::newRow("waste toner") << QVector<Item> {{0x1001, bytesOf({1, 0})}} << with(1, 256);
    // {1, 0, 0} is read big-endian as 65536. Five bytes use only the first, as byteToDWORD shows.
    QTest::newRow("drum 3 bytes") << QVector<Item> {{0x1002, bytesOf({1, 0, 0})}} << with(6, 65536);
    QTest::newRow("pages only") << QVector<Item> {{0x1003, bytesOf({0, 0, 1, 0})}} << with(7, 256);
    QTest::newRow("prints 5 bytes, first byte")
        << QVector<Item> {{0x1004, bytesOf({7, 1, 1, 1, 1})}} << with(8, 7);
    QTest::newRow("black") << QVector<Item> {{0x4043, bytesOf({0x50})}} << with(2, 0x50);
    QTest::newRow("cyan") << QVector<Item> {{0x4143, bytesOf({0x51})}} << with(3, 0x51);
    QTest::newRow("magenta") << QVector<Item> {{0x4243, bytesOf({0x52})}} << with(4, 0x52);
    QTest::newRow("yellow") << QVector<Item> {{0x4343, bytesOf({0x53})}} << with(5, 0x53);
    // The plain VP4001 model reads inks from the 0x4043 ids, not the 0x4060 ones.
    QTest::newRow("CISS id ignored") << QVector<Item> {{0x4060, bytesOf({0x50})}} << zero;
    QTest::newRow("unknown id") << QVector<Item> {{0x2000, bytesOf({1, 2})}} << zero;
}

void TestReplyDecoder::supplyItems()
{
    QFETCH(QVector<Item>, items);
    QFETCH(Counters, expected);
    PlainReply reply;
    reply.supplies = items;
    UtilPrinterStatus decoder;
    QVERIFY(decodePlain(decoder, reply.bytes(), false));
    QCOMPARE(countersOf(decoder.makePrinterState()), expected);

    // Called directly without a value, each id stores nothing and reads nothing.
    UtilPrinterStatus direct;
    for (const Item &item : items) {
        // A null value with length 0 must store nothing for any id, including the supply serial id
        // 0x0000.
        direct.setSuppliesData(item.id, nullptr, 0);
        direct.setSuppliesData_CISS(item.id, nullptr, 0);
    }
    direct.setSuppliesData(0x0000, nullptr, 0);
    QCOMPARE(countersOf(direct.makePrinterState()), Counters(12, 0));
    QVERIFY(direct.getSupplySerialNumber().isEmpty());
}

void TestReplyDecoder::cissModelsReadTheirOwnInkIds_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<Counters>("inks");
    QTest::newRow("CISS model") << QByteArray("Vonu TC3002") << Counters {1, 2, 3, 4};
    QTest::newRow("IIC model") << QByteArray("Vonu TI2001") << Counters {5, 6, 7, 8};
}

void TestReplyDecoder::cissModelsReadTheirOwnInkIds()
{
    QFETCH(QByteArray, model);
    QFETCH(Counters, inks);
    PlainReply reply;
    reply.text1 = model;
    // Both id sets are present with different values, so the result shows which set each model
    // reads: 1 to 4 from the 0x4060 ids, or 5 to 8 from the 0x4043 ids.
    reply.supplies = {{0x4060, bytesOf({1})}, {0x4160, bytesOf({2})}, {0x4260, bytesOf({3})},
                      {0x4360, bytesOf({4})}, {0x4043, bytesOf({5})}, {0x4143, bytesOf({6})},
                      {0x4243, bytesOf({7})}, {0x4343, bytesOf({8})}};
    UtilPrinterStatus decoder;
    QVERIFY(decodePlain(decoder, reply.bytes(), false));
    const stPrinterState s = decoder.makePrinterState();
    QCOMPARE((Counters {s.dwBlackInkRemainer, s.dwBlueInkRemainer, s.dwRedInkRemainer,
                        s.dwYellowInkRemainer}),
             inks);
}

void TestReplyDecoder::longTextsAreCut()
{
    PlainReply reply;
    reply.text2 = QByteArray(300, 'p');
    // The embedded NUL ends the serial number, leaving "SN".
    reply.text3 = QByteArray("SN\0hidden", 9);
    reply.supplies = {{0x0000, QByteArray(80, 's')}, {0x1003, bytesOf({0, 9})}};
    UtilPrinterStatus decoder;
    QVERIFY(decodePlain(decoder, reply.bytes(), false));
    // 300 bytes are cut to 256, and the 80-byte supply serial to 65.
    QCOMPARE(decoder.getProductName(), QString(256, QLatin1Char('p')));
    QCOMPARE(decoder.getSerialNumber(), QStringLiteral("SN"));
    QCOMPARE(decoder.getSupplySerialNumber(), QString(65, QLatin1Char('s')));
    // The fields after the long ones are still read in their place.
    QCOMPARE(decoder.getSupplyValue(UtilPrinterStatus::SupplyNumberOfPages), 9ul);
}

void TestReplyDecoder::byteToDWORD_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<unsigned long>("expected");
    // Values of 1 to 4 bytes are read big-endian, for example {1F 40} gives 8000. Five or more
    // keep only the first byte, and empty gives 0.
    QTest::newRow("empty") << QByteArray() << 0ul;
    QTest::newRow("1 byte") << bytesOf({0xAB}) << 0xABul;
    QTest::newRow("2 bytes") << bytesOf({0x1F, 0x40}) << 8000ul;
    QTest::newRow("3 bytes") << bytesOf({1, 2, 3}) << 0x010203ul;
    QTest::newRow("4 bytes") << bytesOf({0xFF, 0xFE, 0xFD, 0xFC}) << 0xFFFEFDFCul;
    QTest::newRow("5 bytes, first alone") << bytesOf({9, 1, 2, 3, 4}) << 9ul;
}

void TestReplyDecoder::byteToDWORD()
{
    QFETCH(QByteArray, value);
    QFETCH(unsigned long, expected);
    ExactBuffer buf(value);
    UtilPrinterStatus decoder;
    QCOMPARE(decoder.byteToDWORD(buf.data.get(), (unsigned long)buf.size), expected);
}

void TestReplyDecoder::everyPrefixOfAPlainReplyFails_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("tovrel");
    PlainReply plain;
    plain.errors = {0x1200, 0x1203};
    plain.warnings = {0x110D};
    plain.supplies = {{0x0000, "C1"}, {0x1000, bytesOf({0x10, 0x20, 0x30, 0x40})}};
    QTest::newRow("plain") << plain.bytes() << false;
    PlainReply k7q5 = plain;
    k7q5.text1 = "K7Q5";
    QTest::newRow("K7Q5") << k7q5.bytes() << false;
    PlainReply tovrel = plain;
    tovrel.tovrel = true;
    QTest::newRow("tovrel") << tovrel.bytes() << true;
}

void TestReplyDecoder::everyPrefixOfAPlainReplyFails()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, tovrel);
    // Lengths run from 0 to size - 1, so every real prefix must fail, while the full reply below
    // must still decode.
    for (int len = 0; len < reply.size(); ++len) {
        UtilPrinterStatus decoder;
        if (decodePlain(decoder, reply, tovrel, len))
            QFAIL(qPrintable(QStringLiteral("prefix of %1 bytes decoded").arg(len)));
    }
    UtilPrinterStatus decoder;
    QVERIFY(decodePlain(decoder, reply, tovrel));
    // A null buffer is refused too.
    QVERIFY(!decoder.parseRecvBuf(nullptr, 100, tovrel));
}

void TestReplyDecoder::supplyCountWithoutItems_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("ok");
    QTest::newRow("no items") << 0 << true;
    QTest::newRow("one missing item") << 1 << false;
}

void TestReplyDecoder::supplyCountWithoutItems()
{
    QFETCH(int, count);
    QFETCH(bool, ok);
    QByteArray bytes = PlainReply().bytes();
    // With no supplies, the last byte of the default reply is the supply count. Count 1 then
    // promises an item that is not there.
    bytes[bytes.size() - 1] = char(count);
    UtilPrinterStatus decoder;
    QCOMPARE(decodePlain(decoder, bytes, false), ok);
    if (ok)
        QCOMPARE(countersOf(decoder.makePrinterState()), Counters(12, 0));
}

void TestReplyDecoder::tamsuItems_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status");
    QTest::addColumn<QList<enErrorStatus>>("errors");
    QTest::addColumn<QList<enErrorStatus>>("warnings");
    const QList<enErrorStatus> none;
    auto codes = [](std::initializer_list<int> v) {
        QList<enErrorStatus> out;
        for (int e : v)
            out.append(enErrorStatus(e));
        return out;
    };

    // Layout of tamsuReply: 7-byte prefix, 29-byte frame header with result byte, a count byte at
    // offset 36, then items of a 2-byte id, a length byte and the value.
    QTest::newRow("no items") << tamsuReply({}) << true << int(StatusUnknown) << none << none;
    // 39 bytes end just after the first item id and before its length byte. This still decodes,
    // with nothing read.
    QTest::newRow("39 bytes") << tamsuReply({{6, bytesOf({1})}}).left(39) << true
                              << int(StatusUnknown) << none << none;
    QTest::newRow("count 0 with items") << tamsuReply({{6, bytesOf({1})}}, 0) << true
                                        << int(StatusUnknown) << none << none;
    QTest::newRow("ready") << tamsuReply({{6, bytesOf({1})}}) << true << int(StatusReady) << none
                           << none;
    // Id 6 is the main status and id 7 a sub-status. The pair 4 and 2 gives sleeping, while 1 and
    // 5 gives unknown.
    QTest::newRow("4 then sub-status 2: sleeping")
        << tamsuReply({{6, bytesOf({4})}, {7, bytesOf({2})}}) << true << int(StatusSleeping)
        << none << none;
    QTest::newRow("1 then sub-status 5: unknown")
        << tamsuReply({{6, bytesOf({1})}, {7, bytesOf({5})}}) << true << int(StatusUnknown)
        << none << none;
    QTest::newRow("sub-status of 2 bytes is skipped")
        << tamsuReply({{6, bytesOf({3})}, {7, bytesOf({5, 5})}}) << true << int(StatusBusy)
        << none << none;
    QTest::newRow("status of 2 bytes") << tamsuReply({{6, bytesOf({0, 2})}}) << true
                                       << int(StatusInitialize) << none << none;
    // Id 9 carries errors and id 12 warnings. Code 0 is dropped, 0x1203 maps to 2 and 0x110D to
    // 11.
    QTest::newRow("error 0 is no error, 0x1203 is")
        << tamsuReply({{9, bytesOf({0, 0})}, {9, bytesOf({0x12, 0x03})}, {12, bytesOf({0x11, 0x0D})}})
        << true << int(StatusUnknown) << codes({2}) << codes({11});
    // An unhandled id is skipped by its length byte, so the error after it is still read.
    QTest::newRow("other id in the middle is stepped over")
        << tamsuReply({{6, bytesOf({1})}, {29, bytesOf({0, 0, 0x55})}, {9, bytesOf({0x11, 0x06})}})
        << true << int(StatusReady) << codes({6}) << none;
    QTest::newRow("count reached: later items unread")
        << tamsuReply({{6, bytesOf({1})}, {9, bytesOf({0x11, 0x06})}}, 1) << true
        << int(StatusReady) << none << none;
    QTest::newRow("count beyond the items: stops at the end")
        << tamsuReply({{6, bytesOf({2})}}, 5) << true << int(StatusInitialize) << none << none;
    // Cutting into a known item's value fails, but cutting into an unknown item's value only ends
    // the list, and the status read before it stays.
    QTest::newRow("error value past the end fails")
        << tamsuReply({{6, bytesOf({1})}, {9, bytesOf({0x11, 0x06})}}).chopped(1) << false
        << int(StatusUnknown) << none << none;
    QTest::newRow("unknown value past the end ends the list")
        << tamsuReply({{6, bytesOf({4})}, {29, QByteArray(20, 'x')}}).chopped(5) << true
        << int(StatusSleeping) << none << none;
}

void TestReplyDecoder::tamsuItems()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(QList<enErrorStatus>, errors);
    QFETCH(QList<enErrorStatus>, warnings);
    UtilPrinterStatus decoder;
    QCOMPARE(decodeTamsu(decoder, reply), ok);
    if (!ok)
        return;
    const stPrinterState s = decoder.makePrinterState_Tamsu();
    QCOMPARE(s.enCurrentStatus, status);
    QCOMPARE(s.listErrorCode, errors);
    QCOMPARE(s.listWarningCode, warnings);
}

void TestReplyDecoder::tamsuRecord()
{
    UtilPrinterStatus decoder;
    QVERIFY(decodeTamsu(decoder, tamsuReply({{6, bytesOf({1})}, {9, bytesOf({0, 0})}})));
    QCOMPARE(decoder.getErrorCount(), 0ul);
    const stPrinterState s = decoder.makePrinterState_Tamsu();
    // Both counts are 1 whatever the reply holds; the texts stay empty.
    QCOMPARE(s.iNumberOfError, 1);
    QCOMPARE(s.iNumberOfWarning, 1);
    QVERIFY(s.listErrorCode.isEmpty());
    QVERIFY(s.strVenderName.isEmpty() && s.strPrinterSerialNumber.isEmpty());
    QCOMPARE(countersOf(s), Counters(12, 0));
}

void TestReplyDecoder::everyPrefixOfATamsuReplyStaysInside()
{
    const QByteArray reply = tamsuReply({{6, bytesOf({4})}, {7, bytesOf({2})},
                                         {29, bytesOf({0, 0, 0x55})}, {9, bytesOf({0x12, 0x03})},
                                         {12, bytesOf({0x11, 0x0D})}});
    for (int len = 0; len <= reply.size(); ++len) {
        UtilPrinterStatus decoder;
        // The result is not checked for prefixes. The sanitizer alone catches reads past any
        // shorter buffer.
        decodeTamsu(decoder, reply, len);
    }
    UtilPrinterStatus decoder;
    QVERIFY(decodeTamsu(decoder, reply));
    // The warning 0x110D is last, so reading it shows that every item before it was stepped over
    // correctly.
    QCOMPARE(decoder.makePrinterState_Tamsu().listWarningCode,
             (QList<enErrorStatus> {enErrorStatus(11)}));
}

QTEST_GUILESS_MAIN(TestReplyDecoder)
#include "tst_reply_decoder.moc"
