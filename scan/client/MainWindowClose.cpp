// Whether the scan window may close.
#include "MainWindow.h"

#include "DialogRequests.h"
#include "Dialogs.h"
#include "VonuScanSDK.h"
#include "ui_MainWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (ui->cover_widget->isVisible() && keepScanDialogShown && imageprocess.getImageCount() > 0) {
        event->ignore();
        return;
    }
    // A running recognition uses the pages: the window stays until it ends.
    if (pScanSDK->isRunning() || ocrThread) {
        event->ignore();
        return;
    }
    if (imageprocess.getImageCount() > 0 && ui->widget_imageProcess->isVisible()) {
        MessageBoxRequest box;
        box.parent = this;
        box.icon = QMessageBox::Question;
        box.title = tr(" ");
        box.text = tr("save before quit?");
        box.buttons = {{QMessageBox::Yes, QString()}, {QMessageBox::No, QString()}};
        if (Dialogs::messageBox(box) == QMessageBox::Yes) {
            on_btn_widget_imageprocess_saveAs_clicked();
            while (!saveAsFinished)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            // A failed save keeps the pages and the window.
            if (saveAsFailed) {
                event->ignore();
                return;
            }
        }
    }
    event->accept();
}
