/*
 * A test responder that installs itself for the lifetime of the object and puts the previous
 * responder back when destroyed. It answers from FIFO queues and logs every request.
 */
#include "ScriptedDialogs.h"

#include "Dialogs.h"

// The previous responder is remembered so the destructor can restore it; instances nest correctly
// when destroyed in reverse order.
ScriptedDialogs::ScriptedDialogs() : m_previous(Dialogs::responder())
{
    Dialogs::setResponder(this);
}

ScriptedDialogs::~ScriptedDialogs()
{
    Dialogs::setResponder(m_previous);
}

void ScriptedDialogs::queueButton(int button)
{
    m_buttons.append(button);
}

void ScriptedDialogs::queueFile(const QString &path)
{
    m_files.append(path);
}

int ScriptedDialogs::answerMessageBox(const MessageBoxRequest &request)
{
    messageBoxes.append(request);
    if (!m_buttons.isEmpty())
        return m_buttons.takeFirst();
    // With no queued button, buttons {Yes, No} and default No, the answer is No; with no default
    // it is Yes.
    if (request.defaultButton != QMessageBox::NoButton)
        return request.defaultButton;
    return request.buttons.isEmpty() ? QMessageBox::NoButton : request.buttons.first().button;
}

QString ScriptedDialogs::answerFileDialog(const FileDialogRequest &request)
{
    fileDialogs.append(request);
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}
