/*
 * Window-parented message boxes built on Dialogs::messageBox. Each request carries plain text and
 * the buttons asked for. showOkBox offers only OK, and askYesNo is true only when Yes is pressed.
 */
#include "MainWindow.h"

#include "Dialogs.h"

#include <QTimer>

namespace {

// Every box of the window shows its text as plain text.
int runBox(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
           const QList<MessageBoxButton> &buttons)
{
    MessageBoxRequest box;
    box.parent = parent;
    box.icon = icon;
    box.title = title;
    box.text = text;
    box.textFormat = Qt::PlainText;
    box.buttons = buttons;
    return Dialogs::messageBox(box);
}

} // namespace

void MainWindow::showOkBox(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    runBox(this, icon, title, text, {{QMessageBox::Ok, QString()}});
}

void MainWindow::showOkBoxOnceUp(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    // The zero timer runs the box from the event loop, so the caller returns before it opens. The
    // captured copies keep title and text alive until then.
    QTimer::singleShot(0, this, [this, icon, title, text] { showOkBox(icon, title, text); });
}

bool MainWindow::askYesNo(QMessageBox::Icon icon, const QString &title, const QString &text)
{
    return runBox(this, icon, title, text, {{QMessageBox::Yes, QString()}, {QMessageBox::No, QString()}})
        == QMessageBox::Yes;
}
