#include "StartupCheck.h"

#include "ControlFiles.h"
#include "DialogRequests.h"
#include "Dialogs.h"
#include "SharedEntry.h"
#include "SharedInstall.h"
#include "SingleInstance.h"
#include "VonuPaths.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <string>
#include <unistd.h>

namespace {

// Root's repair of one shared name: only moved aside when a folder, never
// emptied here; what it could not repair is logged.
void repair(const QString &path)
{
    std::string why;
    if (!helper::repair_shared_file(QFile::encodeName(path).toStdString(), &why))
        qWarning().noquote() << "cannot repair" << path << "-" << QString::fromLocal8Bit(why.c_str());
}

} // namespace

StartupCheck StartupCheck::run()
{
    StartupCheck check;
    // Each missing folder would otherwise only show as a pid file that
    // cannot be made.
    const QString root = VonuPaths::installRoot();
    const QString scan = VonuPaths::path(QStringLiteral("scan"));
    const QString pidFile = VonuPaths::path(QStringLiteral("scan/vonudaemon.pid"));
    std::string why;
    if (!QFileInfo(root).isDir()) {
        check.m_reason = NoInstallRoot;
        check.m_path = root;
    } else if (!QFileInfo(scan).isDir()) {
        check.m_reason = NoScanFolder;
        check.m_path = scan;
    } else {
        check.m_path = pidFile;
        const QByteArray pid = QFile::encodeName(pidFile);
        // Root first makes a pid file with a second name (or a link, FIFO or
        // folder there) a clean one, under its lock. While another process
        // holds that lock the name stays as it is, and the lock check below
        // names the holder.
        const bool asRoot = ::geteuid() == 0;
        if (asRoot)
            repair(pidFile);
        const int running = already_running(pid.constData(), &why, &check.m_holder);
        check.m_reason = running == 0 ? None : running == 1 ? LockHeld : PidFile;
        check.m_why = QString::fromLocal8Bit(why.c_str());
        // Nobody else can be scanning now: leftovers of a killed run go
        // before they stop anybody's scan.
        if (running == 0)
            ControlFiles::removeLeftovers();
        // Before the window loads the profile: root repairs every shared
        // name the same way, which users cannot.
        if (running == 0 && asRoot) {
            for (const char *name : helper::kSharedFileNames)
                repair(scan + QLatin1Char('/') + QLatin1String(name));
        }
    }
    check.m_outcome = check.m_reason == None ? Go : check.m_reason == LockHeld ? AnotherInstance : Refused;
    return check;
}

QString StartupCheck::message() const
{
    switch (m_reason) {
    case None:
        break;
    case NoInstallRoot:
        return tr("The scanning application is not installed: the folder %1 is missing. "
                  "Please ask the administrator to install it.")
            .arg(m_path);
    case NoScanFolder:
        return tr("The folder %1 of the scanning application is missing. "
                  "Please ask the administrator to install the application again.")
            .arg(m_path);
    case PidFile:
        return cannotOpen(m_path, m_why);
    case LockHeld:
        return lockHeldMessage();
    }
    return QString();
}

QString StartupCheck::lockHeldMessage() const
{
    const QString pid = QString::number(m_holder.pid);
    switch (m_holder.kind) {
    case LockHolder::Unnamed:
        // The lock is machine-wide: it may be another user's scanApp.
        return tr("A program this user cannot name holds the lock on %1, perhaps another user's scanning "
                  "application. Only one scanning application can run at a time on this computer.")
            .arg(m_path);
    case LockHolder::ScanApp:
        return tr("Another scanning application is already running on this computer: process %1 (%2) of the user "
                  "%3 holds the lock on %4. Only one can run at a time.")
            .arg(pid, m_holder.program, m_holder.user, m_path);
    case LockHolder::OtherProgram:
        return tr("The program %2 (process %1) of the user %3 holds the lock on %4. It is not a scanning "
                  "application, but while it holds the lock no scanning application can start. Please ask that "
                  "user or the administrator to end it.")
            .arg(pid, m_holder.program, m_holder.user, m_path);
    case LockHolder::UnknownProgram:
        return tr("The program %2 (process %1) of the user %3 holds the lock on %4; whether it is a scanning "
                  "application cannot be told. Only one scanning application can run at a time on this computer.")
            .arg(pid, m_holder.program, m_holder.user, m_path);
    }
    return QString();
}

bool StartupCheck::tellsInBox() const
{
    return m_outcome == Refused || (m_outcome == AnotherInstance && !m_holder.isOwnScanApp());
}

void StartupCheck::showBox() const
{
    MessageBoxRequest box;
    box.icon = m_outcome == Refused ? QMessageBox::Critical : QMessageBox::Warning;
    // The window's error title.
    box.title = QCoreApplication::translate("MainWindow", "ERROR");
    box.text = message();
    box.textFormat = Qt::PlainText;
    box.buttons = {{QMessageBox::Ok, QString()}};
    Dialogs::messageBox(box);
}

QString StartupCheck::cannotOpen(const QString &path, const QString &why)
{
    // What root's start and the install replace is said as what it is.
    const SharedEntry entry = SharedEntry::at(path);
    QString what;
    switch (entry.kind) {
    case SharedEntry::Missing:
    case SharedEntry::File:
        return tr("The shared file %1 cannot be opened (%2). Please ask the administrator to check it.").arg(path, why);
    case SharedEntry::Folder:
        what = tr("it is a folder of the user %1").arg(entry.owner);
        break;
    case SharedEntry::SecondName:
        what = tr("it is a file with a second name (a hard link)");
        break;
    case SharedEntry::Other:
        what = tr("it is a link or a special file of the user %1").arg(entry.owner);
        break;
    }
    return tr("The shared file %1 cannot be opened: %2. The administrator repairs it by starting the scanning "
              "application as root, or by installing again.")
        .arg(path, what);
}

bool StartupCheck::canShowBox()
{
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    }
    return false;
}
