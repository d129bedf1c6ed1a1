#!/usr/bin/env python3
# Who holds the lock on the scanning application's pid file, named as the
# window names it (LockHolder of common/) and by the same rule, from the
# kernel alone: the file is open to every user, so what it says is never read.
# It looks at the lock with F_OFD_GETLK and never takes it (40-scan.sh runs
# it; bash has no fcntl).
#
# A record lock (lockf, fcntl) of this pid namespace comes with its process;
# an open file description lock comes without one (-1), and so does a record
# lock of another pid namespace (0). Those are looked for in the "lock:" lines
# of /proc/<pid>/fdinfo/<fd>, which root sees for every process and a user
# only for his own; only the line of the lock the kernel reported counts, as
# anybody can put a flock, which never stops the scanning application, beside
# it.
#
# Usage: lock-holder.py PIDFILE APP. It succeeds while the lock is held,
# printing "KIND PID USER PROGRAM": KIND is scanapp (the holder runs APP, the
# installed scanApp), other (another program), unknown (its program cannot be
# read; PROGRAM is then its process name) or unnamed (no process found;
# nothing follows). It fails with 1 when nobody holds the lock, with 2
# (saying why) when the file cannot be looked at.
import fcntl
import os
import pwd
import stat
import struct
import sys

LAYOUT = "hhqqi4x"  # struct flock: type, whence, start, length, pid


def is_reported_lock(line, file, reported):
    """True when line, a "lock:" line of an fdinfo text, is the lock that
    F_OFD_GETLK returned (reported: type, whence, start, length, pid) for
    the file the kernel names file ("MAJOR:MINOR:INODE"): its class, type,
    start and end. A flock or a lease never is."""
    if not line.startswith("lock:"):
        return False
    # "lock:\tID: CLASS MODE TYPE PID FILE START END", END being "EOF" for a
    # lock to the end of the file and beyond.
    fields = line[5:].split()
    if file not in fields:
        return False
    at = fields.index(file)
    if at < 4 or at + 2 >= len(fields):
        return False
    kind, _, start, length, pid = reported
    lock_class = fields[1]
    if pid == -1:
        class_fits = lock_class == "OFDLCK"
    else:
        class_fits = pid == 0 and lock_class in ("POSIX", "OFDLCK")
    lock_type = {fcntl.F_RDLCK: "READ", fcntl.F_WRLCK: "WRITE"}.get(kind)
    end = "EOF" if length == 0 else str(start + length - 1)
    return class_fits and fields[at - 2] == lock_type and fields[at + 1] == str(start) and fields[at + 2] == end


def find_by_fdinfo(file, reported):
    """The first process other than this one with a descriptor that holds
    the reported lock on the file; 0 when none readable has."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        folder = "/proc/%s/fdinfo" % entry
        try:
            names = os.listdir(folder)  # another user's: root only
        except OSError:
            continue
        for name in names:
            try:
                with open(os.path.join(folder, name), errors="replace") as text:
                    if any(is_reported_lock(line, file, reported) for line in text.read(4096).splitlines()):
                        return int(entry)
            except OSError:
                continue  # closed or ended meanwhile
    return 0


def real_user_of(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            return next(int(line.split()[1]) for line in status if line.startswith("Uid:"))
    except (OSError, StopIteration, ValueError):
        return None


def main(pid_file, app):
    try:
        fd = os.open(pid_file, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except FileNotFoundError:
        return 1
    except OSError as error:
        print(error.strerror, file=sys.stderr)
        return 2
    info = os.fstat(fd)
    if not stat.S_ISREG(info.st_mode):
        print("not a regular file", file=sys.stderr)
        return 2
    asked = struct.pack(LAYOUT, fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
    reported = struct.unpack(LAYOUT, fcntl.fcntl(fd, fcntl.F_OFD_GETLK, asked))
    if reported[0] == fcntl.F_UNLCK:
        return 1
    pid = reported[4]
    if pid <= 0:
        # As the kernel writes the file: MAJOR:MINOR:INODE, the device's
        # numbers in two hex digits at least.
        pid = find_by_fdinfo("%02x:%02x:%d" % (os.major(info.st_dev), os.minor(info.st_dev), info.st_ino), reported)
    uid = real_user_of(pid) if pid > 0 else None
    if uid is None:  # none found, or gone meanwhile
        print("unnamed")
        return 0
    try:
        user = pwd.getpwuid(uid).pw_name
    except KeyError:
        user = str(uid)
    try:
        program = os.readlink("/proc/%d/exe" % pid)
        if program.endswith(" (deleted)"):  # replaced by an install since
            program = program[:-len(" (deleted)")]
        # The installed program as /proc shows it: its folder without links.
        installed = os.path.join(os.path.realpath(os.path.dirname(app)), os.path.basename(app))
        kind = "scanapp" if program == installed else "other"
    except OSError:
        kind = "unknown"
        try:
            with open("/proc/%d/comm" % pid, errors="replace") as comm:
                program = comm.read(64).strip()
        except OSError:
            program = "?"
    print(kind, pid, user, "".join(c if c.isprintable() else "?" for c in program))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
