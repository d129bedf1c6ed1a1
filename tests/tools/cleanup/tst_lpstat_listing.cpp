// Both line shapes of `lpstat -v` as the cleanup tool reads them.
#include "LpstatListing.h"

#include <QFile>
#include <QtTest>

// Each untranslatedLine row is one `lpstat -v` line and the record parseLine should give for it.
// translatedListing checks the other line shape against a golden file.
class TestLpstatListing : public QObject
{
    Q_OBJECT
private slots:
    void untranslatedLine_data();
    void untranslatedLine();
    void translatedListing();
};

void TestLpstatListing::untranslatedLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("port");
    // Type 1 is usb and keeps its query. Type 2 covers socket and vonusocket: with a port only the
    // host is kept, and without one everything behind :// stays.
    QTest::newRow("usb, serial query kept")
        << "device for a-usb: usb://Vonu/VP4095?serial=ZZ990001" << true << "a-usb" << 1
        << "Vonu/VP4095?serial=ZZ990001";
    QTest::newRow("socket with port: host only")
        << "device for s: socket://10.0.0.5:9100" << true << "s" << 2 << "10.0.0.5";
    QTest::newRow("socket without port: all behind ://")
        << "device for s: socket://printer.local/raw" << true << "s" << 2 << "printer.local/raw";
    QTest::newRow("maker's socket scheme")
        << "device for m: vonusocket://10.0.0.7:9100" << true << "m" << 2 << "10.0.0.7";
    QTest::newRow("prefix and scheme in capitals")
        << "DEVICE FOR u: USB://Vonu/VP4095" << true << "u" << 1 << "Vonu/VP4095";
    QTest::newRow("blanks around the words")
        << "device for   w:   usb://Vonu/VP4095  " << true << "w" << 1 << "Vonu/VP4095";
    QTest::newRow("shell text in the name is only text")
        << "device for q$(touch${IFS}NAME): socket://127.0.0.1" << true << "q$(touch${IFS}NAME)" << 2
        << "127.0.0.1";
    // Other schemes, a socket URI without ://, lines of fewer than four words and empty lines are
    // all refused.
    QTest::newRow("ipp is never ours") << "device for i: ipp://10.0.0.1/ipp/print" << false << "" << 0 << "";
    QTest::newRow("lpd") << "device for l: lpd://10.0.0.1/queue" << false << "" << 0 << "";
    QTest::newRow("dnssd") << "device for d: dnssd://Vonu%20VP4001._ipp._tcp.local/" << false << "" << 0 << "";
    QTest::newRow("socket scheme without ://") << "device for s: socket:10.0.0.5" << false << "" << 0 << "";
    QTest::newRow("three words only") << "device for x:" << false << "" << 0 << "";
    QTest::newRow("empty line") << "" << false << "" << 0 << "";
}

void TestLpstatListing::untranslatedLine()
{
    QFETCH(QString, line);
    QFETCH(bool, parsed);
    stPrinterInfo info;
    QCOMPARE(LpstatListing::parseLine(line, info), parsed);
    // Unparsed rows return here, before their placeholder fields are fetched.
    if (!parsed)
        return;
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(QString, port);
    QCOMPARE(info.strName, name);
    QCOMPARE(info.iConnectType, type);
    QCOMPARE(info.strPort, port);
    QCOMPARE(info.strURI, line.split(' ', Qt::SkipEmptyParts).at(3));
    QVERIFY(info.enType.isEmpty());
}

// Golden file: each listing line against its expected record, or "-".
void TestLpstatListing::translatedListing()
{
    const QString dir = qEnvironmentVariable("VONU_TEST_FIXTURES") + "/cleanup/";
    QFile listing(dir + "lpstat-translated.txt");
    QFile expected(dir + "lpstat-translated.expected");
    QVERIFY(listing.open(QIODevice::ReadOnly) && expected.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = listing.readAll().split('\n');
    const QList<QByteArray> wanted = expected.readAll().split('\n');
    int checked = 0;
    // The loop stops at the first empty line, so a trailing newline ends it. Each parsed record is
    // name, type, port and URI joined by tabs, or "-" when parseLine refuses the line.
    for (int i = 0; i < lines.size() && !lines.at(i).isEmpty(); ++i) {
        QVERIFY2(i < wanted.size(), "expected file shorter than the listing");
        const QString text = QString::fromUtf8(lines.at(i));
        stPrinterInfo info;
        const bool parsed = LpstatListing::parseLine(text, info);
        const QString got = parsed ? QStringList{info.strName, QString::number(info.iConnectType), info.strPort,
                                                  info.strURI}.join('\t')
                                   : QStringLiteral("-");
        QCOMPARE(got, QString::fromUtf8(wanted.at(i)));
        ++checked;
    }
    // Exactly seven lines must be compared, so a shortened listing file fails instead of passing
    // unnoticed.
    QCOMPARE(checked, 7);
}

QTEST_GUILESS_MAIN(TestLpstatListing)
#include "tst_lpstat_listing.moc"
