#pragma once

#include "DialogRequests.h"

// Answers dialogs in place of the user (tests).
class DialogResponder
{
public:
    virtual ~DialogResponder() = default;
    // The button pressed, as QMessageBox::exec() would return it.
    virtual int answerMessageBox(const MessageBoxRequest &request) = 0;
    // The path chosen; empty for a cancelled dialog.
    virtual QString answerFileDialog(const FileDialogRequest &request) = 0;
};
