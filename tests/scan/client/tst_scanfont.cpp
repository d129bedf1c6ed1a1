// On a machine without any CJK font (fontconfig limited to DejaVu), the
// form's Chinese texts still get real glyphs: the window asks for "SimHei",
// which exists nowhere, and the embedded font fills in once registered.
#include "FormTexts.h"
#include "ui_MainWindow.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QMainWindow>
#include <QTextLayout>
#include <QtTest>

// Needs a fontconfig setup restricted to the test's fonts; the two first checks fail with a
// message when that setup is missing.
class TestScanFont : public QObject
{
    Q_OBJECT

private slots:
    void chineseThroughEmbeddedFont()
    {
        QFontDatabase db;
        // An empty family list means fontconfig found no fonts at all, so text could not be laid
        // out.
        QVERIFY2(!db.families().isEmpty(), "no fonts at all: FONTCONFIG_FILE points nowhere useful");
        // No Simplified Chinese family may be visible, so any CJK glyph found later can only come
        // from the embedded font.
        QVERIFY2(db.families(QFontDatabase::SimplifiedChinese).isEmpty(),
                 "a CJK font is visible: FONTCONFIG_FILE must limit fontconfig to the fixture's fonts");

        // The id is 0 only when this is the first application font registered in the process.
        const int id = QFontDatabase::addApplicationFont(":/setting/resource/SIMHEI.TTF");
        QCOMPARE(id, 0);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        QVERIFY(!families.isEmpty());
        QFont appFont(families.first());
        appFont.setPixelSize(18);
        // The embedded family becomes the application font before the form is built, so it is
        // available as the fallback for the form's own request.
        QApplication::setFont(appFont);

        QMainWindow w;
        Ui_MainWindow ui;
        ui.setupUi(&w);
        const QFont formFont = ui.lbl_configure->font();
        // The widget's font still names the requested family; the missing family is resolved only
        // when text is shaped.
        QCOMPARE(formFont.family(), QStringLiteral("SimHei"));

        int checked = 0;
        for (const FormText &t : loadFormTexts()) {
            if (t.chinese.isEmpty())
                continue;
            // One line over the whole text, so glyphRuns covers every character of it.
            QTextLayout layout(t.chinese, formFont);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            bool embedded = false;
            for (const QGlyphRun &run : layout.glyphRuns()) {
                // Glyph index 0 is the font's missing-glyph glyph, so any 0 means a character
                // found no font.
                QVERIFY2(!run.glyphIndexes().contains(0), qPrintable("missing glyph in " + t.chinese));
                // At least one run must be shaped with the embedded family, proving that it and no
                // other font supplied the Chinese glyphs.
                embedded |= run.rawFont().familyName() == families.first();
            }
            QVERIFY2(embedded, qPrintable(t.chinese));
            ++checked;
        }
        // 134 rows have Chinese text, the one untranslated row being skipped.
        QCOMPARE(checked, 134);
    }
};

QTEST_MAIN(TestScanFont)
#include "tst_scanfont.moc"
