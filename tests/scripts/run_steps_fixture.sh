# Sourced by the tests of the run command's steps (scripts/run.d/): a machine
# of their own to run the steps as root, in private mount and PID namespaces
# with fresh /tmp and /run, against stand-in programs (the install root's,
# CUPS's, the simulated printer), so nothing of the machine is touched.
#
# fixture_start SOURCE_DIR re-runs the calling test inside the namespaces,
# then sets SRC (the checkout), W (a work folder), ROOT (the install root),
# BUILD (the build folder), STUBS and the stand-ins, and exports what the
# steps read. The print assistant's stand-in logs a table of one printer.

missing() {
    echo "precondition missing: $1" >&2
    [[ "${CI:-}" == true ]] && exit 1
    exit 77
}

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
# The test's last line: its result.
finish() { # what passed
    if ((failures > 0)); then
        echo "$failures failed" >&2
        exit 1
    fi
    echo "$1: passed"
}

stub() { # PATH BODY: a small sh program
    printf '#!/bin/sh\n%s\n' "$2" > "$1"
    chmod 755 "$1"
}
forever='while :; do sleep 1; done'

fixture_start() {
    SRC=$(cd "$1" && pwd)
    if [[ -z "${VONU_RUN_STATE_TEST_INSIDE:-}" ]]; then
        [[ $(id -u) -eq 0 ]] || missing "root (the run command's steps run as root)"
        id nobody >/dev/null 2>&1 || missing "the user nobody"
        command -v unshare >/dev/null || missing "unshare"
        exec unshare --mount --pid --fork --mount-proc \
            env VONU_RUN_STATE_TEST_INSIDE=1 bash "$0" "$@"
    fi

    # The checkout itself may lie below /tmp: keep it in sight of the steps
    # (this namespace's mounts are its own).
    mkdir -p /mnt
    mount --bind "$SRC" /mnt
    SRC=/mnt
    mount -t tmpfs -o mode=1777 tmpfs /tmp
    mount -t tmpfs -o mode=0755 tmpfs /run
    W=$(mktemp -d /tmp/runstate.XXXXXX)
    ROOT=$W/root BUILD=$W/build STUBS=$W/stubs
    mkdir -p "$ROOT/bin" "$ROOT/cfg" "$ROOT/scan" "$BUILD/tests/service/simprinter" "$BUILD/bench" "$STUBS"

    stub "$STUBS/cupsd" 'exit 0'
    stub "$STUBS/lpadmin" 'exit 0'
    stub "$STUBS/lpstat" 'case "$1" in -r) echo "scheduler is running" ;; -v) echo "device for $2: socket://127.0.0.1" ;; esac'
    export PATH="$STUBS:$PATH"
    printf '# This is the CMakeCache file.\nCMAKE_CACHEFILE_DIR:INTERNAL=%s\nCMAKE_HOME_DIRECTORY:INTERNAL=%s\nVONU_LOG_DIR:PATH=/tmp/vonuLog/\n' \
        "$BUILD" "$BUILD" > "$BUILD/CMakeCache.txt"
    stub "$BUILD/tests/service/simprinter/vonu_sim_printer" "$forever"
    stub "$BUILD/bench/vonu-screengrab" 'exit 0'
    # The watchdog starts the service detached, and the service publishes
    # its files, as the real ones do: once the files are there, the service
    # runs. Another user's copy writes nothing here.
    stub "$ROOT/bin/vonuM9T4Watchdog" "r=$ROOT"'
setsid "$r/bin/vonuM9T4Service" </dev/null >/dev/null 2>&1 &
'"$forever"
    stub "$ROOT/bin/vonuM9T4Service" "r=$ROOT"'
{ echo "[Main]" > "$r/cfg/printerlist.ini"; echo x > "$r/cfg/VonuDemo.dat"; } 2>/dev/null
'"$forever"
    # Log lines as the assistant writes them once its table shows a state.
    stub "$ROOT/bin/vonuM9T4Tool" 'l="[2026-01-01 00:00:00.000] [DEBUG] [Monitor] [VonuPrinterToolWidget.cpp:1 f]"
printf "%s printer[0] VonuDemo=127.0.0.1\n%s printer[0]=VonuDemo\n%s VonuDemo: enCurrentStatus=3\n" "$l" "$l" "$l" >> /tmp/vonuLog/Monitor.log
'"$forever"
    stub "$ROOT/bin/vonuM9T4FW" 'exit 0'
    stub "$ROOT/bin/scanApp" "$forever"
    : > "$ROOT/scan/sane-vonu-m9t4.so"
    # The scanning application's stand-in runs until it is ended: the step's
    # 10 s for a start that fails shows nothing more than 1 s does.
    export VONU_INSTALL_ROOT_DIR=$ROOT VONU_BUILD_DIR_ABS=$BUILD DISPLAY=:77 VONU_RUN_SCAN_WAIT_S=1
}

start_time() { local s; read -r s < "/proc/$1/stat" || return 1; s=${s##*) }; set -- $s; echo "${20}"; }

steps=(20-service 30-assistant 40-fwupdate 40-scan)
run_steps() { # what it checks, for the messages
    for step in "${steps[@]}"; do
        if ! bash "$SRC/scripts/run.d/$step.sh" > "$W/$step.out" 2>&1; then
            fail "$step ($1) ended with an error:"
            sed 's/^/    /' "$W/$step.out" >&2
        fi
    done
}

pids_of() { # program: processes running it as a script
    # Read by the shell itself: a tr for each process took seconds on a
    # loaded machine.
    local d words
    for d in /proc/[0-9]*; do
        mapfile -d '' -t words 2>/dev/null < "$d/cmdline" || continue
        [[ "${words[*]} " == *" $1 "* ]] && echo "${d#/proc/}"
    done
    return 0
}
