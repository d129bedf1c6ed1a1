#pragma once

#include "LockHolder.h"

#include <QCoreApplication>
#include <QString>

// What scanApp checks before anything else, before an application object
// exists: that it is installed (the install root and scan/) and that no other
// scanApp runs on the machine (the lock on scan/vonudaemon.pid). Once the
// lock is taken, leftover backend control files go (ControlFiles).
class StartupCheck
{
    Q_DECLARE_TR_FUNCTIONS(StartupCheck)

public:
    enum Outcome { Go, AnotherInstance, Refused };

    static StartupCheck run();

    Outcome outcome() const { return m_outcome; }
    // What the user is told when the start does not go on; translated once
    // the catalogs are installed, the source text before.
    QString message() const;
    // The refusal in a message box (through the dialog seam).
    void showBox() const;
    // Whether the user is told in a box as well: always but for a second
    // start beside the user's own running scanApp.
    bool tellsInBox() const;
    // Who holds the lock when another instance does.
    const LockHolder &holder() const { return m_holder; }

    // A shared file of scan/ that cannot be opened, and why.
    static QString cannotOpen(const QString &path, const QString &why);
    // Whether an application object can be made for a box: some display or
    // platform is set (Qt would abort the process without one).
    static bool canShowBox();

private:
    QString lockHeldMessage() const;

    enum Reason { None, NoInstallRoot, NoScanFolder, PidFile, LockHeld };

    Outcome m_outcome = Go;
    Reason m_reason = None;
    QString m_path;
    QString m_why;
    LockHolder m_holder;
};
