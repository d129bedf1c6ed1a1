#pragma once

#include "DialogResponder.h"

#include <QList>
#include <QString>

// A responder for tests: installs itself while it lives, records every
// request in order and answers from queues. An unscripted message box gets
// its default button (else its first); an unscripted file dialog is cancelled.
class ScriptedDialogs : public DialogResponder
{
public:
    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void queueButton(int button);
    void queueFile(const QString &path); // empty: cancelled

    QList<MessageBoxRequest> messageBoxes;
    QList<FileDialogRequest> fileDialogs;

    int answerMessageBox(const MessageBoxRequest &request) override;
    QString answerFileDialog(const FileDialogRequest &request) override;

private:
    DialogResponder *m_previous;
    QList<int> m_buttons;
    QList<QString> m_files;
};
