// scanApp: one instance per machine, the language and font of the system
// locale, the window, the style sheet.
#include "MainWindow.h"
#include "ScanStyleSheet.h"
#include "SingleInstance.h"
#include "StartupLanguage.h"
#include "VonuPaths.h"

#include <QApplication>
#include <QDebug>
#include <QFile>
#include <QIcon>
#include <QLocale>
#include <QTranslator>

int main(int argc, char *argv[])
{
    if (already_running(QFile::encodeName(VonuPaths::path(QStringLiteral("scan/vonudaemon.pid"))).constData()))
        return 0;

    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/new/resource/Vonu_Scan_Logo.ico")));

    QTranslator appTranslator;
    QTranslator qtTranslator;
    const QLocale locale;
    qDebug() << "Language:" << locale.language();
    const StartupLanguage language = StartupLanguage::forLanguage(locale.language());
    appTranslator.load(language.catalogs.application);
    qtTranslator.load(language.catalogs.qt);
    QApplication::setFont(language.font);
    app.installTranslator(&appTranslator);
    app.installTranslator(&qtTranslator);

    MainWindow window;
    window.show();
    app.setStyleSheet(ScanStyleSheet::application());
    return app.exec();
}
