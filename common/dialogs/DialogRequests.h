#pragma once

#include <QFileDialog>
#include <QList>
#include <QMessageBox>
#include <QString>

// What a program asks of a message box or a file dialog; the real dialog is
// built from it, and tests see it as it is.

struct MessageBoxButton
{
    QMessageBox::StandardButton button = QMessageBox::Ok;
    QString text; // empty: the toolkit's own label
};

struct MessageBoxRequest
{
    QWidget *parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QList<MessageBoxButton> buttons; // in order; none: no button at all
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

struct FileDialogRequest
{
    enum Kind { OpenFile, ExistingDirectory, SaveFile };
    Kind kind = OpenFile;
    QWidget *parent = nullptr;
    QString caption;
    QString dir;
    QString filter; // unused for ExistingDirectory
    QFileDialog::Options options;
};
