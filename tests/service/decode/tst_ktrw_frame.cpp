/*
 * Tests the KTRW request builder NPA::CCmd, the CRC helper NPA::GetCRC and the reply checker
 * NPA::CParse. Requests are compared byte for byte with frames assembled here, and replies come
 * from ktrwFrame and sealFrame in ReplyBuilder.h, then are edited to break one check at a time.
 * CheckResult reports a failure only through the log, so initTestCase must run first: it points
 * the logger at a temporary directory, and lastLogLine reads the newest line of MonitorService.log
 * from there. GetData is then tested on single-packet and two-packet replies, including packets
 * whose length claims run past what was received.
 */
#include "GlobalLogger.h"
#include "NpaCmd.h"
#include "NpaCrc.h"
#include "NpaParse.h"
#include "ReplyBuilder.h"

#include <QtTest>

#include <ctime>
#include <memory>

using namespace replybuilder;

namespace {

const unsigned char kStatusItems[11] = {0x05, 0x00, 0x06, 0x00, 0x07, 0x00, 0x09, 0x00, 0x0C, 0x00, 0x1D};

// Every request here is built through GenerateCmd, SetCmdData, SetCmdLength and SetCmdCRC in that
// order. Length and CRC come last because they cover the data written before them.
void buildStatusRequest(NPA::CCmd &cmd)
{
    QVERIFY(cmd.GenerateCmd(1, 0, 5, 1));
    cmd.SetCmdData(kStatusItems, sizeof(kStatusItems));
    cmd.SetCmdLength();
    cmd.SetCmdCRC();
}

// Reference CRC from zlib's crc32, written big-endian, which is the byte order GetCRC is expected
// to produce.
QByteArray zlibCrc(const QByteArray &bytes)
{
    const uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()));
    QByteArray out;
    putNumber(out, unsigned(crc), 4);
    return out;
}

QByteArray frameOf(const NPA::CCmd &cmd)
{
    return QByteArray(reinterpret_cast<const char *>(cmd.GetCmd()), int(cmd.GetCmdLength()));
}

// Checks reply as received (len bytes of it) against cmd.
bool check(const NPA::CCmd &cmd, const QByteArray &reply, unsigned long len, unsigned long size = 0)
{
    // size is the CParse buffer size and len is the received count, so the two can differ. The
    // copy is clamped to the buffer, which lets a test claim more bytes than the buffer holds
    // without writing past it.
    NPA::CParse parse(cmd, size ? size : (unsigned long)reply.size());
    memcpy(parse.GetBuffer(), reply.constData(), size_t(qMin<qint64>(reply.size(), parse.GetSize())));
    return parse.CheckResult(len);
}

} // namespace

class TestKtrwFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void crcMatchesZlib_data();
    void crcMatchesZlib();
    void statusRequestBytes();
    void builderLimits();
    void checkResult_data();
    void checkResult();
    void requestsOfDifferentSecondsDiffer();
    void replyData_data();
    void replyData();

private:
    QString lastLogLine();

    // Holds the log file for the whole run. The directory must outlive globalLogger, which
    // cleanupTestCase resets.
    QTemporaryDir m_logDir;
};

void TestKtrwFrame::initTestCase()
{
    QVERIFY(m_logDir.isValid());
    // Set before the logger is made, so the log file is created in m_logDir.
    qputenv("VONU_LOG_DIR", m_logDir.path().toLocal8Bit());
    globalLogger = std::make_shared<Logger>(MonitorService, DEBUG, false);
}

void TestKtrwFrame::cleanupTestCase()
{
    globalLogger.reset();
}

QString TestKtrwFrame::lastLogLine()
{
    QFile log(m_logDir.filePath(QStringLiteral("MonitorService.log")));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    // Trimmed first so a trailing newline does not leave an empty last line. A missing file gives
    // an empty string, which still compares equal in the pass case.
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    return QString::fromUtf8(lines.last());
}

void TestKtrwFrame::crcMatchesZlib_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("check value") << QByteArray("123456789");
    QTest::newRow("one byte") << QByteArray(1, '\xFF');
    QByteArray noise(1000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) & 0xFF);
    QTest::newRow("1000 bytes") << noise;
}

void TestKtrwFrame::crcMatchesZlib()
{
    QFETCH(QByteArray, data);
    unsigned char out[4];
    NPA::GetCRC(reinterpret_cast<unsigned char *>(data.data()), (unsigned long)data.size(), out);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(out), 4), zlibCrc(data));

    // A zero length must overwrite the output with four zero bytes, the CRC of nothing, whatever
    // was there before.
    unsigned char empty[4] = {1, 2, 3, 4};
    NPA::GetCRC(reinterpret_cast<unsigned char *>(data.data()), 0, empty);
    QCOMPARE(QByteArray(reinterpret_cast<char *>(empty), 4), QByteArray(4, '\0'));
}

void TestKtrwFrame::statusRequestBytes()
{
    // The SN is taken from the clock in seconds, so it is bracketed by the time read before and
    // after building the request.
    const auto before = quint32(std::time(nullptr));
    NPA::CCmd cmd(512);
    buildStatusRequest(cmd);
    const auto after = quint32(std::time(nullptr));

    const QByteArray frame = frameOf(cmd);
    // 39 = "KTRW" 4 + CRC 4 + SN 4 + 4 zero bytes + length field 2 + 10 fixed bytes + 11 item
    // bytes. The length field holds 0x15 = 21, the fixed bytes plus the items.
    QCOMPARE(frame.size(), 39);
    const QByteArray sn = frame.mid(8, 4);
    QCOMPARE(sn, QByteArray(reinterpret_cast<const char *>(cmd.GetSN()), 4));
    const quint32 snValue = qFromBigEndian<quint32>(sn.constData());
    QVERIFY(snValue >= before && snValue <= after);

    const QByteArray tail = sn + QByteArray::fromHex("00000000" "0015" "50A1010100050156 0001"
                                                     "0500060007000900 0C001D");
    // The CRC covers everything from byte 8 on, so it is computed over the tail, SN included.
    const QByteArray golden = QByteArray("KTRW") + zlibCrc(tail) + tail;
    QCOMPARE(frame.toHex(' '), golden.toHex(' '));
}

void TestKtrwFrame::builderLimits()
{
    // 27 bytes cannot hold the 28-byte header, so GenerateCmd fails and leaves no frame.
    NPA::CCmd small(27);
    QVERIFY(!small.GenerateCmd(1, 0, 5, 1));
    QVERIFY(small.GetCmd() == nullptr);

    // Nothing is written before there is a frame.
    NPA::CCmd empty(512);
    empty.SetCmdData(kStatusItems, sizeof(kStatusItems));
    empty.SetCmdLength();
    empty.SetCmdCRC();
    QVERIFY(empty.GetCmd() == nullptr);
    QCOMPARE(empty.GetCmdLength(), 0ul);

    NPA::CCmd cmd(512);
    QVERIFY(cmd.GenerateCmd(1, 0, 5, 1));
    const QByteArray big(500, 'x');
    cmd.SetCmdData(reinterpret_cast<const unsigned char *>(big.constData()), 500);
    cmd.SetCmdLength();
    // 28 + 500 does not fit in 512, so the data is dropped and the length stays at the bare
    // header. 28 + 484 = 512 fits exactly.
    QCOMPARE(cmd.GetCmdLength(), 28ul);
    cmd.SetCmdData(reinterpret_cast<const unsigned char *>(big.constData()), 484);
    cmd.SetCmdLength();
    QCOMPARE(cmd.GetCmdLength(), 512ul);

    // The path goes to byte 29 whatever the write position: it must fit there.
    NPA::CCmd tight(30);
    QVERIFY(tight.GenerateCmd(1, 0, 0, 0));
    tight.SetCmdPath("ab");
    tight.SetCmdLength();
    // The path length byte and "ab" would end at byte 31, past the 30-byte buffer, so nothing is
    // written.
    QCOMPARE(tight.GetCmdLength(), 28ul);
    NPA::CCmd path(64);
    QVERIFY(path.GenerateCmd(1, 0, 0, 0));
    path.SetCmdProtocolType(0x02);
    path.SetCmdPathLength("/a/b");
    path.SetCmdPath("/a/b");
    path.SetCmdLength();
    // The protocol type lands at byte 20, and the path length byte 4 at byte 28, followed by the
    // path.
    QCOMPARE(frameOf(path).mid(20, 1), QByteArray(1, '\x02'));
    QCOMPARE(frameOf(path).mid(28), QByteArray("\x04/a/b"));
}

void TestKtrwFrame::checkResult_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<unsigned long>("len");
    QTest::addColumn<unsigned long>("size");
    QTest::addColumn<QString>("message"); // empty: the check passes

    // The reply column names the kind of reply that checkResult builds. len 0 means the whole
    // reply and size 0 means a buffer of the reply's size.
    QTest::newRow("ok") << QByteArray("ok") << 0ul << 0ul << QString();
    // An empty data field gives a 29-byte frame: the 28-byte header plus the result byte. That is
    // the shortest reply accepted, and 28 bytes is refused.
    QTest::newRow("29 bytes") << QByteArray("29") << 29ul << 0ul << QString();
    QTest::newRow("28 bytes") << QByteArray("ok") << 28ul << 0ul
                              << QStringLiteral("Invalid memory or memory size.");
    QTest::newRow("longer than the buffer") << QByteArray("ok") << 100ul << 40ul
                                            << QStringLiteral("Invalid memory or memory size.");
    QTest::newRow("magic") << QByteArray("magic") << 0ul << 0ul
                           << QStringLiteral("Invalid header of the frame.");
    QTest::newRow("crc") << QByteArray("crc") << 0ul << 0ul << QStringLiteral("CRC is incorrect.");
    QTest::newRow("sn") << QByteArray("sn") << 0ul << 0ul << QStringLiteral("SN is incorrect.");
    QTest::newRow("result") << QByteArray("result") << 0ul << 0ul
                            << QStringLiteral("return value is NOT 0!");
    // 300 = 28 + result byte + 271 data bytes. The CRC only covers bytes 8 to 254, so a change at
    // 260 goes unseen while one at 254 does not.
    QTest::newRow("300 bytes, byte 260 outside the CRC") << QByteArray("long260") << 0ul << 0ul
                                                         << QString();
    QTest::newRow("300 bytes, byte 254 inside the CRC") << QByteArray("long254") << 0ul << 0ul
                                                        << QStringLiteral("CRC is incorrect.");
}

void TestKtrwFrame::checkResult()
{
    QFETCH(QByteArray, reply);
    QFETCH(unsigned long, len);
    QFETCH(unsigned long, size);
    QFETCH(QString, message);

    NPA::CCmd cmd(512);
    buildStatusRequest(cmd);
    const QByteArray kind = reply;
    const QByteArray items = QByteArray::fromHex("01000601" "01");
    if (kind == "29")
        reply = ktrwFrame(cmd.GetSN(), 0, QByteArray());
    else if (kind.startsWith("long"))
        reply = ktrwFrame(cmd.GetSN(), 0, QByteArray(300 - 29, 'd'));
    else
        reply = ktrwFrame(cmd.GetSN(), kind == "result" ? 1 : 0, items);
    if (kind == "magic")
        reply[3] = 'X';
    // Byte 30 is in the data after the result byte. The frame is not resealed, so only the CRC
    // check can fail.
    if (kind == "crc")
        reply[30] = char(reply[30] ^ 1);
    if (kind == "sn") {
        // Byte 11 is the last SN byte. Resealing keeps the CRC right, so the SN check is the one
        // that fails.
        reply[11] = char(reply[11] ^ 1);
        sealFrame(reply);
    }
    if (kind == "long260")
        reply[260] = 'Z';
    if (kind == "long254")
        reply[254] = 'Z';
    if (!len)
        len = (unsigned long)reply.size();

    const QString logBefore = lastLogLine();
    QCOMPARE(check(cmd, reply, len, size), message.isEmpty());
    if (message.isEmpty()) {
        // A passing check must log nothing, so the last line is unchanged.
        QCOMPARE(lastLogLine(), logBefore);
    } else {
        QVERIFY2(lastLogLine().contains(QStringLiteral("[ERROR]")), qPrintable(lastLogLine()));
        QVERIFY2(lastLogLine().endsWith(message), qPrintable(lastLogLine()));
    }
}

void TestKtrwFrame::requestsOfDifferentSecondsDiffer()
{
    NPA::CCmd earlier(512);
    buildStatusRequest(earlier);
    const std::time_t start = std::time(nullptr);
    // Waits for the next second, because SNs from the same second are equal.
    QTRY_VERIFY_WITH_TIMEOUT(std::time(nullptr) != start, 2000);
    NPA::CCmd later(512);
    buildStatusRequest(later);
    QVERIFY(memcmp(earlier.GetSN(), later.GetSN(), 4) != 0);

    const QByteArray reply = ktrwFrame(earlier.GetSN(), 0, QByteArray::fromHex("00"));
    QVERIFY(check(earlier, reply, (unsigned long)reply.size()));
    QVERIFY(!check(later, reply, (unsigned long)reply.size()));
    QVERIFY(lastLogLine().endsWith(QStringLiteral("SN is incorrect.")));
}

void TestKtrwFrame::replyData_data()
{
    // Bytes 16 and 17 are the length field that withField overwrites. A correct claim is the data
    // size plus 11, here 5 + 11 = 16, so 17 is one byte more, and 3 is below the 11 bytes of fixed
    // part and result alone.
    QTest::addColumn<QByteArray>("reply"); // SN and CRC are filled in by the test
    QTest::addColumn<int>("len");          // received; 0 for the whole reply
    QTest::addColumn<QByteArray>("data");  // null: GetData fails

    const unsigned char sn[4] = {0, 0, 0, 0};
    const QByteArray items = QByteArray::fromHex("0100060104");
    const QByteArray single = ktrwFrame(sn, 0, items);
    auto withField = [](QByteArray frame, int field) {
        frame[16] = char(field >> 8);
        frame[17] = char(field & 0xFF);
        return frame;
    };
    QTest::newRow("single packet") << single << 0 << items;
    QTest::newRow("claims one byte more") << withField(single, items.size() + 12) << 0
                                          << QByteArray();
    QTest::newRow("claims far more") << withField(single, 0x7000) << 0 << QByteArray();
    QTest::newRow("claims less than nothing") << withField(single, 3) << 0 << QByteArray();

    // Two 256-byte packets; the first says more follows.
    QByteArray first = ktrwFrame(sn, 0, QByteArray(256 - 29, 'a'));
    first[18] = char(0x71);
    QByteArray second(28, '\0');
    // The second packet carries only a 28-byte header: 110 = 10 + 100 data bytes. Its data follows
    // the first packet's 227 bytes in the expected output.
    second[17] = char(10 + 100);
    second[18] = char(0x50);
    second.append(QByteArray(100, 'b'));
    QTest::newRow("two packets") << first + second << 0
                                 << QByteArray(227, 'a') + QByteArray(100, 'b');
    // 300 bytes received of the 384 sent cuts off the second packet's data.
    QTest::newRow("second packet cut short") << first + second << 300 << QByteArray();

    // A short first packet: the claims stay below the received length in
    // total, but the second packet's own data would run past the end.
    QByteArray shortFirst = ktrwFrame(sn, 0, QByteArray(5, 'a'));
    shortFirst[18] = char(0x71);
    shortFirst.append(QByteArray(256 - shortFirst.size(), '\0'));
    // left(44) keeps the 28-byte header and 16 of the 100 data bytes it claims. left(10) stops
    // inside the header itself.
    QTest::newRow("second packet data past the end") << shortFirst + second.left(44) << 0
                                                     << QByteArray();
    QTest::newRow("second packet header past the end") << shortFirst + second.left(10) << 0
                                                       << QByteArray();
}

void TestKtrwFrame::replyData()
{
    QFETCH(QByteArray, reply);
    QFETCH(int, len);
    QFETCH(QByteArray, data);
    NPA::CCmd cmd(512);
    buildStatusRequest(cmd);
    // The zero SN is replaced by the request's SN and the frame resealed, so CheckResult passes
    // and only GetData is under test.
    reply.replace(8, 4, reinterpret_cast<const char *>(cmd.GetSN()), 4);
    sealFrame(reply);

    NPA::CParse parse(cmd, (unsigned long)reply.size());
    memcpy(parse.GetBuffer(), reply.constData(), size_t(reply.size()));
    QVERIFY(parse.CheckResult((unsigned long)(len ? len : reply.size())));
    unsigned char *out = nullptr;
    unsigned long n = 0;
    const bool ok = parse.GetData(out, n);
    QCOMPARE(ok, !data.isNull());
    if (ok)
        QCOMPARE(QByteArray(reinterpret_cast<char *>(out), int(n)), data);
    else if (reply.size() > 256)
        QVERIFY(lastLogLine().endsWith(QStringLiteral("recv data size is greater then buff size.")));
}

QTEST_GUILESS_MAIN(TestKtrwFrame)
#include "tst_ktrw_frame.moc"
