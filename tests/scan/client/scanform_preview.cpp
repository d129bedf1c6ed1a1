// Shows the bare scan window form the way the program starts it (catalogs
// and font by the system locale, then the style sheet) and saves a picture
// of the screen, for looking at under xvfb-run:
//   vonu-scanform-preview <out.png> [bare|advanced|pages|cover]
#include "KeptHidden.h"
#include "ScanCatalogs.h"
#include "ScanStyleSheet.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The output picture path is required; the panel argument defaults to bare.
    if (args.size() < 2) {
        qWarning("usage: %s <out.png> [bare|advanced|pages|cover]", argv[0]);
        return 2;
    }
    const QString panel = args.value(2, "bare");

    app.setWindowIcon(QIcon(":/new/resource/Vonu_Scan_Logo.ico"));
    // The system locale's language picks both the catalogs and the font below.
    const QLocale::Language language = QLocale().language();
    const ScanCatalogs catalogs = ScanCatalogs::forLanguage(language);
    QTranslator appTr, qtTr;
    appTr.load(catalogs.application);
    qtTr.load(catalogs.qt);
    QFont font;
    if (language == QLocale::Chinese) {
        // If the bundled font fails to register, the default family stays, but the 18-pixel size
        // is still applied.
        const int id = QFontDatabase::addApplicationFont(":/setting/resource/SIMHEI.TTF");
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty())
            font = QFont(families.first());
        font.setPixelSize(18);
    } else if (language == QLocale::Russian) {
        font.setFamily("DejaVu Sans");
        font.setPixelSize(10);
    } else {
        font.setFamily("sans-serif");
        font.setPixelSize(14);
    }
    app.setFont(font);
    // Installed before setupUi, whose retranslation then picks up the catalogs from the start.
    app.installTranslator(&appTr);
    app.installTranslator(&qtTr);

    QMainWindow window;
    Ui_MainWindow ui;
    ui.setupUi(&window);
    // keptHiddenByWindow also matches descendants of the listed widgets, so whole subtrees are
    // hidden.
    for (QWidget *child : window.findChildren<QWidget *>()) {
        if (keptHiddenByWindow(child))
            child->hide();
    }
    // Any panel other than bare hides the main frame and shows only the chosen panel. The cover
    // panel shows the main frame again.
    if (panel != "bare") {
        ui.widget_mainFrame->setVisible(false);
        ui.cover_widget->setVisible(panel == "cover");
        ui.wgt_advancedSettings->setVisible(panel == "advanced");
        ui.widget_imageProcess->setVisible(panel == "pages");
        if (panel == "cover")
            ui.widget_mainFrame->setVisible(true);
    }
    window.show();
    // The style sheet is applied after show, matching the order the program uses at start.
    app.setStyleSheet(ScanStyleSheet::application());

    int status = 1;
    // The 800 ms delay lets the window map and paint under Xvfb before the grab. Status stays 1
    // unless the picture is saved, and quit ends exec.
    QTimer::singleShot(800, [&] {
        const QPixmap shot = window.screen()->grabWindow(window.winId());
        status = shot.save(args.at(1)) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
