#!/usr/bin/env bash
# Starts the monitor service against a simulated network printer behind a
# real CUPS queue. Called by scripts/run.sh after the suite is installed
# (VONU_INSTALL_ROOT_DIR, VONU_BUILD_DIR_ABS are set).
set -euo pipefail
cd "$(dirname "$0")/../.."

ROOT=${VONU_INSTALL_ROOT_DIR:?install root not set by run.sh}
ROOT=${ROOT%/}
BUILD=${VONU_BUILD_DIR_ABS:?build folder not set by run.sh}
LOG_DIR=$(cmake -L -N "$BUILD" 2>/dev/null | sed -n 's/^VONU_LOG_DIR:PATH=//p')
LOG_DIR=${LOG_DIR:-/tmp/vonuLog}
QUEUE=VonuDemo
STATE=/tmp/vonu-run
mkdir -p "$STATE" "$LOG_DIR" # the service logs only while its log folder exists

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
# What an earlier run started (each in its own process group) makes way.
for old in service sim; do
    if [[ -f "$STATE/$old.pid" ]] && kill -0 "$(cat "$STATE/$old.pid")" 2>/dev/null; then
        kill -- "-$(cat "$STATE/$old.pid")" 2>/dev/null || true
        sleep 1
    fi
done
cp tests/fixtures/service/replies/vp4001-ready.bin "$STATE/reply.bin"
: > "$STATE/sim-received.txt"
setsid nohup "$SIM" --reply "$STATE/reply.bin" --record "$STATE/sim-received.txt" \
    > "$STATE/sim.out" 2>&1 &
echo $! > "$STATE/sim.pid"

# The service: one instance per machine (counted by name), so one started
# outside this command is left as it is.
STATUS="$ROOT/cfg/$QUEUE.dat"
outside=$( (ps -C vonuM9T4Service -o pid=,stat= || true) | awk '$2 !~ /^Z/ {print $1}' | xargs)
if [[ -n "$outside" ]]; then
    service_line="pid $outside, started outside this command and left as it is"
    stop_service=""
    echo "Monitor service already running ($service_line)."
    wanted=("$ROOT/cfg/printerlist.ini")
    wait_s=10
else
    # Its files are made afresh so the wait below sees this run's.
    rm -f "$ROOT/cfg/printerlist.ini" "$STATUS"
    setsid nohup "$ROOT/bin/vonuM9T4Service" > "$STATE/service.out" 2>&1 &
    service_pid=$!
    echo "$service_pid" > "$STATE/service.pid"
    stop_service="kill -- -$service_pid; "
    service_line="pid $service_pid; console output $STATE/service.out"
    wanted=("$ROOT/cfg/printerlist.ini" "$STATUS")
    wait_s=60
fi

published() { for f in "${wanted[@]}"; do [[ -f "$f" ]] || return 1; done; }
for _ in $(seq "$wait_s"); do
    published && break
    if [[ -z "$outside" ]] && ! kill -0 "$service_pid" 2>/dev/null; then
        rc=0
        wait "$service_pid" || rc=$?
        echo "The service ended with $rc; its output ($STATE/service.out):" >&2
        cat "$STATE/service.out" >&2
        exit 1
    fi
    sleep 1
done
if ! published; then
    echo "The service did not publish ${wanted[*]} within $wait_s s; see $STATE/service.out and $LOG_DIR/" >&2
    exit 1
fi

cat <<EOT

Monitor service running.
  service:            $ROOT/bin/vonuM9T4Service ($service_line)
  CUPS queue:         $QUEUE -> socket://127.0.0.1 (model Vonu VP4001)
  simulated printer:  $SIM on 127.0.0.1:9300 (pid $(cat "$STATE/sim.pid"); datagrams in $STATE/sim-received.txt)
  printer list:       $ROOT/cfg/printerlist.ini
  status file:        $STATUS
  heartbeat:          $ROOT/cfg/service.hb
  log:                $LOG_DIR/MonitorService.log
  stop:               ${stop_service}kill -- -$(cat "$STATE/sim.pid")

$ROOT/cfg/printerlist.ini:
EOT
cat "$ROOT/cfg/printerlist.ini"
