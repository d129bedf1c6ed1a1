#pragma once

#include "DialogRequests.h"

class DialogResponder;

// Every message box and file dialog of a program goes through here: the
// real dialogs, or the responder a test installed.
class Dialogs
{
public:
    // Runs the box modally; the button pressed (a QMessageBox::StandardButton).
    static int messageBox(const MessageBoxRequest &request);
    // Runs the file dialog; the path chosen, empty when cancelled.
    static QString fileDialog(const FileDialogRequest &request);

    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter,
                                   QFileDialog::Options options = QFileDialog::Options());
    static QString getExistingDirectory(QWidget *parent, const QString &caption,
                                        const QString &dir,
                                        QFileDialog::Options options = QFileDialog::ShowDirsOnly);
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter,
                                   QFileDialog::Options options = QFileDialog::Options());

    // Null puts the real dialogs back. The responder is not owned.
    static void setResponder(DialogResponder *responder);
    static DialogResponder *responder();
};
