// The page list: pages in as the scan engine writes them, bookkeeping by
// index, settings and the images handed out.
#include "Libimageprocess.h"
#include "PageFixtures.h"
#include "TestRoot.h"

#include <QFile>
#include <QtTest>

#include <memory>

using vonu::Libimageprocess;
using namespace PageFixtures;

Q_DECLARE_METATYPE(vonu::vonu_color_format)
Q_DECLARE_METATYPE(QImage::Format)

class TestPageList : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void emptyList();
    void globalSettings();
    void rawPageFiles_data();
    void rawPageFiles();
    void rawBufferLayouts();
    void fileQualities_data();
    void fileQualities();
    void jpegPageFiles_data();
    void jpegPageFiles();
    void appendConvertsAnyFormat_data();
    void appendConvertsAnyFormat();
    void monoScanThresholdsColourOnly();
    void saveImageVariants_data();
    void saveImageVariants();
    void invalidIndexesDoNothing();
    void moveAndRemove_data();
    void moveAndRemove();
    void perPageEditsReachThePage();
    void globalEditsReachEveryPage();
    void clearAndDestroyRemoveFiles();

private:
    std::unique_ptr<TestRoot> m_root;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_root->path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return path;
    }

    static QImage plainPage(int width, int height, QRgb colour)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        return image;
    }

    static void appendPages(Libimageprocess &list, int count)
    {
        for (int i = 0; i < count; ++i) {
            QImage page = plainPage(40 + i, 30, qRgb(50 * i, 100, 150));
            QVERIFY(list.appendImage(&page));
        }
    }

    static QRgb saved(Libimageprocess &list, int index, int x, int y)
    {
        std::unique_ptr<QImage> image(list.getSaveImage(index, vonu::VONU_COLOR_COLOR));
        return image ? image->pixel(x, y) : qRgba(1, 2, 3, 0);
    }

    // Centre of the preview: the page as stored, before any save conversion.
    static QRgb shown(Libimageprocess &list, int index)
    {
        std::unique_ptr<QImage> image(list.getShowImage(index, 300, 300, vonu::VONU_COLOR_COLOR));
        return image ? image->pixel(image->width() / 2, image->height() / 2) : qRgba(1, 2, 3, 0);
    }

    static bool near(QRgb a, QRgb b, int tolerance = 6)
    {
        return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
            && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
    }
};

void TestPageList::init()
{
    // A fresh install root per test: file counts start at zero.
    m_root.reset();
    m_root = std::make_unique<TestRoot>();
    QVERIFY(m_root->isValid());
}

void TestPageList::emptyList()
{
    Libimageprocess list;
    QCOMPARE(list.getImageCount(), 0);
    QCOMPARE(list.getSelectedIndex(), -1);
    QTest::ignoreMessage(QtWarningMsg, "index -1 is invalidate");
    QTest::ignoreMessage(QtWarningMsg, "index validate return nullptr");
    QVERIFY(!list.getShowImage(100, 100, vonu::VONU_COLOR_COLOR));
    QVERIFY(!list.getSaveImage(vonu::VONU_COLOR_COLOR));
    QVERIFY(!list.setElimBorder(true));
    QVERIFY(list.getElimBorder());
    QVERIFY(!list.setResetBGColor(true, 0xFFFFFFFF));
    QVERIFY(list.getResetBGColor());
    QVERIFY(!list.setMedianBlur(true, 3));
    QVERIFY(list.setGammaAll(20));
    QCOMPARE(list.getGammeAll(), 20);
    QCOMPARE(list.selectNextImage(), -1);
    list.endImage(nullptr);
}

// The defaults are 200 dpi, quality 70, "chi_sim" and a 210 x 297 paper size; each setter below is
// checked against what the getter then reports.
void TestPageList::globalSettings()
{
    Libimageprocess list;
    QCOMPARE(list.getDPI(), 200u);
    QCOMPARE(list.getQuality(), 70);
    QCOMPARE(list.getOCRLang(), QString("chi_sim"));
    QCOMPARE(list.getPaperWidth(), 210u);
    QCOMPARE(list.getPaperHeight(), 297u);

    // DPI is clamped to 75..1200: 0 and 74 read back as 75, and 4800 reads back as 1200.
    const QList<QPair<unsigned, unsigned>> dpis = {{0, 75}, {74, 75}, {75, 75}, {300, 300}, {1200, 1200}, {4800, 1200}};
    for (const auto &dpi : dpis) {
        list.setDPI(dpi.first);
        QCOMPARE(list.getDPI(), dpi.second);
    }
    // Quality outside 0..100 is stored as -1 rather than clamped, while 0 and 100 themselves are
    // kept.
    const QList<QPair<int, int>> qualities = {{101, -1}, {-5, -1}, {0, 0}, {100, 100}, {55, 55}};
    for (const auto &quality : qualities) {
        list.setQuality(quality.first);
        QCOMPARE(list.getQuality(), quality.second);
    }
    // Paper width is held to 1..216 and height to 1..356, so (0, 999) reads back as 1 x 356 and
    // (300, 0) as 216 x 1.
    list.setPaperSize(0, 999);
    QCOMPARE(list.getPaperWidth(), 1u);
    QCOMPARE(list.getPaperHeight(), 356u);
    list.setPaperSize(300, 0);
    QCOMPARE(list.getPaperWidth(), 216u);
    QCOMPARE(list.getPaperHeight(), 1u);

    // Each of these differs from its default, so initConfig() must put back every one of them, the
    // paper unit included.
    list.setMultiColorOutGray(true);
    list.setOCROut(true);
    list.setOCRLang("eng");
    list.setPaperUnit(vonu::VONU_PAPER_INCH);
    list.initConfig();
    QCOMPARE(list.getDPI(), 200u);
    QCOMPARE(list.getQuality(), 70);
    QVERIFY(!list.getMultiColorOutGray());
    QVERIFY(!list.getOCROut());
    QCOMPARE(list.getOCRLang(), QString("chi_sim"));
    QCOMPARE(list.getPaperUnit(), vonu::VONU_PAPER_MM);
    QCOMPARE(list.getPaperWidth(), 210u);
}

void TestPageList::rawPageFiles_data()
{
    // bytes is how much of the full raw page is written to the file, with -1 meaning no file at
    // all; top and bottom are the colours expected back at the two halves.
    QTest::addColumn<vonu::vonu_color_format>("format");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("appended");
    QTest::addColumn<QRgb>("top");
    QTest::addColumn<QRgb>("bottom");

    // 60 x 40 pages: the top half one colour, the bottom half another.
    const QRgb red = qRgb(200, 40, 40), blue = qRgb(40, 40, 200);
    const QRgb dark = qRgb(30, 30, 30), light = qRgb(170, 170, 170), white = qRgb(255, 255, 255);
    // Colour raw data takes three bytes per pixel and gray one, so these rows write the whole 60 x
    // 40 page.
    QTest::newRow("colour") << vonu::VONU_COLOR_COLOR << 60 * 40 * 3 << true << red << blue;
    QTest::newRow("gray") << vonu::VONU_COLOR_GRAY << 60 * 40 << true << dark << light;
    // Only the first 20 rows are written: the top half must still come back, and the rows that are
    // missing must read as white.
    QTest::newRow("colour, rest of the page missing") << vonu::VONU_COLOR_COLOR << 60 * 20 * 3 << true << red << white;
    QTest::newRow("gray, rest of the page missing") << vonu::VONU_COLOR_GRAY << 60 * 20 << true << dark << white;
    // A zero-length file and a path with no file behind it are both refused, and no page is added.
    QTest::newRow("empty file") << vonu::VONU_COLOR_COLOR << 0 << false << QRgb() << QRgb();
    QTest::newRow("missing file") << vonu::VONU_COLOR_COLOR << -1 << false << QRgb() << QRgb();
}

void TestPageList::rawPageFiles()
{
    QFETCH(vonu::vonu_color_format, format);
    QFETCH(int, bytes);
    QFETCH(bool, appended);
    QFETCH(QRgb, top);
    QFETCH(QRgb, bottom);

    QByteArray raw;
    // Any format other than colour is written one byte per pixel.
    const bool gray = format != vonu::VONU_COLOR_COLOR;
    // Rows 0 to 19 take the top value and rows 20 to 39 the bottom one, in R, G, B byte order for
    // colour.
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            if (gray) {
                raw.append(char(y < 20 ? 30 : 170));
            } else {
                const QRgb c = y < 20 ? qRgb(200, 40, 40) : qRgb(40, 40, 200);
                raw.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
            }
        }
    }
    // raw.left(bytes) cuts the page to the row's byte count; the "no such page" path is never
    // created.
    const QString path = bytes < 0 ? m_root->path("no such page") : writeFile("raw page", raw.left(bytes));

    Libimageprocess list;
    list.setColorFormat(format);
    // Quality 100 keeps the stored JPEG close enough to the input for near() to hold.
    list.setQuality(100);
    QCOMPARE(list.appendRGBDataImage(path.toStdString(), 60, 40), appended);
    QCOMPARE(list.getImageCount(), appended ? 1 : 0);
    // The scan engine's file is taken over whenever it was there.
    QVERIFY(!QFile::exists(path));
    if (!appended) {
        // A refused page must leave nothing behind in the temporary folder.
        QVERIFY(m_root->tempFiles().isEmpty());
        return;
    }
    QCOMPARE(list.getImageSize(0), QSize(60, 40));
    // The page just appended becomes the selected one.
    QCOMPARE(list.getSelectedIndex(), 0);
    // y = 5 lies in the top half and y = 35 in the bottom half, so both bands are checked at
    // column 30.
    QVERIFY(near(saved(list, 0, 30, 5), top));
    QVERIFY(near(saved(list, 0, 30, 35), bottom));
}

void TestPageList::rawBufferLayouts()
{
    // Gray levels 0, 128, 255 in bands 10 pixels wide, rows of width bytes.
    QByteArray grayRows;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            grayRows.append(char(x < 10 ? 0 : (x < 20 ? 128 : 255)));

    Libimageprocess list;
    list.setQuality(100);
    list.setColorFormat(vonu::VONU_COLOR_GRAY);
    // In this buffer overload a gray page is read as one byte per pixel, with rows of width bytes.
    QVERIFY(list.appendRGBDataImage(reinterpret_cast<unsigned char *>(grayRows.data()), 30, 20));
    // Each sample sits at the centre of a 10-pixel band (x = 5, 15, 25) on row 10.
    QVERIFY(near(saved(list, 0, 5, 10), qRgb(0, 0, 0)));
    QVERIFY(near(saved(list, 0, 15, 10), qRgb(128, 128, 128)));
    QVERIFY(near(saved(list, 0, 25, 10), qRgb(255, 255, 255)));

    // The caller's buffer is only read.
    QCOMPARE(grayRows.at(15), char(128));
    // A null buffer, a zero width and a negative height are each refused.
    QVERIFY(!list.appendRGBDataImage(static_cast<unsigned char *>(nullptr), 30, 20));
    QVERIFY(!list.appendRGBDataImage(reinterpret_cast<unsigned char *>(grayRows.data()), 0, 20));
    QVERIFY(!list.appendRGBDataImage(reinterpret_cast<unsigned char *>(grayRows.data()), 30, -1));
    // A page size too large for one image is refused before the file is read.
    const QString huge = writeFile("huge page", grayRows);
    QVERIFY(!list.appendRGBDataImage(huge.toStdString(), 100000, 100000));
    // Unlike an accepted page file, a refused oversized one is left where it was.
    QVERIFY(QFile::exists(huge));
    // None of the refused calls added a page: only the first gray page is there.
    QCOMPARE(list.getImageCount(), 1);
}

void TestPageList::fileQualities_data()
{
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("unprocessedStep");

    // DC step of the luma table: 16 scaled by the JPEG quality.
    QTest::newRow("list default 70") << -100 << 10;
    QTest::newRow("90") << 90 << 3;
    QTest::newRow("0") << 0 << 255;
    QTest::newRow("100") << 100 << 1;
    // Out-of-range quality is stored as -1, which leaves the writer at its default of 75: 50
    // percent of 16 gives 8.
    QTest::newRow("101 is the codec default") << 101 << 8;
    QTest::newRow("-5 is the codec default") << -5 << 8;
}

void TestPageList::fileQualities()
{
    QFETCH(int, quality);
    QFETCH(int, unprocessedStep);

    Libimageprocess list;
    // The -100 row skips setQuality() so that the list's own default is what gets written.
    if (quality != -100)
        list.setQuality(quality);
    QImage page = markedPage(64, 48);
    QVERIFY(list.appendImage(&page));

    const QStringList files = m_root->tempFiles();
    // One page gives three files: the unprocessed one, "show" and "handle".
    QCOMPARE(files.size(), 3);
    for (const QString &file : files) {
        const int step = jpegLumaDcStep(m_root->path("scan/tmp/" + file));
        // The "handle" file is expected at step 1 and the "show" file at step 10 whatever the list
        // quality; only the file with no suffix follows setQuality().
        if (file.endsWith("handle"))
            QCOMPARE(step, 1);
        else if (file.endsWith("show"))
            QCOMPARE(step, 10);
        else
            QCOMPARE(step, unprocessedStep);
    }
}

void TestPageList::jpegPageFiles_data()
{
    // fileSize is the JPEG's own size; pageSize is what is passed to append, where 0 x 0 asks for
    // the size in the file's header.
    QTest::addColumn<QSize>("fileSize");
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("decodes");
    QTest::newRow("exact size") << QSize(80, 60) << QSize(80, 60) << QByteArray("page") << true << true;
    QTest::newRow("stretched") << QSize(80, 60) << QSize(100, 100) << QByteArray("page") << true << true;
    QTest::newRow("size from the header") << QSize(80, 60) << QSize(0, 0) << QByteArray("page") << true << true;
    // The data starts with the JPEG start marker and has nothing usable after it, so it is refused
    // at once and never queued.
    QTest::newRow("not a JPEG") << QSize() << QSize(80, 60) << QByteArray("\xff\xd8 truncated") << false << false;
    // Its header reads, so the page is taken; the decode fails later.
    QTest::newRow("header only") << QSize(80, 60) << QSize(80, 60) << QByteArray("no tables") << true << false;
}

void TestPageList::jpegPageFiles()
{
    QFETCH(QSize, fileSize);
    QFETCH(QSize, pageSize);
    QFETCH(QByteArray, file);
    QFETCH(bool, accepted);
    QFETCH(bool, decodes);

    QString path = m_root->path("scan page.jpg");
    // "page" writes a real JPEG, "no tables" one whose header reads but whose data cannot be
    // decoded, and anything else writes the row's bytes as they stand.
    if (file == "page")
        QVERIFY(markedPage(fileSize.width(), fileSize.height()).save(path, "JPG", 95));
    else if (file == "no tables")
        path = writeFile("scan page.jpg", jpegWithoutTables(markedPage(fileSize.width(), fileSize.height())));
    else
        path = writeFile("scan page.jpg", file);

    Libimageprocess list;
    // A page that was accepted but cannot be decoded logs this warning with its path, and the test
    // expects it.
    if (accepted && !decodes)
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QString("page file %1 does not decode, not appended").arg(path)));
    // The return value only says whether the header was taken; the decode itself happens later.
    QCOMPARE(list.appendRGBDataImageFromJpg(path.toStdString(), pageSize.width(), pageSize.height()), accepted);
    // The file is taken over on every row, even when it was refused.
    QVERIFY(!QFile::exists(path));
    // A page that fails its decode on the pool leaves the list.
    QTRY_VERIFY(!list.intakePending());
    QCOMPARE(list.getImageCount(), decodes ? 1 : 0);
    QCOMPARE(list.getSelectedIndex(), decodes ? 0 : -1);
    if (!decodes) {
        QVERIFY(m_root->tempFiles().isEmpty());
        return;
    }
    // A requested size wins, so the page is stretched; 0 x 0 falls back to the size in the file.
    QCOMPARE(list.getImageSize(0), pageSize.isEmpty() ? fileSize : pageSize);
    std::unique_ptr<QImage> page(list.getSaveImage(0, vonu::VONU_COLOR_COLOR));
    QVERIFY(difference(*page, markedPage(fileSize.width(), fileSize.height())) < 8);
}

void TestPageList::appendConvertsAnyFormat_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("indexed") << QImage::Format_Indexed8;
    QTest::newRow("mono") << QImage::Format_Mono;
    QTest::newRow("gray") << QImage::Format_Grayscale8;
    QTest::newRow("rgb888") << QImage::Format_RGB888;
    QTest::newRow("argb premultiplied") << QImage::Format_ARGB32_Premultiplied;
    QTest::newRow("rgb16") << QImage::Format_RGB16;
}

void TestPageList::appendConvertsAnyFormat()
{
    QFETCH(QImage::Format, format);

    // Starting from one source keeps the pixels the same on every row, so only the storage format
    // changes.
    const QImage original = markedPage(64, 48).convertToFormat(format);
    QImage image = original;
    Libimageprocess list;
    QVERIFY(list.appendImage(&image));
    // The pointer overload converts the caller's own image to RGB32 in place.
    QCOMPARE(image.format(), QImage::Format_RGB32);
    std::unique_ptr<QImage> page(list.getSaveImage(0, vonu::VONU_COLOR_COLOR));
    QVERIFY(page);
    // A tolerance of 10 allows for the format conversion and for the lossy stored file.
    QVERIFY(difference(*page, original) < 10);

    // An image file keeps its file.
    const QString path = m_root->path("page.png");
    QVERIFY(original.save(path));
    // An image given by path is read and left on disk, unlike the raw and JPEG files the scan
    // engine hands over.
    QVERIFY(list.appendImage(path));
    QVERIFY(QFile::exists(path));
    // A missing file, a null QImage and a null pointer are each refused, so only two pages end up
    // in the list.
    QVERIFY(!list.appendImage(m_root->path("missing.png")));
    QImage nothing;
    QVERIFY(!list.appendImage(&nothing));
    QVERIFY(!list.appendImage(static_cast<QImage *>(nullptr)));
    QCOMPARE(list.getImageCount(), 2);
}

void TestPageList::monoScanThresholdsColourOnly()
{
    Libimageprocess list;
    list.setColorFormat(vonu::VONU_COLOR_MONO);
    list.setQuality(100);

    // A colour page is thresholded at 128 (0.3 x 180 + 0.59 x 150 + 0.11 x 20 = 144.7).
    QImage colour(40, 40, QImage::Format_RGB32);
    colour.fill(qRgb(180, 150, 20));
    QVERIFY(list.appendImage(&colour));
    QVERIFY(near(shown(list, 0), qRgb(255, 255, 255)));
    // 0.3 x 100 + 0.59 x 120 + 0.11 x 20 = 103, which is under 128, so this page goes black.
    colour.fill(qRgb(100, 120, 20));
    QVERIFY(list.appendImage(&colour));
    QVERIFY(near(shown(list, 1), qRgb(0, 0, 0)));

    // A gray page, as a gray raw scan gives it, is stored unchanged.
    QImage gray(40, 40, QImage::Format_RGB32);
    gray.fill(qRgb(100, 100, 100));
    QVERIFY(list.appendImage(&gray));
    QVERIFY(near(shown(list, 2), qRgb(100, 100, 100)));

    // In gray mode pure red becomes 0.3 x 255 = 76.5, which is near 76.
    list.setColorFormat(vonu::VONU_COLOR_GRAY);
    colour.fill(qRgb(255, 0, 0));
    QVERIFY(list.appendImage(&colour));
    // Gray pages are kept and colour pages are converted only at append time, so the mode in force
    // when a page comes in decides how it is stored.
    QVERIFY(near(shown(list, 3), qRgb(76, 76, 76)));
}

void TestPageList::saveImageVariants_data()
{
    // scan is the list's colour format set after the page is in; variant is the format asked for
    // at hand-out.
    QTest::addColumn<vonu::vonu_color_format>("scan");
    QTest::addColumn<vonu::vonu_color_format>("variant");
    QTest::addColumn<QImage::Format>("format");

    using namespace vonu;
    // The result is Indexed8 if either side is gray, otherwise Mono if either side is mono, and
    // RGB32 only when both are colour.
    QTest::newRow("colour scan, colour") << VONU_COLOR_COLOR << VONU_COLOR_COLOR << QImage::Format_RGB32;
    QTest::newRow("colour scan, gray") << VONU_COLOR_COLOR << VONU_COLOR_GRAY << QImage::Format_Indexed8;
    QTest::newRow("colour scan, mono") << VONU_COLOR_COLOR << VONU_COLOR_MONO << QImage::Format_Mono;
    QTest::newRow("gray scan, colour") << VONU_COLOR_GRAY << VONU_COLOR_COLOR << QImage::Format_Indexed8;
    QTest::newRow("gray scan, mono: gray wins") << VONU_COLOR_GRAY << VONU_COLOR_MONO << QImage::Format_Indexed8;
    QTest::newRow("mono scan, colour") << VONU_COLOR_MONO << VONU_COLOR_COLOR << QImage::Format_Mono;
    QTest::newRow("mono scan, gray: gray wins") << VONU_COLOR_MONO << VONU_COLOR_GRAY << QImage::Format_Indexed8;
}

void TestPageList::saveImageVariants()
{
    QFETCH(vonu::vonu_color_format, scan);
    QFETCH(vonu::vonu_color_format, variant);
    QFETCH(QImage::Format, format);

    Libimageprocess list;
    QImage page = markedPage(50, 70);
    QVERIFY(list.appendImage(&page));
    // The page was stored in colour; only the format set afterwards changes what is handed out.
    list.setColorFormat(scan);
    QImage *image = list.getSaveImage(0, variant);
    QVERIFY(image);
    QCOMPARE(image->format(), format);
    QCOMPARE(image->size(), QSize(50, 70));
    // The image is handed back through endImage() rather than deleted here.
    list.endImage(image);

    // The overload without an index reads the selected page, which is the only page, at index 0.
    std::unique_ptr<QImage> selected(list.getSaveImage(variant));
    QVERIFY(selected);
    QCOMPARE(selected->format(), format);
}

void TestPageList::invalidIndexesDoNothing()
{
    Libimageprocess list;
    appendPages(list, 1);
    // -1, one past the end of a single-page list, and an index far out of range.
    for (int bad : {-1, 1, 7}) {
        // checkIndexInValidate() returns true when an index is out of range.
        QVERIFY(list.checkIndexInValidate(bad));
        QVERIFY(!list.setContract(bad, 10));
        QVERIFY(!list.setBrightness(bad, 10));
        QVERIFY(!list.setGamma(bad, 20));
        QVERIFY(!list.setFineAngle(bad, 5));
        QVERIFY(!list.rote90Left(bad));
        QVERIFY(!list.rote90Right(bad));
        QVERIFY(!list.setDeskew(bad, true));
        QVERIFY(!list.setElimBorder(bad, true));
        QVERIFY(!list.setResetBGColor(bad, true, 0xFFFFFFFF));
        QVERIFY(!list.setOCROut(bad, true));
        list.setElimBorderRect(bad, QRect(0, 0, 5, 5));
        list.removeImage(bad);
        // Getters on a bad index give 0, false, QSize(-1, -1) or an empty QRect.
        QCOMPARE(list.getContract(bad), 0);
        QCOMPARE(list.getBrightness(bad), 0);
        QCOMPARE(list.getGamma(bad), 0);
        QCOMPARE(list.getFineAngle(bad), 0);
        QCOMPARE(list.getRightAngle(bad), 0);
        QVERIFY(!list.getDeskew(bad));
        QVERIFY(!list.getResetBGColor(bad));
        QVERIFY(!list.getOCROut(bad));
        QVERIFY(!list.getElimBorder(bad));
        QCOMPARE(list.getImageSize(bad), QSize(-1, -1));
        QCOMPARE(list.getElimBorderRect(bad), QRect());
        QVERIFY(!list.getShowImage(bad, 100, 100, vonu::VONU_COLOR_COLOR));
        QVERIFY(!list.getSaveImage(bad, vonu::VONU_COLOR_COLOR));
    }
    // The valid page was left alone.
    QCOMPARE(list.getImageCount(), 1);
    // Page 0 is still 40 x 30 from appendPages() and keeps its default settings.
    QCOMPARE(list.getContract(0), 0);
    QCOMPARE(list.getImageSize(0), QSize(40, 30));
    QVERIFY(!list.getElimBorder(0));
}

void TestPageList::moveAndRemove_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    // result is moveImage's return value: 0 when the move is done, 1 for a bad source and 2 for a
    // bad destination. The next and prev rows give 2 when there is nowhere to go.
    QTest::addColumn<int>("result");
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("selected");

    // Three pages 40, 41 and 42 pixels wide; the last one is selected.
    QTest::newRow("move first to last") << "move" << 0 << 2 << 0 << QList<int>{41, 42, 40} << 2;
    QTest::newRow("move last to first") << "move" << 2 << 0 << 0 << QList<int>{42, 40, 41} << 0;
    QTest::newRow("move to itself") << "move" << 1 << 1 << 0 << QList<int>{40, 41, 42} << 1;
    QTest::newRow("move to past the end") << "move" << 0 << 3 << 2 << QList<int>{40, 41, 42} << 2;
    QTest::newRow("move from before the start") << "move" << -1 << 0 << 1 << QList<int>{40, 41, 42} << 2;
    QTest::newRow("move from past the end") << "move" << 3 << 0 << 1 << QList<int>{40, 41, 42} << 2;
    QTest::newRow("move to next") << "next" << 0 << 0 << 0 << QList<int>{41, 40, 42} << 1;
    QTest::newRow("move last to next") << "next" << 2 << 0 << 2 << QList<int>{40, 41, 42} << 2;
    QTest::newRow("move first to prev") << "prev" << 0 << 0 << 2 << QList<int>{40, 41, 42} << 2;
    // Both removal rows end with index 1 selected: removing the last page clamps the selection,
    // and removing the first shifts the selected page down to 1.
    QTest::newRow("remove selected last") << "remove" << 2 << 0 << 0 << QList<int>{40, 41} << 1;
    QTest::newRow("remove first") << "remove" << 0 << 0 << 0 << QList<int>{41, 42} << 1;
    QTest::newRow("remove out of range") << "remove" << 5 << 0 << 0 << QList<int>{40, 41, 42} << 2;
}

void TestPageList::moveAndRemove()
{
    QFETCH(QString, operation);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, result);
    QFETCH(QList<int>, widths);
    QFETCH(int, selected);

    Libimageprocess list;
    appendPages(list, 3);
    // appendPages() leaves the last page appended selected.
    QCOMPARE(list.getSelectedIndex(), 2);
    if (operation == "move")
        QCOMPARE(list.moveImage(a, b), result);
    else if (operation == "next")
        QCOMPARE(list.moveImageToNext(a), result);
    else if (operation == "prev")
        QCOMPARE(list.moveImageToPrev(a), result);
    else
        list.removeImage(a);

    QCOMPARE(list.getImageCount(), widths.size());
    for (int i = 0; i < widths.size(); ++i)
        QCOMPARE(list.getImageSize(i).width(), widths.at(i));
    QCOMPARE(list.getSelectedIndex(), selected);
    // Each page still in the list keeps three files, and the files of a removed page are gone.
    QCOMPARE(m_root->tempFiles().size(), 3 * widths.size());
}

void TestPageList::perPageEditsReachThePage()
{
    Libimageprocess list;
    appendPages(list, 2);
    // Contrast 150 is clamped to 100, gamma 0 is raised to 1, and a fine angle of 370 becomes 10.
    QVERIFY(list.setContract(1, 150));
    QVERIFY(list.setBrightness(1, -20));
    QVERIFY(list.setGamma(1, 0));
    QVERIFY(list.setFineAngle(1, 370));
    QVERIFY(list.rote90Right(1));
    QVERIFY(list.setDeskew(1, true));
    // Turning background reset on, with any colour, reads back as true.
    QVERIFY(list.setResetBGColor(1, true, 0xFF000000));
    QVERIFY(list.setOCROut(1, true));
    QCOMPARE(list.getContract(1), 100);
    QCOMPARE(list.getBrightness(1), -20);
    QCOMPARE(list.getGamma(1), 1);
    QCOMPARE(list.getFineAngle(1), 10);
    QCOMPARE(list.getRightAngle(1), 90);
    QVERIFY(list.getDeskew(1));
    QVERIFY(list.getResetBGColor(1));
    QVERIFY(list.getOCROut(1));
    // Setting a crop rectangle also turns border removal on for that page.
    list.setElimBorderRect(1, QRect(QPoint(2, 3), QPoint(20, 25)));
    QVERIFY(list.getElimBorder(1));
    QCOMPARE(list.getElimBorderRect(1), QRect(QPoint(2, 3), QPoint(20, 25)));
    // The other page kept its defaults.
    QCOMPARE(list.getContract(0), 0);
    // A new page starts with gamma 10.
    QCOMPARE(list.getGamma(0), 10);
    QCOMPARE(list.getRightAngle(0), 0);
    QVERIFY(!list.getDeskew(0));
    QVERIFY(!list.getElimBorder(0));

    // The preview is fitted into the box asked for.
    std::unique_ptr<QImage> preview(list.getShowImage(0, 150, 150, vonu::VONU_COLOR_COLOR));
    QVERIFY(preview);
    // The 40 x 30 page fitted into 150 x 150 keeps its 4:3 shape: 30 x 150 / 40 = 112.5, shown as
    // 112.
    QCOMPARE(preview->size(), QSize(150, 112));
    // The overload without an index reads the selected page, which was page 1, the last appended.
    list.setSelectedIndex(0);
    std::unique_ptr<QImage> selected(list.getShowImage(150, 150, vonu::VONU_COLOR_COLOR));
    QVERIFY(selected);
    QCOMPARE(selected->size(), QSize(150, 112));
}

void TestPageList::globalEditsReachEveryPage()
{
    Libimageprocess list;
    appendPages(list, 2);
    // Once pages exist, the global setters return true and write the setting into each page,
    // unlike on the empty list in emptyList().
    QVERIFY(list.setElimBorder(true));
    QVERIFY(list.getElimBorder(0) && list.getElimBorder(1));
    QVERIFY(list.setResetBGColor(true, 0xFFFFFFFF));
    QVERIFY(list.getResetBGColor(0) && list.getResetBGColor(1));
    QVERIFY(list.setGammaAll(30));
    QCOMPARE(list.getGamma(0), 30);
    QCOMPARE(list.getGamma(1), 30);
    QVERIFY(list.setMedianBlur(true, 2));

    // Global flags do not reach pages appended later.
    appendPages(list, 1);
    QVERIFY(!list.getElimBorder(2));
    QVERIFY(!list.getResetBGColor(2));
    // The new page has the default gamma of 10, not the 30 that was set for all pages.
    QCOMPARE(list.getGamma(2), 10);
}

void TestPageList::clearAndDestroyRemoveFiles()
{
    {
        Libimageprocess list;
        appendPages(list, 3);
        // Three pages make 3 x 3 = 9 files.
        QCOMPARE(m_root->tempFiles().size(), 9);
        // clearList() returns 0 and deletes every page's files.
        QCOMPARE(list.clearList(), 0);
        QVERIFY(m_root->tempFiles().isEmpty());
        QCOMPARE(list.getImageCount(), 0);
        QCOMPARE(list.getSelectedIndex(), -1);

        appendPages(list, 2);
        QCOMPARE(m_root->tempFiles().size(), 6);
    }
    // Destroying the list removed the six files of the pages still in it.
    QVERIFY(m_root->tempFiles().isEmpty());
}

QTEST_GUILESS_MAIN(TestPageList)
#include "tst_pagelist.moc"
