// Paper unit and resolution helpers: the resolution tables by model family,
// the converter table (run in C and again in ru_RU.UTF-8), combo filling.
#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

#include "../policy/ProfileTestSetup.h"
#include "MainWindow.h"
#include "apputils.h"

using vonu::vonu_paper_unit;

// Each private slot is a Qt Test function; a slot named X_data fills the rows that slot X then
// runs once each, reading its columns with QFETCH.
class TestAppUtils : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void dpiToIndex_data();
    void dpiToIndex();
    void dpiFromIndex_data();
    void dpiFromIndex();
    void convert_data();
    void convert();
    void fillReplacesItems();
    void noWindowUsesStandardTable();

private:
    // Passed to enterTestLocale and kept for the whole run, so whatever that helper puts in the
    // folder lasts until the last test ends.
    QTemporaryDir m_locale;
};

void TestAppUtils::initTestCase()
{
    // An empty reason means the locale was entered; any other text fails the whole case and is
    // printed.
    const QString why = enterTestLocale(m_locale);
    QVERIFY2(why.isEmpty(), qPrintable(why));
}

namespace {
const QString kPlain = QStringLiteral("Vonu VP4108");   // neither family
const QString kTamsu = QStringLiteral("Vonu TS1102");
const QString kTovrel = QStringLiteral("vonu tc3018");  // case does not matter
} // namespace

// Models outside both families use the standard table, where 75, 150, 200, 300, 600 and 1200 map
// to 0, 2, 3, 4, 5 and 6. An unlisted dpi such as 250, or 0, maps to the index of 200 (3).
void TestAppUtils::dpiToIndex_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("index");
    QTest::newRow("none 75") << QString() << 75 << 0;
    QTest::newRow("none 600") << QString() << 600 << 5;
    QTest::newRow("none 1200") << QString() << 1200 << 6;
    QTest::newRow("none 250 falls back to 200") << QString() << 250 << 3;
    QTest::newRow("plain 300") << kPlain << 300 << 4;
    QTest::newRow("plain 0") << kPlain << 0 << 3;
    QTest::newRow("unknown model 150") << QStringLiteral("Acme 1") << 150 << 2;
    // The Tamsu and Tovrel models share a three-entry table (300, 600, 1200 at 0, 1, 2). Any dpi
    // not in it, 75 or 200 alike, maps to index 0.
    QTest::newRow("tamsu 300") << kTamsu << 300 << 0;
    QTest::newRow("tamsu 600") << kTamsu << 600 << 1;
    QTest::newRow("tamsu 1200") << kTamsu << 1200 << 2;
    QTest::newRow("tamsu 75 falls back to 300") << kTamsu << 75 << 0;
    QTest::newRow("tovrel 600") << kTovrel << 600 << 1;
    QTest::newRow("tovrel 200") << kTovrel << 200 << 0;
}

void TestAppUtils::dpiToIndex()
{
    QFETCH(QString, model);
    QFETCH(int, dpi);
    QFETCH(int, index);
    QCOMPARE(_dpi_to_index(dpi, model), index);
}

void TestAppUtils::dpiFromIndex_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("dpi");
    // The reverse lookup falls back by table: an index past either end (7, -1) gives 200 in the
    // standard table and 300 in the family table.
    QTest::newRow("none 0") << QString() << 0 << 75;
    QTest::newRow("none 6") << QString() << 6 << 1200;
    QTest::newRow("none 7") << QString() << 7 << 200;
    QTest::newRow("none -1") << QString() << -1 << 200;
    QTest::newRow("plain 4") << kPlain << 4 << 300;
    QTest::newRow("tamsu 0") << kTamsu << 0 << 300;
    QTest::newRow("tamsu 2") << kTamsu << 2 << 1200;
    QTest::newRow("tamsu 3") << kTamsu << 3 << 300;
    QTest::newRow("tovrel -5") << kTovrel << -5 << 300;
    QTest::newRow("tovrel 1") << kTovrel << 1 << 600;
}

void TestAppUtils::dpiFromIndex()
{
    QFETCH(QString, model);
    QFETCH(int, index);
    QFETCH(int, dpi);
    QCOMPARE(_dpi_from_index(index, model), dpi);
}

void TestAppUtils::convert_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QByteArray>("result");
    // The expected strings show the output format per target unit: cm with two decimals, inch with
    // three, mm as an integer cut toward zero (21.59 cm is 215.9 mm, written "215").
    const int mm = vonu::VONU_PAPER_MM, cm = vonu::VONU_PAPER_CM, inch = vonu::VONU_PAPER_INCH;
    QTest::newRow("mm cm") << QByteArray("210") << mm << cm << QByteArray("21.00");
    QTest::newRow("mm inch") << QByteArray("210") << mm << inch << QByteArray("8.268");
    QTest::newRow("cm mm") << QByteArray("21.59") << cm << mm << QByteArray("215");
    QTest::newRow("cm inch") << QByteArray("21") << cm << inch << QByteArray("8.268");
    QTest::newRow("inch mm") << QByteArray("8.5") << inch << mm << QByteArray("215");
    QTest::newRow("inch cm truncates") << QByteArray("8.5") << inch << cm << QByteArray("21");
    // A conversion to the same unit returns the text exactly as given ("21.5" stays "21.5", not
    // "21.50").
    QTest::newRow("mm mm unchanged") << QByteArray("210") << mm << mm << QByteArray("210");
    QTest::newRow("cm cm not reformatted") << QByteArray("21.5") << cm << cm << QByteArray("21.5");
    // Text with no leading number reads as zero, written in the target unit's format; text that
    // starts with a number ("297mm") uses that number.
    QTest::newRow("abc mm cm") << QByteArray("abc") << mm << cm << QByteArray("0.00");
    QTest::newRow("abc mm inch") << QByteArray("abc") << mm << inch << QByteArray("0.000");
    QTest::newRow("abc cm mm") << QByteArray("abc") << cm << mm << QByteArray("0");
    QTest::newRow("leading number") << QByteArray("297mm") << mm << cm << QByteArray("29.70");
    QTest::newRow("file number with decimals") << QByteArray("210.000000") << mm << inch << QByteArray("8.268");
    QTest::newRow("negative truncates toward zero") << QByteArray("-1.5") << inch << mm << QByteArray("-38");
    // A unit outside the enum on either side, including the same one on both sides, gives an empty
    // string.
    QTest::newRow("unit 3 from") << QByteArray("210") << 3 << mm << QByteArray();
    QTest::newRow("unit 3 to") << QByteArray("210") << mm << 3 << QByteArray();
    QTest::newRow("unit -1 same") << QByteArray("210") << -1 << -1 << QByteArray();
    // Sizes come from a file every user can write: no overflowing cast, no
    // result longer than a paper size can be.
    QTest::newRow("1e300 inch mm") << QByteArray("1e300") << inch << mm << QByteArray("254000000");
    // Huge, infinite and not-a-number inputs must still give short results: 1e300 inches gives
    // 254000000 mm, -1e300 cm gives -100000000 mm, and nan gives 0.
    QTest::newRow("-1e300 cm mm") << QByteArray("-1e300") << cm << mm << QByteArray("-100000000");
    QTest::newRow("1e300 mm cm") << QByteArray("1e300") << mm << cm << QByteArray("1000000.00");
    QTest::newRow("inf inch cm") << QByteArray("inf") << inch << cm << QByteArray("25400000");
    QTest::newRow("nan inch mm") << QByteArray("nan") << inch << mm << QByteArray("0");
    QTest::newRow("300 digits") << QByteArray(300, '9') << mm << inch << QByteArray("393701.000");
}

// The decimal point stays a point in ru_RU, where printf and atof use a comma.
void TestAppUtils::convert()
{
    QFETCH(QByteArray, value);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QByteArray, result);
    // The ints from the rows are cast to the enum unchecked, which is how the rows with units 3
    // and -1 reach the converter.
    const std::string out = unit_convert(value.constData(), static_cast<vonu_paper_unit>(from),
                                         static_cast<vonu_paper_unit>(to));
    QCOMPARE(QByteArray::fromStdString(out), result);
}

void TestAppUtils::fillReplacesItems()
{
    QComboBox box;
    // The spy records every currentIndexChanged signal, to show that filling does not block the
    // combo box's own signals.
    QSignalSpy changes(&box, qOverload<int>(&QComboBox::currentIndexChanged));
    fill_combox(&box, {"75 dpi", "100 dpi", "150 dpi"});
    QCOMPARE(box.count(), 3);
    QCOMPARE(box.itemText(2), QStringLiteral("150 dpi"));
    // Items are added as bare text, with no user data and no icon.
    QVERIFY(!box.itemData(0).isValid());
    QVERIFY(box.itemIcon(0).isNull());
    QVERIFY(changes.count() >= 1);   // the toolkit's own signal, not blocked

    // A second fill replaces the earlier items rather than adding to them, and an empty list
    // leaves the box empty.
    fill_combox(&box, {"mm", "cm"});
    QCOMPARE(box.count(), 2);
    QCOMPARE(box.itemText(0), QStringLiteral("mm"));

    fill_combox(&box, {});
    QCOMPARE(box.count(), 0);
}

// Before the window exists the helpers fall back to the standard table.
void TestAppUtils::noWindowUsesStandardTable()
{
    // Runs while no MainWindow has been made in this process, so the model-less overloads get the
    // standard table: 1200 gives 6, and index 7 gives 200.
    QVERIFY(!MainWindow::getInstancePtr());
    QCOMPARE(_dpi_to_index(1200), 6);
    QCOMPARE(_dpi_from_index(7), 200);
}

// Builds the application object and runs every slot of TestAppUtils. The moc include below is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAppUtils)
#include "tst_apputils.moc"
