/*
 * Checks TiffHandler by writing single-page and multi-page TIFFs from RGB, 8-bit indexed and 1-bit
 * images, then reading them back with the tiffinfo tool and with libtiff's RGBA reader. The
 * helpers build images whose pixels follow fixed patterns. writeOne and threePagesInOrder drive
 * appendImageToTiff themselves, setting the first-page flag only on the first call. wholeList and
 * the failure test go through saveImageToTiff, which takes a path and leaves no descriptor open.
 * The expected tiffinfo lines pin the photometric, compression, resolution and colour map fields
 * chosen for each image kind. Pixel comparisons check that what libtiff decodes equals the source
 * image.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "PeerRun.h"
#include "TiffHandler.h"

namespace {

// 256 gray entries, with index i holding level i when ascending and 255 - i otherwise.
QVector<QRgb> grayRamp(bool ascending)
{
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i) {
        const int v = ascending ? i : 255 - i;
        table << qRgb(v, v, v);
    }
    return table;
}

// Pixel indices are (7x + y) modulo the table size; over the default 37×23 image, 7x + y runs
// through every value from 0 to 274, so every table index is used.
QImage indexed(const QVector<QRgb> &table, QSize size = {37, 23})
{
    QImage image(size, QImage::Format_Indexed8);
    image.setColorTable(table);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x * 7 + y) % table.size()));
    return image;
}

// A 45×17 two-colour image striped by (x / 3 + y) & 1: columns alternate every three pixels and
// shift by one on each row. The table order decides which colour index 0 shows.
QImage mono(QRgb first, QRgb second, QImage::Format format = QImage::Format_Mono)
{
    QImage image(45, 17, format);
    image.setColorTable({first, second});
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, uint((x / 3 + y) & 1));
    return image;
}

// Gives each pixel an RGB value from x, y and x + y, each wrapped at 256, and sets the given dots
// per metre on both axes.
QImage rgb(QSize size, int dpm)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x & 255, y & 255, (x + y) & 255);
    }
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    return image;
}

// tiffinfo -D lists every directory. The extra options go before the file name, and the output is
// returned whatever the exit status.
QString tiffinfo(const QString &file, const QStringList &extra = {})
{
    QByteArray out;
    runPeer("tiffinfo", QStringList{"-D"} + extra + QStringList{file}, &out);
    return QString::fromUtf8(out);
}

// The pixels of one directory, as libtiff reads them back, expanded to RGBA.
QImage readBack(const QString &file, int directory)
{
    // Returns a null image if the file cannot be opened or the directory does not exist.
    TIFF *tif = TIFFOpen(file.toUtf8().constData(), "r");
    if (!tif)
        return QImage();
    QImage result;
    if (TIFFSetDirectory(tif, tdir_t(directory))) {
        uint32_t w = 0, h = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
        std::vector<uint32_t> raster(size_t(w) * h);
        // TOPLEFT orientation puts row 0 at the top, matching QImage rows. TIFFGetR, TIFFGetG and
        // TIFFGetB unpack each RGBA word, and alpha is dropped.
        if (TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0)) {
            result = QImage(int(w), int(h), QImage::Format_RGB32);
            for (uint32_t y = 0; y < h; ++y)
                for (uint32_t x = 0; x < w; ++x) {
                    const uint32_t p = raster[y * w + x];
                    result.setPixel(int(x), int(y), qRgb(TIFFGetR(p), TIFFGetG(p), TIFFGetB(p)));
                }
        }
    }
    TIFFClose(tif);
    return result;
}

bool writeOne(QImage image, const QString &file, int compression)
{
    // In these tests compression 1 and 0 give the compressed and uncompressed results the tiffinfo
    // lines expect. The third argument marks the image as the file's first page.
    TiffHandler handler;
    handler.compression = compression;
    TIFF *tif = TIFFOpen(file.toUtf8().constData(), "w");
    if (!tif)
        return false;
    const bool ok = handler.appendImageToTiff(image, tif, true);
    if (ok)
        TIFFClose(tif);
    return ok;
}

} // namespace

class TestTiffHandler : public QObject
{
    Q_OBJECT

private slots:
    void pageFields_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<int>("compression");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");

        // An RGB32 page is written as 8-bit samples, four per pixel, using LZW when compressed.
        // 11811 dots per metre reads back as 300 pixels per inch.
        QTest::newRow("A4 RGB at 300 dpi")
            << rgb({2480, 3508}, 11811) << 1
            << QStringList{"Image Width: 2480 Image Length: 3508", "Resolution: 300, 300 pixels/inch",
                           "Bits/Sample: 8", "Compression Scheme: LZW", "Photometric Interpretation: RGB color",
                           "Samples/Pixel: 4", "Planar Configuration: single image plane"}
            << QStringList{"Color Map", "Extra Samples"};
        // 11800 dots per metre is exactly 118 per centimetre, and the file is expected to state it
        // in centimetres.
        QTest::newRow("metric resolution")
            << rgb({20, 10}, 11800) << 1 << QStringList{"Resolution: 118, 118 pixels/cm"} << QStringList{};
        QTest::newRow("uncompressed RGB")
            << rgb({20, 10}, 3937) << 0 << QStringList{"Compression Scheme: None", "Resolution: 100, 100 pixels/inch"}
            << QStringList{};
        // A complete ascending gray table is written as min-is-black grayscale with no colour map,
        // using PackBits when compressed. A descending table is written as min-is-white.
        QTest::newRow("ascending gray ramp")
            << indexed(grayRamp(true)) << 1
            << QStringList{"Photometric Interpretation: min-is-black", "Compression Scheme: PackBits", "Bits/Sample: 8"}
            << QStringList{"Color Map"};
        QTest::newRow("descending gray ramp")
            << indexed(grayRamp(false)) << 1 << QStringList{"Photometric Interpretation: min-is-white"}
            << QStringList{"Color Map"};
        QVector<QRgb> shuffled = grayRamp(true);
        // Swapping two entries breaks the ramp, so a palette is written. Entry 10 now holds level
        // 11, which the 16-bit colour map stores as 11 × 257 = 2827.
        std::swap(shuffled[10], shuffled[11]);
        QTest::newRow("ramp out of order")
            << indexed(shuffled) << 1 << QStringList{"Photometric Interpretation: palette color (RGB from colormap)", "Color Map:", "  10:  2827  2827  2827"}
            << QStringList{};
        QVector<QRgb> small;
        for (int i = 0; i < 200; ++i)
            small << qRgb(i, 255 - i, 7);
        // Entry 199 is qRgb(199, 56, 7), which gives 199 × 257 = 51143, 56 × 257 = 14392 and 7 ×
        // 257 = 1799. Entries 200 to 255 are padded with zeros.
        QTest::newRow("200-entry palette")
            << indexed(small) << 0
            << QStringList{"Photometric Interpretation: palette color (RGB from colormap)", "Compression Scheme: None",
                           "  199: 51143 14392  1799", "  200:     0     0     0", "  255:     0     0     0"}
            << QStringList{};
        // A black-first table gives min-is-black and a white-first one min-is-white, and
        // compressed 1-bit pages use CCITT RLE. The LSB row also checks the other bit order.
        QTest::newRow("1-bit, black first")
            << mono(0xFF000000u, 0xFFFFFFFFu) << 1
            << QStringList{"Photometric Interpretation: min-is-black", "Compression Scheme: CCITT RLE",
                           "Bits/Sample: 1"}
            << QStringList{};
        QTest::newRow("1-bit uncompressed")
            << mono(0xFF000000u, 0xFFFFFFFFu) << 0 << QStringList{"Compression Scheme: None"} << QStringList{};
        QTest::newRow("1-bit LSB, white first")
            << mono(0xFFFFFFFFu, 0xFF000000u, QImage::Format_MonoLSB) << 1
            << QStringList{"Photometric Interpretation: min-is-white"} << QStringList{};
    }
    void pageFields()
    {
        QFETCH(QImage, image);
        QFETCH(int, compression);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        QTemporaryDir tmp;
        const QString file = tmp.filePath("page.tif");
        QVERIFY(writeOne(image, file, compression));
        QString info = tiffinfo(file, {"-c"});
        // The fourth RGB sample carries no ExtraSamples field; readers only note it.
        info.remove(QRegularExpression("TIFFReadDirectory: Warning, Sum of Photometric type-related color channels[^\n]*\n"));
        QVERIFY2(!info.contains("Error") && !info.contains("Warning"), qPrintable(info));
        for (const QString &line : expected)
            QVERIFY2(info.contains(line), qPrintable(line + " missing from\n" + info));
        for (const QString &field : absent)
            QVERIFY2(!info.contains(field), qPrintable(field));
        // What libtiff decodes is what was written.
        const QImage back = readBack(file, 0);
        QCOMPARE(back.size(), image.size());
        // libtiff's decode must equal the source converted to RGB32, pixel for pixel.
        QCOMPARE(back, image.convertToFormat(QImage::Format_RGB32));
    }

    void threePagesInOrder()
    {
        QTemporaryDir tmp;
        const QString file = tmp.filePath("three.tif");
        QList<QImage> pages{rgb({30, 40}, 11811), indexed(grayRamp(true), {31, 41}), mono(0xFF000000u, 0xFFFFFFFFu)};
        TiffHandler handler;
        handler.compression = 1;
        TIFF *tif = TIFFOpen(file.toUtf8().constData(), "w");
        // Only the first call passes true; each later page is appended as a further directory.
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY(handler.appendImageToTiff(pages[i], tif, i == 0));
        TIFFClose(tif);
        const QString info = tiffinfo(file);
        QCOMPARE(info.count("TIFF Directory at offset"), 3);
        const int a = info.indexOf("Image Width: 30 "), b = info.indexOf("Image Width: 31 "), c = info.indexOf("Image Width: 45 ");
        // The directories appear in the order they were appended, located by their widths 30, 31
        // and 45.
        QVERIFY(a >= 0 && a < b && b < c);
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(readBack(file, i), pages[i].convertToFormat(QImage::Format_RGB32));
    }

    void nullPageKeepsFileOpen()
    {
        QTemporaryDir tmp;
        const QString file = tmp.filePath("partial.tif");
        TiffHandler handler;
        QImage first = rgb({12, 8}, 11811), none;
        // A null TIFF handle fails at once.
        QVERIFY(!handler.appendImageToTiff(first, nullptr, true));
        TIFF *tif = TIFFOpen(file.toUtf8().constData(), "w");
        QVERIFY(handler.appendImageToTiff(first, tif, true));
        // A null image fails without closing the file, so the caller still closes it and the first
        // directory survives.
        QVERIFY(!handler.appendImageToTiff(none, tif, false));
        TIFFClose(tif); // still ours to close
        QCOMPARE(tiffinfo(file).count("TIFF Directory at offset"), 1);
        QCOMPARE(readBack(file, 0), first);
    }

    void wholeList()
    {
        QTemporaryDir tmp;
        TiffHandler handler;
        handler.compression = 1;
        const QString file = tmp.filePath("list.tif");
        // Null images in the list are skipped, so four entries leave two directories.
        QVERIFY(handler.saveImageToTiff({QImage(), rgb({5, 6}, 11811), QImage(), rgb({7, 8}, 11811)}, file));
        QCOMPARE(tiffinfo(file).count("TIFF Directory at offset"), 2);
        // A missing parent folder fails the save.
        QVERIFY(!handler.saveImageToTiff({rgb({5, 6}, 11811)}, tmp.filePath("no/dir.tif")));
    }

    // A page libtiff refuses (a negative resolution) fails the save; the
    // file is closed once and no descriptor or new file is left.
    void failedPageLeavesNothingOpen_data()
    {
        QTest::addColumn<int>("badPage");
        QTest::newRow("first page") << 0;
        QTest::newRow("second page") << 1;
    }
    void failedPageLeavesNothingOpen()
    {
        QFETCH(int, badPage);
        // Counts the process's open descriptors through /proc/self/fd, which exists on Linux.
        const auto openFiles = [] { return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(); };
        QTemporaryDir tmp;
        QList<QImage> pages{rgb({5, 6}, 11811), rgb({7, 8}, 11811)};
        // Gives the chosen page a negative resolution; the comparison confirms QImage kept the
        // value.
        pages[badPage].setDotsPerMeterX(-100);
        QCOMPARE(pages[badPage].dotsPerMeterX(), -100);
        TiffHandler handler;
        const int before = openFiles();
        // Twenty failing runs, so a descriptor leaked on each run would show in the count.
        for (int run = 0; run < 20; ++run)
            QVERIFY(!handler.saveImageToTiff(pages, tmp.filePath("bad.tif")));
        QCOMPARE(openFiles(), before);
        // The failed file must be gone as well, leaving the folder empty.
        QCOMPARE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    void byteOrder()
    {
        quint32 words[2] = {0xAA112233u, 0x01020304u};
        // convert32BitOrder swaps the lowest and third bytes of each word, exchanging 0x33 and
        // 0x11, while the top and second bytes stay in place.
        TiffHandler::convert32BitOrder(words, 2);
        QCOMPARE(words[0], 0xAA332211u);
        QCOMPARE(words[1], 0x01040302u);
        quint32 big = 0xAA112233u;
        // The big-endian variant rotates the word left by eight bits, moving the top byte 0xAA to
        // the bottom.
        TiffHandler::convert32BitOrderBigEndian(&big, 1);
        QCOMPARE(big, 0x112233AAu);
    }
};

QTEST_GUILESS_MAIN(TestTiffHandler)
#include "tst_tiffhandler.moc"
