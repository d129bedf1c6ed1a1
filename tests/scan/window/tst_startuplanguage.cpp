// The start-up language table: catalogs and font by the locale's language.
#include <QFontDatabase>
#include <QtTest>

#include "ScriptedDialogs.h"
#include "StartupLanguage.h"

// Data-driven test: each row from rows_data is run once through rows.
class TestStartupLanguage : public QObject
{
    Q_OBJECT

private slots:
    void rows_data();
    void rows();
};

void TestStartupLanguage::rows_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("qt");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");
    // The embedded CJK font's family, whatever file the build embedded.
    const QString cjk = QStringLiteral("<embedded>");
    // Only the language reaches forLanguage, so zh_TW and zh_HK get the same Chinese catalogs and
    // font as zh_CN.
    QTest::newRow("zh_CN") << "zh_CN" << ":/setting/ui.qm" << ":/setting/qt_zh_CN.qm" << cjk << 18;
    QTest::newRow("zh_TW") << "zh_TW" << ":/setting/ui.qm" << ":/setting/qt_zh_CN.qm" << cjk << 18;
    QTest::newRow("zh_HK") << "zh_HK" << ":/setting/ui.qm" << ":/setting/qt_zh_CN.qm" << cjk << 18;
    QTest::newRow("ru_RU") << "ru_RU" << ":/setting/ui_ru.qm" << ":/setting/qtbase_ru.qm" << "DejaVu Sans" << 10;
    // German has no entry of its own, so it falls back to the English catalogs and font, as do
    // en_TW and the C locale.
    QTest::newRow("de_DE") << "de_DE" << ":/setting/ui_en.qm" << ":/setting/qtbase_en.qm" << "sans-serif" << 14;
    QTest::newRow("en_TW") << "en_TW" << ":/setting/ui_en.qm" << ":/setting/qtbase_en.qm" << "sans-serif" << 14;
    QTest::newRow("C") << "C" << ":/setting/ui_en.qm" << ":/setting/qtbase_en.qm" << "sans-serif" << 14;
}

void TestStartupLanguage::rows()
{
    QFETCH(QString, locale);
    QFETCH(QString, application);
    QFETCH(QString, qt);
    QFETCH(QString, family);
    QFETCH(int, pixels);
    // Kept alive across forLanguage so that any message box it raises is collected in
    // messageBoxes.
    ScriptedDialogs dialogs;
    const StartupLanguage chosen = StartupLanguage::forLanguage(QLocale(locale).language());
    QCOMPARE(chosen.catalogs.application, application);
    QCOMPARE(chosen.catalogs.qt, qt);
    // Matching names is not enough: each catalog must exist in the resources.
    QVERIFY(QFile::exists(application));
    QVERIFY(QFile::exists(qt));
    QCOMPARE(chosen.font.pixelSize(), pixels);
    if (family == QLatin1String("<embedded>")) {
        // Registering the compiled-in font works, so no fallback and no box.
        QVERIFY(dialogs.messageBoxes.isEmpty());
        // Font id 0 is the first font this process registered, so this holds only if the embedded
        // font was registered first.
        QVERIFY(QFontDatabase::applicationFontFamilies(0).contains(chosen.font.family()));
    } else {
        QCOMPARE(chosen.font.family(), family);
    }
}

QTEST_MAIN(TestStartupLanguage)
#include "tst_startuplanguage.moc"
