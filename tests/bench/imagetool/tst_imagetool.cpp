/*
 * Runs the vonu-imagetool bench binary as a separate process on a generated page and checks its
 * exit codes and printed output. initTestCase draws a 600 × 800, 150-dpi page with a dark frame
 * and a gradient photo turned by 4 degrees, and saves it in a temporary directory. The
 * table-driven results test maps each argument list to an exit code and a pattern for stdout.
 * matchesLibrary computes the same values with ImageHelper and ImageData in-process and compares
 * them. writesOutput checks the images written through --out.
 */
#include "CUIImage.h"
#include "ImageData.h"
#include "ImageHelper.h"
#include "LumaTable.h"

#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <vector>

class TestImagetool : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_page;
    QImage m_image;

    // The binary is found under VONU_TEST_BINARY_DIR; initTestCase fails first if it is not
    // executable there.
    static QString tool()
    {
        return qEnvironmentVariable("VONU_TEST_BINARY_DIR") + "/bench/vonu-imagetool";
    }

    struct Result
    {
        int code;
        QString out;
        QString err;
    };

    // Waits up to 60 seconds. A timeout or a crash gives code -1, and a timeout also puts "timed
    // out" in err so the failure message says why.
    static Result run(const QStringList& args)
    {
        QProcess p;
        p.start(tool(), args);
        if (!p.waitForFinished(60000))
            return {-1, QString(), "timed out"};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFileInfo(tool()).isExecutable());
        QVERIFY(m_dir.isValid());
        // a light page turned by 4 degrees, with a photo of mid-tones
        m_image = QImage(600, 800, QImage::Format_RGB32);
        m_image.fill(qRgb(232, 232, 232));
        // 150 dpi is 150 × 39.37 inches per metre, about 5905 dots per metre.
        m_image.setDotsPerMeterX(int(150 * 39.37));
        m_image.setDotsPerMeterY(int(150 * 39.37));
        QPainter p(&m_image);
        p.translate(300, 400);
        // The 4-degree turn is what the skew row expects back: 4 degrees is about 0.0698 radians.
        p.rotate(4);
        QLinearGradient tones(-220, 0, 220, 0);
        tones.setColorAt(0, QColor(20, 40, 60));
        tones.setColorAt(1, QColor(170, 160, 150));
        p.fillRect(QRect(-240, -320, 480, 640), QColor(25, 25, 25));
        p.fillRect(QRect(-220, -300, 440, 600), tones);
        p.end();
        // The space in the file name checks that the path reaches the tool as a single argument.
        m_page = m_dir.filePath("page with space.png");
        QVERIFY(m_image.save(m_page));
    }

    void results_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("help") << QStringList{"--help"} << 0 << "otsu .*\\n(.*\\n)*.*skew ";
        // Fitting 300 × 424 into 200 × 200 scales by 200/424, so the width of 141.5 comes out as
        // 141.
        QTest::newRow("fit") << QStringList{"fit", "300", "424", "200", "200"} << 0 << "^size 141 200\\n$";
        QTest::newRow("skew") << QStringList{"skew", "PAGE", "--picture"} << 0
                              << "path picture\\nangle 0\\.0[67]\\d+ radians\\ndegrees [34]\\.\\d+\\n";
        QTest::newRow("repeat") << QStringList{"gamma", "PAGE", "--gamma", "20", "--repeat", "3"} << 0
                                << "^time \\d+\\.\\d+ ms per run \\(3 runs\\)\\nsize 600 800\\n$";
        QTest::newRow("rotate by 90") << QStringList{"rotate", "PAGE", "--angle", "90"} << 0 << "^size 800 600\\n$";
        // The rectangle's corners are inclusive: 10 to 109 is 100 wide, and 20 to 219 is 200 high.
        QTest::newRow("crop") << QStringList{"crop", "PAGE", "--rect", "10,20,109,219"} << 0 << "^size 100 200\\n$";
        // Code 2 marks a command line the tool rejects; code 1, as with the unreadable image,
        // marks a failure while running.
        QTest::newRow("unknown subcommand") << QStringList{"sharpen", "PAGE"} << 2 << "";
        QTest::newRow("missing image") << QStringList{"otsu"} << 2 << "";
        QTest::newRow("unknown option") << QStringList{"otsu", "PAGE", "--fast"} << 2 << "";
        QTest::newRow("bad number") << QStringList{"mono", "PAGE", "--gate", "high"} << 2 << "";
        QTest::newRow("bad rectangle") << QStringList{"crop", "PAGE", "--rect", "1,2"} << 2 << "";
        QTest::newRow("unreadable image") << QStringList{"otsu", "/nonexistent/page.png"} << 1 << "";
        QTest::newRow("nothing") << QStringList{} << 2 << "";
    }

    void results()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, pattern);
        // Only an argument that is exactly PAGE becomes the page path.
        args.replaceInStrings(QRegularExpression("^PAGE$"), m_page);
        const Result r = run(args);
        QVERIFY2(r.code == code, qPrintable(QString("exit %1: %2").arg(r.code).arg(r.err)));
        if (!pattern.isEmpty())
            QVERIFY2(QRegularExpression(pattern).match(r.out).hasMatch(), qPrintable(r.out));
        // A failing run must also print something on stderr.
        if (code != 0)
            QVERIFY(!r.err.isEmpty());
    }

    // The tool reports what the library computes on the same page.
    void matchesLibrary()
    {
        // Works on a copy so the fixture image stays as it was saved.
        QImage page = m_image;
        ImageHelper::CUIImage wrap(&page);
        unsigned char mean = 0;
        const int threshold = wrap.OTSU_threshold(mean);
        Result r = run({"otsu", m_page});
        QCOMPARE(r.out, QString("threshold %1\nmean %2\n").arg(threshold).arg(mean));

        const QRect rect = ImageHelper::Image_DetectMaxRect(&page, false);
        r = run({"content-rect", m_page, "--no-reset"});
        QVERIFY2(r.out.startsWith(QString("rect %1 %2 %3 %4\n")
                                      .arg(rect.left()).arg(rect.top()).arg(rect.right()).arg(rect.bottom())),
                 qPrintable(r.out));
        QVERIFY(rect != page.rect()); // the fixture's content is found inside its margin

        // the edge map is made from the same grey as the page chain's
        std::vector<unsigned char> gray = ImageHelper::packedLuma(page);
        ImageData data;
        QVERIFY(data.Load(gray.data(), page.width(), page.height(), 1));
        QVERIFY(data.BlurToEdges(0));
        // Counts the pixels left at 0 after BlurToEdges, over the width × height bytes of the
        // one-channel grey.
        const long edges = std::count(data.GetPixels(), data.GetPixels() + gray.size(), 0);
        r = run({"edges", m_page});
        QCOMPARE(r.out, QString("edge pixels %1\n").arg(edges));
    }

    void writesOutput()
    {
        const QString out = m_dir.filePath("edges.png");
        const Result r = run({"edges", m_page, "--out", out});
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith("edge pixels "), qPrintable(r.out));
        const QImage edges(out);
        QCOMPARE(edges.size(), QSize(600, 800));
        QVERIFY(edges.allGray());

        // An output path inside a missing directory must fail the run with code 1.
        const Result bad = run({"mono", m_page, "--out", m_dir.filePath("missing/dir/x.png")});
        QCOMPARE(bad.code, 1);
    }
};

QTEST_GUILESS_MAIN(TestImagetool)
#include "tst_imagetool.moc"
