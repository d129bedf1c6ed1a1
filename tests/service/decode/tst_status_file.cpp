/*
 * Tests StatusFile, which picks a decoding layout from a model name and connect type and keeps one
 * .dat file per queue under $VONU_M9T4_ROOT/cfg. init gives every test function its own empty
 * temporary root. Queue names that could leave the cfg folder get no path, and every file
 * operation on them fails. Writes replace the file so that open readers keep the old bytes, leave
 * mode 0644 whatever the umask, and leave no other files. Reads are capped at the size asked for.
 * The last test writes a reply, reads it back and decodes it with the UtilPrinterStatus parser for
 * its layout.
 */
#include "ReplyBuilder.h"
#include "StatusFile.h"
#include "UtilPrinterStatus.h"

#include <QtTest>

#include <sys/stat.h>

using namespace replybuilder;

class TestStatusFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void layoutFor_data();
    void layoutFor();
    void unsafeQueueNamesGetNoFile_data();
    void unsafeQueueNamesGetNoFile();
    void writeReplacesTheFileForEveryReader();
    void readIsBounded();
    void filesDecodeWithTheirLayout_data();
    void filesDecodeWithTheirLayout();

private:
    // StatusFile::path is expected to resolve to this folder plus "/<queue>.dat".
    QString cfg() const { return m_root->path() + QStringLiteral("/cfg"); }
    std::unique_ptr<QTemporaryDir> m_root;
};

void TestStatusFile::init()
{
    // Qt runs init before each test function; reassigning the pointer deletes the previous
    // temporary root, so files never carry over between tests.
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(m_root->isValid());
    qputenv("VONU_M9T4_ROOT", m_root->path().toLocal8Bit());
}

void TestStatusFile::layoutFor_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("connectType");
    QTest::addColumn<int>("layout");
    // Connect type 1 is USB and 2 is network, going by the row names. A Tovrel model over USB gets
    // the plain layout, and a Tovrel model with connect type 0 still gets Tovrel.
    QTest::newRow("Tamsu, USB") << "Vonu TS1001" << 1 << int(StatusFile::LayoutTamsu);
    QTest::newRow("Tamsu, network") << "Vonu TS1002" << 2 << int(StatusFile::LayoutTamsu);
    QTest::newRow("Tovrel, USB") << "Vonu TI2001" << 1 << int(StatusFile::LayoutPlain);
    QTest::newRow("Tovrel, network") << "Vonu TI2001" << 2 << int(StatusFile::LayoutTovrel);
    QTest::newRow("Tovrel CISS, unset") << "Vonu TC3002" << 0 << int(StatusFile::LayoutTovrel);
    QTest::newRow("plain, network") << "Vonu VP4001" << 2 << int(StatusFile::LayoutPlain);
    QTest::newRow("unknown model") << "Other X1" << 2 << int(StatusFile::LayoutPlain);
}

void TestStatusFile::layoutFor()
{
    QFETCH(QString, model);
    QFETCH(int, connectType);
    QFETCH(int, layout);
    QCOMPARE(int(StatusFile::layoutFor(model, connectType)), layout);
}

void TestStatusFile::unsafeQueueNamesGetNoFile_data()
{
    QTest::addColumn<QString>("queue");
    QTest::newRow("empty") << QString();
    QTest::newRow("parent") << QStringLiteral("../printerlist");
    QTest::newRow("slash") << QStringLiteral("a/b");
    QTest::newRow("option") << QStringLiteral("-rf");
    QTest::newRow("control") << QStringLiteral("a\nb");
}

void TestStatusFile::unsafeQueueNamesGetNoFile()
{
    QFETCH(QString, queue);
    // The reply content does not matter; only the rejection of the name is tested.
    const unsigned char reply[8] = {0};
    QVERIFY(StatusFile::path(queue).isEmpty());
    QVERIFY(!StatusFile::write(queue, reply, sizeof(reply)));
    QVERIFY(!StatusFile::exists(queue));
    QVERIFY(StatusFile::read(queue, 2048).isEmpty());
    // "../printerlist" would resolve from cfg to <root>/printerlist.dat, so this proves nothing
    // was written outside cfg.
    QVERIFY(!QDir(m_root->path()).exists(QStringLiteral("printerlist.dat")));
}

void TestStatusFile::writeReplacesTheFileForEveryReader()
{
    const QString queue = QStringLiteral("Vonu_VP4001_USB");
    QCOMPARE(StatusFile::path(queue), cfg() + QStringLiteral("/Vonu_VP4001_USB.dat"));
    QVERIFY(!StatusFile::exists(queue));

    // withPrefix puts seven zero bytes before the data: 3 bytes of "abc" become 10.
    const QByteArray first = StatusFile::withPrefix(reinterpret_cast<const unsigned char *>("abc"), 3);
    QCOMPARE(first, QByteArray("\0\0\0\0\0\0\0abc", 10));
    QVERIFY(StatusFile::write(queue, reinterpret_cast<const unsigned char *>(first.constData()),
                              (unsigned long)first.size()));
    QVERIFY(StatusFile::exists(queue));

    // Readers keep what they opened while the file is replaced.
    QFile reader(StatusFile::path(queue));
    // The reader is opened before the second write. Reading the old bytes afterwards holds only if
    // write puts a new file in place instead of rewriting the open one.
    QVERIFY(reader.open(QIODevice::ReadOnly));
    const QByteArray second(40, 'z');
    // Whatever the process umask, the file ends up 0644.
    const mode_t oldMask = ::umask(0);
    const bool written = StatusFile::write(
        queue, reinterpret_cast<const unsigned char *>(second.constData()), (unsigned long)second.size());
    ::umask(oldMask);
    QVERIFY(written);
    QCOMPARE(reader.readAll(), first);
    QCOMPARE(StatusFile::read(queue, 2048), second);

    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(StatusFile::path(queue)).constData(), &st), 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0644));
    // Hidden files are listed too, so a leftover temporary file from the replacement would fail
    // this check.
    QCOMPARE(QDir(cfg()).entryList(QDir::Files | QDir::Hidden), QStringList {queue + ".dat"});

    QVERIFY(StatusFile::remove(queue));
    QVERIFY(!StatusFile::exists(queue));
}

void TestStatusFile::readIsBounded()
{
    const QString queue = QStringLiteral("net");
    // A marker is placed at offset 2048. Reading with UdpMaxSize must return only the first 2048
    // bytes, so the marker shows any read past that bound. This needs UdpTamsuMaxSize to exceed
    // 2055.
    QByteArray big(int(StatusFile::UdpTamsuMaxSize), 'a');
    big.replace(2048, 7, "tailtai");
    QVERIFY(StatusFile::write(queue, reinterpret_cast<const unsigned char *>(big.constData()),
                              (unsigned long)big.size()));
    QCOMPARE(StatusFile::read(queue, StatusFile::UdpMaxSize), big.left(2048));
}

void TestStatusFile::filesDecodeWithTheirLayout_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("connectType");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("status");

    PlainReply usb;
    usb.text1 = "Vonu VP4095";
    usb.status = 5;
    // Raw status 5 maps to StatusSleeping, as in the status-code table.
    QTest::newRow("USB plain") << "Vonu VP4095" << 1 << usb.bytes() << int(StatusSleeping);

    PlainReply network;
    network.text1 = "Vonu TI2001";
    network.tovrel = true;
    network.status = 17;
    QByteArray datagram = network.bytes();
    datagram.replace(0, 7, QByteArray::fromHex("A5000C50E07408")); // the datagram's own first bytes
    QTest::newRow("UDP Tovrel") << "Vonu TI2001" << 2 << datagram << int(StatusScanning);

    // StatusSleeping is what the Tamsu mapping gives for 4, the byte placed at offset 6.
    QTest::newRow("UDP Tamsu") << "Vonu TS1002" << 2
                               << tamsuReply({{6, QByteArray(1, '\x04')}, {7, QByteArray(1, '\x02')}})
                               << int(StatusSleeping);
}

void TestStatusFile::filesDecodeWithTheirLayout()
{
    QFETCH(QString, model);
    QFETCH(int, connectType);
    QFETCH(QByteArray, file);
    QFETCH(int, status);
    const QString queue = QStringLiteral("q1");
    QVERIFY(StatusFile::write(queue, reinterpret_cast<const unsigned char *>(file.constData()),
                              (unsigned long)file.size()));

    // The read uses the same UdpMaxSize bound for every layout, including Tamsu.
    QByteArray bytes = StatusFile::read(queue, StatusFile::UdpMaxSize);
    auto *buf = reinterpret_cast<unsigned char *>(bytes.data());
    const auto len = (unsigned long)bytes.size();
    UtilPrinterStatus decoder;
    stPrinterState state;
    // The switch handles every layout, so state is always filled by a parser. The Tovrel and plain
    // layouts share one parser and differ only in its third argument.
    switch (StatusFile::layoutFor(model, connectType)) {
    case StatusFile::LayoutTamsu:
        QVERIFY(decoder.parseRecvBuf_Tamsu(buf, len));
        state = decoder.makePrinterState_Tamsu();
        break;
    case StatusFile::LayoutTovrel:
        QVERIFY(decoder.parseRecvBuf(buf, len, true));
        state = decoder.makePrinterState();
        break;
    case StatusFile::LayoutPlain:
        QVERIFY(decoder.parseRecvBuf(buf, len, false));
        state = decoder.makePrinterState();
        break;
    }
    QCOMPARE(state.enCurrentStatus, status);
}

QTEST_GUILESS_MAIN(TestStatusFile)
#include "tst_status_file.moc"
