#include "MainWindow.h"

#include "Dialogs.h"

void MainWindow::showOkBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    MessageBoxRequest box;
    box.parent = this;
    box.icon = icon;
    box.title = title;
    box.text = text;
    box.textFormat = Qt::PlainText;
    box.buttons = {{QMessageBox::Ok, QString()}};
    Dialogs::messageBox(box);
}
