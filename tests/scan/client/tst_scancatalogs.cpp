// The scanning application's catalogs as the program loads them: compiled by
// lrelease into the resources, read back through real QTranslators, and
// applied to the form in each interface language.
#include "FormTexts.h"
#include "ScanCatalogs.h"
#include "ui_MainWindow.h"

#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

namespace {

// Column is passed through test data as a plain int and cast back with Column(column), so the
// three values must stay in this order to match the data rows.
enum Column { Chinese, English, Russian };

// Picks the expected translation of one fixture row; any column that is neither Chinese nor
// English falls through to the Russian text.
QString expectedText(const FormText &t, Column c)
{
    return c == Chinese ? t.chinese : c == English ? t.english : t.russian;
}

// The four MainWindow source texts that the edition catalog leaves out; editionCatalog expects
// exactly four matches, so adding or removing an entry also changes that count.
const char *const kEditionDrops[] = {"view big Pic", "save before quit?", "Scan task is being canceled...",
                                     "Supports Scanpreview only in Flatbed mode"};

} // namespace

// All test functions share m_texts, which initTestCase loads once, so every later count assumes
// the fixture's 135 rows.
class TestScanCatalogs : public QObject
{
    Q_OBJECT

    QList<FormText> m_texts;

private slots:
    void initTestCase()
    {
        // Loaded once here, so a broken fixture stops the run before any catalog is read.
        m_texts = loadFormTexts();
        QVERIFY2(!m_texts.isEmpty(), "texts fixture missing: VONU_TEST_FIXTURES/scan-client/texts.tsv");
        // The other checks derive their counts from this: 134 translated rows plus the one
        // "PushButton" row that has no entry.
        QCOMPARE(m_texts.size(), 135);
    }

    void everyMessage_data()
    {
        QTest::addColumn<QString>("catalog");
        QTest::addColumn<int>("column");
        // Each row pairs a compiled catalog in the resources with the fixture column whose text it
        // must return.
        QTest::newRow("Chinese") << ":/setting/ui.qm" << int(Chinese);
        QTest::newRow("English") << ":/setting/ui_en.qm" << int(English);
        QTest::newRow("Russian") << ":/setting/ui_ru.qm" << int(Russian);
    }
    void everyMessage()
    {
        QFETCH(QString, catalog);
        QFETCH(int, column);
        QTranslator tr;
        // load fails on a missing or unreadable resource, so a catalog left out of the resources
        // fails here rather than producing empty translations.
        QVERIFY(tr.load(catalog));
        int entries = 0;
        for (const FormText &t : m_texts) {
            // translate takes const char pointers: the context goes in as Latin-1 and the source
            // text as UTF-8.
            const QString got = tr.translate(t.context.toLatin1(), t.source.toUtf8());
            const QString want = expectedText(t, Column(column));
            // translate returns an empty string when there is no entry, so the fixture's expected
            // text for an untranslated row must be empty in that column for this comparison to
            // pass.
            QVERIFY2(got == want, qPrintable(t.context + " / \"" + t.source + "\": \"" + got + "\" not \"" + want + "\""));
            // Counts real entries: 135 rows minus the single untranslated one gives the 134
            // checked below.
            entries += got.isEmpty() ? 0 : 1;
        }
        QCOMPARE(entries, 134);  // "PushButton" alone has no entry
    }

    // The edition catalog: the Chinese one less four main-window messages.
    void editionCatalog()
    {
        // The Chinese catalog is the reference: the edition catalog must match it message by
        // message.
        QTranslator chinese, edition;
        QVERIFY(chinese.load(":/setting/ui.qm"));
        QVERIFY(edition.load(":/setting/osmira_ui.qm"));
        int dropped = 0;
        for (const FormText &t : m_texts) {
            const QByteArray ctx = t.context.toLatin1();
            const QByteArray src = t.source.toUtf8();
            bool drop = false;
            for (const char *d : kEditionDrops)
                drop |= (t.context == "MainWindow" && t.source == QLatin1String(d));
            if (drop) {
                QVERIFY(edition.translate(ctx, src).isEmpty());
                ++dropped;
            } else {
                // Also holds for messages the Chinese catalog lacks: both sides are then empty.
                QCOMPARE(edition.translate(ctx, src), chinese.translate(ctx, src));
            }
        }
        QCOMPARE(dropped, 4);
    }

    // Every catalog source is complete: lrelease finds nothing unfinished.
    void lreleaseFinished_data()
    {
        // Each row checks one translation source; the path is the build-time VONU_SCAN_TS_DIR
        // macro plus the file name.
        QTest::addColumn<QString>("ts");
        for (const char *name : {"ui.ts", "ui_en.ts", "ui_ru.ts"})
            QTest::newRow(name) << QStringLiteral(VONU_SCAN_TS_DIR "/") + name;
    }
    void lreleaseFinished()
    {
        QFETCH(QString, ts);
        // The compiled output goes into a temporary directory removed at scope end; only
        // lrelease's report is checked, not the file.
        QTemporaryDir dir;
        QProcess p;
        // Merged channels put lrelease's summary into readAll whichever stream it is written to.
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(VONU_LRELEASE), {ts, "-qm", dir.filePath("out.qm")});
        // Fails if lrelease cannot start or takes longer than 30 seconds.
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAll());
        // Every source must report exactly 152 finished messages and none unfinished.
        QVERIFY2(out.contains("(152 finished and 0 unfinished)"), qPrintable(out));
        // Any "ignored" in the report means lrelease skipped something in the source.
        QVERIFY2(!out.contains("ignored"), qPrintable(out));
    }

    // The language decides the catalogs; the form then reads the user's
    // language, and the toolkit's own dialogs too.
    void formInLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("column");
        // An empty value also covers catalogs that load but have no entry for the toolkit's Cancel
        // button.
        QTest::addColumn<QString>("qtCancel");  // the toolkit's "Cancel"; empty: no entry
        QTest::newRow("zh_CN") << "zh_CN" << int(Chinese) << QStringLiteral("取消");
        // Territory does not matter: Taiwan and Hong Kong read the same Chinese catalogs as the
        // mainland.
        QTest::newRow("zh_TW") << "zh_TW" << int(Chinese) << QStringLiteral("取消");
        QTest::newRow("zh_HK") << "zh_HK" << int(Chinese) << QStringLiteral("取消");
        QTest::newRow("ru_RU") << "ru_RU" << int(Russian) << QStringLiteral("Отмена");
        QTest::newRow("en_US") << "en_US" << int(English) << QString();
        // A language without its own catalogs, such as German, gets the English texts and no
        // toolkit translation.
        QTest::newRow("de_DE") << "de_DE" << int(English) << QString();
        QTest::newRow("C") << "C" << int(English) << QString();
    }
    void formInLanguage()
    {
        QFETCH(QString, locale);
        QFETCH(int, column);
        QFETCH(QString, qtCancel);
        // Only the language of the locale reaches forLanguage, which is why the three Chinese
        // territories land on one catalog pair.
        const ScanCatalogs catalogs = ScanCatalogs::forLanguage(QLocale(locale).language());
        QTranslator app, qt;
        // Both catalogs must load in every language, the English rows included, so forLanguage has
        // to name a loadable file even where it holds no toolkit entries.
        QVERIFY2(app.load(catalogs.application), qPrintable(catalogs.application));
        QVERIFY2(qt.load(catalogs.qt), qPrintable(catalogs.qt));
        // Checked directly on the toolkit catalog before installation; for English rows the
        // missing entry yields an empty string, matching the empty expected value.
        QCOMPARE(qt.translate("QPlatformTheme", "Cancel"), qtCancel);
        // Installed before setupUi, whose retranslateUi reads the installed translators; the
        // later-installed toolkit catalog is searched first.
        QCoreApplication::installTranslator(&app);
        QCoreApplication::installTranslator(&qt);

        QMainWindow w;
        Ui_MainWindow ui;
        ui.setupUi(&w);
        int shown = 0;
        for (const FormText &t : m_texts) {
            for (const QString &name : t.objects) {
                // findChild searches only children, so the form's own name stands for the window
                // itself.
                QObject *o = name == "MainWindow" ? &w : w.findChild<QObject *>(name);
                QVERIFY2(o, qPrintable(name));
                // The "PushButton" source has no entry in any catalog, so its widget keeps the
                // untranslated source text.
                const QString want = t.source == "PushButton" ? t.source : expectedText(t, Column(column));
                QCOMPARE(o->property(t.property.toLatin1()).toString(), want);
                ++shown;
            }
        }
        // 53 object and property pairs across all rows; sourceTexts in the form test expects the
        // same number of listed objects.
        QCOMPARE(shown, 53);
        // The unit item reads "mm" in every language.
        QCOMPARE(ui.cbx_paperUnit->itemText(0), QStringLiteral("mm"));

        // Removed in reverse order of installation so the next data row starts with only its own
        // catalogs.
        QCoreApplication::removeTranslator(&qt);
        QCoreApplication::removeTranslator(&app);
    }
};

QTEST_MAIN(TestScanCatalogs)
#include "tst_scancatalogs.moc"
