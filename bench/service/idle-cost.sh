#!/usr/bin/env bash
# CPU cost of the monitor service while its network printers are ready and
# idle: the service with its children, and cupsd, over SECONDS for each count
# of queues. Runs in private namespaces with its own cupsd; root only.
#   bash bench/service/idle-cost.sh [SECONDS] [COUNT...]     (default: 60 1 10 100)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
enter_private_world "$@"

SECS=${1:-60}
shift || true
COUNTS=("${@:-}")
[[ -n "${COUNTS[0]}" ]] || COUNTS=(1 10 100)

build_service
WORK=$(mktemp -d /tmp/vonu-idle-cost.XXXXXX)
start_cupsd "$WORK/cups"
start_sim "$WORK"

printf '%-7s %-8s %-22s %-10s %-10s\n' queues seconds "service+children %core" "cupsd %core" "total %core"
made=0
for n in "${COUNTS[@]}"; do
    while ((made < n)); do
        add_queue "q$made"
        made=$((made + 1))
    done
    while ((made > n)); do
        made=$((made - 1))
        remove_queue "q$made"
    done
    rm -rf "$WORK/run"
    mkdir -p "$WORK/run"
    start_service "$WORK/run"
    queues=()
    for ((i = 0; i < n; i++)); do queues+=("q$i"); done
    if ! wait_for_status_files "$WORK/run/root" 120 "${queues[@]}"; then
        echo "not every queue got its status file; see $WORK/run" >&2
        exit 1
    fi
    sleep 5 # every printer ready, settled
    s0=$(cpu_ticks "$SERVICE_PID")
    c0=$(cpu_ticks "$CUPSD_PID")
    sleep "$SECS"
    s1=$(cpu_ticks "$SERVICE_PID")
    c1=$(cpu_ticks "$CUPSD_PID")
    awk -v n="$n" -v t="$SECS" -v hz="$CLK_TCK" -v s=$((s1 - s0)) -v c=$((c1 - c0)) \
        'BEGIN { printf "%-7d %-8d %-22.2f %-10.2f %-10.2f\n", n, t, 100*s/hz/t, 100*c/hz/t, 100*(s+c)/hz/t }'
    stop_service
done
rm -rf "$WORK"
