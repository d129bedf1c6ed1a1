// scanApp: one instance per machine, the language and font of the system
// locale, the window, the style sheet.
#include "MainWindow.h"
#include "ScanStyleSheet.h"
#include "StartupCheck.h"
#include "StartupLanguage.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>

int main(int argc, char *argv[])
{
    const StartupCheck check = StartupCheck::run();
    if (check.outcome() != StartupCheck::Go) {
        // Always said, also where no box can show; no catalog is loaded yet.
        std::fprintf(stderr, "scanApp: %s\n", check.message().toLocal8Bit().constData());
        if (check.outcome() == StartupCheck::AnotherInstance)
            return 0;
        if (!StartupCheck::canShowBox())
            return 1;
    }

    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/new/resource/Vonu_Scan_Logo.ico")));
    installStartupLanguage(app);
    if (check.outcome() == StartupCheck::Refused) {
        check.showBox();
        return 1;
    }

    MainWindow window;
    window.show();
    app.setStyleSheet(ScanStyleSheet::application());
    return app.exec();
}
