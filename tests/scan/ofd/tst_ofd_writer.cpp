/*
 * Exercises the OFD writer's C-style API through a context: create it from document info and an
 * optional callback, add JPEG pages from files or buffers, then build the package and destroy the
 * context. A Recorder callback captures every message and progress report, and the tests compare
 * them to the expected sequence. Finished packages are unpacked with unzip, and their XML is read
 * back through small regular-expression helpers. Failure cases check that an earlier document is
 * left alone and that the build folder is cleaned away.
 */
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

#include "PeerRun.h"
#include "MissingPrecondition.h"
#include "ofd.h"

namespace {

// Records every call the writer makes.
class Recorder : public ofd::ofd_callback
{
public:
    // Each message is stored as "code:text", so sequences compare as whole string lists.
    QStringList messages;
    QList<QPair<long long, long long>> changing;
    QList<QPair<long long, long long>> changed;
    // The page index at which onPosChanging asks to cancel. The default 0 never matches, because
    // reported positions start at 1.
    int cancelAt = 0;

    void showMessage(const char *message, int code) override
    {
        messages << QString("%1:%2").arg(code).arg(message);
    }
    void onPosChanging(long long total, long long current, bool &cancel) override
    {
        // The writer must hand in a cleared flag on every call.
        QVERIFY(!cancel);
        changing.append({total, current});
        cancel = current == cancelAt;
    }
    void onPosChanged(long long total, long long current) override { changed.append({total, current}); }
};

// Just enough of a JPEG for the measure: a JFIF header and a frame header.
QByteArray jpegHeader(int unit, int xd, int yd, int width, int height, quint8 sof = 0xC0)
{
    QByteArray b = QByteArray::fromHex("FFD8FFE000104A46494600010100000000000000");
    // Byte 13 receives the density unit and bytes 14 to 17 the two densities, each high byte
    // first.
    b[13] = char(unit);
    b[14] = char(xd >> 8);
    b[15] = char(xd);
    b[16] = char(yd >> 8);
    b[17] = char(yd);
    // An unrelated segment before the frame header must be skipped.
    b += QByteArray::fromHex("FFFE0004ABCD");
    // The second of these five bytes is replaced by the sof marker value through b[size - 4].
    // Height, then width, follow, each high byte first.
    b += QByteArray::fromHex("FF00001108");
    b[b.size() - 4] = char(sof);
    b += char(height >> 8);
    b += char(height);
    b += char(width >> 8);
    b += char(width);
    b += QByteArray::fromHex("03011100021101031101FFD9");
    return b;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray entry(const QString &zip, const QString &name)
{
    QByteArray out;
    runPeer("unzip", {"-p", zip, name}, &out);
    return out;
}

QString attr(const QByteArray &xml, const QString &element, const QString &attribute)
{
    // Matches the first opening tag of the element that has the attribute and returns the
    // attribute's value. If nothing matches, the result is empty.
    const QRegularExpression re(QString("<%1\\b[^>]*\\s%2=\"([^\"]*)\"").arg(element, attribute));
    return re.match(QString::fromUtf8(xml)).captured(1);
}

QString text(const QByteArray &xml, const QString &element)
{
    // Returns the plain text between the first opening and closing tag of the element. An element
    // with child elements does not match.
    const QRegularExpression re(QString("<%1(?: [^>]*)?>([^<]*)</%1>").arg(element));
    return re.match(QString::fromUtf8(xml)).captured(1);
}

QString writeJpeg(const QString &path, QSize size, QColor colour, int dpi)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // Qt keeps resolution in dots per metre: 300 dpi / 0.0254 ≈ 11811.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.save(path, "jpg", 90);
    return path;
}

ofd::ofd_docinfo docinfo()
{
    // 210 and 297 come back as the document's PhysicalBox, "0 0 210.000000 297.000000".
    return ofd::ofd_docinfo{300, 210, 297, "Tester", "9.9"};
}

} // namespace

class TestOfdWriter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    QString m_scanTmp;

    // The build folder is always cleaned away.
    void verifyNoBuildLeft()
    {
        // Hidden entries are included, so a leftover dot-file in the build area fails the check
        // too.
        QCOMPARE(QDir(m_scanTmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

private slots:
    void initTestCase()
    {
        // Points the writer at this temporary root. m_scanTmp is where its build folder is
        // expected to appear and vanish.
        qputenv("VONU_M9T4_ROOT", m_root.path().toUtf8());
        m_scanTmp = m_root.filePath("scan/tmp");
    }

    void emptyContext()
    {
        QTemporaryDir tmp;
        const QString out = tmp.filePath("out.ofd");
        // A document already there stays as it is.
        const QByteArray before("an earlier document");
        QFile earlier(out);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        QCOMPARE(earlier.write(before), qint64(before.size()));
        earlier.close();
        ofd::ofd_docinfo info = docinfo();
        Recorder rec;
        ofd::ofd_context ctx = ofd::init_context(&info, &rec);
        // A context with no pages yields -2 and makes no callback calls. It neither touches the
        // existing output file nor creates the build folder.
        QCOMPARE(ofd::create_document(ctx, out.toUtf8().constData()), -2);
        QCOMPARE(ofd::get_lasterror(ctx), -2);
        QVERIFY(rec.messages.isEmpty() && rec.changing.isEmpty() && rec.changed.isEmpty());
        QCOMPARE(readFile(out), before);
        QVERIFY(!QFileInfo::exists(m_scanTmp));
        ofd::destory_context(ctx);
        // A null context reports -1, and destroying a null context must be harmless.
        QCOMPARE(ofd::get_lasterror(nullptr), -1);
        ofd::destory_context(nullptr);
    }

    void measure_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("box");
        // Size is pixels / dpi × 25.4 mm: 2480 / 300 × 25.4 ≈ 209.97 and 3508 / 300 × 25.4 ≈
        // 297.01, printed with six decimals.
        QTest::newRow("A4 at 300 dpi") << jpegHeader(1, 300, 300, 2480, 3508) << 0 << "0 0 209.973328 297.010681";
        // The 72 dpi in the header is ignored for unit 0: 300 / 300 × 25.4 = 25.4 and 600 / 300 ×
        // 25.4 ≈ 50.8.
        QTest::newRow("density unit 0 means 300 dpi") << jpegHeader(0, 72, 72, 300, 600) << 0 << "0 0 25.400000 50.799999";
        // For unit 2 the density is per centimetre: 2480 / 118 × 10 ≈ 210.17 mm.
        QTest::newRow("dots per cm") << jpegHeader(2, 118, 118, 2480, 3508) << 0 << "0 0 210.169495 297.288147";
        QTest::newRow("zero density falls back") << jpegHeader(1, 0, 0, 300, 600) << 0 << "0 0 25.400000 50.799999";
        QTest::newRow("progressive frame") << jpegHeader(1, 300, 300, 300, 600, 0xC2) << 0 << "0 0 25.400000 50.799999";
        QTest::newRow("png") << QByteArray::fromHex("89504E470D0A1A0A0000000D49484452") << -4 << "";
        QTest::newRow("too short") << QByteArray::fromHex("FFD8FFE0") << -4 << "";
        // The header runs 20 + 6 + 5 bytes before the height, so 30 bytes stop inside the marker
        // piece, here carrying 0xDB instead of a frame marker.
        QTest::newRow("no frame header") << jpegHeader(1, 300, 300, 10, 10, 0xDB).left(30) << -4 << "";
        // 28 bytes end inside the five-byte piece, before the height and width.
        QTest::newRow("frame header cut off") << jpegHeader(1, 300, 300, 10, 10).left(28) << -4 << "";
        QByteArray badLength = jpegHeader(1, 300, 300, 10, 10);
        // Index 22 lies in the bytes appended directly after the 20-byte header.
        badLength[22] = char(0xFF); // the skipped segment claims to run past the end
        QTest::newRow("segment past the end") << badLength << -4 << "";
    }
    void measure()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, result);
        QFETCH(QString, box);
        QTemporaryDir tmp;
        ofd::ofd_docinfo info = docinfo();
        ofd::ofd_context ctx = ofd::init_context(&info, nullptr);
        // The buffer is copied to the exact size, so ASan sees any read past it.
        std::vector<unsigned char> bytes(data.begin(), data.end());
        QCOMPARE(ofd::add_jpeg_buffer(ctx, bytes.data(), unsigned(bytes.size())), result);
        QCOMPARE(ofd::get_lasterror(ctx), result);
        const QString out = tmp.filePath("m.ofd");
        if (result == 0) {
            QCOMPARE(ofd::create_document(ctx, out.toUtf8().constData()), 0);
            const QByteArray page = entry(out, "Doc_0/Pages/Page_0/Context.xml");
            QCOMPARE(text(page, "ofd:PhysicalBox"), box);
            const QString wh = box.mid(4);
            // mid(4) drops "0 0 " and leaves "w h". The CTM must read "w 0 0 h 0 0", e.g.
            // "25.400000 0 0 50.799999 0 0".
            QCOMPARE(attr(page, "ofd:ImageObject", "CTM"), wh.section(' ', 0, 0) + " 0 0 " + wh.section(' ', 1, 1) + " 0 0");
            QCOMPARE(attr(page, "ofd:ImageObject", "Boundary"), box);
            // The buffer is stored unchanged, named after its resource ID 2.
            QCOMPARE(entry(out, "Doc_0/Res/image_2.jpg"), data);
        } else {
            // Nothing was added: the document has no pages.
            QCOMPARE(ofd::create_document(ctx, out.toUtf8().constData()), -2);
        }
        ofd::destory_context(ctx);
    }

    void addFileThenRecover()
    {
        QTemporaryDir tmp;
        QImage png(10, 10, QImage::Format_RGB32);
        png.fill(Qt::red);
        QVERIFY(png.save(tmp.filePath("page.png"), "png"));
        // The temporary QFile is opened and closed within the statement, leaving an empty file.
        QFile(tmp.filePath("empty.jpg")).open(QIODevice::WriteOnly);
        ofd::ofd_docinfo info = docinfo();
        ofd::ofd_context ctx = ofd::init_context(&info, nullptr);
        for (const char *bad : {"page.png", "empty.jpg", "missing.jpg"})
            QCOMPARE(ofd::add_jpeg_image(ctx, tmp.filePath(bad).toUtf8().constData()), -4);
        QCOMPARE(ofd::add_jpeg_image(ctx, writeJpeg(tmp.filePath("ok.jpg"), {40, 20}, Qt::blue, 100).toUtf8().constData()), 0);
        // A successful add resets the last error to 0 after the earlier -4 results.
        QCOMPARE(ofd::get_lasterror(ctx), 0);
        // The call returns -1, yet the last error stays 0 and the entry still appears in OFD.xml
        // below.
        QCOMPARE(ofd::add_customdata(ctx, "Scanner", "Vonu VP4001", "text"), -1);
        QCOMPARE(ofd::get_lasterror(ctx), 0);
        const QString out = tmp.filePath("one.ofd");
        QCOMPARE(ofd::create_document(ctx, out.toUtf8().constData()), 0);
        const QByteArray root = entry(out, "OFD.xml");
        QCOMPARE(attr(root, "ofd:CustomData", "Name"), QString("Scanner"));
        QCOMPARE(attr(root, "ofd:CustomData", "Type"), QString("text"));
        QCOMPARE(text(root, "ofd:CustomData"), QString("Vonu VP4001"));
        // The rejected adds take no IDs: one page still ends at ID 4.
        QCOMPARE(text(entry(out, "Doc_0/Document.xml"), "ofd:MaxUnitID"), QString("4"));
        ofd::destory_context(ctx);
    }

    void twoPageDocument()
    {
        QTemporaryDir tmp;
        // Both images measure the same on paper: 1240 / 150 × 25.4 ≈ 209.97 mm, the same as 2480
        // at 300 dpi.
        const QString a = writeJpeg(tmp.filePath("a.jpg"), {2480, 3508}, Qt::white, 300);
        const QString b = writeJpeg(tmp.filePath("b.jpg"), {1240, 1754}, Qt::gray, 150);
        ofd::ofd_docinfo info = docinfo();
        Recorder rec;
        ofd::ofd_context ctx = ofd::init_context(&info, &rec);
        QCOMPARE(ofd::add_jpeg_image(ctx, a.toUtf8().constData()), 0);
        QCOMPARE(ofd::add_jpeg_image(ctx, b.toUtf8().constData()), 0);
        const QString out = tmp.filePath("doc.ofd");
        QCOMPARE(ofd::create_document(ctx, out.toUtf8().constData()), 0);
        ofd::destory_context(ctx);

        // The callback receives exactly these five messages with code 0, in this order.
        QCOMPARE(rec.messages, QStringList({"0:init", "0:copy image files", "0:create ofd document xml files",
                                            "0:compress files", "0:cleaup tmp files"}));
        // Each page gives one changing and one changed report as (total pages, page number from
        // 1).
        const QList<QPair<long long, long long>> progress{{2, 1}, {2, 2}};
        QCOMPARE(rec.changing, progress);
        QCOMPARE(rec.changed, progress);
        verifyNoBuildLeft();

        QByteArray out1;
        QCOMPARE(runPeer("unzip", {"-t", out}, &out1), 0);
        QCOMPARE(runPeer("zipinfo", {"-1", out}, &out1), 0);
        QStringList names = QString::fromUtf8(out1).split('\n', Qt::SkipEmptyParts);
        names.sort();
        QCOMPARE(names, QStringList({"Doc_0/Document.xml", "Doc_0/DocumentRes.xml", "Doc_0/Pages/Page_0/Context.xml",
                                     "Doc_0/Pages/Page_1/Context.xml", "Doc_0/Res/image_2.jpg",
                                     "Doc_0/Res/image_6.jpg", "OFD.xml"}));
        QCOMPARE(runPeer("zipinfo", {"-v", out}, &out1), 0);
        // All seven entries are stored, none compressed.
        QCOMPARE(QString::fromUtf8(out1).count("none (stored)"), 7);

        QTemporaryDir unpacked;
        QCOMPARE(runPeer("unzip", {"-q", out, "-d", unpacked.path()}), 0);
        // filter picks the five XML entries out of the seven names.
        for (const QString &xml : names.filter(".xml")) {
            const QString file = unpacked.filePath(xml);
            QCOMPARE(runPeer("xmllint", {"--noout", file}), 0);
            const QByteArray content = readFile(file);
            QVERIFY(content.startsWith("<?xml version=\"1.0\" encoding=\"gb2312\"?>"));
            QVERIFY(content.contains("xmlns:ofd=\"http://www.ofdspec.org/2016\""));
        }
        // The images are the pages, byte for byte.
        QCOMPARE(readFile(unpacked.filePath("Doc_0/Res/image_2.jpg")), readFile(a));
        QCOMPARE(readFile(unpacked.filePath("Doc_0/Res/image_6.jpg")), readFile(b));

        const QByteArray root = readFile(unpacked.filePath("OFD.xml"));
        QCOMPARE(attr(root, "ofd:OFD", "DocType"), QString("OFD"));
        QCOMPARE(attr(root, "ofd:OFD", "Version"), QString("1.1"));
        // Thirty-two lowercase hex digits with 4 in the thirteenth place and 8, 9, a or b in the
        // seventeenth: the layout of a random UUID without dashes.
        QVERIFY(QRegularExpression("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$").match(text(root, "ofd:DocID")).hasMatch());
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d$").match(text(root, "ofd:CreationDate")).hasMatch());
        QVERIFY(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$").match(text(root, "ofd:ModDate")).hasMatch());
        QCOMPARE(text(root, "ofd:Creator"), QString("Tester"));
        QCOMPARE(text(root, "ofd:CreatorVersion"), QString("9.9"));
        QCOMPARE(text(root, "ofd:DocRoot"), QString("Doc_0/Document.xml"));
        QVERIFY(!root.contains("CustomDatas"));

        const QByteArray document = readFile(unpacked.filePath("Doc_0/Document.xml"));
        // Each page takes four consecutive IDs. The second page has page 5, resource 6, layer 7
        // and image object 8, so the maximum is 8.
        QCOMPARE(text(document, "ofd:MaxUnitID"), QString("8"));
        QCOMPARE(text(document, "ofd:PhysicalBox"), QString("0 0 210.000000 297.000000"));
        QCOMPARE(text(document, "ofd:DocumentRes"), QString("DocumentRes.xml"));
        QVERIFY(document.contains("<ofd:Page ID=\"1\" BaseLoc=\"Pages/Page_0/Context.xml\"/>"));
        QVERIFY(document.contains("<ofd:Page ID=\"5\" BaseLoc=\"Pages/Page_1/Context.xml\"/>"));

        const QByteArray res = readFile(unpacked.filePath("Doc_0/DocumentRes.xml"));
        QCOMPARE(attr(res, "ofd:Res", "BaseLoc"), QString("Res"));
        QVERIFY(res.contains("<ofd:MultiMedia ID=\"2\" Type=\"Image\">\n\t\t\t<ofd:MediaFile>image_2.jpg</ofd:MediaFile>"));
        QVERIFY(res.contains("<ofd:MultiMedia ID=\"6\" Type=\"Image\">\n\t\t\t<ofd:MediaFile>image_6.jpg</ofd:MediaFile>"));

        const QByteArray page1 = readFile(unpacked.filePath("Doc_0/Pages/Page_1/Context.xml"));
        QCOMPARE(attr(page1, "ofd:Layer", "ID"), QString("7"));
        QCOMPARE(attr(page1, "ofd:ImageObject", "ID"), QString("8"));
        QCOMPARE(attr(page1, "ofd:ImageObject", "ResourceID"), QString("6"));
        QCOMPARE(text(page1, "ofd:PhysicalBox"), QString("0 0 209.973328 297.010681"));
    }

    void numbersUseAPointInAnyLocale()
    {
        QTemporaryDir locales;
        // The locale is compiled into a temporary folder, and LOCPATH makes the C library look
        // there.
        if (runPeer("localedef", {"-i", "ru_RU", "-f", "UTF-8", locales.filePath("ru_RU.UTF-8")}) != 0)
            VONU_SKIP_OR_FAIL("cannot build the ru_RU locale here");
        qputenv("LOCPATH", locales.path().toUtf8());
        QVERIFY(setlocale(LC_ALL, "ru_RU.UTF-8"));
        char probe[32];
        snprintf(probe, sizeof probe, "%f", 1.5);
        // Proves that printf in this locale really writes a comma, so the later checks mean
        // something.
        QCOMPARE(QByteArray(probe), QByteArray("1,500000")); // the locale really has a comma

        QTemporaryDir tmp;
        const QByteArray data = jpegHeader(1, 300, 300, 2480, 3508);
        std::vector<unsigned char> bytes(data.begin(), data.end());
        ofd::ofd_docinfo info = docinfo();
        ofd::ofd_context ctx = ofd::init_context(&info, nullptr);
        QCOMPARE(ofd::add_jpeg_buffer(ctx, bytes.data(), unsigned(bytes.size())), 0);
        const QString out = tmp.filePath("ru.ofd");
        const int rc = ofd::create_document(ctx, out.toUtf8().constData());
        // The locale and LOCPATH are restored before any check that could return early, so a
        // failure cannot leave later tests in the comma locale.
        setlocale(LC_ALL, "C");
        qunsetenv("LOCPATH");
        ofd::destory_context(ctx);
        QCOMPARE(rc, 0);
        // Both the document size and the CTM must use a decimal point despite the comma locale.
        QCOMPARE(text(entry(out, "Doc_0/Document.xml"), "ofd:PhysicalBox"), QString("0 0 210.000000 297.000000"));
        QCOMPARE(attr(entry(out, "Doc_0/Pages/Page_0/Context.xml"), "ofd:ImageObject", "CTM"),
                 QString("209.973328 0 0 297.010681 0 0"));
    }

    void failuresLeaveNoDocument_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("messages");
        // Cancelling at page 1 returns -3 and skips straight from copying to cleanup.
        QTest::newRow("cancel") << "cancel" << -3
                                << QStringList{"0:init", "0:copy image files", "0:cleaup tmp files"};
        // A page file deleted after it was added fails during copying with -5 and a code -1
        // message.
        QTest::newRow("image gone") << "image gone" << -5
                                    << QStringList{"0:init", "0:copy image files", "-1:page image copy failed!",
                                                   "0:cleaup tmp files"};
        // An output path in a missing folder fails only while compressing, with -9.
        QTest::newRow("output folder missing")
            << "no folder" << -9
            << QStringList{"0:init", "0:copy image files", "0:create ofd document xml files", "0:compress files",
                           "-1:compress out file error", "0:cleaup tmp files"};
    }
    void failuresLeaveNoDocument()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        QFETCH(QStringList, messages);
        QTemporaryDir tmp;
        const QString jpeg = writeJpeg(tmp.filePath("p.jpg"), {50, 50}, Qt::green, 100);
        QString out = tmp.filePath("old.ofd");
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("previous document");
        old.close();
        if (how == "no folder")
            out = tmp.filePath("missing/new.ofd");

        ofd::ofd_docinfo info = docinfo();
        Recorder rec;
        // Only the cancel row sets 1. The others keep 0, which never matches a reported page.
        rec.cancelAt = how == "cancel" ? 1 : 0;
        ofd::ofd_context ctx = ofd::init_context(&info, &rec);
        QCOMPARE(ofd::add_jpeg_image(ctx, jpeg.toUtf8().constData()), 0);
        if (how == "image gone")
            QFile::remove(jpeg);
        QCOMPARE(ofd::create_document(ctx, out.toUtf8().constData()), result);
        QCOMPARE(ofd::get_lasterror(ctx), result);
        ofd::destory_context(ctx);
        QCOMPARE(rec.messages, messages);
        // The earlier document at old.ofd must keep its content in every row. In the no-folder row
        // it is not even the target.
        QCOMPARE(readFile(tmp.filePath("old.ofd")), QByteArray("previous document"));
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList({"old.ofd"}) + (how == "image gone" ? QStringList() : QStringList{"p.jpg"}));
        verifyNoBuildLeft();
    }
};

QTEST_GUILESS_MAIN(TestOfdWriter)
#include "tst_ofd_writer.moc"
