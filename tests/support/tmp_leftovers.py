#!/usr/bin/env python3
"""tmp_leftovers.py BUILD_DIR [CTEST ARGS...]

Runs CTest in BUILD_DIR and watches the system's temporary folder (TMPDIR,
else /tmp) with inotify the whole time. It reports:
- every entry named vonu-* made there during the run other than a test
  program's own folder (vonu-test-NAME-XXXXXX, made by own_tmpdir.sh);
- every test whose folder was still there when CTest told its end;
- every vonu-* entry there after the run that was not there before (but the
  folders of tests this run did not run: another CTest run's).
Exits 1 when there is any, 0 otherwise. A measurement by hand (python3 with
ctypes), not a test of the suite.
"""
import ctypes
import os
import re
import struct
import subprocess
import sys
import threading

IN_CREATE = 0x100
IN_MOVED_TO = 0x80
IN_NONBLOCK = 0o4000


def vonu_entries(folder):
    return {name for name in os.listdir(folder) if name.startswith("vonu-")}


def watch(fd, made, stop):
    while not stop.is_set():
        try:
            data = os.read(fd, 65536)
        except BlockingIOError:
            stop.wait(0.02)
            continue
        at = 0
        while at + 16 <= len(data):
            _, mask, _, length = struct.unpack_from("iIII", data, at)
            name = data[at + 16:at + 16 + length].rstrip(b"\0").decode(errors="replace")
            at += 16 + length
            if name.startswith("vonu-"):
                made.append(name)


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    build = sys.argv[1]
    folder = os.environ.get("TMPDIR") or "/tmp"
    before = vonu_entries(folder)

    libc = ctypes.CDLL(None, use_errno=True)
    fd = libc.inotify_init1(IN_NONBLOCK)
    if fd < 0 or libc.inotify_add_watch(fd, folder.encode(), IN_CREATE | IN_MOVED_TO) < 0:
        print("inotify: %s" % os.strerror(ctypes.get_errno()), file=sys.stderr)
        return 2
    made = []
    stop = threading.Event()
    watcher = threading.Thread(target=watch, args=(fd, made, stop))
    watcher.start()

    ended = re.compile(r"^\s*\d+/\d+ Test\s+#\d+: (\S+) ")
    still_there = []
    tests = set()
    ctest = subprocess.Popen(["ctest"] + sys.argv[2:], cwd=build, stdout=subprocess.PIPE, text=True)
    for line in ctest.stdout:
        sys.stdout.write(line)
        match = ended.match(line)
        if match:
            tests.add(match.group(1))
            prefix = "vonu-test-%s-" % match.group(1)
            left = [n for n in os.listdir(folder) if n.startswith(prefix) and len(n) == len(prefix) + 6]
            still_there += ["%s: %s" % (match.group(1), n) for n in left]
    status = ctest.wait()
    stop.set()
    watcher.join()

    own = re.compile(r"^vonu-test-(.+)-[A-Za-z0-9]{6}$")
    foreign = sorted({n for n in made if not own.match(n)})
    folders = sum(1 for n in made if own.match(n) and own.match(n).group(1) in tests)
    after = sorted(n for n in vonu_entries(folder) - before if not own.match(n) or own.match(n).group(1) in tests)

    print("\n%s: %d tests ended, %d program folders made (CTest exit %d)" % (folder, len(tests), folders, status))
    print("other vonu-* entries made during the run: %d%s" % (len(foreign), "".join("\n  " + n for n in foreign)))
    print("program folders still there when their test ended: %d%s"
          % (len(still_there), "".join("\n  " + n for n in still_there)))
    print("vonu-* entries left after the run: %d%s" % (len(after), "".join("\n  " + n for n in after)))
    return 1 if foreign or still_there or after else 0


if __name__ == "__main__":
    sys.exit(main())
