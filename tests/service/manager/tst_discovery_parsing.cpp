/*
 * Table-driven Qt tests for reading printer details: each _data slot builds rows of inputs and
 * expected results, and the matching slot fetches one row and compares. uriForQueue and socketHost
 * call static CupsListing functions on lpstat-style lines and device URIs. modelInPpd writes PPD
 * bytes to a temporary file, asks a TrdDeviceManage object to search it, and checks both the
 * returned flag and the model stored in the info struct.
 */
#include "CupsListing.h"
#include "TrdDeviceManage.h"

#include <QtTest>

// How a queue's device URI and a network printer's host are read from what
// `lpstat -v` prints.
class TestDiscoveryParsing : public QObject
{
    Q_OBJECT
private slots:
    void uriForQueue_data();
    void uriForQueue();
    void socketHost_data();
    void socketHost();
    void modelInPpd_data();
    void modelInPpd();
};

void TestDiscoveryParsing::uriForQueue_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("uri");

    const QStringList both = {QStringLiteral("device for X-2: socket://10.0.0.2"),
                              QStringLiteral("device for X: socket://10.0.0.1")};
    QTest::newRow("X ignores the line of X-2 listed first") << both << "X" << "socket://10.0.0.1";
    QTest::newRow("X-2 gets its own line") << both << "X-2" << "socket://10.0.0.2";
    // The name "for" also occurs in the fixed "device for" text and as the start of "fork", so
    // only an exact name match gives the second line's URI.
    QTest::newRow("queue named for")
        << QStringList{QStringLiteral("device for fork: usb://Vonu/A?serial=1"),
                       QStringLiteral("device for for: usb://Vonu/B?serial=2")}
        << "for" << "usb://Vonu/B?serial=2";
    // "a.b" must not match the queue "axb", so the name is compared as literal text and not as a
    // pattern.
    QTest::newRow("dot in a name is no pattern")
        << QStringList{QStringLiteral("device for axb: socket://10.0.0.9")} << "a.b" << "";
    QTest::newRow("full-width colon")
        << QStringList{QString::fromUtf8("device for Q\xEF\xBC\x9A socket://10.0.0.3")} << "Q"
        << "socket://10.0.0.3";
    QTest::newRow("no line for the queue")
        << QStringList{QStringLiteral("device for Y: socket://10.0.0.4")} << "Z" << "";
    // An empty listing gives an empty URI rather than an error.
    QTest::newRow("empty listing") << QStringList() << "Z" << "";
    QTest::newRow("uri with port and path")
        << QStringList{QStringLiteral("device for P: socket://127.0.0.1:9101/raw")} << "P"
        << "socket://127.0.0.1:9101/raw";
}

void TestDiscoveryParsing::uriForQueue()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, name);
    QFETCH(QString, uri);
    QCOMPARE(CupsListing::uriForQueue(lines, name), uri);
}

void TestDiscoveryParsing::socketHost_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("host");
    QTest::newRow("address alone") << "socket://127.0.0.1" << "127.0.0.1";
    QTest::newRow("port and path") << "socket://192.168.1.20:9100/queue" << "192.168.1.20";
    QTest::newRow("name with port") << "socket://printer.lan:9100" << "printer.lan";
    QTest::newRow("name keeps its letter case") << "socket://Printer.LAN:9100" << "Printer.LAN";
    // The brackets around an IPv6 address are dropped, and so is the port after them.
    QTest::newRow("IPv6 in brackets") << "socket://[fe80::1]:9100" << "fe80::1";
    QTest::newRow("path without port") << "socket://10.1.1.1/x" << "10.1.1.1";
}

void TestDiscoveryParsing::socketHost()
{
    QFETCH(QString, uri);
    QFETCH(QString, host);
    QCOMPARE(CupsListing::socketHost(uri), host);
}

void TestDiscoveryParsing::modelInPpd_data()
{
    QTest::addColumn<QByteArray>("ppd");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("model");
    QTest::newRow("quoted") << QByteArray("*PPD-Adobe: \"4.3\"\n*ModelName: \"Vonu VP4001\"\n") << true
                            << "Vonu VP4001";
    QTest::newRow("other case kept as written")
        << QByteArray("*modelname: \"vonu vp4001\"\n") << true << "vonu vp4001";
    QTest::newRow("unquoted") << QByteArray("*ModelName: Vonu TS1002\n") << true << "Vonu TS1002";
    // When two ModelName lines both appear, the result comes from the later one, even after a line
    // for another maker.
    QTest::newRow("later line wins after a foreign one")
        << QByteArray("*ModelName: \"Acme Laser 9\"\n*ModelName: \"Vonu VP4095\"\n") << true
        << "Vonu VP4095";
    QTest::newRow("another maker") << QByteArray("*ModelName: \"Acme Laser 9\"\n") << false << "";
    QTest::newRow("longer name is no match")
        << QByteArray("*ModelName: \"Vonu VP4001 Plus\"\n") << false << "";
    QTest::newRow("no value") << QByteArray("*ModelName:\n") << false << "";
    // The explicit length of 31 keeps the NUL and the trailing bytes in the array; without it, the
    // constructor would stop at the NUL.
    QTest::newRow("line ends at a NUL byte")
        << QByteArray("*ModelName: \"Vonu VP4001\"\0junk\n", 31) << true << "Vonu VP4001";
    QTest::newRow("no model line") << QByteArray("*NickName: \"Vonu VP4001\"\n") << false << "";
}

void TestDiscoveryParsing::modelInPpd()
{
    QFETCH(QByteArray, ppd);
    QFETCH(bool, found);
    QFETCH(QString, model);
    // Closing the file flushes the written bytes before the manager reads it by name; the file is
    // deleted when the test slot returns.
    QTemporaryFile file;
    QVERIFY(file.open());
    file.write(ppd);
    file.close();
    TrdDeviceManage manager;
    stPrinterInfo info;
    QCOMPARE(manager.SearchModelInFile(file.fileName(), info), found);
    // enType is compared even when nothing is found, so a failed search must leave it empty.
    QCOMPARE(info.enType, model);
}

QTEST_GUILESS_MAIN(TestDiscoveryParsing)
#include "tst_discovery_parsing.moc"
