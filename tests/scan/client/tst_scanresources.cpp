// The compiled-in resources of the scanning application and its style
// sheets: every path with its stated size and form, the embedded font, and
// what the sheets do to real widgets.
#include "FormTexts.h"
#include "ImgDetailWidget.h"
#include "ScanStyleSheet.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QImageReader>
#include <QMainWindow>
#include <QMessageBox>
#include <QRawFont>
#include <QResource>
#include <QStyleOptionSpinBox>
#include <QTranslator>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Reads a whole resource or file into memory and returns an empty array when it cannot be opened,
// so callers get no error and must check the size or content themselves.
QByteArray resourceBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Counts the message elements of a translation source by streaming over its XML. Only start tags
// named message count, so nested or closing tags add nothing.
int tsMessages(const QString &path)
{
    QXmlStreamReader xml(resourceBytes(path));
    int n = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("message"))
            ++n;
    }
    // A malformed document gives -1 rather than the partial count, so a broken file can never
    // match an expected count.
    return xml.hasError() ? -1 : n;
}

// One style-sheet rule split at its braces: the text before the opening brace and the text between
// the braces.
struct Rule
{
    QString selector;
    QString declarations;
};

// Splits a sheet into rules by scanning for brace pairs from where the last rule ended. No
// whitespace is trimmed, so selectors compare exactly only for a sheet written without spaces
// between rules. Example: "A{x;}B{y;}" gives ("A", "x;") then ("B", "y;").
QList<Rule> parseRules(const QString &sheet)
{
    QList<Rule> rules;
    int at = 0;
    while (at < sheet.size()) {
        const int open = sheet.indexOf('{', at);
        const int close = sheet.indexOf('}', open);
        // Text after the last closing brace with no further brace pair ends the scan and is
        // dropped.
        if (open < 0 || close < 0)
            break;
        rules.append({sheet.mid(at, open - at), sheet.mid(open + 1, close - open - 1)});
        // The next selector starts right after the closing brace, so nothing between rules is
        // skipped or kept apart from the selector.
        at = close + 1;
    }
    return rules;
}

} // namespace

// Each slot checks one group of compiled-in resources or one effect of the style sheets. The
// widget tests set the application sheet and clear it again at the end, so later slots start from
// an unstyled application.
class TestScanResources : public QObject
{
    Q_OBJECT

private slots:
    // Data for pictures: one row per picture, plus a hover row for each entry marked twin. The
    // hover row expects the same size as its plain picture.
    void pictures_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QSize>("size");
        // Name, expected width and height, and whether a matching _hover picture exists.
        const struct { const char *name; int w, h; bool twin; } pics[] = {
            {"logo", 50, 50, false}, {"preview_bg", 267, 366, false},
            {"combo_btn", 22, 18, true}, {"slider_btn", 8, 17, true}, {"removeAll_btn", 18, 16, true},
            {"left_btn", 20, 16, true}, {"right_btn", 20, 16, true}, {"move_up_btn", 16, 16, true},
            {"move_down_btn", 16, 16, true}, {"ocr_btn", 29, 16, true}, {"changeBGALL_btn", 20, 16, true},
            {"elimBorder_btn", 20, 16, true}, {"viewDetail", 16, 16, false}, {"zoom_in", 34, 34, true},
            {"zoom_out", 34, 34, true}, {"roate90", 34, 34, true}, {"up", 9, 8, true}, {"down", 9, 8, true},
        };
        for (const auto &p : pics) {
            const QString base = QStringLiteral(":/new/resource/") + p.name;
            // Example: "left_btn" gives a row for ":/new/resource/left_btn.png" at 20x16 and, as a
            // twin, one for ":/new/resource/left_btn_hover.png" at 20x16.
            QTest::newRow(qPrintable(base)) << base + ".png" << QSize(p.w, p.h);
            if (p.twin)
                QTest::newRow(qPrintable(base + "_hover")) << base + "_hover.png" << QSize(p.w, p.h);
        }
    }
    void pictures()
    {
        QFETCH(QString, path);
        QFETCH(QSize, size);
        QImageReader reader(path);
        // The format is checked before reading, so a file of another format under a .png name
        // fails here rather than at the size check.
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage img = reader.read();
        // On a failed read the reader's own error text is shown in the failure message.
        QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(img.size(), size);
        // Every picture must carry alpha, because the buttons draw it over whatever lies beneath.
        QVERIFY(img.hasAlphaChannel());
    }

    void hoverTwinDiffers()
    {
        const QImage plain(":/new/resource/left_btn.png");
        const QImage hover(":/new/resource/left_btn_hover.png");
        // The two states must differ in content, not only in file name.
        QVERIFY(plain != hover);
        QCOMPARE(qAlpha(plain.pixel(0, 0)), 0);     // gray symbol on a transparent ground
        QVERIFY(qAlpha(hover.pixel(10, 1)) > 200);  // white symbol on a dark tile
    }

    // Seven sizes in one container, read back by Qt's own icon reader.
    void applicationIcon()
    {
        // The icon container is read frame by frame through Qt's image reader.
        QImageReader reader(":/new/resource/Vonu_Scan_Logo.ico");
        QCOMPARE(reader.format(), QByteArray("ico"));
        QCOMPARE(reader.imageCount(), 7);
        QSet<int> sizes;
        // Each frame is visited by index, and every one must be square and between 16 and 128
        // pixels wide.
        for (int i = 0; i < 7; ++i) {
            QVERIFY(reader.jumpToImage(i));
            const QImage img = reader.read();
            QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(img.width(), img.height());
            QVERIFY(img.width() >= 16 && img.width() <= 128);
            QVERIFY(img.hasAlphaChannel());
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);  // the mask keeps the rounded corners clear
            // The centre must be fully opaque, so a frame that is transparent throughout fails.
            QCOMPARE(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 255);
            sizes << img.width();
        }
        // Collecting the widths in a set makes duplicates collapse, so seven entries prove seven
        // distinct sizes.
        QCOMPARE(sizes.size(), 7);
        QVERIFY(sizes.contains(16) && sizes.contains(128));
        // The file must also load as a QIcon, the form in which it is used as a window icon.
        QVERIFY(!QIcon(":/new/resource/Vonu_Scan_Logo.ico").isNull());
    }

    void catalogs_data()
    {
        QTest::addColumn<QString>("path");
        // Whether the loaded catalog is expected to hold no translations at all.
        QTest::addColumn<bool>("empty");
        QTest::newRow("ui.qm") << ":/setting/ui.qm" << false;
        QTest::newRow("ui_en.qm") << ":/setting/ui_en.qm" << false;
        QTest::newRow("ui_ru.qm") << ":/setting/ui_ru.qm" << false;
        QTest::newRow("osmira_ui.qm") << ":/setting/osmira_ui.qm" << false;
        QTest::newRow("qt_zh_CN.qm") << ":/setting/qt_zh_CN.qm" << false;
        QTest::newRow("qtbase_ru.qm") << ":/setting/qtbase_ru.qm" << false;
        // This catalog loads but is expected to be empty.
        QTest::newRow("qtbase_en.qm") << ":/setting/qtbase_en.qm" << true;
    }
    void catalogs()
    {
        QFETCH(QString, path);
        QFETCH(bool, empty);
        QTranslator tr;
        // A load failure stops the row before emptiness is compared.
        QVERIFY(tr.load(path));
        QCOMPARE(tr.isEmpty(), empty);
    }

    // qt_zh_CN.qm holds the widgets' texts itself, not references to other files.
    void qtChineseSelfContained()
    {
        QTranslator tr;
        QVERIFY(tr.load(":/setting/qt_zh_CN.qm"));
        // Looked up by context and source text. A match shows the translation comes from this one
        // catalog.
        QCOMPARE(tr.translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
        QCOMPARE(tr.translate("QPlatformTheme", "OK"), QStringLiteral("确定"));
    }

    void translationSources_data()
    {
        QTest::addColumn<QString>("path");
        // Expected number of message entries in the source file.
        QTest::addColumn<int>("messages");
        QTest::newRow("ui.ts") << ":/setting/ui.ts" << 152;
        QTest::newRow("ui_en.ts") << ":/setting/ui_en.ts" << 152;
        QTest::newRow("ui_ru.ts") << ":/setting/ui_ru.ts" << 152;
        // This source holds fewer messages than the three ui sources.
        QTest::newRow("osmira_ui.ts") << ":/setting/osmira_ui.ts" << 148;
    }
    void translationSources()
    {
        QFETCH(QString, path);
        QFETCH(int, messages);
        // Any XML error makes tsMessages return -1, which never equals the expected count.
        QCOMPARE(tsMessages(path), messages);
        // The sources must be stored compressed inside the resource data.
        QVERIFY(QResource(path).compressionAlgorithm() != QResource::NoCompression);
    }

    // Any TrueType font covering the Chinese interface texts; the family
    // name is the font's own.
    void embeddedFont()
    {
        const QByteArray data = resourceBytes(":/setting/resource/SIMHEI.TTF");
        // A size floor above one million bytes rules out a truncated or placeholder font file.
        QVERIFY(data.size() > 1000000);
        QCOMPARE(data.left(4), QByteArray("\x00\x01\x00\x00", 4));  // TrueType outlines
        // Registering from memory gives a font id of at least zero on success. That id is needed
        // to list families and to remove the font afterwards.
        const int id = QFontDatabase::addApplicationFontFromData(data);
        QVERIFY(id >= 0);
        QVERIFY(!QFontDatabase::applicationFontFamilies(id).isEmpty());
        // A raw font at pixel size 18 answers per-character coverage without going through the
        // font database.
        QRawFont raw(data, 18);
        QVERIFY(raw.isValid());
        QString missing;
        for (const FormText &t : loadFormTexts()) {
            for (const QChar c : t.chinese) {
                // Only characters above 0x2000 are checked, so ASCII letters, digits and common
                // punctuation in the Chinese texts are ignored.
                if (c.unicode() > 0x2000 && !raw.supportsCharacter(c))
                    missing += c;
            }
        }
        // All uncovered characters are gathered first, so a single failure lists every one of
        // them.
        QVERIFY2(missing.isEmpty(), qPrintable("not covered: " + missing));
        // Unregisters the font so it does not remain in the application's font database for later
        // slots.
        QFontDatabase::removeApplicationFont(id);
    }

    // The sheet's rules in their order, each picture it names compiled in.
    void applicationSheet()
    {
        const QString sheet = ScanStyleSheet::application();
        // parseRules keeps whitespace in selectors, so a sheet with line breaks would not match
        // the plain selector strings below.
        QVERIFY(!sheet.contains('\n'));
        const QList<Rule> rules = parseRules(sheet);
        QStringList selectors;
        for (const Rule &r : rules)
            selectors << r.selector;
        const QStringList expected = {
            "QComboBox", "VonuCombobox QAbstractItemView:item", "VonuCombobox QAbstractItemView:item:hover",
            "QComboBox:hover", "QComboBox:editable", "QComboBox::drop-down", "QComboBox::drop-down:hover",
            "QPushButton", "QPushButton:hover", "QPushButton:default", "QPushButton:focus",
            "#wgt_advancedSettings", "#wgt_commonTitle", "BgWidget", "QSpinBox,QDoubleSpinBox",
            "QSpinBox::up-button,QSpinBox::down-button,QDoubleSpinBox::up-button,QDoubleSpinBox::down-button",
            "QSlider::handle:horizontal", "QSlider::handle:horizontal:hover", "MyLabel", "MyLabel:HOVER",
            "#turnLeftBtn", "#turnLeftBtn:hover", "#turnRightBtn", "#turnRightBtn:hover", "#upperBtn",
            "#upperBtn:hover", "#downBtn", "#downBtn:hover", "#delete_current_page_btn",
            "#delete_current_page_btn:hover", "#pb_ocr", "#pb_ocr:hover", "#scalDown", "#scalDown:hover",
            "#scaleUp", "#scaleUp:hover", "#pb_changeBGAll", "#pb_changeBGAll:hover", "#pb_ElimBorder",
            "#pb_ElimBorder:hover", "#pb_viewDetail", "#roat90", "#roat90:hover", "QDialog",
            "QScrollBar:vertical", "QScrollBar::handle", "QScrollBar::handle:hover",
            "QScrollBar::add-line:vertical", "QScrollBar::sub-line:vertical", "QScrollBar::up-arrow:vertical",
            "QScrollBar::up-arrow:vertical:hover", "QScrollBar::down-arrow:vertical",
            "QScrollBar::down-arrow:vertical:hover", "#scrollAreaWidgetContents"};
        // Order matters as well as content: in Qt style sheets, a later rule of equal specificity
        // overrides an earlier one.
        QCOMPARE(selectors, expected);

        // Matches only resource paths starting with ":/", so urls outside the resource system are
        // neither checked nor counted.
        const QRegularExpression url("url\\((:/[^)]+)\\)");
        int urls = 0;
        // The counter advances once per match, so after the loop it equals the number of resource
        // urls in the sheet.
        for (auto m = url.globalMatch(sheet); m.hasNext(); ++urls) {
            const QString path = m.next().captured(1);
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
        // 33 urls, each of which must exist as a compiled-in file.
        QCOMPARE(urls, 33);
        // The first QComboBox rule is compared to its exact declaration text, spacing inside the
        // gradient included.
        QCOMPARE(rules.at(0).declarations,
                 QStringLiteral("height:20px;border:1px;background:qlineargradient(x1:1, y1: 0, x2: 1, y2: 1, "
                                "stop: 0 rgb(253,253,253) , stop: 1 rgb(203,203,203));color:rgb(80,80,80);"
                                "margin-top:1px;selection-background-color:rgb(153,153,153);"
                                "selection-color:rgb(255,255,255);"));
    }

    // Picture-button rules: border and transparency where marked, before the
    // picture.
    void pictureButtonRules_data()
    {
        // Selector of the rule to look up, exactly as parseRules returns it.
        QTest::addColumn<QString>("selector");
        // Full declaration text that rule must carry.
        QTest::addColumn<QString>("declarations");
        QTest::newRow("turn left") << "#turnLeftBtn" << "border:none;background-image:url(:/new/resource/left_btn.png);";
        QTest::newRow("turn left hover")
            << "#turnLeftBtn:hover" << "border:none;background-image:url(:/new/resource/left_btn_hover.png);";
        QTest::newRow("zoom out") << "#scalDown"
                                  << "border:none;background:rgba(255,255,255,0);"
                                     "background-image:url(:/new/resource/zoom_out.png);";
        QTest::newRow("zoom in hover") << "#scaleUp:hover"
                                       << "border:none;background:rgba(255,255,255,0);"
                                          "background-image:url(:/new/resource/zoom_in_hover.png);";
        // These rules set only a picture, with no border or transparency declarations.
        QTest::newRow("fill all") << "#pb_changeBGAll" << "background-image:url(:/new/resource/changeBGALL_btn.png);";
        QTest::newRow("fill all hover")
            << "#pb_changeBGAll:hover" << "background-image:url(:/new/resource/changeBGALL_btn_hover.png);";
        QTest::newRow("detail") << "#pb_viewDetail" << "border:none;background-image:url(:/new/resource/viewDetail.png);";
        QTest::newRow("rotate") << "#roat90"
                                << "border:none;background:rgba(255,255,255,0);"
                                   "background-image:url(:/new/resource/roate90.png);";
        QTest::newRow("rotate hover") << "#roat90:hover" << "border:none;background-image:url(:/new/resource/roate90_hover.png);";
    }
    void pictureButtonRules()
    {
        QFETCH(QString, selector);
        QFETCH(QString, declarations);
        // The first rule whose selector matches is checked and ends the row. A later rule with the
        // same selector is never reached.
        for (const Rule &r : parseRules(ScanStyleSheet::application())) {
            if (r.selector == selector) {
                QCOMPARE(r.declarations, declarations);
                return;
            }
        }
        // Reached only when no rule carries the selector.
        QFAIL("no such rule");
    }

    // Background pictures are drawn unscaled: each is as large as its button.
    void picturesFitTheirButtons()
    {
        QMainWindow w;
        Ui_MainWindow ui;
        ui.setupUi(&w);
        // Accepts only id selectors, optionally with :hover. "#pb_ocr:hover" then checks the hover
        // picture against the same button as "#pb_ocr".
        const QRegularExpression rule("^#(\\w+)(:hover)?$");
        const QRegularExpression picture("background-image:url\\(([^)]+)\\)");
        int checked = 0;
        for (const Rule &r : parseRules(ScanStyleSheet::application())) {
            const auto m = rule.match(r.selector);
            const auto p = picture.match(r.declarations);
            // Rules without an id selector or without a background picture are skipped.
            if (!m.hasMatch() || !p.hasMatch())
                continue;
            // The button is looked up by the object name captured from the selector.
            QPushButton *b = w.findChild<QPushButton *>(m.captured(1));
            if (!b)
                continue;  // a button of another dialog
            // The waste bin is the profile list's delete mark too, drawn at that size.
            const QSize want = b == ui.delete_current_page_btn ? QSize(18, 16) : b->size();
            QCOMPARE(QImage(p.captured(1)).size(), want);
            ++checked;
        }
        // Seventeen rules must reach a comparison, so a renamed button that is silently skipped
        // changes this count.
        QCOMPARE(checked, 17);
    }

    // No step arrows on any spin box.
    void spinBoxesHaveNoArrows()
    {
        // The sheet is applied to the whole application so that the spin boxes pick it up when
        // polished.
        qApp->setStyleSheet(ScanStyleSheet::application());
        QSpinBox spin;
        QDoubleSpinBox dspin;
        for (QAbstractSpinBox *s : {static_cast<QAbstractSpinBox *>(&spin), static_cast<QAbstractSpinBox *>(&dspin)}) {
            // A nonzero size gives the style a real rectangle to lay the sub-controls out in.
            s->resize(60, 20);
            s->ensurePolished();
            QStyleOptionSpinBox opt;
            opt.initFrom(s);
            // All sub-controls are requested, so a zero width comes from the sheet and not from a
            // missing request.
            opt.subControls = QStyle::SC_All;
            opt.buttonSymbols = s->buttonSymbols();
            for (auto sc : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown})
                QCOMPARE(s->style()->subControlRect(QStyle::CC_SpinBox, &opt, sc, s).width(), 0);
        }
        // Clears the sheet so later slots start unstyled.
        qApp->setStyleSheet(QString());
    }

    // Every dialog, message boxes included, is white with a black border.
    void dialogsWhiteWithBlackBorder()
    {
        qApp->setStyleSheet(ScanStyleSheet::application());
        QDialog plain;
        plain.resize(120, 80);
        QMessageBox box;
        // A non-empty text gives the message box content to lay out before it is grabbed.
        box.setText(" ");
        box.resize(200, 120);
        for (QDialog *d : {&plain, static_cast<QDialog *>(&box)}) {
            d->ensurePolished();
            const QImage img = d->grab().toImage();
            // Middle of the left edge and middle of the top edge must both be black border pixels.
            QCOMPARE(img.pixel(0, img.height() / 2), qRgb(0, 0, 0));
            QCOMPARE(img.pixel(img.width() / 2, 0), qRgb(0, 0, 0));
            // Two pixels in from the corner lies inside the border and must be white.
            QCOMPARE(img.pixel(2, 2), qRgb(255, 255, 255));
        }
        qApp->setStyleSheet(QString());
    }

    // The Cancel button of the main panel: gray text while disabled.
    void mainCancelSheets()
    {
        QMainWindow w;
        Ui_MainWindow ui;
        ui.setupUi(&w);
        ui.pb_mainCancel->setEnabled(false);
        // The widget's own sheet is applied after the state change and then polished, so its
        // palette reflects that sheet.
        ui.pb_mainCancel->setStyleSheet(ScanStyleSheet::mainCancel(false));
        ui.pb_mainCancel->ensurePolished();
        QCOMPARE(ui.pb_mainCancel->palette().color(QPalette::ButtonText), QColor("gray"));
        ui.pb_mainCancel->setEnabled(true);
        ui.pb_mainCancel->setStyleSheet(ScanStyleSheet::mainCancel(true));
        ui.pb_mainCancel->ensurePolished();
        QCOMPARE(ui.pb_mainCancel->palette().color(QPalette::ButtonText), QColor(80, 80, 80));
        // Both strings are also compared to their exact text.
        QCOMPARE(ScanStyleSheet::mainCancel(false), QStringLiteral("#pb_mainCancel{color:gray;}"));
        QCOMPARE(ScanStyleSheet::mainCancel(true), QStringLiteral("#pb_mainCancel{color:rgb(80,80,80);}"));
    }

    // The thumbnails lie on gray from the application sheet, in the page
    // panel and in the page viewer alike; the viewer's own light sheet is
    // for its list frame only.
    void thumbnailGround()
    {
        qApp->setStyleSheet(ScanStyleSheet::application());
        QMainWindow w;
        Ui_MainWindow ui;
        ui.setupUi(&w);
        // Hides the other panels so the image processing panel with the thumbnails is the one
        // shown.
        ui.widget_mainFrame->hide();
        ui.cover_widget->hide();
        ui.wgt_advancedSettings->hide();
        ui.widget_imageProcess->show();
        ImgDetailWidget viewer;
        // Gives the viewer a definite size before it is shown and grabbed.
        viewer.resize(600, 464);
        for (QWidget *top : {static_cast<QWidget *>(&w), static_cast<QWidget *>(&viewer)}) {
            top->show();
            // Grabbing needs an exposed window, otherwise the layout and the shot may be empty.
            QVERIFY(QTest::qWaitForWindowExposed(top));
            auto *contents = top->findChild<QWidget *>("scrollAreaWidgetContents");
            QVERIFY(contents && contents->isVisible());
            const QImage shot = top->grab().toImage();
            // Maps the centre of the thumbnail area into the top-level widget's coordinates to
            // sample the right pixel of the shot.
            const QPoint middle = contents->mapTo(top, contents->rect().center());
            QCOMPARE(QColor(shot.pixel(middle)), QColor("gray"));
        }
        // The list frame keeps the light color from the viewer's own sheet even though the
        // thumbnail ground is gray.
        QCOMPARE(QColor(viewer.findChild<QWidget *>("imageList")->palette().color(QPalette::Window)),
                 QColor(238, 238, 236));
        qApp->setStyleSheet(QString());
    }
};

// Creates the application object the widget tests need and runs every private slot in order.
QTEST_MAIN(TestScanResources)
#include "tst_scanresources.moc"
