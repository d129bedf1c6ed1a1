// One Save in the scan window, as whoever runs this program (the
// several-user tests start it as another user, or as root, through
// setpriv). The install root and the stand-in's script come from the
// environment, the default save folder from HOME.
// Argument: the save folder as the shared profile would give it. Saves one
// drawn page as JPEG under the name "scan" and prints one line per message
// box ("box: TEXT"), the save folder the window ends with ("folder: PATH")
// and the pages left ("pages: N"); exit 0, 2 when the window did not list
// the script's two scanners.
#include "MainWindow.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 64;
    }
    ScriptedDialogs dialogs;
    // The stand-in's script lists two devices, as for vonu-scanasuser.
    MainWindow *window = showListedWindow(2);
    if (!window)
        return 2;
    QImage page(600, 200, QImage::Format_RGB888);
    page.fill(Qt::white);
    window->imageprocess.appendImage(&page);
    window->imageprocess.setImageFormat(vonu::VONU_IMAGE_JPG);
    window->ui->txt_saveFilePath->setText(QFile::decodeName(argv[1]));
    window->ui->txt_saveFlieName->setText(QStringLiteral("scan"));
    window->ui->widget_mainFrame->hide();
    window->ui->widget_imageProcess->show();
    window->ui->btn_widget_imageprocess_save->click();
    for (const MessageBoxRequest &box : dialogs.messageBoxes)
        std::printf("box: %s\n", box.text.toUtf8().constData());
    std::printf("folder: %s\n", window->ui->txt_saveFilePath->text().toUtf8().constData());
    std::printf("pages: %d\n", window->imageprocess.getImageCount());
    std::fflush(stdout);
    delete window;
    return 0;
}
