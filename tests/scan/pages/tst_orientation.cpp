// Orientation correction through the real OCR program: a turned text page is
// appended upright; without the program it is appended as it came.
#include "Libimageprocess.h"
#include "MissingPrecondition.h"
#include "PageFixtures.h"
#include "TestRoot.h"

#include <QtTest>

#include <memory>

using vonu::Libimageprocess;
using namespace PageFixtures;

// Each slot appends a page to a fresh Libimageprocess with its own TestRoot and compares the
// stored image against textPage references using difference().
class TestOrientation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void turnsPageUpright_data();
    void turnsPageUpright();
    void missingProgramLeavesPage();
    void failedRunLeavesPage();
    void offLeavesPage();

private:
    QImage m_upright;

    // The page is taken by value so its address can be passed to appendImage. The result is read
    // back from the last index, the page just appended. The returned pointer is owned and freed
    // here. An empty QImage means the append or the read failed.
    static QImage appendAndRead(Libimageprocess &list, QImage page)
    {
        if (!list.appendImage(&page))
            return QImage();
        std::unique_ptr<QImage> saved(list.getSaveImage(list.getImageCount() - 1, vonu::VONU_COLOR_COLOR));
        return saved ? *saved : QImage();
    }
};

void TestOrientation::initTestCase()
{
    m_upright = textPage(0);
}

void TestOrientation::turnsPageUpright_data()
{
    QTest::addColumn<int>("turn");
    QTest::newRow("upright") << 0;
    QTest::newRow("90") << 90;
    QTest::newRow("180") << 180;
    QTest::newRow("270") << 270;
}

void TestOrientation::turnsPageUpright()
{
    QFETCH(int, turn);

    TestRoot root;
    // Without an OCR program that has orientation data, the row ends through VONU_SKIP_OR_FAIL.
    if (!root.installOcr())
        VONU_SKIP_OR_FAIL("no tesseract with osd data on this machine");
    Libimageprocess list;
    list.setDetectOrientation(true);
    const QImage page = appendAndRead(list, textPage(turn));
    // For the 90 and 270 rows this holds only if the page was turned back to the upright page's
    // dimensions.
    QCOMPARE(page.size(), m_upright.size());
    const double upright = difference(page, m_upright);
    const double upsideDown = difference(page, textPage(180));
    // Being below 5 is not enough on its own. The page must also be closer to upright than to
    // upside down, and the message prints both distances.
    QVERIFY2(upright < 5 && upright < upsideDown,
             qPrintable(QStringLiteral("%1 vs %2").arg(upright).arg(upsideDown)));
    // Only the page's own three files stay in the scan folder.
    const QStringList pageFiles = root.tempFiles().filter(QRegularExpression("(^|/)\\d{14}r\\d+(show|handle)?$"));
    QCOMPARE(pageFiles.size(), 3);
    for (const QString &file : root.tempFiles())
        QVERIFY2(pageFiles.contains(file) || file.endsWith(".osd"), qPrintable(file));
}

void TestOrientation::missingProgramLeavesPage()
{
    TestRoot root;
    Libimageprocess list;
    list.setDetectOrientation(true);
    // The test also fails if this exact debug line is not printed.
    QTest::ignoreMessage(QtDebugMsg, "system unsuport ocr");
    const QImage page = appendAndRead(list, textPage(90));
    QVERIFY(difference(page, textPage(90)) < 5);
}

void TestOrientation::failedRunLeavesPage()
{
    // The program answers -v but has no orientation data: the run fails and
    // its error output is logged.
    TestRoot root;
    // Installed with false, the program answers but lacks orientation data, so the run itself
    // fails.
    if (!root.installOcr(false))
        VONU_SKIP_OR_FAIL("no tesseract with osd data on this machine");
    Libimageprocess list;
    list.setDetectOrientation(true);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Failed loading language .osd."));
    const QImage page = appendAndRead(list, textPage(90));
    QVERIFY(difference(page, textPage(90)) < 5);
    // The failed run still leaves the page appended, once.
    QCOMPARE(list.getImageCount(), 1);
}

void TestOrientation::offLeavesPage()
{
    TestRoot root;
    // The program is present, but setDetectOrientation is never called. The 180 page must stay as
    // it came, so detection is off by default.
    if (!root.installOcr())
        VONU_SKIP_OR_FAIL("no tesseract with osd data on this machine");
    Libimageprocess list;
    const QImage page = appendAndRead(list, textPage(180));
    QVERIFY(difference(page, textPage(180)) < 5);
}

QTEST_MAIN(TestOrientation)
#include "tst_orientation.moc"
