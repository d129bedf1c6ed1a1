// The cover over the window: its reset, the searching and processing set-ups,
// and the error report of the scan job.
#include "MainWindow.h"

#include "BgWidget.h"
#include "DialogRequests.h"
#include "Dialogs.h"
#include "PaintingWidget.h"
#include "ui_MainWindow.h"

#include <QDebug>
#include <QTimer>

void MainWindow::initCoverWidget()
{
    ui->cover_widget->hide();
    QPushButton *const buttons[] = {ui->pb_coverLeft, ui->pb_coverBlock, ui->pb_coverRight_1, ui->pb_coverRight_2};
    for (QPushButton *button : buttons) {
        button->hide();
        disconnect(button, nullptr, this, nullptr);
        disconnect(this, nullptr, button, nullptr);
    }
    ui->pgb_scanProgress->hide();
    ui->cover_text_top->setText(QString());
    ui->cover_text_center->setText(QString());
    ui->cover_text_bottom->setText(QString());
}

void MainWindow::genWaitingDialog()
{
    initCoverWidget();
    ui->cover_text_center->setText(tr("Find Dev......"));
}

void MainWindow::showDealingDialog()
{
    qDebug() << "showDealingDialog()";
    setCursor(Qt::WaitCursor);
}

void MainWindow::hideDealingDialog()
{
    qDebug() << "hideDealingDialog()";
    setCursor(Qt::ArrowCursor);
    ui->cover_widget->hide();
}

void MainWindow::dealwithErr(int code)
{
    emit closeDialog();
    qDebug() << "errCode" << code;
    if (previewRunning)
        initUIData();
    QString text;
    switch (code) {
    case -1:
        break;
    case 9:
        text = tr("sane_start err:Error during device I/O");
        break;
    case 3:
        text = tr("Device busy");
        break;
    case 6:
        text = tr("Document feeder jammed");
        break;
    case 7:
        text = tr("feeder is out");
        break;
    case 2:
        ui->pb_scan->setEnabled(false);
        ui->cbx_scanners->setEnabled(false);
        QTimer::singleShot(3000, this, [this] {
            ui->pb_scan->setEnabled(true);
            ui->cbx_scanners->setEnabled(true);
        });
        break;
    default:
        text = tr("unknown error") + QStringLiteral(":") + QString::number(code);
        break;
    }
    if (!text.isEmpty()) {
        MessageBoxRequest box;
        box.parent = this;
        box.icon = QMessageBox::Warning;
        box.title = errorTitle;
        box.text = text;
        box.buttons = {{QMessageBox::Ok, QString()}};
        Dialogs::messageBox(box);
    }
    if (ui->widget_mainFrame->isVisible() && bgWidget->paintingWidget->isHidden())
        ui->cbx_scanners->setEnabled(true);
}
