// The windows on a real X server (Xvfb): geometry scaled by the desktop
// width, and, with VONU_SCREENSHOT_DIR set, screenshots of the printer window
// in the three languages.
#include "AppSetting.h"
#include "DesktopScale.h"
#include "GlobalLogger.h"
#include "ToolLanguage.h"
#include "ToolTestRoot.h"
#include "VonuPrinterToolWidget.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTranslator>
#include <QtTest>

// Checks the printer tool's main window and settings dialog on a live display. initTestCase fills
// a ToolTestRoot with three printers and a status reply for each. window() then runs once per
// language row: it installs that language's catalogs, builds the widgets and compares their sizes,
// position and table geometry with the values expected for the desktop width. When
// VONU_SCREENSHOT_DIR is set, it also shows the window, waits for the table to fill and saves a
// picture.
static void initCatalogs()
{
    // Registers the compiled-in translations resource so the catalog paths from ToolLanguage can
    // be loaded; this must happen before window() loads any catalog.
    Q_INIT_RESOURCE(translations);
}

class TestScreen : public QObject
{
    Q_OBJECT

    ToolTestRoot m_root;

private slots:
    void initTestCase()
    {
        initCatalogs();
        m_root.activate();
        const TestPrinter office{"Office", "Vonu VP4095", 1, "VP4095?serial=AA01"};
        const TestPrinter lab{"Lab", "Vonu VP4001", 2, "10.0.0.7"};
        const TestPrinter ink{"Ink", "Vonu TI2001", 1, "TI2001?serial=BB02"};
        // Three printers go in, which is why window() later waits for exactly three table rows.
        m_root.writeList({office, lab, ink});
        TestReply printing;
        printing.rawStatus = 16;
        printing.warnings = {0x110D};
        printing.toner = QByteArray("\x21\x34", 2);
        m_root.writeStatus(office, printing);
        TestReply cover;
        cover.errors = {0x1106};
        cover.toner = QByteArray("\x0F\xA0", 2);
        m_root.writeStatus(lab, cover);
        // window() waits on this third printer's status cell, row 2 column 3, until it shows
        // something other than the offline text.
        TestReply inks;
        inks.toner = QByteArray("\x50\x32\x14\x00", 4);
        m_root.writeStatus(ink, inks);
    }

    void window_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("tag");
        // The integer is the language index given to g_language and ToolLanguage; the tag only
        // names the screenshot file.
        QTest::newRow("Chinese") << 0 << "zh_CN";
        QTest::newRow("English") << 2 << "en";
        QTest::newRow("Russian") << 1 << "ru";
    }

    void window()
    {
        QFETCH(int, language);
        QFETCH(QString, tag);
        const int desktop = DesktopScale::desktopWidth();
        // Only two layouts are expected: unscaled up to 1920 pixels, and doubled at 3840; any
        // other width would need other numbers below.
        QVERIFY2(desktop == 3840 || desktop <= 1920, "run on a 3840 or at most 1920 pixel wide screen");
        const bool wide = desktop == 3840;

        g_language = language;
        QTranslator qt, app;
        QVERIFY(qt.load(ToolLanguage::qtCatalog(language)));
        QVERIFY(app.load(ToolLanguage::appCatalog(language)));
        // Qt searches the most recently installed translator first, so the Qt catalog is consulted
        // before the application's; both remove themselves when these locals are destroyed at the
        // end of the row.
        QCoreApplication::installTranslator(&app);
        QCoreApplication::installTranslator(&qt);

        VonuPrinterToolWidget w;
        auto *table = w.findChild<QTableWidget *>("tableDeviceManage");
        QCOMPARE(w.size(), wide ? QSize(1200, 600) : QSize(600, 300));
        // The window is centred, e.g. on a 1920 by 1080 desktop the 600 by 300 window sits at
        // (660, 390).
        QCOMPARE(w.pos(), QPoint((desktop - w.width()) / 2, (DesktopScale::desktopHeight() - w.height()) / 2));
        if (language == 0) {
            QCOMPARE(table->geometry(), wide ? QRect(40, 40, 1120, 520) : QRect(20, 20, 560, 260));
            // Wide widths are exactly twice the narrow ones, e.g. 85 becomes 170 for the third
            // column.
            const QList<int> widths = wide ? QList<int>{240, 300, 170} : QList<int>{120, 150, 85};
            for (int c = 0; c < 3; ++c)
                QCOMPARE(table->columnWidth(c), widths.at(c));
        } else {
            // Other languages keep the form's table, even on a wide desktop.
            QCOMPARE(table->geometry(), QRect(20, 20, 560, 260));
        }

        AppSetting settings;
        QCOMPARE(settings.size(), wide ? QSize(800, 600) : QSize(400, 300));
        QCOMPARE(settings.findChild<QCheckBox *>("checkBoxAutoStart")->geometry(),
                 wide ? QRect(140, 120, 400, 50) : QRect(70, 60, 200, 25));

        const QString shots = qEnvironmentVariable("VONU_SCREENSHOT_DIR");
        // Without the variable the row ends after the geometry checks and no window is ever shown.
        if (!shots.isEmpty()) {
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            // Polled for up to 8 seconds because the rows need not be filled by the time the
            // window is exposed.
            QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), 3, 8000);
            // The null check comes first because item() returns null for a cell that has no item
            // yet.
            QTRY_VERIFY_WITH_TIMEOUT(table->item(2, 3) && table->item(2, 3)->text()
                                         != offlineText(),
                                     8000);
            QTest::qWait(300);
            // grab() renders the widget into a pixmap; the file name carries the row's tag, e.g.
            // vonuM9T4Tool-ru.png.
            QVERIFY(w.grab().save(shots + "/vonuM9T4Tool-" + tag + ".png"));
        }
    }

private:
    static QString offlineText()
    {
        // Builds the whole status text table and returns the text column of the StatusOffline row.
        QString table[PrinterTextTables::kStatusRows][2];
        PrinterTextTables::FillStatusTable(table);
        return table[StatusOffline][PrinterTextTables::kTextColumn];
    }
};

// Creates the application and runs the private slots: initTestCase once, then window() once for
// each row of window_data.
QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
