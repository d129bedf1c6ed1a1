#!/usr/bin/env bash
# Memory of a running monitor service while its queues come and go: seven
# queue names added and removed with lpadmin, one change every INTERVAL
# seconds, for MINUTES. Once a minute it prints the service's resident size,
# split into private memory (RssAnon) and mapped library and program pages
# (RssFile, shared and paged in as code first runs); at the start, half way
# and at the end the heap's bytes in use and the bytes glibc holds for it
# (malloc_stats through gdb). The verdict is on the live heap of the second
# half (RssAnon when gdb is missing): a leak grows it, free memory the
# allocator keeps for reuse does not. Runs in private namespaces with its own
# cupsd; root only.
#   bash bench/service/churn-soak.sh [MINUTES] [INTERVAL]    (default: 30 2)
# VONU_BENCH_SERVICE=PATH soaks another build of the service.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
enter_private_world "$@"

MINUTES=${1:-30}
INTERVAL=${2:-2}

build_service
WORK=$(mktemp -d /tmp/vonu-churn-soak.XXXXXX)
start_cupsd "$WORK/cups"
start_sim "$WORK"
names=(churn0 churn1 churn2 churn3 churn4 churn5 churn6)
declare -A present=()
for q in "${names[@]:0:4}"; do
    add_queue "$q"
    present[$q]=1
done
start_service "$WORK/run"
sleep 15 # first passes, workers made

rss_of() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }
# "IN_USE SYSTEM": the heap's bytes in use and the bytes glibc holds, from
# malloc_stats on the service's standard error; "? ?" without gdb.
heap_bytes() {
    command -v gdb >/dev/null || { echo "? ?"; return; }
    timeout 60 gdb -p "$SERVICE_PID" -batch -ex 'call (void)malloc_stats()' >/dev/null 2>&1 || true
    awk '/^Total \(incl. mmap\):/ { t = 1 } t && /system bytes/ { s = $NF }
         t && /in use bytes/ { u = $NF; t = 0 }
         END { print (u == "" ? "? ?" : u " " s) }' "$WORK/run/service.out"
}

read -r heap_start sys_start <<<"$(heap_bytes)"
heap_mid=""
echo "minute  changes  VmRSS_kB  RssAnon_kB  RssFile_kB"
samples=()
changes=0
end=$((SECONDS + MINUTES * 60))
next_sample=$SECONDS
minute=0
RANDOM=9300
sample() {
    local anon
    anon=$(rss_of "$SERVICE_PID" RssAnon)
    samples+=("$anon")
    printf '%-7d %-8d %-9s %-11s %s\n' "$minute" "$changes" "$(rss_of "$SERVICE_PID" VmRSS)" "$anon" \
        "$(rss_of "$SERVICE_PID" RssFile)"
}
half=$((SECONDS + MINUTES * 30))
while ((SECONDS < end)); do
    if [[ -z "$heap_mid" ]] && ((SECONDS >= half)); then
        read -r heap_mid sys_mid <<<"$(heap_bytes)"
    fi
    if ((SECONDS >= next_sample)); then
        sample
        minute=$((minute + 1))
        next_sample=$((next_sample + 60))
    fi
    q=${names[$((RANDOM % ${#names[@]}))]}
    if [[ -n "${present[$q]:-}" ]]; then
        remove_queue "$q"
        unset "present[$q]"
    else
        add_queue "$q"
        present[$q]=1
    fi
    changes=$((changes + 1))
    sleep "$INTERVAL"
done
sample
read -r heap_end sys_end <<<"$(heap_bytes)"
heap_mid=${heap_mid:-?}
echo "heap bytes in use (held by glibc): start $heap_start ($sys_start), half way $heap_mid (${sys_mid:-?}), end $heap_end ($sys_end)"

if [[ "$heap_mid" != "?" && "$heap_end" != "?" ]]; then
    awk -v m="$heap_mid" -v e="$heap_end" 'BEGIN {
        g = 100 * (e - m) / m
        printf "live heap over the second half: %+.2f %% -> %s\n", g, (g < 1 ? "flat" : "GROWING") }'
else
    # Flat when the private memory of the last third of the samples grew less
    # than 1 % over the middle third (the first third covers the start-up).
    printf '%s\n' "${samples[@]}" | awk '
        { v[NR] = $1 }
        END {
            n = NR; a = int(n / 3); b = int(2 * n / 3)
            if (a < 1 || b <= a) { print "too short to judge"; exit }
            for (i = a + 1; i <= b; i++) mid += v[i]; mid /= (b - a)
            for (i = b + 1; i <= n; i++) last += v[i]; last /= (n - b)
            growth = 100 * (last - mid) / mid
            printf "RssAnon: middle third %.0f kB, last third %.0f kB: %+.2f %% -> %s\n", mid, last, growth,
                   (growth < 1 ? "flat" : "GROWING")
        }'
fi
stop_service
echo "service log and files: $WORK/run"
