// The scan job's side of the engine's signals: pages into the page list,
// the job's end and errors to the window.
#include "MainWindow.h"

#include "ui_MainWindow.h"

void MainWindow::onErrCallback(int code)
{
    scanning = false;
    emit callbackWasErr(code);
}

void MainWindow::onScanPageCompleteCallback(QString path, int width, int height)
{
    emit loadPicSignal(path, width, height);
}

void MainWindow::onScanPageProgressCallback(int)
{
    // The cover follows the timed estimate, not the bytes read.
}

void MainWindow::onScanJobCompleteCallback()
{
    scanning = false;
    emit scanFinished();
}

void MainWindow::scanFinishedslot()
{
    emit closeDialog();
}

void MainWindow::scanPreview()
{
}

void MainWindow::loadPic(QString path, int width, int height)
{
    if (!path.isEmpty())
        imageprocess.appendRGBDataImage(path.toStdString(), width, height);
}

void MainWindow::slotScanProgressCtrlUpdate(int percent)
{
    ui->pgb_scanProgress->setValue(percent);
}
