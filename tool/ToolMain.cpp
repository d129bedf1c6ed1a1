#include "ToolMain.h"

#include "GlobalLogger.h"
#include "InstanceCheck.h"
#include "ToolLanguage.h"
#include "VonuPrinterToolWidget.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <memory>

static void initCatalogResources()
{
    Q_INIT_RESOURCE(translations);
}

int RunPrintAssistant(int argc, char **argv)
{
    initCatalogResources();
    QTranslator qtTranslator;
    QTranslator appTranslator;
    g_language = ToolLanguage::languageFor(QLocale().language());
    qtTranslator.load(ToolLanguage::qtCatalog(g_language));
    appTranslator.load(ToolLanguage::appCatalog(g_language));
    // Installed last is asked first: Qt's own texts, then ours. Each
    // translator leaves the application again when it goes out of scope.
    QCoreApplication::installTranslator(&appTranslator);
    QCoreApplication::installTranslator(&qtTranslator);

    if (initGlobalLogger(Monitor) != 0)
        return -1;

    if (CheckIsRunning()) {
        QMessageBox box(QMessageBox::Information, APP_TITLE_NAME(),
                        APP_TITLE_NAME() + QCoreApplication::translate("App", "已经处于运行中！"),
                        QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("App", "确  定"));
        box.exec();
        return 0;
    }

    auto window = std::make_unique<VonuPrinterToolWidget>(nullptr);
    if (CheckIsHide(argc, argv))
        window->hide();
    else
        window->show();
    const int result = QApplication::exec();
    window.reset();
    return result;
}
