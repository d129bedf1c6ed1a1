#!/usr/bin/env bash
# Starts the service watchdog, which starts the monitor service, against a
# simulated network printer behind a real CUPS queue. Called by scripts/run.sh after the suite is installed
# (VONU_INSTALL_ROOT_DIR, VONU_BUILD_DIR_ABS are set).
set -euo pipefail
cd "$(dirname "$0")/../.."

ROOT=${VONU_INSTALL_ROOT_DIR:?install root not set by run.sh}
ROOT=${ROOT%/}
BUILD=${VONU_BUILD_DIR_ABS:?build folder not set by run.sh}
LOG_DIR=$(cmake -L -N "$BUILD" 2>/dev/null | sed -n 's/^VONU_LOG_DIR:PATH=//p')
LOG_DIR=${LOG_DIR:-/tmp/vonuLog}
QUEUE=VonuDemo
source scripts/run-state.sh
run_state_open
STATE=$RUN_STATE
mkdir -p "$LOG_DIR" # the service logs only while its log folder exists

# CUPS: the service reads the queues through lpstat and /etc/cups/ppd/.
if ! command -v cupsd >/dev/null || ! command -v lpstat >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends cups cups-client
fi
# lpstat -r ends with 0 either way; its words tell.
cups_running() { [[ "$(LC_ALL=C lpstat -r 2>/dev/null)" == "scheduler is running" ]]; }
if ! cups_running; then
    echo "Starting cupsd"
    /usr/sbin/cupsd
    for _ in $(seq 50); do cups_running && break; sleep 0.2; done
fi
if ! cups_running; then
    echo "cupsd does not answer" >&2
    exit 1
fi

# A network queue of a suite model on the simulated printer.
if ! out=$(lpadmin -p "$QUEUE" -E -v socket://127.0.0.1 -P tests/fixtures/service/ppd/vonu-vp4001.ppd 2>&1); then
    echo "$out" >&2
    exit 1
fi
echo "Queue $QUEUE: $(LC_ALL=C lpstat -v "$QUEUE")"

# The simulated printer answers the status requests on 127.0.0.1:9300.
SIM=$(find "$BUILD" -type f -name vonu_sim_printer -perm -u+x | head -n 1)
if [[ -z "$SIM" ]]; then
    echo "vonu_sim_printer was not built" >&2
    exit 1
fi
# What an earlier run of this command started makes way: its watchdog first
# (or it would start the service again), then the services it started, also
# when the watchdog has died meanwhile, then the simulated printer. Nothing
# else is signalled.
run_stop watchdog
run_stop sim
cp tests/fixtures/service/replies/vp4001-ready.bin "$STATE/reply.bin"
: > "$STATE/sim-received.txt"
setsid nohup "$SIM" --reply "$STATE/reply.bin" --record "$STATE/sim-received.txt" \
    > "$STATE/sim.out" 2>&1 &
sim_pid=$!
run_record sim "$sim_pid" "$SIM"

# The watchdog starts the service and keeps it running, as a service manager
# would start the watchdog on a real machine. A service of this user's or
# root's running the installed program, started outside this command, is
# left as it is, and so is such a watchdog. Processes that merely carry
# these names count for nothing.
WATCHDOG="$ROOT/bin/vonuM9T4Watchdog"
SERVICE="$ROOT/bin/vonuM9T4Service"
STATUS="$ROOT/cfg/$QUEUE.dat"
running() { run_running "$1" "$(id -u)" 0 | cut -d' ' -f1 | xargs; }
outside_service=$(running "$SERVICE")
outside_watchdog=$(running "$WATCHDOG")
if [[ -n "$outside_service$outside_watchdog" ]]; then
    service_line="pid ${outside_service:-none yet}, started outside this command and left as it is"
    watchdog_line="${outside_watchdog:+pid $outside_watchdog, started outside this command}"
    watchdog_line=${watchdog_line:-not started: the service runs without it}
    echo "Monitor service already running ($service_line)."
    wanted=("$ROOT/cfg/printerlist.ini")
    wait_s=10
else
    # Its files are made afresh so the wait below sees this run's.
    rm -f "$ROOT/cfg/printerlist.ini" "$STATUS"
    # The service it starts runs detached, in a session of its own, and
    # outlives it: the mark in its environment tells it as this run's.
    mark=$(run_new_mark)
    env "$RUN_MARK_NAME=$mark" setsid nohup "$WATCHDOG" > "$STATE/watchdog.out" 2>&1 &
    watchdog_pid=$!
    run_record watchdog "$watchdog_pid" "$WATCHDOG" "$SERVICE" "$mark"
    watchdog_line="pid $watchdog_pid; restarts the service when it is gone, its heartbeat is older than 9 s, and hourly"
    wanted=("$ROOT/cfg/printerlist.ini" "$STATUS")
    wait_s=60
fi

published() { for f in "${wanted[@]}"; do [[ -f "$f" ]] || return 1; done; }
for _ in $(seq "$wait_s"); do
    published && break
    if [[ -n "${watchdog_pid:-}" ]] && ! kill -0 "$watchdog_pid" 2>/dev/null; then
        rc=0
        wait "$watchdog_pid" || rc=$?
        echo "The watchdog ended with $rc; its output ($STATE/watchdog.out):" >&2
        cat "$STATE/watchdog.out" >&2
        exit 1
    fi
    sleep 1
done
if ! published; then
    echo "The service did not publish ${wanted[*]} within $wait_s s; see $LOG_DIR/MonitorService.log" >&2
    exit 1
fi
if [[ -n "${watchdog_pid:-}" ]]; then
    service_line="pid $(run_followers watchdog) (with its duplex listener), started by the watchdog"
fi

cat <<EOT

Monitor service running.
  watchdog:           $WATCHDOG ($watchdog_line)
  service:            $SERVICE ($service_line)
  CUPS queue:         $QUEUE -> socket://127.0.0.1 (model Vonu VP4001)
  simulated printer:  $SIM on 127.0.0.1:9300 (pid $sim_pid; datagrams in $STATE/sim-received.txt)
  printer list:       $ROOT/cfg/printerlist.ini
  status file:        $STATUS
  heartbeat:          $ROOT/cfg/service.hb
  log:                $LOG_DIR/MonitorService.log
  stop:               bash $(pwd)/scripts/run.sh stop (ends only what this command started)

$ROOT/cfg/printerlist.ini:
EOT
cat "$ROOT/cfg/printerlist.ini"
