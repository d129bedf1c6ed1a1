// Pages taken in as the scan engine writes them (raw colour, gray and mono
// files, JPEG files), byte for byte: the page's three files and the images
// handed out, for several pages in a row, with the pool at 1, 2 and all
// threads. The expected values were taken from the intake as it ran wholly
// on the caller's thread; a page of unknown length (lines 0 or -1) must come
// out as the same page with its length given.
#include "BusyPool.h"
#include "Libimageprocess.h"
#include "PageFixtures.h"
#include "PoolTask.h"
#include "ScanImage.h"
#include "TestRoot.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <sys/resource.h>

using vonu::Libimageprocess;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 452;

enum Source { Raw, Jpeg };

QByteArray md5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().left(12);
}

QByteArray fileMd5(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? md5(file.readAll()) : QByteArray("missing");
}

QByteArray pixelMd5(QImage *image)
{
    if (!image)
        return "none";
    const QByteArray sum = QByteArray::number(image->width()) + 'x' + QByteArray::number(image->height()) + ':'
                           + md5(QByteArray(reinterpret_cast<const char *>(image->constBits()),
                                            int(image->sizeInBytes())));
    delete image;
    return sum;
}

// Paper with noise and dark bars, different for each seed.
QImage scanned(unsigned seed)
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QRandomGenerator noise(seed);
    for (int y = 0; y < kHeight; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < kWidth; ++x) {
            const bool ink = (y / 14) % 3 == 1 && (x / 23 + y / 42 + int(seed)) % 4 != 0;
            const int v = (ink ? 40 : 210) + int(noise.bounded(30));
            row[x] = qRgb(v, qMax(0, v - 20), qMin(255, v + 15));
        }
    }
    return image;
}

// The raw file the engine writes: three bytes a pixel for colour, one for
// gray and mono.
QByteArray rawBytes(const QImage &image, bool gray)
{
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            if (gray)
                bytes.append(char(qGreen(c)));
            else
                bytes.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(vonu::vonu_color_format)
Q_DECLARE_METATYPE(Source)

class TestPageIntake : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount()); }
    void sameBytesAsBefore_data();
    void sameBytesAsBefore();
    void unusableSizeIsRefused_data();
    void unusableSizeIsRefused();
    void editsAndRemovalWaitForTheIntake();
    void bytesAreReadOnThePool_data();
    void bytesAreReadOnThePool();
    void manyPagesNeverHoldTheCaller();
    void jpegPagesDecodeOnThePool();
    void jpegHeaderWithinAPage_data();
    void jpegHeaderWithinAPage();

private:
    TestRoot m_root;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_root.path(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return QString();
        file.write(bytes);
        return path;
    }
};

void TestPageIntake::sameBytesAsBefore_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<Source>("source");
    QTest::addColumn<vonu::vonu_color_format>("format");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("median");
    QTest::addColumn<int>("quality");
    QTest::addColumn<QByteArray>("expected");

    struct Row {
        const char *name;
        Source source;
        vonu::vonu_color_format format;
        int lines;
        int median;
        int quality;
        const char *expected;
    };
    const char *const colour = "files=e11e0843d6ae"
                              " | 320x452:7cc36ae7f6ee 198x280:ece58e800a3f"
                              " | 320x452:71d6ebdb3546 198x280:8f4f3fdb12a0"
                              " | 320x452:0ca3c907d28e 198x280:892bbc095dd5"
                              " | 320x452:69807406dd9a 198x280:b51fc76d3332";
    const char *const gray = "files=1430a77aca18"
                              " | 320x452:decaef541bd0 198x280:db0846df890f"
                              " | 320x452:881e5946aea4 198x280:a32024a62971"
                              " | 320x452:805fe8ccb765 198x280:b9b39bd40d0f"
                              " | 320x452:18ea0bbd408c 198x280:8470f9d58fe9";
    const char *const mono = "files=1430a77aca18"
                              " | 320x452:8c03856ba969 198x280:23a3d9b97cec"
                              " | 320x452:285f86540a5f 198x280:a5900349fbfa"
                              " | 320x452:b19563a8dbea 198x280:2cff72e41971"
                              " | 320x452:f11af1ea9a6c 198x280:4f37d70f6aeb";
    const char *const median = "files=8d974fb5ed6b"
                              " | 320x452:2d61aa46dfe3 198x280:6d771240f5e6"
                              " | 320x452:50e030dec30d 198x280:479193cec943"
                              " | 320x452:361ca2d7d788 198x280:c6aa9df7e9d4"
                              " | 320x452:d8bac6130b3f 198x280:79a705e1392f";
    const char *const jpeg = "files=ca21da261eed"
                              " | 320x452:edd164a7376c 198x280:cb225bb9b29d"
                              " | 320x452:395b4fd2cb7b 198x280:07175f60e633"
                              " | 320x452:15085613186d 198x280:6c82f4f8350c"
                              " | 320x452:c15b68cd39dc 198x280:e262071b333c";
    const char *const stretched = "files=e8f7a351892a"
                              " | 320x492:669eae5a04f4 182x280:6c21e7d307e2"
                              " | 320x492:ce83a96e82c5 182x280:0d39ca32fc7c"
                              " | 320x492:8133c320e452 182x280:1ad53c8e1c30"
                              " | 320x492:d1d4c7e3cbb2 182x280:60935c62f110";
    const Row rows[] = {
        {"raw colour", Raw, vonu::VONU_COLOR_COLOR, kHeight, 0, 70, colour},
        {"raw colour, lines -1", Raw, vonu::VONU_COLOR_COLOR, -1, 0, 70, colour},
        {"raw gray", Raw, vonu::VONU_COLOR_GRAY, kHeight, 0, 70, gray},
        {"raw gray, lines 0", Raw, vonu::VONU_COLOR_GRAY, 0, 0, 70, gray},
        {"raw mono", Raw, vonu::VONU_COLOR_MONO, kHeight, 0, 70, mono},
        {"raw colour, median step, quality 90", Raw, vonu::VONU_COLOR_COLOR, kHeight, 5, 90, median},
        {"jpeg", Jpeg, vonu::VONU_COLOR_COLOR, kHeight, 0, 70, jpeg},
        {"jpeg, lines -1", Jpeg, vonu::VONU_COLOR_COLOR, -1, 0, 70, jpeg},
        {"jpeg stretched", Jpeg, vonu::VONU_COLOR_COLOR, kHeight + 40, 0, 70, stretched},
    };
    const int ideal = QThread::idealThreadCount();
    for (int threads : {1, 2, ideal}) {
        for (const Row &r : rows) {
            QTest::addRow("%s, %d threads", r.name, threads) << threads << r.source << r.format << r.lines
                                                             << r.median << r.quality << QByteArray(r.expected);
        }
    }
}

void TestPageIntake::sameBytesAsBefore()
{
    QFETCH(int, threads);
    QFETCH(Source, source);
    QFETCH(vonu::vonu_color_format, format);
    QFETCH(int, lines);
    QFETCH(int, median);
    QFETCH(int, quality);
    QFETCH(QByteArray, expected);
    QThreadPool::globalInstance()->setMaxThreadCount(threads);

    Libimageprocess list;
    list.setColorFormat(format);
    list.setQuality(quality);
    list.setDPI(150);
    list.setMedianBlur(median > 0, median);
    // Pages in a row, as a feeder job delivers them. Between two pages the
    // list's settings change (as the panel may for the next job) and are put
    // back: a page is made with the settings of its own call.
    const int pages = 4;
    for (int i = 0; i < pages; ++i) {
        list.setColorFormat(format);
        list.setQuality(quality);
        list.setDPI(150);
        const QImage image = scanned(unsigned(i + 1));
        const QString name = QStringLiteral("engine page %1").arg(i);
        bool appended = false;
        if (source == Raw) {
            const QString path = writeFile(name, rawBytes(image, format != vonu::VONU_COLOR_COLOR));
            appended = list.appendRGBDataImage(path.toStdString(), kWidth, lines);
        } else {
            const QString path = m_root.path(name);
            QVERIFY(image.save(path, "JPG", 92));
            appended = list.appendRGBDataImageFromJpg(path.toStdString(), kWidth, lines);
        }
        QVERIFY(appended);
        list.setColorFormat(format == vonu::VONU_COLOR_COLOR ? vonu::VONU_COLOR_MONO : vonu::VONU_COLOR_COLOR);
        list.setQuality(5);
        list.setDPI(600);
    }
    list.setColorFormat(format);
    QCOMPARE(list.getImageCount(), pages);

    // The images first: they wait for each page's intake. Page names are
    // drawn at random, so the files go in as a sorted set.
    QByteArray images;
    for (int i = 0; i < pages; ++i) {
        images += " | " + pixelMd5(list.getSaveImage(i, format)) + ' '
                  + pixelMd5(list.getShowImage(i, 200, 280, format));
    }
    QByteArrayList files;
    for (const QString &file : m_root.tempFiles())
        files << fileMd5(m_root.path(QStringLiteral("scan/tmp/") + file));
    std::sort(files.begin(), files.end());
    const QByteArray got = "files=" + md5(files.join(' ')) + images;
    if (got != expected)
        qWarning("got:\n%s", got.constData());
    QCOMPARE(got, expected);
}

void TestPageIntake::unusableSizeIsRefused_data()
{
    QTest::addColumn<vonu::vonu_color_format>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QSize>("size");

    const int row = kWidth * 3;
    QTest::newRow("colour, lines -1, whole rows") << vonu::VONU_COLOR_COLOR << kWidth << -1 << 10 * row << QSize(kWidth, 10);
    QTest::newRow("colour, lines -1, part of a last row") << vonu::VONU_COLOR_COLOR << kWidth << -1 << 10 * row + 50
                                                          << QSize(kWidth, 10);
    QTest::newRow("gray, lines 0, one byte a pixel") << vonu::VONU_COLOR_GRAY << kWidth << 0 << 7 * kWidth
                                                     << QSize(kWidth, 7);
    QTest::newRow("colour, lines -1, less than a row") << vonu::VONU_COLOR_COLOR << kWidth << -1 << row - 1 << QSize();
    QTest::newRow("gray, lines -1, empty file") << vonu::VONU_COLOR_GRAY << kWidth << -1 << 0 << QSize();
    QTest::newRow("width 0") << vonu::VONU_COLOR_COLOR << 0 << -1 << row << QSize();
    QTest::newRow("width -1") << vonu::VONU_COLOR_COLOR << -1 << kHeight << row << QSize();
    // Its raw rows would fit in memory, its 32-bit page would not.
    QTest::newRow("too large for one 32-bit page") << vonu::VONU_COLOR_COLOR << 30000 << 20000 << row << QSize();
}

void TestPageIntake::unusableSizeIsRefused()
{
    QFETCH(vonu::vonu_color_format, format);
    QFETCH(int, width);
    QFETCH(int, lines);
    QFETCH(int, bytes);
    QFETCH(QSize, size);

    const QString path = writeFile(QStringLiteral("engine page"), QByteArray(bytes, char(0x80)));
    Libimageprocess list;
    list.setColorFormat(format);
    bool noSize = false;
    QCOMPARE(list.appendRGBDataImage(path.toStdString(), width, lines, &noSize), size.isValid());
    QCOMPARE(noSize, !size.isValid());
    QCOMPARE(list.getImageCount(), size.isValid() ? 1 : 0);
    if (size.isValid())
        QCOMPARE(list.getImageSize(0), size);
    // Taken over when appended; left to the caller otherwise.
    QCOMPARE(QFile::exists(path), !size.isValid());
    QFile::remove(path);
}

// Uses of a page right after it was appended (its intake may still run):
// each waits for the intake, and removal leaves no file behind.
void TestPageIntake::editsAndRemovalWaitForTheIntake()
{
    const QByteArray raw = rawBytes(scanned(9), false);
    {
        Libimageprocess list;
        for (int i = 0; i < 6; ++i)
            QVERIFY(list.appendRGBDataImage(writeFile(QStringLiteral("engine page"), raw).toStdString(), kWidth, kHeight));
        QVERIFY(list.rote90Right(0));
        QCOMPARE(list.getImageSize(0), QSize(kWidth, kHeight));
        std::unique_ptr<QImage> turned(list.getSaveImage(0, vonu::VONU_COLOR_COLOR));
        QCOMPARE(turned->size(), QSize(kHeight, kWidth));
        list.removeImage(5);
        QCOMPARE(list.getImageCount(), 5);
        QCOMPARE(m_root.tempFiles().size(), 15);
        list.clearList();
        QVERIFY(m_root.tempFiles().isEmpty());
        // Destroyed while pages are still being taken in.
        for (int i = 0; i < 6; ++i)
            QVERIFY(list.appendRGBDataImage(writeFile(QStringLiteral("engine page"), raw).toStdString(), kWidth, kHeight));
    }
    QVERIFY(m_root.tempFiles().isEmpty());
}

void TestPageIntake::bytesAreReadOnThePool_data()
{
    QTest::addColumn<vonu::vonu_color_format>("format");
    QTest::addColumn<int>("pixels");

    QTest::newRow("colour, whole page") << vonu::VONU_COLOR_COLOR << kWidth * kHeight;
    QTest::newRow("colour, cut in a row") << vonu::VONU_COLOR_COLOR << kWidth * 100 + 17;
    QTest::newRow("gray, cut in a row") << vonu::VONU_COLOR_GRAY << kWidth * 200 + 5;
    QTest::newRow("mono, empty by then") << vonu::VONU_COLOR_MONO << 0;
}

// The call takes the file and removes its name, but the bytes are read by
// the pool: what the file holds by then is the page, and what it lacks by
// then is white.
void TestPageIntake::bytesAreReadOnThePool()
{
    QFETCH(vonu::vonu_color_format, format);
    QFETCH(int, pixels);
    const bool gray = format != vonu::VONU_COLOR_COLOR;
    const int pixelBytes = gray ? 1 : 3;

    BusyPool pool(1);
    const QString path = writeFile(QStringLiteral("engine page"), rawBytes(scanned(1), gray));
    QFile sameFile(path);
    QVERIFY(sameFile.open(QIODevice::ReadWrite));
    Libimageprocess list;
    list.setColorFormat(format);
    list.setDPI(150);
    vonu::PoolTask::takeWaits();
    QVERIFY(list.appendRGBDataImage(path.toStdString(), kWidth, kHeight));
    QCOMPARE(vonu::PoolTask::takeWaits().count, 0);
    QVERIFY(!QFile::exists(path));

    const QImage later = scanned(2);
    QVERIFY(sameFile.resize(0));
    QCOMPARE(sameFile.write(rawBytes(later, gray).left(pixels * pixelBytes)), qint64(pixels * pixelBytes));
    sameFile.close();
    pool.release();

    // The same page taken in as an image: the file's pixels as the raw
    // layout gives them, white where the file ends.
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const QRgb c = later.pixel(x, y);
            const QRgb raw = gray ? qRgb(qGreen(c), qGreen(c), qGreen(c)) : c;
            page.setPixel(x, y, y * kWidth + x < pixels ? raw : qRgb(255, 255, 255));
        }
    }
    Libimageprocess expected;
    expected.setColorFormat(format);
    expected.setDPI(150);
    QVERIFY(expected.appendImage(&page));
    QCOMPARE(pixelMd5(list.getSaveImage(0, format)), pixelMd5(expected.getSaveImage(0, format)));
}

// However many pages are pending, appending one neither waits for the pool
// nor makes a page on the caller's thread: pages beyond the memory bound
// wait unread, in their order.
void TestPageIntake::manyPagesNeverHoldTheCaller()
{
    // Together over the list's 512 MB bound; sparse, so they take no disk.
    const int side = 4000;
    const qint64 bytes = qint64(side) * side * 3;
    BusyPool pool(1);
    Libimageprocess list;
    vonu::PoolTask::takeWaits();
    for (int i = 0; i < 12; ++i) {
        const QString path = writeFile(QStringLiteral("engine page %1").arg(i), QByteArray());
        QVERIFY(QFile::resize(path, bytes));
        QVERIFY(list.appendRGBDataImage(path.toStdString(), side, side));
        QVERIFY(!QFile::exists(path));
    }
    const vonu::PoolTask::Waits waits = vonu::PoolTask::takeWaits();
    QCOMPARE(waits.count, 0);
    QCOMPARE(list.getImageCount(), 12);
    QVERIFY(list.intakePending());
    // Dropped unmade: nothing left in the scan folder.
    list.clearList();
    QVERIFY(m_root.tempFiles().isEmpty());
}

// A JPEG page is taken once its header reads; the pool decodes what the
// file holds by then. A page whose decode fails there leaves the list, and
// the others keep their order and the selection.
void TestPageIntake::jpegPagesDecodeOnThePool()
{
    BusyPool pool(1);
    Libimageprocess list;
    QFile second;
    vonu::PoolTask::takeWaits();
    // Heights tell the pages apart.
    for (int i = 0; i < 3; ++i) {
        const QString path = m_root.path(QStringLiteral("engine page %1").arg(i));
        QVERIFY(scanned(unsigned(i + 1)).copy(0, 0, kWidth, kHeight - 10 * i).save(path, "JPG", 92));
        if (i == 1) {
            second.setFileName(path);
            QVERIFY(second.open(QIODevice::ReadWrite));
        }
        QVERIFY(list.appendRGBDataImageFromJpg(path.toStdString(), kWidth, -1));
        QVERIFY(!QFile::exists(path));
    }
    QCOMPARE(vonu::PoolTask::takeWaits().count, 0);
    QCOMPARE(list.getImageCount(), 3);
    QCOMPARE(list.getSelectedIndex(), 2);

    QVERIFY(second.resize(0));
    QVERIFY(second.write("no longer a JPEG page") > 0);
    second.close();
    QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("page file %1 does not decode, not appended")
                                                      .arg(m_root.path(QStringLiteral("engine page 1")))));
    pool.release();

    QTRY_VERIFY(!list.intakePending());
    QCOMPARE(list.getImageCount(), 2);
    QCOMPARE(list.getSelectedIndex(), 1);
    QCOMPARE(list.getImageSize(0), QSize(kWidth, kHeight));
    QCOMPARE(list.getImageSize(1), QSize(kWidth, kHeight - 20));
    // The dropped page's files went with it; the loss is told once.
    QCOMPARE(m_root.tempFiles().size(), 6);
    QCOMPARE(list.takeIntakeLosses().undecodable, 1);
    QCOMPARE(list.takeIntakeLosses().undecodable, 0);
}

void TestPageIntake::jpegHeaderWithinAPage_data()
{
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<QSize>("claimed");
    QTest::addColumn<bool>("taken");

    // A4 at 1200 dpi is 531 MiB decoded, more than the intake's room.
    QTest::newRow("1200 dpi, A4") << 1200u << QSize(9921, 14031) << true;
    QTest::newRow("1200 dpi, A4 turned") << 1200u << QSize(14031, 9921) << true;
    QTest::newRow("1200 dpi, 23000 x 23000") << 1200u << QSize(23000, 23000) << false;
    // 216 x 356 mm at 300 dpi with half again: 3827 x 6308.
    QTest::newRow("300 dpi, largest") << 300u << QSize(3827, 6308) << true;
    QTest::newRow("300 dpi, a column more") << 300u << QSize(3828, 6308) << false;
    QTest::newRow("300 dpi, A4 at 1200 dpi") << 300u << QSize(9921, 14031) << false;
}

// A JPEG page file is judged by its header alone: one that claims more than
// a page of the scan's resolution is refused before any pixel is allocated,
// and the warning names the header's size, not the scanner's.
void TestPageIntake::jpegHeaderWithinAPage()
{
    QFETCH(unsigned, dpi);
    QFETCH(QSize, claimed);
    QFETCH(bool, taken);

    const QString path = writeFile(QStringLiteral("engine page"),
                                   PageFixtures::jpegClaiming(scanned(3), claimed));
    // Nothing is decoded while the test looks.
    BusyPool pool(1);
    Libimageprocess list;
    list.setDPI(dpi);
    if (!taken)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^page size %1 x %2 is not usable")
                                                                  .arg(claimed.width())
                                                                  .arg(claimed.height())));
    bool noSize = false;
    QCOMPARE(list.appendRGBDataImageFromJpg(path.toStdString(), kWidth, kHeight, &noSize), taken);
    QCOMPARE(noSize, !taken);
    QCOMPARE(list.getImageCount(), taken ? 1 : 0);
    QVERIFY(!QFile::exists(path));
    struct rusage usage;
    QCOMPARE(::getrusage(RUSAGE_SELF, &usage), 0);
    QVERIFY2(usage.ru_maxrss < 800 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(usage.ru_maxrss)));
    // Dropped unmade.
    list.clearList();
}

QTEST_GUILESS_MAIN(TestPageIntake)
#include "tst_pageintake.moc"
