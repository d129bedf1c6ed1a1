// The save and ocr subcommands of vonu-imagetool, run as a user would.
#include "PeerRun.h"
#include "MissingPrecondition.h"
#include "TestRoot.h"
#include "TextPage.h"

#include <QDir>
#include <QtTest>

class TestImagetoolOutput : public QObject
{
    Q_OBJECT

    TestRoot m_root;
    QString m_tool;
    QString m_page;

private slots:
    void initTestCase()
    {
        m_tool = qEnvironmentVariable("VONU_TEST_BINARY_DIR") + "/bench/vonu-imagetool";
        // The tool is taken from the build tree given by VONU_TEST_BINARY_DIR.
        QVERIFY(QFileInfo(m_tool).isExecutable());
        // The space in the name makes the tool take a path with spaces as one argument.
        m_page = m_root.path("page one.png");
        QVERIFY(textPage("HELLO 2026").save(m_page));
    }

    void save()
    {
        const QString out = m_root.path("saved here/s");
        QByteArray output;
        QCOMPARE(runPeer(m_tool, {"save", m_page, m_page, "--out", out, "--format", "tif", "--variants", "c,m"}, &output), 0);
        // Two inputs give "pages 2". Variants c and m yield s_color.tif and s_mono.tif from the
        // base name s.
        QVERIFY2(output.contains("pages 2\nresult true\nwrote s_color.tif ") && output.contains("wrote s_mono.tif "),
                 output.constData());
        // The output folder, also with a space in its name, holds exactly the two written files.
        QCOMPARE(QDir(m_root.path("saved here")).entryList(QDir::Files), QStringList({"s_color.tif", "s_mono.tif"}));

        // Saving again over the same names reports the files it rewrote.
        QCOMPARE(runPeer(m_tool, {"save", m_page, m_page, "--out", out, "--format", "tif", "--variants", "c,m"}, &output), 0);
        QVERIFY2(output.contains("wrote s_color.tif ") && output.contains("wrote s_mono.tif "), output.constData());

        // Exit code 2 for an unknown format or an unknown variant letter; 1 for an input that does
        // not exist.
        QCOMPARE(runPeer(m_tool, {"save", m_page, "--out", out, "--format", "gif"}, &output), 2);
        QCOMPARE(runPeer(m_tool, {"save", m_page, "--out", out, "--variants", "c,x"}, &output), 2);
        QCOMPARE(runPeer(m_tool, {"save", m_root.path("missing.png"), "--out", out}, &output), 1);
    }

    // A link at the output name is replaced by the new document; what it
    // pointed to is left alone.
    void saveReplacesALink()
    {
        const QString victim = m_root.path("victim");
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        file.close();
        QVERIFY(QDir().mkpath(m_root.path("linked")));
        const QString out = m_root.path("linked/s.pdf");
        QVERIFY(QFile::link(victim, out));
        QByteArray output;
        QCOMPARE(runPeer(m_tool, {"save", m_page, "--out", out, "--format", "pdf"}, &output), 0);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file the link pointed to keeps its content.
        QCOMPARE(file.readAll(), QByteArray("mine"));
        // The output is now a regular file of real size rather than a link.
        QVERIFY(!QFileInfo(out).isSymLink() && QFileInfo(out).size() > 100);
        // Hidden entries are listed too, so no temporary file may remain beside the output.
        QCOMPARE(QDir(m_root.path("linked")).entryList(QDir::Files | QDir::Hidden), QStringList{"s.pdf"});
    }

    void ocr()
    {
        const QString out = m_root.path("text.txt");
        QByteArray output;
        if (!m_root.installOcr()) {
            // Without an OCR program the tool must exit with 1 before the test is skipped or
            // failed.
            QCOMPARE(runPeer(m_tool, {"ocr", m_page, "--out", out}, &output), 1);
            VONU_SKIP_OR_FAIL("tesseract with its language data is not installed");
        }
        QCOMPARE(runPeer(m_tool, {"ocr", m_page, "--out", out, "--lang", "eng"}, &output), 0);
        // The output starts with the program's name and version, then carries the recognized text.
        QVERIFY2(output.startsWith("ocr tesseract ") && output.contains("HELLO 2026"), output.constData());
    }
};

QTEST_MAIN(TestImagetoolOutput)
#include "tst_imagetool_output.moc"
