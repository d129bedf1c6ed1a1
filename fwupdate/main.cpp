/*
 * Starts the updater. It installs the program's and Qt's catalogs for the system language, starts
 * the global logger and shows the main window. If the logger fails to start, the program ends with
 * -1 before any window appears.
 */
#include "GlobalLogger.h"
#include "UpdaterCatalogs.h"
#include "Widget.h"

#include <QApplication>
#include <QLocale>
#include <QTranslator>

static GlobalLoggerInit s_loggerInit(Monitor);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);

    QTranslator appTranslator;
    QTranslator qtTranslator;
    const QLocale::Language language = QLocale().language();
    appTranslator.load(UpdaterCatalogs::appCatalog(language));
    qtTranslator.load(UpdaterCatalogs::qtCatalog(language));
    app.installTranslator(&appTranslator);
    app.installTranslator(&qtTranslator);

    if (initGlobalLogger(Monitor) != 0)
        return -1;

    Widget w;
    w.show();
    return app.exec();
}
