#!/usr/bin/env bash
# Starts the installed print assistant after the monitor service step: in a
# real window when a display is there, else offscreen. It shows the printers
# of the service's printer list with their decoded states. Called by
# scripts/run.sh (VONU_INSTALL_ROOT_DIR, VONU_BUILD_DIR_ABS are set).
set -euo pipefail
cd "$(dirname "$0")/../.."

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
source scripts/run-state.sh
run_state_open
STATE=$RUN_STATE
mkdir -p "$LOG_DIR" # the assistant logs only while its log folder exists

# What an earlier run of this command started makes way for the new build.
run_stop assistant
# One instance per machine: a second one would only show its notice box.
if pid=$(pgrep -x vonuM9T4Tool); then
    echo "Print assistant already running (pid $pid), started outside this command; left as it is."
    exit 0
fi

OUT="$STATE/assistant.out"
LOG="$LOG_DIR/Monitor.log"
log_start=$(stat -c %s "$LOG" 2>/dev/null || echo 0)
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    setsid nohup "$TOOL" >"$OUT" 2>&1 &
    how="its window is open on ${DISPLAY:-$WAYLAND_DISPLAY}; after closing it, a click on the tray icon shows it again"
else
    QT_QPA_PLATFORM=offscreen setsid nohup "$TOOL" >"$OUT" 2>&1 &
    how="no display here, so it runs offscreen; what its table shows is logged to $LOG_DIR/Monitor.log"
fi
pid=$!
run_record assistant "$pid" "$TOOL"

# Give the list and status workers a few passes, then show what they found.
sleep 5
if ! kill -0 "$pid" 2>/dev/null; then
    echo "Print assistant ended early; its output ($OUT):" >&2
    cat "$OUT" >&2
    exit 1
fi
cat <<EOT

Print assistant running.
  program:  $TOOL (pid $pid; console output $OUT)
  how:      $how
  log:      $LOG_DIR/Monitor.log
  stop:     bash $(pwd)/scripts/run.sh stop (ends only what this command started)
EOT
if [[ -f "$LOG" ]]; then
    echo
    echo "Printers and states the print assistant shows (from its log):"
    tail -c +$((log_start + 1)) "$LOG" | grep -E 'printer\[[0-9]+\]|enCurrentStatus=|balloon ' | tail -n 12 \
        | sed -E 's/^(\[[^]]*\] ){4}/  /'
fi
