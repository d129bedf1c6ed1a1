/*
 * Checks the XML writer and the zip packer that together build an OFD package, by comparing their
 * files against what the system's zipinfo, unzip and xmllint report. The helpers write fixture
 * trees, read results back and list archive entries through those peer programs. One test covers
 * printing a document tree. Two others pack directory trees, single files and failing sources, and
 * require stored entries with a real packing date.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QDate>
#include <QRegularExpression>
#include <QtTest>

#include "CXmlReader.h"
#include "PeerRun.h"
#include "ZipCompress.h"

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    // The parent folders are made first, so a fixture can be placed at any depth in a fresh
    // temporary folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY in a void helper only leaves the helper; the calling test carries on and fails at
    // its own checks.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file reads as empty, so a comparison against expected content fails
    // instead of crashing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList zipEntries(const QString &zip)
{
    QByteArray out;
    // zipinfo -1 prints one entry name per line; a failed run gives an empty list, which never
    // equals an expected list.
    if (runPeer("zipinfo", {"-1", zip}, &out) != 0)
        return {};
    QStringList names = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts);
    // Sorted so the comparison does not depend on the order the packer wrote entries in.
    names.sort();
    return names;
}

// Every entry is stored, none compressed, and the archive tests clean.
void verifyStoredArchive(const QString &zip)
{
    QByteArray out;
    QCOMPARE(runPeer("unzip", {"-t", zip}, &out), 0);
    QCOMPARE(runPeer("zipinfo", {"-v", zip}, &out), 0);
    const QString text = QString::fromUtf8(out);
    // Every entry prints one "compression method:" line, so the two counts are equal only when
    // each entry is stored.
    QCOMPARE(text.count("compression method:"), text.count("compression method:                             none (stored)"));
    // Entries carry the time they were packed, not the invalid zero date.
    const QString year = QString::number(QDate::currentDate().year());
    // The count of modification lines must equal the count dated in the current year. A zero DOS
    // date would not match.
    QCOMPARE(text.count("file last modified on (DOS date/time):"),
             text.count(QRegularExpression("file last modified on \\(DOS date/time\\):\\s+" + year + " \\w+ \\d+")));
}

} // namespace

class TestOfdPackage : public QObject
{
    Q_OBJECT

private slots:
    void xmlDocumentPrinting()
    {
        QTemporaryDir tmp;
        XML::XmlReader reader = std::make_shared<XML::CXmlReader>();
        // A second Xml_CreateDocument on the same document replaces the first: the written text
        // must not contain "first".
        XML::Xml_CreateDocument(reader->document(), "first", "gb2312", "1.0");
        rapidxml::xml_node<char> *root = XML::Xml_CreateDocument(reader->document(), "ofd:Root", "gb2312", "1.0");
        XML::Xml_AppendAttribute(root, "xmlns:ofd", "http://www.ofdspec.org/2016");
        {
            // Texts are copied: the caller's buffers may go away at once.
            std::string name = "ofd:Text";
            std::string value = "a < b & \"c\"";
            XML::Xml_AppendNode(root, name.c_str(), value.c_str());
        }
        rapidxml::xml_node<char> *parent = XML::Xml_AppendNode(root, "ofd:Parent", "");
        XML::Xml_AppendNode(parent, "ofd:Empty", "");
        // A null parent yields null for both node and attribute instead of a crash.
        QVERIFY(!XML::Xml_AppendNode(nullptr, "x", "y"));
        QVERIFY(!XML::Xml_AppendAttribute(nullptr, "x", "y"));

        const QString file = tmp.filePath("part.xml");
        QVERIFY(reader->WriteToFile(file.toUtf8().constData(), 0));
        const QByteArray text = readFile(file);
        // The declaration carries the version and encoding passed in, followed by a newline and
        // then the root element.
        QVERIFY2(text.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<ofd:Root"), text.constData());
        QVERIFY(!text.contains("first"));
        // Text is escaped on output, and children are indented with one tab per level.
        QVERIFY(text.contains("\t<ofd:Text>a &lt; b &amp; &quot;c&quot;</ofd:Text>\n"));
        // A node with empty text prints as a self-closing element, and a parent of such nodes
        // spans several lines.
        QVERIFY(text.contains("\t<ofd:Parent>\n\t\t<ofd:Empty/>\n\t</ofd:Parent>\n"));
        QByteArray out;
        QCOMPARE(runPeer("xmllint", {"--noout", file}, &out), 0);

        // Writing into a folder that does not exist fails without creating that folder.
        QVERIFY(!reader->WriteToFile(tmp.filePath("no/such/dir.xml").toUtf8().constData(), 0));
        QVERIFY(!QFileInfo::exists(tmp.filePath("no")));
    }

    void zipDirectory_data()
    {
        QTest::addColumn<bool>("trailingSlash");
        QTest::addColumn<bool>("strip");
        QTest::addColumn<QStringList>("expected");
        // Sorted order of the entries. The tests rely on index 0 being empty.bin and index 1 being
        // image.jpg, in both the plain and the "build/" forms.
        const QStringList inner{"Doc_0/Res/empty.bin", "Doc_0/Res/image.jpg", "OFD.xml"};
        QStringList prefixed;
        for (const QString &e : inner)
            prefixed << "build/" + e;
        // With strip the top folder name is dropped from entry names. A trailing slash on the
        // source changes nothing in any row.
        QTest::newRow("strip") << false << true << inner;
        QTest::newRow("strip, trailing slash") << true << true << inner;
        QTest::newRow("keep top folder") << false << false << prefixed;
        QTest::newRow("keep, trailing slash") << true << false << prefixed;
    }
    void zipDirectory()
    {
        QFETCH(bool, trailingSlash);
        QFETCH(bool, strip);
        QFETCH(QStringList, expected);
        QTemporaryDir tmp;
        const QString build = tmp.filePath("build");
        writeFile(build + "/OFD.xml", "<x/>");
        writeFile(build + "/Doc_0/Res/image.jpg", QByteArray(70000, 'j'));
        writeFile(build + "/Doc_0/Res/empty.bin", QByteArray());
        // An empty folder gives no entry: none of the expected lists names Doc_0/Nothing.
        QVERIFY(QDir(build).mkpath("Doc_0/Nothing"));

        const QString zip = tmp.filePath("out.zip");
        // The archive path already holds a file, so packing must replace it rather than append to
        // it.
        writeFile(zip, "old content that must be replaced");
        QCOMPARE(zip::zip_compress((build + (trailingSlash ? "/" : "")).toStdString(), zip.toStdString(), strip), 0);
        QCOMPARE(zipEntries(zip), expected);
        verifyStoredArchive(zip);
        QByteArray out;
        QCOMPARE(runPeer("unzip", {"-p", zip, expected[1]}, &out), 0);
        QCOMPARE(out, QByteArray(70000, 'j'));
        QCOMPARE(runPeer("unzip", {"-p", zip, expected[0]}, &out), 0);
        QVERIFY(out.isEmpty());
    }

    void zipEdgeSources()
    {
        QTemporaryDir tmp;
        // Only empty folders: an archive without entries.
        QVERIFY(QDir(tmp.path()).mkpath("hollow/a/b"));
        const QString empty = tmp.filePath("empty.zip");
        QCOMPARE(zip::zip_compress(tmp.filePath("hollow").toStdString(), empty.toStdString(), true), 0);
        QVERIFY(QFileInfo::exists(empty));
        QByteArray out;
        // The return value is not checked here; only the printed text must report an archive
        // without entries.
        runPeer("zipinfo", {empty}, &out);
        QVERIFY2(out.contains("Empty zipfile"), out.constData());

        // A single file is named by the whole path as given.
        const QString file = tmp.filePath("single.txt");
        writeFile(file, "hello");
        const QString one = tmp.filePath("one.zip");
        QCOMPARE(zip::zip_compress(file.toStdString(), one.toStdString(), true), 0);
        QCOMPARE(runPeer("zipinfo", {"-1", one}, &out), 0);
        // Even with strip set, a lone file's entry name is the full source path as passed.
        QCOMPARE(out.trimmed(), file.toUtf8());
        verifyStoredArchive(one);

        // A missing source or an archive that cannot be created is a failure.
        QCOMPARE(zip::zip_compress(tmp.filePath("missing").toStdString(), tmp.filePath("m.zip").toStdString(), true), -1);
        QVERIFY(!QFileInfo::exists(tmp.filePath("m.zip")));
        QCOMPARE(zip::zip_compress(tmp.filePath("hollow").toStdString(), tmp.filePath("no/dir/x.zip").toStdString(), true), -1);
    }
};

QTEST_GUILESS_MAIN(TestOfdPackage)
#include "tst_ofd_package.moc"
