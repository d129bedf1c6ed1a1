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
# One instance per user: a second one would only show its notice box.
# Another user's, or another program of that name, is no reason to stop.
pid=$(run_running "$TOOL" "$(id -u)" | cut -d' ' -f1 | xargs)
if [[ -n "$pid" ]]; then
    echo "Print assistant already running (pid $pid), started outside this command; left as it is."
    exit 0
fi

OUT="$STATE/assistant.out"
LOG="$LOG_DIR/Monitor.log"
# stat without -L: a link is judged as the link (and not read below).
log_start=$(stat -c %s -- "$LOG" 2>/dev/null || echo 0)
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    setsid nohup "$TOOL" >"$OUT" 2>&1 &
    how="its window is open on ${DISPLAY:-$WAYLAND_DISPLAY}; after closing it, a click on the tray icon shows it again"
else
    QT_QPA_PLATFORM=offscreen setsid nohup "$TOOL" >"$OUT" 2>&1 &
    how="no display here, so it runs offscreen; what its table shows is logged to $LOG_DIR/Monitor.log"
fi
pid=$!
run_record assistant "$pid" "$TOOL"

# What its table shows, from the log it has written since it started: read
# only from a regular file of this user's or root's (the log folder may be
# another user's), never through a link, without blocking, and at most the
# last LOG_READ bytes of it.
LOG_READ=262144
table_lines() {
    local owner size kind from
    read -r owner size kind < <(stat -c '%u %s %F' -- "$LOG" 2>/dev/null) || return 0
    [[ "$kind" == regular* && ("$owner" == "$(id -u)" || "$owner" == 0) ]] || return 0
    from=$log_start
    ((size >= from)) || from=0 # made again since
    ((size - from <= LOG_READ)) || from=$((size - LOG_READ))
    { dd if="$LOG" iflag=nofollow,nonblock,skip_bytes,count_bytes skip="$from" count="$LOG_READ" \
         status=none 2>/dev/null || true; } \
        | { grep -aE 'printer\[[0-9]+\]|enCurrentStatus=|balloon ' || true; } | tail -n 12 \
        | sed -E 's/^(\[[^]]*\] ){4}/  /'
}
# The list and status workers need a few passes (3 s and 1 s) before the
# table shows a state; a loaded machine takes longer. The run goes on either
# way. VONU_RUN_ASSISTANT_WAIT_S shortens the wait for the tests.
WAIT_S=${VONU_RUN_ASSISTANT_WAIT_S:-30}
[[ "$WAIT_S" =~ ^[0-9]+$ ]] || WAIT_S=30
table=''
for ((waited = 0; waited < WAIT_S; waited++)); do
    kill -0 "$pid" 2>/dev/null || break
    table=$(table_lines)
    [[ "$table" == *enCurrentStatus=* ]] && break
    sleep 1
done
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
echo
if [[ "$table" == *enCurrentStatus=* ]]; then
    echo "Printers and states the print assistant shows (from its log):"
    echo "$table"
else
    echo "No printer state in the print assistant's log ($LOG) within $WAIT_S s; it goes on starting in the background."
    [[ -z "$table" ]] || echo "$table"
fi
