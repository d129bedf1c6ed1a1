// scanApp: one instance per machine, the language and font of the system
// locale, the window, the style sheet.
#include "AsideEmptier.h"
#include "MainWindow.h"
#include "ScanStyleSheet.h"
#include "StartupCheck.h"
#include "StartupLanguage.h"
#include "VonuPaths.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <memory>
#include <unistd.h>

int main(int argc, char *argv[])
{
    const StartupCheck check = StartupCheck::run();
    const int status = check.outcome() == StartupCheck::Refused ? 1 : 0;
    if (check.outcome() != StartupCheck::Go) {
        // Always said, also where no box can show; no catalog is loaded yet.
        std::fprintf(stderr, "scanApp: %s\n", check.message().toLocal8Bit().constData());
        if (!check.tellsInBox() || !StartupCheck::canShowBox())
            return status;
    }

    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/new/resource/Vonu_Scan_Logo.ico")));
    installStartupLanguage(app);
    if (check.outcome() != StartupCheck::Go) {
        check.showBox();
        return status;
    }

    MainWindow window;
    window.show();
    app.setStyleSheet(ScanStyleSheet::application());
    // Root's housekeeping once the window is up, off its thread; stopped
    // and joined at exit, before the window goes.
    std::unique_ptr<AsideEmptier> emptier;
    if (::geteuid() == 0)
        emptier = std::make_unique<AsideEmptier>(VonuPaths::path(QStringLiteral("scan")));
    return app.exec();
}
