# Shared by the service benchmarks: a private world for one monitor service.
# Sourced inside private mount, network, IPC and PID namespaces (see
# enter_private_world), so its cupsd, /etc/cups/ppd, UDP port 9300, System V
# keys and process names meet nothing else on the machine.

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
PPD="$REPO/tests/fixtures/service/ppd/vonu-vp4001.ppd"
READY_REPLY="$REPO/tests/fixtures/service/replies/vp4001-ready.bin"
CLK_TCK=$(getconf CLK_TCK)

# Re-runs the calling script inside fresh namespaces (root only).
enter_private_world() {
    if [[ "${VONU_BENCH_INSIDE:-}" != 1 ]]; then
        if [[ $(id -u) -ne 0 ]]; then
            echo "needs root (private cupsd, namespaces)" >&2
            exit 1
        fi
        export VONU_BENCH_INSIDE=1
        exec unshare --mount --net --ipc --pid --fork --kill-child --mount-proc -- bash "$0" "$@"
    fi
    mount --make-rprivate /
    ip link set lo up
}

# Release build of the service, the simulated printer and any further
# targets named in $BENCH_BUILD; VONU_BENCH_SERVICE=PATH measures another
# build of the service instead.
build_service() {
    BENCH_BUILD=${VONU_BENCH_BUILD_DIR:-$REPO/build-bench}
    cmake -S "$REPO" -B "$BENCH_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVONU_BUILD_TESTS=OFF >/dev/null
    cmake --build "$BENCH_BUILD" -j"${VONU_BENCH_JOBS:-3}" --target vonuM9T4Service vonu_sim_printer "$@" >/dev/null
    SERVICE_BIN=${VONU_BENCH_SERVICE:-$BENCH_BUILD/service/vonuM9T4Service}
    SIM_BIN=$(find "$BENCH_BUILD" -type f -name vonu_sim_printer -perm -u+x | head -n 1)
}

# cupsd with its state under $1; its PPD folder is mounted over /etc/cups/ppd.
start_cupsd() {
    local d=$1
    mkdir -p "$d"/etc/ppd "$d"/spool/tmp "$d"/cache "$d"/state "$d"/log
    chmod 755 "$d"
    cat > "$d/etc/cups-files.conf" <<EOT
SystemGroup root
ServerRoot $d/etc
RequestRoot $d/spool
TempDir $d/spool/tmp
CacheDir $d/cache
StateDir $d/state
AccessLog $d/log/access_log
ErrorLog $d/log/error_log
PageLog $d/log/page_log
EOT
    cat > "$d/etc/cupsd.conf" <<EOT
LogLevel warn
Listen $d/cups.sock
Browsing No
IdleExitTimeout 0
<Location />
  Order allow,deny
  Allow localhost
</Location>
EOT
    mount --bind "$d/etc/ppd" /etc/cups/ppd
    export CUPS_SERVER="$d/cups.sock"
    run_cupsd "$d"
}

# (Re)starts the cupsd of start_cupsd $1 with the queues it kept.
run_cupsd() {
    local d=$1
    /usr/sbin/cupsd -f -c "$d/etc/cupsd.conf" -s "$d/etc/cups-files.conf" &
    CUPSD_PID=$!
    for _ in $(seq 100); do
        [[ "$(LC_ALL=C lpstat -r 2>/dev/null)" == "scheduler is running" ]] && return 0
        sleep 0.1
    done
    echo "cupsd does not answer" >&2
    return 1
}

stop_cupsd() {
    kill "$CUPSD_PID" 2>/dev/null || true
    wait "$CUPSD_PID" 2>/dev/null || true
}

# lpadmin's notice that printer drivers are deprecated is shown only on failure.
add_queue() {
    local out
    out=$(lpadmin -p "$1" -E -v socket://127.0.0.1 -P "$PPD" 2>&1) || { echo "$out" >&2; return 1; }
}
remove_queue() { lpadmin -x "$1"; }

# The simulated printer answering "ready" on 127.0.0.1:9300.
start_sim() {
    "$SIM_BIN" --reply "$READY_REPLY" > "$1/sim.out" 2>&1 &
    SIM_PID=$!
    for _ in $(seq 50); do grep -q ready "$1/sim.out" 2>/dev/null && return 0; sleep 0.1; done
    echo "the simulated printer did not start" >&2
    return 1
}

# The service with its install root and log folder under $1.
start_service() {
    mkdir -p "$1/root" "$1/log"
    VONU_M9T4_ROOT="$1/root" VONU_LOG_DIR="$1/log" "$SERVICE_BIN" > "$1/service.out" 2>&1 &
    SERVICE_PID=$!
}

# Ends the service and waits until its duplex listener has gone too, so the
# next start is not taken for a second instance.
stop_service() {
    kill "$SERVICE_PID" 2>/dev/null || true
    wait "$SERVICE_PID" 2>/dev/null || true
    for _ in $(seq 50); do
        grep -qx vonuM9T4Service /proc/[0-9]*/comm 2>/dev/null || return 0
        sleep 0.1
    done
}

# utime + stime + reaped children's cutime + cstime of a process, in ticks.
cpu_ticks() {
    awk '{ sub(/.*\) /, ""); print $12 + $13 + $14 + $15 }' "/proc/$1/stat"
}

# Resident size of a process in kB.
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# Waits up to $2 s until every queue named in $3... has its status file.
wait_for_status_files() {
    local root=$1 timeout=$2
    shift 2
    local deadline=$((SECONDS + timeout)) q
    for q in "$@"; do
        while [[ ! -f "$root/cfg/$q.dat" ]]; do
            ((SECONDS < deadline)) || return 1
            sleep 0.5
        done
    done
}
