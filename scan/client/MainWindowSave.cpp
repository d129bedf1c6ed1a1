// Saving the page list.
#include "MainWindow.h"

#include "DialogRequests.h"
#include "Dialogs.h"
#include "ui_MainWindow.h"

#include <QDateTime>
#include <QRegularExpression>

void MainWindow::on_btn_widget_imageprocess_saveAs_clicked()
{
    saveAsFinished = false;
    QString fileName = ui->txt_saveFlieName->text();
    fileName.replace(QStringLiteral("%datetime%"),
                     QDateTime::currentDateTime().toString(QStringLiteral("yy-MM-dd-HH-mm-ss")));
    const QString proposed = ui->txt_saveFilePath->text() + QLatin1Char('/') + fileName + QLatin1Char('.')
        + ui->cbx_saveType->currentText().toLower();
    QString answer = Dialogs::getSaveFileName(this, tr("save as"), proposed, QString(), QFileDialog::Options());
    answer.remove(QRegularExpression(QStringLiteral("_(color|gray|mono|color_d*|gray_d*|mono_d*)")));
    emit sigShowDealingDialog();
    if (answer.isEmpty()) {
        saveAsFinished = true;
        emit sigHideDealingDialog();
        return;
    }
    const bool saved = imageprocess.save(answer);
    saveAsFinished = true;
    MessageBoxRequest box;
    box.parent = this;
    box.icon = saved ? QMessageBox::Information : QMessageBox::Warning;
    box.title = saved ? tr("Save Finish") : errorTitle;
    box.text = saved ? tr("save Finished") : tr("save unFinished");
    box.buttons = {{QMessageBox::Ok, QString()}};
    Dialogs::messageBox(box);
    emit sigHideDealingDialog();
    initUIData();
    ui->widget_imageProcess->hide();
    ui->widget_mainFrame->show();
}
