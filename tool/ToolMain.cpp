#include "ToolMain.h"

#include "GlobalLogger.h"
#include "InstanceCheck.h"
#include "ToolLanguage.h"
#include "VonuPrinterToolWidget.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTranslator>

#include <memory>

static void initCatalogResources()
{
    Q_INIT_RESOURCE(translations);
}

// Chinese runs the title and the sentence together; the other languages
// need a blank between them, which one catalog brings and another does not.
static QString runningNotice()
{
    const QString title = APP_TITLE_NAME();
    const QString sentence = QCoreApplication::translate("App", "已经处于运行中！");
    const bool seamBlank = (!title.isEmpty() && title.back().isSpace())
        || (!sentence.isEmpty() && sentence.front().isSpace());
    const bool han = !sentence.isEmpty() && sentence.front().script() == QChar::Script_Han;
    return (seamBlank || han) ? title + sentence : title + QLatin1Char(' ') + sentence;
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
        VONU_LOG_INFO("another instance runs for this user: notice shown, ending");
        QMessageBox box(QMessageBox::Information, APP_TITLE_NAME(), runningNotice(), QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("App", "确  定"));
        box.exec();
        return 0;
    }

    auto window = std::make_unique<VonuPrinterToolWidget>(nullptr);
    // Without a tray host nothing could bring a hidden window back.
    const bool hide = CheckIsHide(argc, argv);
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();
    if (hide && !tray)
        VONU_LOG_INFO("no system tray: the window shows although -hide was given");
    if (hide && tray)
        window->hide();
    else
        window->show();
    const int result = QApplication::exec();
    window.reset();
    return result;
}
