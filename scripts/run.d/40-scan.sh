#!/usr/bin/env bash
# Starts the installed scanning application against the stand-in scanner
# (installed by cmake --install where no backend is; it forwards to SANE's
# test backend): in a window when a display is there, else under xvfb-run,
# with a screenshot of its window and, after it has clicked Scan there (one
# flatbed page from the demo scanner), one of the page panel. It lists the
# scanners once the monitor service has written its printer list. Called by scripts/run.sh
# (VONU_INSTALL_ROOT_DIR, VONU_BUILD_DIR_ABS are set).
set -euo pipefail
cd "$(dirname "$0")/../.."

ROOT=${VONU_INSTALL_ROOT_DIR:?install root not set by run.sh}
ROOT=${ROOT%/}
BUILD=${VONU_BUILD_DIR_ABS:?build folder not set by run.sh}
APP="$ROOT/bin/scanApp"
source scripts/run-state.sh
run_state_open
STATE=$RUN_STATE
SHOT="$STATE/scanApp.png"
PAGES_SHOT="$STATE/scanApp-pages.png"
OUT="$STATE/scanApp.out"
GRAB="$BUILD/bench/vonu-screengrab"

if [[ ! -x "$APP" ]]; then
    echo "Scanning application not installed at $APP; skipping it."
    exit 0
fi
if [[ ! -f "$ROOT/scan/sane-vonu-m9t4.so" ]]; then
    echo "No scanner backend at $ROOT/scan/sane-vonu-m9t4.so; skipping the scanning application." >&2
    exit 1
fi

# One scanning application per machine, whoever's: while it runs it holds a
# lock on its pid file (an open file description lock). lock-holder.py names
# whoever holds it, as the window names it (it prints "KIND PID USER
# PROGRAM", KIND being scanapp, other, unknown or unnamed; it fails with 1
# when nobody holds the lock, with 2 when the file cannot be looked at).
PIDFILE="$ROOT/scan/vonudaemon.pid"
if ! command -v python3 >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends python3-minimal
fi
lock_holder() { python3 scripts/run.d/lock-holder.py "$PIDFILE" "$APP"; }

# What an earlier run of this command started makes way; as it ends, it
# lets go of the lock.
ours=$(run_recorded_pid scan || true)
run_stop scan
tries=1
[[ -z "$ours" ]] || tries=50
for ((i = 1; ; i++)); do
    looked=0
    holder=$(lock_holder) || looked=$?
    ((looked == 0 && i < tries)) || break
    sleep 0.2
done
if ((looked == 0)); then
    read -r kind pid user program <<< "$holder"
    case $kind in
        scanapp)
            echo "Scanning application already running on this machine (process $pid of the user $user, $program: it holds the lock on $PIDFILE), not started by this command; left as it is."
            exit 0 ;;
        other)
            # No scanning application can start while it holds the lock.
            echo "The lock on $PIDFILE is held by the program $program (process $pid) of the user $user, which is not a scanning application; the scanning application cannot start while it holds it. End that process, then run this command again." >&2
            exit 1 ;;
        unknown)
            echo "The lock on $PIDFILE is held by process $pid ($program) of the user $user; whether it is a scanning application cannot be told. The scanning application is not started by this command; that process is left as it is." ;;
        *)
            echo "The lock on $PIDFILE is held by a program this command cannot name, perhaps another user's scanning application; the scanning application is not started by this command." ;;
    esac
    exit 0
fi
((looked == 1)) || echo "Cannot look at the lock on $PIDFILE; starting the scanning application, which says why it cannot run if so." >&2

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    setsid nohup "$APP" >"$OUT" 2>&1 &
    pid=$!
    run_record scan "$pid" "$APP"
    how="its window is open on ${DISPLAY:-$WAYLAND_DISPLAY}"
else
    if ! command -v xvfb-run >/dev/null || ! command -v xauth >/dev/null || ! command -v xdotool >/dev/null; then
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -q
        apt-get install -y -q --no-install-recommends xvfb xauth xdotool
    fi
    rm -f "$SHOT" "$PAGES_SHOT"
    # Inside the virtual display: the program, a screenshot once its first
    # scanner listing is done, then a click on Scan (form position 245,500)
    # and, once the page is in the page list (three more files below scan/tmp/),
    # a screenshot of the page panel.
    setsid nohup xvfb-run -a -s "-screen 0 800x600x24" sh -c '
        "$1" & app=$!
        window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
        sleep 8
        "$2" "$3" || echo "no screenshot" >&2
        if [ -n "$window" ]; then
            files=$(find "$5" -type f 2>/dev/null | wc -l)
            xdotool mousemove --window "$window" 245 500 click 1
            n=0
            while [ "$n" -lt 120 ] && [ "$(find "$5" -type f 2>/dev/null | wc -l)" -lt $((files + 3)) ]; do
                sleep 0.5
                n=$((n + 1))
            done
            sleep 3
            "$2" "$4" || echo "no screenshot of the page panel" >&2
        fi
        wait $app' scan-run "$APP" "$GRAB" "$SHOT" "$PAGES_SHOT" "$ROOT/scan/tmp" >"$OUT" 2>&1 &
    pid=$!
    run_record scan "$pid" "$(command -v xvfb-run)"
    how="no display here, so it runs under xvfb-run; a screenshot of its window goes to $SHOT, and one of the page panel after a scan of one page to $PAGES_SHOT"
fi

if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    # A start that fails (no display it may use, a refusal) ends within
    # this. VONU_RUN_SCAN_WAIT_S shortens the wait for the tests.
    wait_s=${VONU_RUN_SCAN_WAIT_S:-10}
    [[ "$wait_s" =~ ^[0-9]+$ ]] || wait_s=10
    sleep "$wait_s"
else
    # The window's screenshot comes after 8 s, the page panel's after the scan.
    for _ in $(seq 90); do
        [[ -f "$PAGES_SHOT" ]] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 1
    done
fi
if ! kill -0 "$pid" 2>/dev/null; then
    echo "Scanning application ended early; its output ($OUT):" >&2
    cat "$OUT" >&2
    exit 1
fi
cat <<EOT

Scanning application running.
  program:  $APP (process group $pid; console output $OUT)
  how:      $how
  scanner:  the stand-in $ROOT/scan/sane-vonu-m9t4.so, forwarding to SANE's test backend
  stop:     bash $(pwd)/scripts/run.sh stop (ends only what this command started)
EOT
# The OCR button's program, asked as the window asks it.
if ocr=$("$ROOT/bin/vonuocr" --tessdata-dir "$ROOT/data/vonutessdata" -v 2>&1 | head -n 1) && [[ $ocr == tesseract* ]]; then
    echo "  ocr:      $ROOT/bin/vonuocr ($ocr)"
else
    echo "  ocr:      $ROOT/bin/vonuocr does not answer: ${ocr:-no output}" >&2
fi
if [[ -f "$SHOT" ]]; then
    echo "  picture:  $SHOT"
fi
if [[ -f "$PAGES_SHOT" ]]; then
    echo "  pages:    $PAGES_SHOT (the page panel after a scan of one page from the demo scanner)"
fi
echo
echo "Scanners it found (from its output):"
grep -E 'vDevices.size|open dev:' "$OUT" | tail -n 6 | sed 's/^/  /' || true
