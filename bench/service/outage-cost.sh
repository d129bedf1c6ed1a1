#!/usr/bin/env bash
# CPU of the monitor service while its CUPS scheduler fails, one kind of
# outage after the other: the service with its children over SECONDS from the
# outage's start, with one ready network queue (so the ready check runs) on
# the simulated printer, and the log lines the outage left. Between two
# outages cupsd runs again for RECOVER seconds. Runs in private namespaces
# with its own cupsd; root only.
#   bash bench/service/outage-cost.sh [SECONDS] [KIND...]
#       (default: 60 none stopped hung endless error drops)
# none: no outage, for comparison; stopped: cupsd ended; hung: cupsd stopped
# with SIGSTOP; endless, error, drops: a stand-in scheduler on cupsd's socket
# that sends an answer without end, HTTP 500, or closes every request.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
enter_private_world "$@"

SECS=${1:-60}
shift || true
KINDS=("${@:-}")
[[ -n "${KINDS[0]}" ]] || KINDS=(none stopped hung endless error drops)
RECOVER=${VONU_BENCH_RECOVER:-15}

build_service vonu-standin-scheduler
STANDIN_BIN=$(find "$BENCH_BUILD" -type f -name vonu-standin-scheduler -perm -u+x | head -n 1)
WORK=$(mktemp -d /tmp/vonu-outage-cost.XXXXXX)
start_cupsd "$WORK/cups"
start_sim "$WORK"
add_queue q0
start_service "$WORK/run"
if ! wait_for_status_files "$WORK/run/root" 60 q0; then
    echo "the queue got no status file; see $WORK/run" >&2
    exit 1
fi
sleep 5 # the printer ready, its worker in the ready check
LOG="$WORK/run/log/MonitorService.log"

STANDIN_PID=
begin_outage() {
    case $1 in
    none) ;;
    stopped) stop_cupsd ;;
    hung) kill -STOP "$CUPSD_PID" ;;
    endless | error | drops)
        stop_cupsd
        "$STANDIN_BIN" "$WORK/cups/cups.sock" "$1" > "$WORK/standin.out" 2>&1 &
        STANDIN_PID=$!
        for _ in $(seq 50); do grep -q listening "$WORK/standin.out" 2>/dev/null && return 0; sleep 0.1; done
        echo "the stand-in scheduler did not start" >&2
        return 1
        ;;
    *)
        echo "unknown outage $1" >&2
        return 1
        ;;
    esac
}

end_outage() {
    case $1 in
    none) ;;
    hung) kill -CONT "$CUPSD_PID" ;;
    stopped) run_cupsd "$WORK/cups" ;;
    *)
        kill "$STANDIN_PID"
        wait "$STANDIN_PID" 2>/dev/null || true
        run_cupsd "$WORK/cups"
        ;;
    esac
}

printf 'load before: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %-8s %-22s %-14s %s\n' outage seconds "service+children %core" "ERROR lines" "other lines"
for kind in "${KINDS[@]}"; do
    from=$(($(wc -l < "$LOG") + 1))
    begin_outage "$kind"
    s0=$(cpu_ticks "$SERVICE_PID")
    sleep "$SECS"
    s1=$(cpu_ticks "$SERVICE_PID")
    end_outage "$kind"
    sleep "$RECOVER"
    # The lines of the outage and its end, DEBUG lines of every pass aside.
    errors=$(tail -n +"$from" "$LOG" | grep -c '\[ERROR\]' || true)
    others=$(tail -n +"$from" "$LOG" | grep -v '\[ERROR\]' | grep -v '\[DEBUG\]' | grep -vc '^$' || true)
    awk -v k="$kind" -v t="$SECS" -v hz="$CLK_TCK" -v s=$((s1 - s0)) -v e="$errors" -v o="$others" \
        'BEGIN { printf "%-8s %-8d %-22.2f %-14d %d\n", k, t, 100*s/hz/t, e, o }'
done
printf 'load after: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
stop_service
stop_cupsd
grep -v '\[DEBUG\]' "$LOG" | grep -v '^$' > "$WORK.log" || true
echo "the service's log without DEBUG lines: $WORK.log"
rm -rf "$WORK"
