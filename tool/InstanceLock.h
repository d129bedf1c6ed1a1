#pragma once

#include <QString>

// A lock that only this user can take or hold: flock on a file in a folder of
// the user's own, so another user can neither hold it nor plant or remove the
// file. The kernel drops it when the process ends, however it ends.
//
// The folder, the first that passes:
// - $XDG_RUNTIME_DIR, then /run/user/<uid>: the user's own folder with mode
//   0700, not a link;
// - $HOME/.cache (made with mode 0700 when missing): HOME the user's own
//   folder, .cache the user's own and not a link, neither writable by anyone
//   else.
class InstanceLock
{
public:
    enum State {
        Taken,       // this object holds it
        Held,        // another open file holds it: another instance of this user
        Unavailable, // no folder of the user's own, or no lock to be had there
    };

    // Tries to take "<folder>/vonu-<name>.lock" at once, without waiting.
    explicit InstanceLock(const QString &name);
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    State state() const { return m_state; }
    // The lock file; empty when no folder passed.
    QString path() const { return m_path; }

private:
    int m_fd = -1;
    State m_state = Unavailable;
    QString m_path;
};
