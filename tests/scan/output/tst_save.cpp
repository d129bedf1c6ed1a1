// Saving the page list in every format and variant, checked by independent
// readers (file, tiffinfo, qpdf, pdfimages, unzip, xmllint).
#include "Libimageprocess.h"
#include "PeerRun.h"
#include "TestRoot.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

#include <sys/stat.h>

using vonu::Libimageprocess;

namespace {

// Builds a white page with two filled rectangles. The first rectangle's green channel is 30 + 40 ×
// seed, so seeds 0, 1 and 2 give 30, 70 and 110, and consecutive pages differ in content.
QImage makePage(QSize size, int seed)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(QRect(QPoint(size.width() / 8, size.height() / 8), size / 3), QColor(200, 30 + seed * 40, 40));
    p.fillRect(QRect(QPoint(size.width() / 2, size.height() / 2), size / 4), QColor(20, 90, 220));
    return image;
}

// Returns only file names, sorted by name so they compare directly with the sorted expected lists.
// Hidden files are included, so a leftover dot-file also shows up in the comparison.
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Returns the description `file -b` prints, without the file name and trimmed of its trailing
// newline.
QString describe(const QString &file)
{
    QByteArray out;
    runPeer("file", {"-b", file}, &out);
    return QString::fromUtf8(out).trimmed();
}

// "color", "gray" or "mono", as `file` sees a PNG.
QString pngKind(const QString &file)
{
    const QString d = describe(file);
    if (d.contains("1-bit"))
        return "mono";
    // RGB is tested before "8-bit" because a colour PNG's description also names its 8-bit depth.
    // Anything unrecognised is returned whole, so a failing comparison shows what `file` said.
    if (d.contains("RGB"))
        return "color";
    return d.contains("8-bit") ? "gray" : d;
}

} // namespace

class TestSave : public QObject
{
    Q_OBJECT

    TestRoot m_root;
    // Counts the output folders made so far. Each newOutDir call takes the next number, so every
    // test and data row writes into an empty folder. The victim file in linksAtTheNamesAreReplaced
    // borrows the same number.
    int m_dirCount = 0;

    // A fresh output folder whose name a shell would misread.
    QString newOutDir()
    {
        // The name holds a space, a command substitution, quotes and an ampersand. If any path
        // reached a shell unquoted, the embedded touch would create a file in the working folder,
        // which cleanupTestCase looks for.
        const QString dir = m_root.path(QString("out %1 $(touch pwned); 'q' &").arg(++m_dirCount));
        QDir().mkpath(dir);
        return dir;
    }

    // Appends count pages made by makePage with seeds 0 to count - 1. A failed append records the
    // failure but returns from this helper only, so the caller carries on.
    static void addPages(Libimageprocess &lib, int count, QSize size = {160, 120})
    {
        for (int i = 0; i < count; ++i) {
            QImage page = makePage(size, i);
            QVERIFY(lib.appendImage(&page));
        }
    }

    // Appends a page whose stored files are then emptied, so the page list
    // cannot hand out its image. Its three files are all there when append
    // returns. They keep their names: a removed name would be free for a
    // later page of the list, which draws its names from the second and one
    // of 1000 numbers, and the broken page would then show that page.
    void addBrokenPage(Libimageprocess &lib)
    {
        // Snapshot of the scan temporary folder, so the files the next append creates can be told
        // apart from those of earlier pages.
        const QStringList before = m_root.tempFiles();
        addPages(lib, 1);
        int emptied = 0;
        for (const QString &f : m_root.tempFiles()) {
            if (before.contains(f))
                continue;
            QFile file(m_root.path("scan/tmp/" + f));
            // Opening with Truncate and closing at scope exit leaves the file in place with zero
            // length.
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ++emptied;
        }
        // Each appended page is expected to leave exactly three new files in the temporary folder.
        QCOMPARE(emptied, 3);
    }

private slots:
    // TestRoot must have set up its folder tree before any test uses m_root.path or tempFiles.
    void initTestCase() { QVERIFY(m_root.isValid()); }

    // If no file named pwned exists in the working folder, the command embedded in the newOutDir
    // names was never run by a shell.
    void cleanupTestCase() { QVERIFY(!QFileInfo::exists(QDir::currentPath() + "/pwned")); }

    // colorFormat goes through vonu_color_format; by the row names, 0 is a colour scan, 1 gray, 2
    // mono and 3 a value outside them. Each expected entry is name:kind, where kind is what
    // pngKind reports.
    void variantPlan_data()
    {
        QTest::addColumn<int>("colorFormat");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("written"); // name:kind, sorted by name

        // No variant, or a single one, gives plain names such as s_0.png. Two or more variants put
        // _color, _gray or _mono before the page index.
        QTest::newRow("colour, none") << 0 << "" << true << QStringList{"s_0.png:color", "s_1.png:color"};
        QTest::newRow("gray scan, none") << 1 << "" << true << QStringList{"s_0.png:gray", "s_1.png:gray"};
        QTest::newRow("colour, C") << 0 << "C" << true << QStringList{"s_0.png:color", "s_1.png:color"};
        QTest::newRow("colour, G") << 0 << "G" << true << QStringList{"s_0.png:gray", "s_1.png:gray"};
        QTest::newRow("colour, M") << 0 << "M" << true << QStringList{"s_0.png:mono", "s_1.png:mono"};
        QTest::newRow("colour, CGM") << 0 << "CGM" << true
                                     << QStringList{"s_color_0.png:color", "s_color_1.png:color", "s_gray_0.png:gray",
                                                    "s_gray_1.png:gray", "s_mono_0.png:mono", "s_mono_1.png:mono"};
        QTest::newRow("colour, CM") << 0 << "CM" << true
                                    << QStringList{"s_color_0.png:color", "s_color_1.png:color", "s_mono_0.png:mono",
                                                   "s_mono_1.png:mono"};
        QTest::newRow("colour, GM") << 0 << "GM" << true
                                    << QStringList{"s_gray_0.png:gray", "s_gray_1.png:gray", "s_mono_0.png:mono",
                                                   "s_mono_1.png:mono"};
        // A gray scan with colour alone requested fails and writes nothing. With CG it writes only
        // the gray pages, under plain names.
        QTest::newRow("gray scan, C") << 1 << "C" << false << QStringList{};
        QTest::newRow("gray scan, CG") << 1 << "CG" << true << QStringList{"s_0.png:gray", "s_1.png:gray"};
        QTest::newRow("gray scan, M") << 1 << "M" << true << QStringList{"s_0.png:gray", "s_1.png:gray"};
        // From a gray scan the mono variant still gets its own names, but `file` reports its PNGs
        // as gray.
        QTest::newRow("gray scan, CGM") << 1 << "CGM" << true
                                        << QStringList{"s_gray_0.png:gray", "s_gray_1.png:gray", "s_mono_0.png:gray",
                                                       "s_mono_1.png:gray"};
        QTest::newRow("mono scan, GM") << 2 << "GM" << true << QStringList{"s_0.png:mono", "s_1.png:mono"};
        QTest::newRow("mono scan, M") << 2 << "M" << true << QStringList{"s_0.png:mono", "s_1.png:mono"};
        // A mono scan with only colour and gray requested also fails and writes nothing.
        QTest::newRow("mono scan, CG") << 2 << "CG" << false << QStringList{};
        QTest::newRow("unknown colour format") << 3 << "C" << false << QStringList{};
    }
    void variantPlan()
    {
        QFETCH(int, colorFormat);
        QFETCH(QString, flags);
        QFETCH(bool, result);
        QFETCH(QStringList, written);
        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_PNG);
        addPages(lib, 2);
        // The colour format and variant flags are set after the pages are appended; the expected
        // results show they still govern the save.
        lib.setColorFormat(vonu::vonu_color_format(colorFormat));
        lib.setMultiColorOutColor(flags.contains('C'));
        lib.setMultiColorOutGray(flags.contains('G'));
        lib.setMultiColorOutMono(flags.contains('M'));
        const QString dir = newOutDir();
        // The return value must match the row, and the listing below checks which files were
        // actually written, none on failure.
        QCOMPARE(lib.save(dir + "/s"), result);
        QStringList got;
        for (const QString &f : filesIn(dir))
            got << f + ":" + pngKind(dir + "/" + f);
        QCOMPARE(got, written);
    }

    // format goes through vonu_image_format; by the row names 0 is jpg, 1 png, 2 bmp, 3 tif, 4 pdf
    // and 5 ofd. An extension matching the format in any letter case is kept as given. Any other
    // extension stays and the format's own is appended, so b.png becomes b.png.bmp. Several pages
    // of a jpg, png or bmp save get _0, _1 and so on, while tif, pdf and ofd put all pages into
    // one file.
    void naming_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QStringList>("written");
        QTest::newRow("jpg, one page") << 0 << "scan" << 1 << QStringList{"scan.jpg"};
        QTest::newRow("jpg, named .JPG") << 0 << "scan.JPG" << 1 << QStringList{"scan.JPG"};
        QTest::newRow("jpg, three pages") << 0 << "scan" << 3 << QStringList{"scan_0.jpg", "scan_1.jpg", "scan_2.jpg"};
        QTest::newRow("png, two pages named .PNG") << 1 << "a.PNG" << 2 << QStringList{"a_0.PNG", "a_1.PNG"};
        QTest::newRow("bmp, two pages") << 2 << "b" << 2 << QStringList{"b_0.bmp", "b_1.bmp"};
        QTest::newRow("bmp, other extension") << 2 << "b.png" << 1 << QStringList{"b.png.bmp"};
        QTest::newRow("tif") << 3 << "t" << 2 << QStringList{"t.tif"};
        QTest::newRow("tif, named .TIF") << 3 << "t.TIF" << 2 << QStringList{"t.TIF"};
        QTest::newRow("pdf") << 4 << "p" << 2 << QStringList{"p.pdf"};
        QTest::newRow("pdf, named .Pdf") << 4 << "p.Pdf" << 1 << QStringList{"p.Pdf"};
        QTest::newRow("ofd") << 5 << "o" << 2 << QStringList{"o.ofd"};
        QTest::newRow("ofd, named .OFD") << 5 << "o.OFD" << 1 << QStringList{"o.OFD"};
    }
    void naming()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        QFETCH(int, pages);
        QFETCH(QStringList, written);
        Libimageprocess lib;
        lib.setImageFormat(vonu::vonu_image_format(format));
        addPages(lib, pages);
        const QString dir = newOutDir();
        QVERIFY(lib.save(dir + "/" + name));
        // The folder must hold exactly the expected names and nothing else.
        QCOMPARE(filesIn(dir), written);
        // Nothing of the save stays behind in the scan temporary folder.
        for (const QString &f : m_root.tempFiles())
            QVERIFY2(!f.startsWith("ofd"), qPrintable(f));
    }

    // A lone page saved without its extension is stamped with the current
    // resolution; one named with the extension keeps what its page carries.
    void stampsDotsPerMetre_data()
    {
        // 300 dpi is 300 / 0.0254 ≈ 11811 dots per metre. A row with 0 expects the page's stored
        // value instead.
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("dpm"); // 0: the page's own
        QTest::newRow("300") << 300u << "one" << 11811;
        QTest::newRow("200") << 200u << "one" << 7873;
        QTest::newRow("100") << 100u << "one" << 3936;
        QTest::newRow("300, named .PNG") << 300u << "one.PNG" << 0;
    }
    void stampsDotsPerMetre()
    {
        QFETCH(unsigned, dpi);
        QFETCH(QString, name);
        QFETCH(int, dpm);
        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_PNG);
        lib.setDPI(150); // the page is stored at 150 dpi, then saved at dpi
        addPages(lib, 1);
        lib.setDPI(dpi);
        QImage *page = lib.getSaveImage(vonu::VONU_COLOR_COLOR);
        QVERIFY(page);
        // This is the page's own resolution as stored at 150 dpi, about 5906 dots per metre. Being
        // below 6000, it differs from the 11811 the .PNG row would show if that file were stamped
        // too.
        const int own = page->dotsPerMeterX();
        // The image from getSaveImage is handed back through endImage before the save starts.
        lib.endImage(page);
        QVERIFY(own < 6000);
        const QString dir = newOutDir();
        QVERIFY(lib.save(dir + "/" + name));
        const QStringList files = filesIn(dir);
        QCOMPARE(files.size(), 1);
        const QImage back(dir + "/" + files.first());
        // A zero dpm in the row means the file must carry the page's own resolution.
        QCOMPARE(back.dotsPerMeterX(), dpm ? dpm : own);
        QCOMPARE(back.dotsPerMeterY(), dpm ? dpm : own);
    }

    // Each row requests exactly one variant, so the file keeps the plain name three.tif. Every
    // listed field must appear once per directory.
    void tiffVariants_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QStringList>("fields");
        // The gray variant is 8-bit indexed with the page's own gray levels
        // (not a full ramp), so it is written as a palette image.
        QTest::newRow("colour") << "C" << QStringList{"Photometric Interpretation: RGB color", "Compression Scheme: LZW",
                                                      "Samples/Pixel: 4"};
        QTest::newRow("gray") << "G" << QStringList{"Photometric Interpretation: palette color", "Bits/Sample: 8",
                                                    "Compression Scheme: PackBits"};
        QTest::newRow("mono") << "M" << QStringList{"Photometric Interpretation: min-is-white", "Bits/Sample: 1",
                                                    "Compression Scheme: CCITT RLE"};
    }
    void tiffVariants()
    {
        QFETCH(QString, flag);
        QFETCH(QStringList, fields);
        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_TIF);
        lib.setDPI(300);
        lib.setMultiColorOutColor(flag == "C");
        lib.setMultiColorOutGray(flag == "G");
        lib.setMultiColorOutMono(flag == "M");
        addPages(lib, 3);
        const QString dir = newOutDir();
        QVERIFY(lib.save(dir + "/three"));
        QByteArray out;
        runPeer("tiffinfo", {"-D", dir + "/three.tif"}, &out);
        const QString info = QString::fromUtf8(out);
        // Three pages give three directories, each 160 by 120 at 300 pixels per inch, the
        // resolution set before the pages were appended.
        QCOMPARE(info.count("TIFF Directory at offset"), 3);
        QCOMPARE(info.count("Image Width: 160 Image Length: 120"), 3);
        QCOMPARE(info.count("Resolution: 300, 300 pixels/inch"), 3);
        for (const QString &field : fields)
            QCOMPARE(info.count(field), 3);
        // Any error libtiff reports while listing fails the row, and the listing is shown.
        QVERIFY2(!info.contains("Error"), qPrintable(info));
    }

    void pdfKeepsEachPageSize()
    {
        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_PDF);
        // Both pages share one resolution; in pixels, the first is twice as wide and twice as tall
        // as the second.
        addPages(lib, 1, {2480, 3508});
        addPages(lib, 1, {1240, 1754});
        const QString dir = newOutDir();
        QVERIFY(lib.save(dir + "/doc"));
        const QString pdf = dir + "/doc.pdf";
        QByteArray out;
        QCOMPARE(runPeer("qpdf", {"--check", pdf}, &out), 0);
        QCOMPARE(runPeer("pdfimages", {"-list", pdf}, &out), 0);
        // The first two lines of pdfimages -list are the column header and a rule, so rows start
        // at the third. Fields 0, 3 and 4 are the page number, width and height.
        QStringList rows = QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts).mid(2);
        QCOMPARE(rows.size(), 2);
        QStringList sizes;
        for (const QString &row : rows) {
            const QStringList f = row.simplified().split(' ');
            sizes << f[0] + ":" + f[3] + "x" + f[4];
        }
        QCOMPARE(sizes, QStringList({"1:2480x3508", "2:1240x1754"}));
        // Each page is as large as its image: the first twice the second.
        QCOMPARE(runPeer("pdfinfo", {"-f", "1", "-l", "2", pdf}, &out), 0);
        const QRegularExpression re("Page +(\\d) size: +([\\d.]+) x ([\\d.]+) pts");
        QList<QSizeF> pages;
        for (auto it = re.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
            const auto m = it.next();
            pages << QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble());
        }
        QVERIFY2(pages.size() == 2, out.constData());
        // Page sizes in points must keep the 2:1 ratio within 1.5 pt. The first page's aspect
        // ratio must match its pixels, 2480 / 3508 ≈ 0.707.
        QVERIFY(qAbs(pages[0].width() - 2 * pages[1].width()) < 1.5);
        QVERIFY(qAbs(pages[0].height() - 2 * pages[1].height()) < 1.5);
        QVERIFY(qAbs(pages[0].width() / pages[0].height() - 2480.0 / 3508) < 0.001);
    }

    // Each PDF page is as large as the paper scanned: its pixels at the
    // page's own resolution, whatever the resolution of the others; the
    // image pixels stay as they are.
    void pdfPageSizeFromResolution()
    {
        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_PDF);
        // Three pages with different resolutions go into one document. The dpi set before each
        // append decides that page's size.
        const struct { unsigned dpi; QSize pixels; } pages[] = {
            {300, {2480, 3508}}, // A4
            {150, {1240, 1754}}, // A4
            {200, {1700, 2200}}, // US letter
        };
        for (const auto &page : pages) {
            lib.setDPI(page.dpi);
            addPages(lib, 1, page.pixels);
        }
        const QString dir = newOutDir();
        QVERIFY(lib.save(dir + "/doc"));
        const QString pdf = dir + "/doc.pdf";
        QByteArray out;
        QCOMPARE(runPeer("qpdf", {"--check", pdf}, &out), 0);
        QCOMPARE(runPeer("pdfinfo", {"-f", "1", "-l", "3", pdf}, &out), 0);
        // pdfinfo may add a paper name in parentheses after the size. Group 5 captures it and is
        // empty when the name is absent.
        const QRegularExpression re("Page +(\\d) size: +([\\d.]+) x ([\\d.]+) pts( \\((\\w+)\\))?");
        QStringList papers;
        QList<QSizeF> sizes;
        for (auto it = re.globalMatch(QString::fromUtf8(out)); it.hasNext();) {
            const auto m = it.next();
            sizes << QSizeF(m.captured(2).toDouble(), m.captured(3).toDouble());
            papers << m.captured(5);
        }
        QCOMPARE(papers, QStringList({"A4", "A4", "letter"}));
        // 2480 px at 300 dpi is 8.267 in, and × 72 that is 595.28 pt, the same as 1240 px at 150
        // dpi. 1700 × 2200 px at 200 dpi is 8.5 × 11 in, or 612 × 792 pt.
        const QSizeF expected[] = {{595.28, 841.89}, {595.28, 841.89}, {612, 792}};
        for (int i = 0; i < 3; ++i)
            QVERIFY2(qAbs(sizes[i].width() - expected[i].width()) < 1.0
                         && qAbs(sizes[i].height() - expected[i].height()) < 1.0,
                     out.constData());
        QCOMPARE(runPeer("pdfimages", {"-list", pdf}, &out), 0);
        QStringList pixels;
        for (const QString &row : QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts).mid(2)) {
            const QStringList f = row.simplified().split(' ');
            pixels << f[3] + "x" + f[4];
        }
        // The embedded images keep their pixel sizes whatever size their pages have.
        QCOMPARE(pixels, QStringList({"2480x3508", "1240x1754", "1700x2200"}));
    }

    void ofdHoldsThePages()
    {
        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_OFD);
        // A landscape page and then a portrait page, so swapped width and height would show in the
        // image checks.
        addPages(lib, 1, {300, 200});
        addPages(lib, 1, {200, 300});
        const QString dir = newOutDir();
        QVERIFY(lib.save(dir + "/doc"));
        const QString ofd = dir + "/doc.ofd";
        // unzip -tq checks the archive's integrity before it is unpacked.
        QCOMPARE(runPeer("unzip", {"-tq", ofd}), 0);
        QTemporaryDir unpacked;
        QCOMPARE(runPeer("unzip", {"-q", ofd, "-d", unpacked.path()}), 0);
        // Each listed XML part, including the context of both pages, must be well-formed.
        for (const char *xml : {"OFD.xml", "Doc_0/Document.xml", "Doc_0/DocumentRes.xml",
                                   "Doc_0/Pages/Page_0/Context.xml", "Doc_0/Pages/Page_1/Context.xml"})
            QCOMPARE(runPeer("xmllint", {"--noout", unpacked.filePath(xml)}), 0);
        // The test expects the first page's image as image_2.jpg and the second's as image_6.jpg,
        // each at its page's pixel size.
        QCOMPARE(QImage(unpacked.filePath("Doc_0/Res/image_2.jpg")).size(), QSize(300, 200));
        QCOMPARE(QImage(unpacked.filePath("Doc_0/Res/image_6.jpg")).size(), QSize(200, 300));
        QByteArray creator;
        // unzip -p prints OFD.xml to the output without unpacking it, so its creator element can
        // be checked.
        runPeer("unzip", {"-p", ofd, "OFD.xml"}, &creator);
        QVERIFY(creator.contains("<ofd:Creator>Pelorin-OFDMaker</ofd:Creator>"));
    }

    // A failed page or variant is never hidden by later ones that succeed,
    // and a file that only a failed page would have replaced keeps what it
    // held; so does an earlier document that a document short of a page
    // would have replaced.
    void failuresAreReported_data()
    {
        // goodPages is the number of intact pages, and brokenLast puts the broken page after them
        // instead of before. previous is a file written before the save, and written is the
        // expected listing afterwards.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("goodPages");
        QTest::addColumn<bool>("brokenLast");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QStringList>("written");
        // For jpg the broken first page would have replaced s_0.jpg, which keeps its old content,
        // while the good second page still writes s_1.jpg.
        QTest::newRow("jpg") << 0 << 1 << false << "s_0.jpg" << QStringList{"s_0.jpg", "s_1.jpg"};
        // A document whose only page is broken fails and leaves the earlier document untouched.
        QTest::newRow("pdf, no page") << 4 << 0 << false << "s.pdf" << QStringList{"s.pdf"};
        QTest::newRow("ofd, no page") << 5 << 0 << false << "s.ofd" << QStringList{"s.ofd"};
        QTest::newRow("pdf, a page left out") << 4 << 2 << false << "s.pdf" << QStringList{"s.pdf"};
        QTest::newRow("ofd, a page left out") << 5 << 2 << true << "s.ofd" << QStringList{"s.ofd"};
        // For tif the broken page follows two good ones, and the earlier s.tif must still hold its
        // old content.
        QTest::newRow("tif, a later page fails") << 3 << 2 << true << "s.tif" << QStringList{"s.tif"};
    }
    void failuresAreReported()
    {
        QFETCH(int, format);
        QFETCH(int, goodPages);
        QFETCH(bool, brokenLast);
        QFETCH(QString, previous);
        QFETCH(QStringList, written);
        Libimageprocess lib;
        lib.setImageFormat(vonu::vonu_image_format(format));
        if (!brokenLast)
            addBrokenPage(lib);
        addPages(lib, goodPages);
        if (brokenLast)
            addBrokenPage(lib);
        const QString dir = newOutDir();
        QFile old(dir + "/" + previous);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier save");
        old.close();
        // Every row must fail the save; the old file's content is read back below.
        QVERIFY(!lib.save(dir + "/s"));
        QCOMPARE(filesIn(dir), written);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier save"));
    }

    // A page whose image cannot be produced, among three of widths 160, 200
    // and 240: the save fails, yet every format but TIFF keeps the other two
    // pages (the application empties its page list after a save). A TIFF
    // ends at the broken page and is not left behind without any page.
    void brokenPageInDocument_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("brokenAt");
        QTest::addColumn<QStringList>("written");
        // Widths come from 160 + 40 × index, so pages 0, 1 and 2 are 160, 200 and 240 wide, and
        // the widths that survive identify which pages were kept.
        QTest::addColumn<QList<int>>("widths"); // of the pages kept, in order
        QTest::newRow("pdf, first page") << 4 << 0 << QStringList{"s.pdf"} << QList<int>{200, 240};
        QTest::newRow("pdf, second page") << 4 << 1 << QStringList{"s.pdf"} << QList<int>{160, 240};
        QTest::newRow("ofd, first page") << 5 << 0 << QStringList{"s.ofd"} << QList<int>{200, 240};
        QTest::newRow("ofd, last page") << 5 << 2 << QStringList{"s.ofd"} << QList<int>{160, 200};
        QTest::newRow("jpg, first page") << 0 << 0 << QStringList{"s_1.jpg", "s_2.jpg"} << QList<int>{200, 240};
        QTest::newRow("png, second page") << 1 << 1 << QStringList{"s_0.png", "s_2.png"} << QList<int>{160, 240};
        QTest::newRow("bmp, last page") << 2 << 2 << QStringList{"s_0.bmp", "s_1.bmp"} << QList<int>{160, 200};
        // A TIFF broken at its first page leaves no file at all. Broken at its second page, it
        // holds only the 160-wide first page.
        QTest::newRow("tif, first page") << 3 << 0 << QStringList{} << QList<int>{};
        QTest::newRow("tif, second page") << 3 << 1 << QStringList{"s.tif"} << QList<int>{160};
    }
    void brokenPageInDocument()
    {
        QFETCH(int, format);
        QFETCH(int, brokenAt);
        QFETCH(QStringList, written);
        QFETCH(QList<int>, widths);
        Libimageprocess lib;
        lib.setImageFormat(vonu::vonu_image_format(format));
        for (int i = 0; i < 3; ++i) {
            if (i == brokenAt)
                addBrokenPage(lib);
            else
                addPages(lib, 1, {160 + 40 * i, 120});
        }
        const QString dir = newOutDir();
        // For pdf and ofd the library warns with the 1-based number of the missing page, brokenAt
        // + 1, out of 3. ignoreMessage keeps the warning out of the log and fails the test if it
        // is not emitted.
        if (format == 4 || format == 5)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QString("saved .*/s\\.(pdf|ofd) without page\\(s\\) %1 of 3")
                                                        .arg(brokenAt + 1)));
        QVERIFY(!lib.save(dir + "/s"));
        QCOMPARE(filesIn(dir), written);
        QList<int> kept;
        QByteArray out;
        if (format == 4) {
            QCOMPARE(runPeer("qpdf", {"--check", dir + "/s.pdf"}, &out), 0);
            QCOMPARE(runPeer("pdfimages", {"-list", dir + "/s.pdf"}, &out), 0);
            // Column 3 of each pdfimages row is the image width.
            for (const QString &row : QString::fromUtf8(out).split('\n', Qt::SkipEmptyParts).mid(2))
                kept << row.simplified().split(' ')[3].toInt();
        } else if (format == 5) {
            QTemporaryDir unpacked;
            QCOMPARE(runPeer("unzip", {"-q", dir + "/s.ofd", "-d", unpacked.path()}), 0);
            QCOMPARE(runPeer("xmllint", {"--noout", unpacked.filePath("Doc_0/Document.xml")}), 0);
            // Only two pages were written, so no third page folder may exist.
            QVERIFY(!QFileInfo::exists(unpacked.filePath("Doc_0/Pages/Page_2")));
            for (const char *media : {"image_2.jpg", "image_6.jpg"})
                kept << QImage(unpacked.filePath(QString("Doc_0/Res/") + media)).width();
        } else if (format == 3) {
            // When no file is expected there is nothing to read. Otherwise each directory prints
            // an Image Width line whose third field is the width.
            if (!written.isEmpty()) {
                QCOMPARE(runPeer("tiffinfo", {dir + "/s.tif"}, &out), 0);
                for (const QString &line : QString::fromUtf8(out).split('\n'))
                    if (line.contains("Image Width:"))
                        kept << line.simplified().split(' ')[2].toInt();
            }
        } else {
            // For jpg, png and bmp, the widths of the written files in name order.
            for (const QString &file : written)
                kept << QImage(dir + "/" + file).width();
        }
        QCOMPARE(kept, widths);
    }

    void failedVariantFailsTheSave()
    {
        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_PDF);
        lib.setMultiColorOutColor(true);
        lib.setMultiColorOutMono(true);
        addPages(lib, 1);
        const QString dir = newOutDir();
        // A folder already at s_color.pdf makes the colour variant fail. The mono variant must
        // still be written, and the save must still report failure.
        QVERIFY(QDir(dir).mkdir("s_color.pdf")); // the colour variant cannot be written
        QVERIFY(!lib.save(dir + "/s"));
        QVERIFY(QFileInfo(dir + "/s_mono.pdf").size() > 0);
    }

    // Every name saveNames gives is written and nothing else; a link planted
    // at each of them is replaced, never written through.
    void linksAtTheNamesAreReplaced_data()
    {
        // names is both what saveNames must return and the complete set of files save must leave.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("jpg, one page") << 0 << 1 << "" << QStringList{"s.jpg"};
        QTest::newRow("jpg, three pages") << 0 << 3 << "" << QStringList{"s_0.jpg", "s_1.jpg", "s_2.jpg"};
        QTest::newRow("png, variants") << 1 << 2 << "CG"
                                       << QStringList{"s_color_0.png", "s_color_1.png", "s_gray_0.png", "s_gray_1.png"};
        QTest::newRow("bmp") << 2 << 1 << "" << QStringList{"s.bmp"};
        QTest::newRow("tif, variants") << 3 << 2 << "GM" << QStringList{"s_gray.tif", "s_mono.tif"};
        QTest::newRow("pdf") << 4 << 2 << "" << QStringList{"s.pdf"};
        QTest::newRow("ofd") << 5 << 2 << "" << QStringList{"s.ofd"};
    }
    void linksAtTheNamesAreReplaced()
    {
        QFETCH(int, format);
        QFETCH(int, pages);
        QFETCH(QString, flags);
        QFETCH(QStringList, names);
        Libimageprocess lib;
        lib.setImageFormat(vonu::vonu_image_format(format));
        lib.setMultiColorOutColor(flags.contains('C'));
        lib.setMultiColorOutGray(flags.contains('G'));
        lib.setMultiColorOutMono(flags.contains('M'));
        addPages(lib, pages);
        const QString dir = newOutDir();
        QStringList planned;
        // saveNames reports the paths save would write, and is checked here before anything
        // exists.
        for (const QString &name : lib.saveNames(dir + "/s"))
            planned << QFileInfo(name).fileName();
        QCOMPARE(planned, names);

        // The link target lies outside the output folder and is numbered like it, so no two rows
        // share a target.
        const QString victim = m_root.path(QString("victim %1").arg(m_dirCount));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mine");
        file.close();
        for (const QString &name : names)
            QVERIFY(QFile::link(victim, dir + "/" + name));
        QVERIFY(lib.save(dir + "/s"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The unchanged content shows that nothing was written through a link.
        QCOMPARE(file.readAll(), QByteArray("mine"));
        QCOMPARE(filesIn(dir), names);
        for (const QString &name : names) {
            const QFileInfo written(dir + "/" + name);
            // Each name must now be a regular, non-empty file rather than a link.
            QVERIFY2(!written.isSymLink() && written.isFile() && written.size() > 0, qPrintable(name));
        }
    }

    // A document that cannot be written leaves the one it would replace
    // and no new file; a replaced one keeps its mode.
    void oldDocumentStaysUntilReplaced_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("tif") << 3 << "s.tif";
        QTest::newRow("pdf") << 4 << "s.pdf";
        QTest::newRow("jpg") << 0 << "s.jpg";
    }
    void oldDocumentStaysUntilReplaced()
    {
        QFETCH(int, format);
        QFETCH(QString, name);
        const QString dir = newOutDir();
        QFile old(dir + "/" + name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old document");
        old.close();
        // These Qt flags give owner read and write plus group read, which is 0640; the document
        // that replaces this one must keep that mode.
        QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        {
            Libimageprocess lib;
            lib.setImageFormat(vonu::vonu_image_format(format));
            // The inner scope ends this library before the second one is made. Its only page is
            // broken, so the save fails.
            addBrokenPage(lib);
            QVERIFY(!lib.save(dir + "/s"));
        }
        QCOMPARE(filesIn(dir), QStringList{name});
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("old document"));
        old.close();

        Libimageprocess lib;
        lib.setImageFormat(vonu::vonu_image_format(format));
        addPages(lib, 1);
        QVERIFY(lib.save(dir + "/s"));
        QCOMPARE(filesIn(dir), QStringList{name});
        // Over 100 bytes shows the new document replaced the 12 bytes of "old document".
        QVERIFY(QFileInfo(old).size() > 100);
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(old.fileName()).constData(), &info), 0);
        // Masking with 07777 keeps the permission, setuid, setgid and sticky bits; the new file
        // must carry the old file's 0640.
        QCOMPARE(info.st_mode & 07777, mode_t(0640));
    }

    // The text of a save with OCR output, from a stand-in OCR program that
    // answers "page N" for its N-th run and fails the runs listed: the
    // first text written replaces the old file (the user agreed to replace
    // it), the others follow; a page without text fails the save.
    void ocrTextReplacesOldText_data()
    {
        // failing lists 1-based run numbers. text is the content name.txt must hold after the
        // save.
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("failing"); // runs that fail, blank-separated
        QTest::addColumn<bool>("result");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("every page") << 2 << "" << true << QByteArray("page 1\npage 2\n");
        QTest::newRow("first page fails") << 2 << "1" << false << QByteArray("page 2\n");
        QTest::newRow("middle page fails") << 3 << "2" << false << QByteArray("page 1\npage 3\n");
        // When every run fails, no text is written, so the old file still reads OLD.
        QTest::newRow("every page fails") << 2 << "1 2" << false << QByteArray("OLD\n");
    }
    void ocrTextReplacesOldText()
    {
        QFETCH(int, pages);
        QFETCH(QString, failing);
        QFETCH(bool, result);
        QFETCH(QByteArray, text);
        TestRoot root; // its own OCR program, while it lives
        QVERIFY(QDir().mkpath(root.path("bin")));
        QFile program(root.path("bin/vonuocr"));
        QVERIFY(program.open(QIODevice::WriteOnly));
        // --tessdata-dir DIR IMAGE BASE -l LANG: the text goes to BASE.txt.
        const QByteArray count = QFile::encodeName(root.path("runs"));
        // The script answers -v with a version line and exits; otherwise it increments the run
        // count and exits 3 when the count appears in failing. failing is padded with spaces, so
        // run 1 cannot match 12. It writes "page N" to the fourth argument plus .txt. With failing
        // "2" and three pages, runs 1 and 3 write page 1 and page 3, and run 2 fails.
        program.write("#!/bin/sh\nfor a; do [ \"$a\" = -v ] && { echo tesseract 5; exit 0; }; done\n"
                      "n=$(cat '" + count + "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n > '" + count + "'\n"
                      "case ' " + failing.toLatin1() + " ' in *\" $n \"*) exit 3;; esac\n"
                      "printf 'page %s\\n' $n > \"$4.txt\"\n");
        program.close();
        // Makes the script executable.
        QVERIFY(program.setPermissions(QFileDevice::Permissions(0x7755)));

        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_PNG);
        lib.setOCROut(true);
        addPages(lib, pages);
        const QString dir = newOutDir();
        QFile old(dir + "/name.txt");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("OLD\n");
        old.close();
        // name.txt already exists; the expected text shows the first successful page replaces it
        // and later pages follow it.
        QCOMPARE(lib.save(dir + "/name"), result);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), text);
    }

    void emptyAndBadPaths()
    {
        Libimageprocess lib;
        lib.setImageFormat(vonu::VONU_IMAGE_TIF);
        const QString dir = newOutDir();
        // With no pages the TIFF save fails, and the folder stays empty.
        QVERIFY(!lib.save(dir + "/nothing")); // no pages: no TIFF at all
        QCOMPARE(filesIn(dir), QStringList());
        addPages(lib, 1);
        // An empty path fails.
        QVERIFY(!lib.save(QString()));
        QFile blocker(dir + "/file");
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // A plain file where a folder is needed makes the folder creation fail.
        QVERIFY(!lib.save(dir + "/file/sub/x")); // its folder cannot be made
        QVERIFY(lib.save(dir + "/new/sub/x"));   // missing folders are made
        QCOMPARE(filesIn(dir + "/new/sub"), QStringList{"x.tif"});
        // 7 lies outside the formats used above, and saveImages must fail for it.
        lib.setImageFormat(vonu::vonu_image_format(7));
        QVERIFY(!lib.saveImages(dir + "/y", 100, vonu::VONU_COLOR_COLOR));
    }
};

QTEST_MAIN(TestSave)
#include "tst_save.moc"
