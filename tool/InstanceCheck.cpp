#include "InstanceCheck.h"

#include "GlobalLogger.h"
#include "InstanceLock.h"
#include "VonuPaths.h"

#include <QCoreApplication>

#include <memory>

namespace {

// The kernel keeps 15 bytes of a process name.
constexpr int kCommLength = 15;

QString commName(const QString &name)
{
    return QString::fromLocal8Bit(name.toLocal8Bit().left(kCommLength));
}

} // namespace

bool CheckIsRunning()
{
    // Held for the life of the process once taken.
    static std::unique_ptr<InstanceLock> held;
    if (held)
        return false;
    // Lock first: whichever of two simultaneous starts takes it runs, and
    // the other one finds it held. Only this user can hold it.
    auto lock = std::make_unique<InstanceLock>(commName(QCoreApplication::applicationName()).toLower());
    switch (lock->state()) {
    case InstanceLock::Taken:
        held = std::move(lock);
        return false;
    case InstanceLock::Held:
        return true;
    case InstanceLock::Unavailable:
        break;
    }
    VONU_LOG_ERROR("single-instance lock not to be had (%s): looking for running processes only",
                   lock->path().isEmpty() ? "no folder of this user's own"
                                          : lock->path().toUtf8().constData());
    return otherInstanceRuns(VonuPaths::path(QStringLiteral("bin/vonuM9T4Tool")));
}

bool CheckIsHide(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLatin1(argv[i]).compare(QLatin1String("-hide"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
