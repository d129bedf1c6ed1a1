// Text recognition with the real tesseract installed as the suite's OCR
// program, on pages rendered with known text.
#include "Libimageprocess.h"
#include "MissingPrecondition.h"
#include "TestRoot.h"
#include "TextPage.h"

#include <QDir>
#include <QtTest>

using vonu::Libimageprocess;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file reads as "<missing>", which never equals expected text, so a missing file
    // cannot pass as empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class TestOcr : public QObject
{
    Q_OBJECT

    TestRoot m_root;
    // The folder name holds a shell command substitution and quotes. onePage later requires that
    // no file named pwned appears, so the path must reach the OCR program as plain text.
    QString m_out;

    void addPage(Libimageprocess &lib, const QString &text)
    {
        QImage page = textPage(text);
        QVERIFY(lib.appendImage(&page));
    }

private slots:
    void initTestCase()
    {
        if (!m_root.installOcr())
            VONU_SKIP_OR_FAIL("tesseract with its language data is not installed");
        m_out = m_root.path("ocr out $(touch pwned) 'x'");
        QVERIFY(QDir().mkpath(m_out));
    }

    void version()
    {
        QString version = "untouched";
        Libimageprocess lib;
        QVERIFY(lib.getOCREnable(version));
        // The version string is replaced by the program's version line, which begins with
        // "tesseract " and keeps its newline.
        QVERIFY2(version.startsWith("tesseract ") && version.endsWith('\n'), qPrintable(version));
        const QStringList langs = lib.getOCRSupportLang();
        QVERIFY2(langs.contains("eng") && langs.contains("osd"), qPrintable(langs.join(',')));
        for (const QString &lang : langs)
            QVERIFY2(!lang.contains('\n') && !lang.contains(' '), qPrintable(lang));
    }

    void onePage()
    {
        Libimageprocess lib;
        addPage(lib, "HELLO 2026");
        // The files the page itself placed in the test root are recorded, so that files left by
        // OCR runs show up in the later comparison.
        const QStringList pageFiles = m_root.tempFiles();
        const QString out = m_out + "/page text.txt";
        writeFile(out, "old\n");

        // With the last argument false, the file's earlier "old" content is replaced. With true,
        // the text is appended, giving the text twice.
        QVERIFY(lib.ocr(0, out, "eng", false));
        QCOMPARE(readFile(out).simplified(), QByteArray("HELLO 2026"));
        QVERIFY(lib.ocr(0, out, "eng", true));
        QCOMPARE(readFile(out).simplified(), QByteArray("HELLO 2026 HELLO 2026"));
        QVERIFY(lib.ocr(0, out, "eng", false));
        QCOMPARE(readFile(out).simplified(), QByteArray("HELLO 2026"));

        // Page indexes past the end or below zero fail.
        QVERIFY(!lib.ocr(1, out, "eng", false));
        QVERIFY(!lib.ocr(-1, out, "eng", false));
        QVERIFY(!lib.ocr(0, out, "no_such_language", true));
        // A failed run with an unknown language leaves the file as it was, even when appending was
        // asked for.
        QCOMPARE(readFile(out).simplified(), QByteArray("HELLO 2026"));
        // Every file of the runs is gone again; only the page's own stay.
        QCOMPARE(m_root.tempFiles(), pageFiles);
        QVERIFY(!QFileInfo::exists("pwned") && !QFileInfo::exists(m_out + "/pwned"));
    }

    // One text for all pages in page order, in place of what the file held
    // (the user agreed to replace it).
    void allPagesIntoOneText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("written");
        // ".txt" is added when the name lacks it. A name already ending in ".TXT" is kept as it
        // is, capital letters included.
        QTest::newRow("ending added") << "doc" << "doc.txt";
        QTest::newRow("ending kept") << "doc.TXT" << "doc.TXT";
    }
    void allPagesIntoOneText()
    {
        QFETCH(QString, name);
        QFETCH(QString, written);
        Libimageprocess lib;
        addPage(lib, "HELLO 2026");
        addPage(lib, "WORLD 1999");
        QTemporaryDir dir(m_out + "/XXXXXX");
        writeFile(dir.filePath(written), "old line\n");
        QVERIFY(lib.saveImagesToTxt(dir.filePath(name), 100, "eng"));
        // Only one file exists afterwards. It holds both pages' text in page order, and the old
        // line is gone.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
        QCOMPARE(readFile(dir.filePath(written)).simplified(), QByteArray("HELLO 2026 WORLD 1999"));
    }

    void saveWritesTextWhenAsked()
    {
        Libimageprocess lib;
        addPage(lib, "HELLO 2026");
        // With OCR output on, save writes a text file with the same base name beside the image.
        lib.setOCROut(true);
        lib.setImageFormat(vonu::VONU_IMAGE_PNG);
        QTemporaryDir dir(m_out + "/XXXXXX");
        QVERIFY(lib.save(dir.filePath("scan")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"scan.png", "scan.txt"}));
    }

    void missingProgram()
    {
        TestRoot bare; // no OCR program installed here
        Libimageprocess lib;
        addPage(lib, "HELLO 2026");
        QString version = "untouched";
        // Without the program, the check fails and the version string keeps its earlier value.
        QVERIFY(!lib.getOCREnable(version));
        QCOMPARE(version, QString("untouched"));
        QVERIFY(lib.getOCRSupportLang().isEmpty());
        const QString out = bare.path("out.txt");
        QVERIFY(!lib.ocr(0, out, "eng", false));
        // A failed recognition creates no output file.
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!lib.saveImagesToTxt(bare.path("all"), 100, "eng"));
        QVERIFY(!QFileInfo::exists(bare.path("all.txt")));
        Libimageprocess empty;
        // A library with no pages fails too.
        QVERIFY(!empty.saveImagesToTxt(bare.path("none"), 100, "eng"));
    }
};

QTEST_MAIN(TestOcr)
#include "tst_ocr.moc"
