// The page and page-time subcommands of vonu-imagetool, run as a user would:
// a page file in, the edited page out, the input file kept.
#include "PageFixtures.h"
#include "TestRoot.h"

#include <QProcess>
#include <QtTest>

// Each slot starts the built tool as its own process through run(), so initTestCase has to run
// first: it sets m_tool and writes both input pages the rows name.
class TestImagetoolPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void page_data();
    void page();
    void pageTime();

private:
    TestRoot m_root;
    QString m_tool;
    QString m_raw;
    QString m_jpeg;

    // Returns -1 if the tool runs past 60 s or ends abnormally, for example by a crash. Otherwise
    // it returns the exit code. Only standard output is read, and *output is left untouched on the
    // -1 paths.
    int run(const QStringList &args, QByteArray *output)
    {
        QProcess tool;
        tool.start(m_tool, args);
        if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit)
            return -1;
        *output = tool.readAllStandardOutput();
        return tool.exitCode();
    }
};

void TestImagetoolPages::initTestCase()
{
    // If the variable is unset, qEnvironmentVariable gives an empty string and the path becomes
    // "/bench/vonu-imagetool", so the executable check fails early instead of every row failing
    // later.
    m_tool = qEnvironmentVariable("VONU_TEST_BINARY_DIR") + "/bench/vonu-imagetool";
    QVERIFY(QFileInfo(m_tool).isExecutable());

    // 60 x 40 colour rows, red above blue.
    QByteArray raw;
    // 60 × 40 pixels at three bytes each is 7200 bytes, the length the rows' "--raw 60x40"
    // describes.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            raw.append(y < 20 ? "\xc8\x28\x28" : "\x28\x28\xc8", 3);
    // The space in the file name means every row also passes a path that must reach the tool as
    // one argument.
    m_raw = m_root.path("scan page.rgb");
    QFile file(m_raw);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(raw);
    file.close();

    m_jpeg = m_root.path("scan page.jpg");
    // The file is 80 × 60, yet the stretched row passes "--jpeg 100x50" and expects "scanned 100
    // 50". The printed size follows the argument, not the file.
    QVERIFY(PageFixtures::markedPage(80, 60).save(m_jpeg, "JPG", 90));
}

void TestImagetoolPages::page_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("printed");
    QTest::addColumn<QSize>("written");

    // Turning 60 × 40 by 90 degrees swaps the sides, giving "size 40 60" and a 40 × 60 written
    // page.
    QTest::newRow("raw page turned") << QStringList{"RAW", "--raw", "60x40", "--rotate", "90"} << 0
                                     << QByteArray("scanned 60 40\nsize 40 60\ncrop 0 0 0 0\nangle 90 0\n")
                                     << QSize(40, 60);
    QTest::newRow("jpeg page stretched and cropped")
        << QStringList{"JPEG", "--jpeg", "100x50", "--crop", "0,0,50,25", "--variant", "gray"} << 0
        << QByteArray("scanned 100 50\nsize 50 25\ncrop 0 0 50 25\nangle 0 0\n") << QSize(50, 25);
    // Rejected arguments end with code 2 and an input that cannot be opened with code 1. Both
    // expect no output and no written file.
    QTest::newRow("rotation not a right angle") << QStringList{"RAW", "--raw", "60x40", "--rotate", "45"} << 2
                                                << QByteArray() << QSize();
    QTest::newRow("page size missing its height") << QStringList{"RAW", "--raw", "60"} << 2 << QByteArray()
                                                  << QSize();
    QTest::newRow("missing page file") << QStringList{"MISSING", "--raw", "60x40"} << 1 << QByteArray() << QSize();
}

void TestImagetoolPages::page()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, printed);
    QFETCH(QSize, written);

    const QString out = m_root.path("edited page.png");
    // The output is removed first so a page written by an earlier row cannot satisfy this row's
    // size check.
    QFile::remove(out);
    // The anchors replace only elements that are exactly the placeholder, so no other argument is
    // touched and a path with spaces stays one element.
    args.replaceInStrings(QRegularExpression("^RAW$"), m_raw);
    args.replaceInStrings(QRegularExpression("^JPEG$"), m_jpeg);
    args.replaceInStrings(QRegularExpression("^MISSING$"), m_root.path("no page"));
    QByteArray output;
    QCOMPARE(run(QStringList{"page"} + args + QStringList{"--out", out}, &output), exitCode);
    QCOMPARE(output, printed);
    // A QImage loaded from a missing file is null with size 0 × 0, while an invalid QSize() is −1
    // × −1. Rows that expect no page are therefore compared against QSize(0, 0).
    QCOMPARE(QImage(out).size(), written.isValid() ? written : QSize(0, 0));
    // The tool hands the library a copy: the user's files stay, and the
    // page's own files are gone when it ends.
    QVERIFY(QFile::exists(m_raw) && QFile::exists(m_jpeg));
    QVERIFY(m_root.tempFiles().isEmpty());
}

void TestImagetoolPages::pageTime()
{
    QByteArray output;
    // The timings differ on every run, so only the report's fixed wording is checked. "(2 runs)"
    // must match "--repeat 2".
    QCOMPARE(run({"page-time", m_raw, "--raw", "60x40", "--deskew", "--border", "--repeat", "2"}, &output), 0);
    QVERIFY2(output.startsWith("page ") && output.contains(" ms per page (2 runs)\nfloor ")
                 && output.contains("\nchain runs 3\nratio ") && output.contains("\npeak "),
             output.constData());
}

QTEST_GUILESS_MAIN(TestImagetoolPages)
#include "tst_imagetool_pages.moc"
