// One page: its three files, the chain re-run from the unprocessed file on
// geometry edits only, and the images it hands out.
#include "PageFixtures.h"
#include "ImageHelper.h"
#include "ScanImage.h"
#include "TestRoot.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <set>
#include <QtTest>

#include <memory>

using vonu::ScanImage;
using namespace PageFixtures;

class TestScanImage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storesThreeFiles_data();
    void storesThreeFiles();
    void toneSettingsClampAndDoNotRerun_data();
    void toneSettingsClampAndDoNotRerun();
    void angleSettings();
    void chainStartsFromUnprocessedFile();
    void rerunsOnlyOnChange();
    void deskewCorrectsTurnedText_data();
    void deskewCorrectsTurnedText();
    void borderRemovalAndManualCrop();
    void handsOutRenderedImages();
    void missingFilesGiveNoImage();
    void folderNotMadeLeavesPageEmpty();
    void destroyRemovesFiles();
    void namesNeverShared();
    void plantedLinksAreSkipped();

private:
    // One root serves the whole test case, so each test that counts files depends on the pages of
    // earlier tests having been destroyed.
    TestRoot m_root;

    // A page's base name is its unprocessed file; "show" and "handle" are appended to it for the
    // other two files.
    static QString show(const ScanImage &page) { return QString::fromStdString(page.getFileName() + "show"); }
    static QString handle(const ScanImage &page) { return QString::fromStdString(page.getFileName() + "handle"); }
    static QString unprocessed(const ScanImage &page) { return QString::fromStdString(page.getFileName()); }

    // Where the pages of this test keep their files.
    QString folder() const { return m_root.path("scan/tmp"); }

    // The image is taken by value because setImage() writes the resolution into the image it is
    // given, and the caller's image must not change.
    std::unique_ptr<ScanImage> makePage(QImage image, unsigned dpi = 150)
    {
        auto page = std::make_unique<ScanImage>(folder());
        page->setImage(&image, dpi, 95);
        return page;
    }
};

void TestScanImage::initTestCase()
{
    // The folder is made once for all tests, since m_root lives for the whole case.
    QVERIFY(QDir().mkpath(folder()));
}

void TestScanImage::storesThreeFiles_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("dotsPerMeter");
    // The stamp truncates the double product, yet decodes to the same dpi.
    QTest::newRow("200 dpi") << 200 << 7873;
    QTest::newRow("300 dpi") << 300 << 11811;
}

void TestScanImage::storesThreeFiles()
{
    QFETCH(int, dpi);
    QFETCH(int, dotsPerMeter);

    // Half of an A4 page at 300 dpi: the preview keeps its proportions.
    QImage image = markedPage(1240, 1754);
    ScanImage page(folder());
    // The base name lies inside the folder passed to the constructor.
    QVERIFY(unprocessed(page).startsWith(m_root.path("scan/tmp/")));
    page.setImage(&image, unsigned(dpi), 90);
    // setImage() stamps the resolution onto the caller's image as well.
    QCOMPARE(image.dotsPerMeterX(), dotsPerMeter);

    // JPEG keeps dots per inch: the decode reports the scan resolution.
    const QImage stored(unprocessed(page));
    QCOMPARE(stored.size(), QSize(1240, 1754));
    QCOMPARE(qRound(stored.dotsPerMeterX() * 0.0254), dpi);
    QCOMPARE(QImage(handle(page)).size(), QSize(1240, 1754));
    // The preview is 300 wide: 1754 x 300 / 1240 = 424.35, which gives 424.
    QCOMPARE(QImage(show(page)).size(), QSize(300, 424));
    QCOMPARE(page.getImageSize(), QSize(1240, 1754));
}

void TestScanImage::toneSettingsClampAndDoNotRerun_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    // Contrast and brightness are held to -100..100 and gamma to 1..50.
    QTest::newRow("contrast high") << "contrast" << 150 << 100;
    QTest::newRow("contrast low") << "contrast" << -101 << -100;
    QTest::newRow("brightness") << "brightness" << -300 << -100;
    QTest::newRow("gamma zero") << "gamma" << 0 << 1;
    QTest::newRow("gamma high") << "gamma" << 80 << 50;
    QTest::newRow("gamma kept") << "gamma" << 22 << 22;
}

void TestScanImage::toneSettingsClampAndDoNotRerun()
{
    QFETCH(QString, setting);
    QFETCH(int, value);
    QFETCH(int, stored);

    auto page = makePage(markedPage(200, 300));
    // A re-run of the chain replaces the handle file and so gives it a new inode; the same inode
    // means nothing was re-run.
    const quint64 before = inodeOf(handle(*page));
    int result = 0;
    if (setting == "contrast") {
        page->setContract(value);
        result = page->getContrast();
    } else if (setting == "brightness") {
        page->setBrightness(value);
        result = page->getBrightness();
    } else {
        page->setGamma(value);
        result = page->getGamma();
    }
    QCOMPARE(result, stored);
    QCOMPARE(inodeOf(handle(*page)), before);
}

void TestScanImage::angleSettings()
{
    auto page = makePage(markedPage(200, 100));
    // Each left turn subtracts 90, and after -270 the angle wraps back to 0.
    const QList<int> left = {-90, -180, -270, 0};
    for (int expected : left) {
        page->rote90Left();
        QCOMPARE(page->getRightAngle(), expected);
    }
    page->rote90Left();
    page->rote90Right();
    QCOMPARE(page->getRightAngle(), 0);

    // The fine angle is reduced by C++ remainder rules and keeps its sign: 370 becomes 10, and
    // -725 becomes -725 + 720 = -5.
    page->setFineAngle(370);
    QCOMPARE(page->getFineAngle(), 10);
    page->setFineAngle(-725);
    QCOMPARE(page->getFineAngle(), -5);
    // With no quarter turn and no deskew, the total turn is the fine angle alone.
    QCOMPARE(page->getRoteAngle(), -5);
}

void TestScanImage::chainStartsFromUnprocessedFile()
{
    const QImage original = markedPage(200, 120);
    auto page = makePage(original);

    // A quarter turn swaps the processed size; the preview follows.
    page->rote90Right();
    QCOMPARE(QImage(handle(*page)).size(), QSize(120, 200));
    // The turned 120 x 200 page still gets a 300-wide preview.
    QCOMPARE(QImage(show(*page)).width(), 300);
    // The second turn starts from the unprocessed page again: 180 in all.
    page->rote90Right();
    const QImage half = QImage(handle(*page));
    QCOMPARE(half.size(), QSize(200, 120));
    // Two quarter turns must match a 180-degree turn of the original.
    QVERIFY(difference(half, original.transformed(QTransform().rotate(180))) < 8);
    page->rote90Right();
    page->rote90Right();
    // Four quarter turns make 360, which is the original again within tolerance.
    QVERIFY(difference(QImage(handle(*page)), original) < 8);

    // A fine turn and back leaves no trace either.
    page->setFineAngle(10);
    // A 10-degree turn visibly changes the page; setting it back to 0 re-runs from the unprocessed
    // file, so no trace of the turn remains.
    QVERIFY(difference(QImage(handle(*page)), original) > 8);
    page->setFineAngle(0);
    QVERIFY(difference(QImage(handle(*page)), original) < 8);
    // Nothing ever rewrites the unprocessed file.
    QVERIFY(difference(QImage(unprocessed(*page)), original) < 8);
}

void TestScanImage::rerunsOnlyOnChange()
{
    auto page = makePage(markedPage(200, 300));
    quint64 last = inodeOf(handle(*page));
    // Each check compares against the inode from the check before, so it covers only the last
    // setter.
    auto reran = [&]() {
        const quint64 now = inodeOf(handle(*page));
        const bool changed = now != last;
        last = now;
        return changed;
    };

    page->setDeskew(true);
    QVERIFY(reran());
    // Setting a value the page already has does not re-run the chain.
    page->setDeskew(true);
    QVERIFY(!reran());
    page->setResetBGColor(true, 0xFFFFFFFF);
    QVERIFY(reran());
    // While reset is on, changing only its colour is expected not to re-run, and the flag stays
    // on.
    page->setResetBGColor(true, 0xFF000000);
    QVERIFY(!reran());
    QVERIFY(page->getResetBGColor());
    // The OCR flag does not touch the image, so it causes no re-run.
    page->setOCROut(true);
    QVERIFY(!reran());
    QVERIFY(page->getOCROut());
    page->setMedianBlur(true, 3);
    QVERIFY(reran());
}

void TestScanImage::deskewCorrectsTurnedText_data()
{
    QTest::addColumn<double>("turn");
    QTest::newRow("clockwise") << 4.0;
    QTest::newRow("counter-clockwise") << -4.0;
}

void TestScanImage::deskewCorrectsTurnedText()
{
    QFETCH(double, turn);

    auto page = makePage(barsPage(900, 1200, turn));
    // The skew angle stays 0 until deskew is turned on.
    QCOMPARE(page->getSkewAngle(), 0);
    page->setDeskew(true);
    // Content turned clockwise is turned back counter-clockwise, in whole
    // degrees (truncated).
    const int skew = page->getSkewAngle();
    // For a turn of 4.0 the skew must lie within one degree of -4; QVERIFY2 prints the measured
    // value when it does not.
    QVERIFY2(qAbs(skew + turn) <= 1.0, qPrintable(QString::number(skew)));
    // With no fine angle and no quarter turn, the total turn equals the skew.
    QCOMPARE(page->getRoteAngle(), skew);
    page->setDeskew(false);
    QCOMPARE(page->getSkewAngle(), 0);
}

void TestScanImage::borderRemovalAndManualCrop()
{
    // A 600 x 800 page with its content in the 300 x 400 box at (150, 200).
    auto page = makePage(contentPage(600, 800, QRect(150, 200, 300, 400)));

    page->setElimBorder(true);
    QVERIFY(page->getElimBorder());
    // Found on the unturned, uncropped page: in the unprocessed page's pixels.
    QImage unprocessedPage(unprocessed(*page));
    const QRect found = page->getElimBorderRect();
    QCOMPARE(found, ImageHelper::Image_DetectMaxRect(&unprocessedPage, true));
    QVERIFY(found.contains(QRect(150, 200, 300, 400)));
    // The processed page is cropped to exactly the rectangle that was found.
    QCOMPARE(QImage(handle(*page)).size(), found.size());

    // Border removal runs before the turn: the rectangle stays in the
    // unprocessed page's pixels.
    page->rote90Right();
    QCOMPARE(page->getElimBorderRect(), found);
    // After a quarter turn only the processed size is transposed; the rectangle itself is
    // unchanged.
    QCOMPARE(QImage(handle(*page)).size(), found.size().transposed());
    // Turning back keeps the sizes below untransposed.
    page->rote90Left();

    page->setElimBorder(false);
    QVERIFY(!page->getElimBorder());
    QCOMPARE(QImage(handle(*page)).size(), QSize(600, 800));

    // A QRect built from corner points includes both corners: (100, 100) to (199, 299) is 100 x
    // 200.
    page->setElimBorderRect(QRect(QPoint(100, 100), QPoint(199, 299)));
    // Setting a rectangle turns border removal on.
    QVERIFY(page->getElimBorder());
    QCOMPARE(QImage(handle(*page)).size(), QSize(100, 200));
    // Turning automatic removal on or off drops the manual rectangle.
    page->setElimBorder(false);
    QVERIFY(!page->getElimBorder());
    QCOMPARE(QImage(handle(*page)).size(), QSize(600, 800));
}

void TestScanImage::handsOutRenderedImages()
{
    QImage colour(300, 424, QImage::Format_RGB32);
    colour.fill(qRgb(200, 60, 30));
    auto page = makePage(colour);

    page->setShowSize(200, 200, false);
    std::unique_ptr<QImage> preview(page->getShowImage(vonu::VONU_COLOR_COLOR));
    QVERIFY(preview);
    // The 300 x 424 page fitted into 200 x 200 becomes 200 x 300 / 424 = 141.5, giving 141 wide by
    // 200 high.
    QCOMPARE(preview->size(), QSize(141, 200));
    QCOMPARE(preview->format(), QImage::Format_RGB32);

    std::unique_ptr<QImage> gray(page->getSaveImage(vonu::VONU_COLOR_GRAY));
    QVERIFY(gray);
    QCOMPARE(gray->size(), QSize(300, 424));
    const QRgb g = gray->pixel(150, 200);
    QVERIFY(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g));
    QVERIFY(qAbs(qRed(g) - 99) <= 4); // 0.3 x 200 + 0.59 x 60 + 0.11 x 30

    std::unique_ptr<QImage> mono(page->getSaveImage(vonu::VONU_COLOR_MONO));
    QVERIFY(mono);
    // A gray level of about 99 is below the 128 threshold, so the mono pixel is black.
    QCOMPARE(mono->pixel(150, 200), qRgb(0, 0, 0));

    // Tone settings are applied on hand-out only.
    page->setBrightness(50);
    std::unique_ptr<QImage> brighter(page->getSaveImage(vonu::VONU_COLOR_COLOR));
    // Red 200 raised by brightness 50 must come out above 240.
    QVERIFY(qRed(brighter->pixel(150, 200)) > 240);

    // A width of 0 is raised to 1.
    page->setShowSize(0, 20000, false);
    std::unique_ptr<QImage> clamped(page->getShowImage(vonu::VONU_COLOR_COLOR));
    QCOMPARE(clamped->width(), 1);
}

void TestScanImage::missingFilesGiveNoImage()
{
    // No image stored: the chain finds nothing to work on.
    ScanImage empty(folder());
    // With no image stored, settings that re-run the chain must not fail.
    empty.setMedianBlur(false, 3);
    empty.setShowSize(100, 100, false);
    QVERIFY(!empty.getShowImage(vonu::VONU_COLOR_COLOR));
    QVERIFY(!empty.getSaveImage(vonu::VONU_COLOR_COLOR));
    // A null image leaves the page empty.
    empty.setImage(nullptr, 200, 70);
    QVERIFY(!empty.getSaveImage(vonu::VONU_COLOR_COLOR));

    auto page = makePage(markedPage(100, 100));
    page->setShowSize(100, 100, false);
    // The preview is read from the "show" file, so deleting that file leaves no preview.
    QVERIFY(QFile::remove(show(*page)));
    QVERIFY(!page->getShowImage(vonu::VONU_COLOR_COLOR));
    // The saved image comes from the "handle" file; once that file holds data that is not a JPEG,
    // no image is handed out.
    QFile damaged(handle(*page));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a jpeg");
    damaged.close();
    QVERIFY(!page->getSaveImage(vonu::VONU_COLOR_COLOR));
}

void TestScanImage::folderNotMadeLeavesPageEmpty()
{
    // A separate root, so that blocking its folder cannot affect m_root.
    TestRoot blocked;
    // A plain file named "scan" stops the folder scan/tmp from being made.
    QFile file(blocked.path("scan"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    QImage image = markedPage(50, 50);
    ScanImage page(blocked.path("scan/tmp"));
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("save image path \\[.*\\] can't make"));
    page.setImage(&image, 200, 70);
    page.setShowSize(50, 50, false);
    QVERIFY(!page.getShowImage(vonu::VONU_COLOR_COLOR));
    // The size is still known from the image, even though none of its files could be written.
    QCOMPARE(page.getImageSize(), QSize(50, 50));
    // The blocking file is left as it was, still a plain file.
    QVERIFY(QFileInfo(blocked.path("scan")).isFile());
}

void TestScanImage::destroyRemovesFiles()
{
    // This holds only if every page from earlier tests has been destroyed.
    QVERIFY(m_root.tempFiles().isEmpty());
    {
        auto page = makePage(markedPage(100, 100));
        QCOMPARE(m_root.tempFiles().size(), 3);
    }
    QVERIFY(m_root.tempFiles().isEmpty());
    {
        // Construction alone reserves three files (namesNeverShared counts 450 for 150 pages), and
        // destroying a page removes them even when no image was ever set.
        ScanImage neverWritten(folder());
    }
    QVERIFY(m_root.tempFiles().isEmpty());
}

void TestScanImage::namesNeverShared()
{
    // Far more pages in one second than the thousand random numbers allow
    // without repeats.
    std::vector<std::unique_ptr<ScanImage>> pages;
    std::set<std::string> names;
    // With 150 names drawn from 1000 numbers within the same second, about 150 x 149 / 2 / 1000,
    // roughly 11, pairs would repeat if names were left to chance.
    for (int i = 0; i < 150; ++i) {
        pages.push_back(std::make_unique<ScanImage>(folder()));
        names.insert(pages.back()->getFileName());
    }
    QCOMPARE(names.size(), size_t(150));
    // Each constructed page already holds three files: 150 x 3 = 450.
    QCOMPARE(m_root.tempFiles().size(), 450);
    pages.clear();
    QVERIFY(m_root.tempFiles().isEmpty());
}

void TestScanImage::plantedLinksAreSkipped()
{
    // The file the links point at sits outside scan/tmp.
    const QString victim = m_root.path("victim");
    QFile file(victim);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("keep me");
    file.close();

    // Links under half of the names the next seconds can give.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList planted;
    // Three seconds times 500 numbers times three suffixes gives 4500 links.
    for (int s = 0; s < 3; ++s) {
        const QString stamp = now.addSecs(s).toString("yyyyMMddHHmmss");
        for (int n = 0; n < 500; ++n) {
            const QString name = m_root.path("scan/tmp/") + stamp + "r" + QString::number(n);
            for (const char *suffix : {"", "show", "handle"}) {
                QVERIFY(QFile::link(victim, name + suffix));
                planted << name + suffix;
            }
        }
    }

    for (int i = 0; i < 5; ++i) {
        auto page = makePage(markedPage(100, 100));
        // Each page must take a name that is not one of the planted links.
        QVERIFY(!QFileInfo(unprocessed(*page)).isSymLink());
        QCOMPARE(QImage(handle(*page)).size(), QSize(100, 100));
    }
    // Writing through any link would have changed this content.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    // The pages removed their own files only.
    for (const QString &link : planted)
        QVERIFY(QFileInfo(link).isSymLink());
    // The links are removed here because the root outlives this test.
    for (const QString &link : planted)
        QFile::remove(link);
}

QTEST_GUILESS_MAIN(TestScanImage)
#include "tst_scanimage.moc"
