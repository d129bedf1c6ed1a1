#!/usr/bin/env bash
# Starts the installed print assistant after the monitor service step: in a
# real window when a display is there, else offscreen. It shows the printers
# of the service's printer list with their decoded states.
set -euo pipefail

ROOT=${VONU_INSTALL_ROOT_DIR:?install root not set by run.sh}
ROOT=${ROOT%/}
TOOL="$ROOT/bin/vonuM9T4Tool"
LOG_DIR=$(cmake -L -N "${VONU_BUILD_DIR_ABS:?build folder not set by run.sh}" 2>/dev/null \
          | sed -n 's/^VONU_LOG_DIR:PATH=//p')
LOG_DIR=${LOG_DIR:-/tmp/vonuLog}

if [[ ! -x "$TOOL" ]]; then
    echo "Print assistant not installed at $TOOL; skipping it."
    exit 0
fi
# One instance per machine: a second one would only show its notice box.
if pid=$(pgrep -x vonuM9T4Tool); then
    echo "Print assistant already running (pid $pid)."
    exit 0
fi

# The assistant logs only while its log folder exists.
mkdir -p "$LOG_DIR"
OUT="$LOG_DIR/vonuM9T4Tool.out"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    nohup "$TOOL" >"$OUT" 2>&1 &
    how="its window is open on $DISPLAY${WAYLAND_DISPLAY:+ / $WAYLAND_DISPLAY}; the tray icon's menu shows it again after closing"
else
    QT_QPA_PLATFORM=offscreen nohup "$TOOL" >"$OUT" 2>&1 &
    how="no display here, so it runs offscreen; its table is written to $LOG_DIR/Monitor.log"
fi
pid=$!
echo "Print assistant started (pid $pid): $how."

# Give the list and status workers a few passes, then show what they found.
sleep 4
if ! kill -0 "$pid" 2>/dev/null; then
    echo "Print assistant ended early; its output:" >&2
    cat "$OUT" >&2
    exit 1
fi
if [[ -f "$LOG_DIR/Monitor.log" ]]; then
    echo "Printers and states seen by the print assistant:"
    grep -E 'printer\[[0-9]+\]|enCurrentStatus=|balloon ' "$LOG_DIR/Monitor.log" | tail -n 12 \
        | sed -E 's/^(\[[^]]*\] ){4}//'
fi
echo "Stop it with: kill $pid"
