// Whether the scan window may close, and whether scanned pages may go.
#include "MainWindow.h"

#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (ui->cover_widget->isVisibleTo(this) && keepScanDialogShown && imageprocess.getImageCount() > 0) {
        event->ignore();
        return;
    }
    // A running recognition uses the pages: the window stays until it ends.
    if (pScanSDK->isRunning() || ocrThread) {
        event->ignore();
        return;
    }
    if (!heldPagesMayGo()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MainWindow::heldPagesMayGo()
{
    // Whatever panel shows them (or none does), scanned pages are asked about.
    if (!holdsScannedPages())
        return true;
    if (!askYesNo(QMessageBox::Question, tr(" "), tr("save before quit?")))
        return true;
    on_btn_widget_imageprocess_saveAs_clicked();
    while (!saveAsFinished)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
    // A failed save, or a file dialog cancelled after the user asked to
    // save, keeps the pages.
    return !saveAsFailed && !holdsScannedPages();
}
