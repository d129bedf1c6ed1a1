#!/usr/bin/env bash
# CPU of the whole idle printer side, as the run command leaves it: the
# watchdog, the monitor service it starts (with its children), cupsd and the
# print assistant (offscreen), with one ready network queue on the simulated
# printer, over SECONDS; OTHERS idle processes stand for the rest of a
# desktop (the watchdog's cost once grew with their number). Runs in private
# namespaces with its own cupsd; root only.
#   bash bench/service/suite-idle.sh [SECONDS] [OTHERS]     (default: 60 300)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
enter_private_world "$@"

SECS=${1:-60}
OTHERS=${2:-300}

build_service vonuM9T4Watchdog vonuM9T4Tool
WATCHDOG_BIN=${VONU_BENCH_WATCHDOG:-$BENCH_BUILD/tools/watchdog/vonuM9T4Watchdog}
TOOL_BIN=$(find "$BENCH_BUILD" -type f -name vonuM9T4Tool -perm -u+x | head -n 1)
WORK=$(mktemp -d /tmp/vonu-suite-idle.XXXXXX)
start_cupsd "$WORK/cups"
start_sim "$WORK"
add_queue q0

for ((i = 0; i < OTHERS; i++)); do sleep infinity & done

ROOT="$WORK/run/root"
mkdir -p "$ROOT/bin" "$WORK/run/log"
cp "$SERVICE_BIN" "$ROOT/bin/vonuM9T4Service"
export VONU_M9T4_ROOT="$ROOT" VONU_LOG_DIR="$WORK/run/log"
"$WATCHDOG_BIN" > "$WORK/run/watchdog.out" 2>&1 &
WATCHDOG_PID=$!
QT_QPA_PLATFORM=offscreen "$TOOL_BIN" > "$WORK/run/assistant.out" 2>&1 &
TOOL_PID=$!
if ! wait_for_status_files "$ROOT" 60 q0; then
    echo "the queue got no status file; see $WORK/run" >&2
    exit 1
fi
sleep 5 # settled: the printer ready, the assistant's first reads done
# The service proper: the one of its name whose parent is not of its name.
SERVICE_PID=
for p in $(grep -lx vonuM9T4Service /proc/[0-9]*/comm | cut -d/ -f3); do
    parent=$(awk '{ sub(/.*\) /, ""); print $2 }' "/proc/$p/stat")
    [[ "$(cat "/proc/$parent/comm" 2>/dev/null)" == vonuM9T4Service ]] || SERVICE_PID=$p
done

names=(watchdog service cupsd assistant)
pids=("$WATCHDOG_PID" "$SERVICE_PID" "$CUPSD_PID" "$TOOL_PID")
before=()
for p in "${pids[@]}"; do before+=("$(cpu_ticks "$p")"); done
sleep "$SECS"
printf 'processes: %d   seconds: %d   load: %s\n' "$(ls -d /proc/[0-9]* | wc -l)" "$SECS" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
total=0
for i in "${!pids[@]}"; do
    d=$(($(cpu_ticks "${pids[$i]}") - ${before[$i]}))
    total=$((total + d))
    awk -v n="${names[$i]}" -v d="$d" -v hz="$CLK_TCK" -v t="$SECS" \
        'BEGIN { printf "%-10s %6.2f %% of a core\n", n, 100*d/hz/t }'
done
awk -v d="$total" -v hz="$CLK_TCK" -v t="$SECS" 'BEGIN { printf "%-10s %6.2f %% of a core\n", "together", 100*d/hz/t }'
grep -c "run service" "$WORK/run/log/MonitorService.log" | sed 's/^/service starts by the watchdog: /'

kill "$WATCHDOG_PID" "$TOOL_PID" 2>/dev/null || true
rm -rf "$WORK"
