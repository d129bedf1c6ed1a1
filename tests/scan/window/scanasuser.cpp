// One flatbed scan in the scan window, as whoever runs this program (the
// two-user test starts it as a second unprivileged user through setpriv).
// The install root and the stand-in's script come from the environment.
// Arguments: the index of the scanner to scan from and its model, and
// optionally "modal": boxes are then answered as a real modal box is, with a
// loop of their own that lasts until the first listing has ended. Prints one
// line per message box ("box: TEXT"), the page count ("pages: N"), how many
// pages have their picture ("shown: N") and whether the page panel is up
// ("panel: shown" or "panel: hidden"); exit 0 once the job has ended, 2 when
// the window found no scanners, 3 when it hung.
#include "MainWindow.h"
#include "ScanWindowTest.h"
#include "ScriptedDialogs.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

class ModalDialogs : public ScriptedDialogs
{
public:
    int answerMessageBox(const MessageBoxRequest &request) override
    {
        QElapsedTimer clock;
        clock.start();
        const auto listed = [] {
            const MainWindow *window = MainWindow::getInstancePtr();
            return window && !window->vDevices.empty() && !window->findingDevices;
        };
        while (!listed() && clock.elapsed() < 10000)
            QTest::qWait(50);
        return ScriptedDialogs::answerMessageBox(request);
    }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s INDEX MODEL\n", argv[0]);
        return 64;
    }
    const int device = QByteArray(argv[1]).toInt();
    const QString model = QString::fromUtf8(argv[2]);
    const bool modal = argc > 3 && qstrcmp(argv[3], "modal") == 0;
    const std::unique_ptr<ScriptedDialogs> answers(modal ? new ModalDialogs : new ScriptedDialogs);
    const ScriptedDialogs &dialogs = *answers;
    MainWindow *window = showListedWindow(2);
    if (!window)
        return 2;
    window->ui->cbx_scanners->setCurrentIndex(device);
    QElapsedTimer clock;
    clock.start();
    while (window->currentModel != model && clock.elapsed() < 10000)
        QTest::qWait(50);
    window->ui->cbx_scanSource->setCurrentIndex(0);
    QTest::mouseClick(window->ui->pb_scan, Qt::LeftButton);
    clock.restart();
    while ((window->scanning || window->pScanSDK->isRunning()) && clock.elapsed() < 20000)
        QTest::qWait(50);
    QTest::qWait(100);
    const bool ended = !window->scanning && !window->pScanSDK->isRunning();
    for (const MessageBoxRequest &box : dialogs.messageBoxes)
        std::printf("box: %s\n", box.text.toUtf8().constData());
    const int pages = window->imageprocess.getImageCount();
    std::printf("pages: %d\n", pages);
    int shown = 0;
    for (int i = 0; i < pages; ++i) {
        QImage *image = window->imageprocess.getShowImage(i, 100, 100, vonu::VONU_COLOR_COLOR);
        shown += image ? 1 : 0;
        window->imageprocess.endImage(image);
    }
    std::printf("shown: %d\n", shown);
    std::printf("panel: %s\n", window->ui->widget_imageProcess->isVisible() ? "shown" : "hidden");
    std::fflush(stdout);
    delete window;
    return ended ? 0 : 3;
}
