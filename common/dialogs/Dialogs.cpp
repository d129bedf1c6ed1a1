/*
 * Sends every message box and file dialog through one place. When a responder has been installed
 * with setResponder(), each request goes to it and no widget is built. Otherwise messageBox()
 * builds a QMessageBox from the request, and fileDialog() calls the matching static QFileDialog
 * function. The get* wrappers only pack their arguments into a FileDialogRequest. The responder is
 * a single global pointer, is not owned, and has no lock around it.
 */
#include "Dialogs.h"

#include "DialogResponder.h"

namespace {

// Null means the real dialogs are used; it is set and read only through setResponder() and
// responder().
DialogResponder *g_responder = nullptr;

} // namespace

int Dialogs::messageBox(const MessageBoxRequest &request)
{
    if (g_responder)
        return g_responder->answerMessageBox(request);

    // The box is created with NoButton, so only the request's buttons appear; they are all set
    // together below.
    QMessageBox box(request.icon, request.title, request.text, QMessageBox::NoButton,
                    request.parent);
    box.setTextFormat(request.textFormat);
    // The buttons merge into one flag set, so list order does not reach the box and a button
    // listed twice shows once.
    QMessageBox::StandardButtons buttons;
    for (const MessageBoxButton &b : request.buttons)
        buttons |= b.button;
    box.setStandardButtons(buttons);
    // Custom labels are applied after setStandardButtons(), once the buttons exist; an empty text
    // keeps the toolkit's label.
    for (const MessageBoxButton &b : request.buttons) {
        if (!b.text.isEmpty())
            box.setButtonText(b.button, b.text);
    }
    // When the request names no default, the choice is left to the toolkit.
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return box.exec();
}

QString Dialogs::fileDialog(const FileDialogRequest &request)
{
    if (g_responder)
        return g_responder->answerFileDialog(request);

    switch (request.kind) {
    case FileDialogRequest::OpenFile:
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.dir,
                                            request.filter, nullptr, request.options);
    case FileDialogRequest::ExistingDirectory:
        return QFileDialog::getExistingDirectory(request.parent, request.caption, request.dir,
                                                 request.options);
    case FileDialogRequest::SaveFile:
        return QFileDialog::getSaveFileName(request.parent, request.caption, request.dir,
                                            request.filter, nullptr, request.options);
    }
    // Reached only when kind holds a value outside the enum; the result looks the same as a
    // cancelled dialog.
    return QString();
}

namespace {

FileDialogRequest makeRequest(FileDialogRequest::Kind kind, QWidget *parent,
                              const QString &caption, const QString &dir,
                              const QString &filter, QFileDialog::Options options)
{
    FileDialogRequest r;
    r.kind = kind;
    r.parent = parent;
    r.caption = caption;
    r.dir = dir;
    r.filter = filter;
    r.options = options;
    return r;
}

} // namespace

QString Dialogs::getOpenFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QFileDialog::Options options)
{
    return fileDialog(
        makeRequest(FileDialogRequest::OpenFile, parent, caption, dir, filter, options));
}

QString Dialogs::getExistingDirectory(QWidget *parent, const QString &caption,
                                      const QString &dir, QFileDialog::Options options)
{
    // A directory dialog has no filter, so an empty one is passed.
    return fileDialog(makeRequest(FileDialogRequest::ExistingDirectory, parent, caption, dir,
                                  QString(), options));
}

QString Dialogs::getSaveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter, QFileDialog::Options options)
{
    return fileDialog(
        makeRequest(FileDialogRequest::SaveFile, parent, caption, dir, filter, options));
}

void Dialogs::setResponder(DialogResponder *responder)
{
    g_responder = responder;
}

DialogResponder *Dialogs::responder()
{
    return g_responder;
}
