#!/usr/bin/env bash
# The run command's steps (scripts/run.d/) on a slow machine shared with
# another user: each case ends with the scanning application started, or with
# the other user's running one reported and left alone.
# - another user's processes named like the suite's programs count for
#   nothing;
# - an assistant that logs no table within the wait: the step says so and
#   the run goes on; one whose first state comes late within the wait: the
#   step shows it; the other user's link or file at its log is not read;
# - a watchdog that died: the service it started is this run's, for the next
#   run and for run.sh stop; the caller's services started outside this
#   command are not;
# - another user's scanning application holding the lock on its pid file
#   (the lock helper, installed as the scanning application, takes it as
#   scanApp does): reported, left running;
# - the lock's holder, whatever the file says and whoever took a flock on
#   it first: named from the kernel, as the scanning application's own
#   second start names it;
# - another user running the installed programs, and the caller running
#   other programs of the suite's names: neither counts as running;
# - a runtime folder that others can change: refused before anything is made
#   in it.
# Usage: run_steps_shared.sh SOURCE_DIR LOCK_HOLDER SCANAPP [CASE...]
# (SCANAPP: the built scanning application, started a second time to see
# how it names a lock's holder). The cases (every one when none is named):
# names, others-installed, own-namesakes, slow-assistant, late-table,
# others-log, dead-watchdog, other-scanapp, lock-holders, runtime-folders.
set -euo pipefail

source "$(dirname "$0")/run_steps_fixture.sh"
[[ -x "${2:-}" ]] || missing "the lock helper vonu-lockholder (built with the scanning application's tests)"
[[ -x "${3:-}" ]] || missing "the built scanning application scanApp"
command -v python3 >/dev/null || missing "python3"
command -v flock >/dev/null || missing "flock (util-linux)"
id daemon >/dev/null 2>&1 || missing "the user daemon"
# The other user's: one she can run (root's own may lie in a folder of root's).
OTHER_PYTHON=/usr/bin/python3
[[ -x "$OTHER_PYTHON" ]] || missing "$OTHER_PYTHON"
# Opened before the fixture replaces /tmp, where the build may lie.
exec 9<"$2" 8<"$3"
fixture_start "$@"
# The other user reaches the install root and the copies made for her.
chmod 755 "$W"
cat <&9 > "$W/vonu-lockholder"
cat <&8 > "$W/scanApp-built"
exec 9<&- 8<&-
chmod 755 "$W/vonu-lockholder" "$W/scanApp-built"
# The fixture's assistant, which logs its table at once; cases that change
# it put it back.
cp "$ROOT/bin/vonuM9T4Tool" "$W/tool-with-table"
runs() { [[ -d "/proc/$1" && "$(cut -d' ' -f3 2>/dev/null < "/proc/$1/stat")" != Z ]]; }
as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
owned_by() { # UID PROGRAM: its processes of that user
    local pid
    for pid in $(pids_of "$2"); do
        [[ "$(stat -c %u "/proc/$pid" 2>/dev/null)" == "$1" ]] && echo "$pid"
    done | xargs
}
ours() { owned_by 0 "$ROOT/bin/$1"; }
PIDFILE=$ROOT/scan/vonudaemon.pid

case_names() {
    echo "--- another user's processes of the suite's names"
    mkdir -m 755 "$W/other"
    others=()
    for name in vonuM9T4Service vonuM9T4Watchdog vonuM9T4Tool scanApp; do
        cp "$(command -v sleep)" "$W/other/$name"
        "${as_other[@]}" "$W/other/$name" 1000 &
        others+=($!)
    done
    run_steps "beside another user's processes of those names"
    for name in vonuM9T4Watchdog vonuM9T4Service vonuM9T4Tool scanApp; do
        [[ -n "$(ours "$name")" ]] || fail "$name was not started beside another user's process of that name"
    done
    grep -q "already running" "$W"/*.out && fail "another user's process was taken for a running program: $(grep -h "already running" "$W"/*.out)"
    grep -q "enCurrentStatus=3" "$W/30-assistant.out" || fail "the assistant's table is not shown: $(cat "$W/30-assistant.out")"
    for pid in "${others[@]}"; do
        runs "$pid" || fail "another user's process $pid was signalled"
    done
    # The cases below each stand on their own.
    kill "${others[@]}"
    return 0
}

# The steps run beside the processes given, none of which is taken for a
# running one: the service, watchdog and assistant start all the same, and
# run.sh stop signals none of those processes.
steps_beside() {
    local what=$1 name pid
    shift
    run_steps "beside $what"
    grep -q "already running" "$W"/*.out && fail "$what taken for a running one: $(grep -h "already running" "$W"/*.out)"
    for name in vonuM9T4Watchdog vonuM9T4Service vonuM9T4Tool; do
        [[ -n "$(ours "$name")" ]] || fail "$name was not started beside $what"
    done
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    for pid in "$@"; do
        runs "$pid" || fail "process $pid of $what was signalled"
    done
}

# The rule for what already runs has two halves, the owner and the program:
# each case below stands for one.
case_others_installed() {
    echo "--- another user's processes of the installed programs"
    local steps=(20-service 30-assistant) name others
    for name in vonuM9T4Service vonuM9T4Watchdog vonuM9T4Tool; do
        "${as_other[@]}" "$ROOT/bin/$name" </dev/null >/dev/null 2>&1 &
    done
    # Her watchdog starts her service too.
    for _ in $(seq 100); do
        [[ $(wc -w <<< "$(owned_by 65534 "$ROOT/bin/vonuM9T4Service")") -ge 2 ]] && break
        sleep 0.1
    done
    others=$(for name in vonuM9T4Service vonuM9T4Watchdog vonuM9T4Tool; do owned_by 65534 "$ROOT/bin/$name"; done | xargs)
    steps_beside "another user's processes of the installed programs" $others
    kill $others 2>/dev/null || true
    return 0
}

case_own_namesakes() {
    echo "--- the caller's other programs of the suite's names"
    local steps=(20-service 30-assistant) name mine=()
    mkdir -p -m 755 "$W/namesakes"
    for name in vonuM9T4Service vonuM9T4Watchdog vonuM9T4Tool; do
        cp "$(command -v sleep)" "$W/namesakes/$name"
        "$W/namesakes/$name" 1000 &
        mine+=($!)
    done
    steps_beside "the caller's other programs of the suite's names" "${mine[@]}"
    kill "${mine[@]}"
    return 0
}

case_slow_assistant() {
    echo "--- a slow assistant"
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    stub "$ROOT/bin/vonuM9T4Tool" "$forever"
    rm -rf /tmp/vonuLog
    mkdir /tmp/vonuLog
    echo "[a] [b] [c] [d] an earlier line, none of the table" > /tmp/vonuLog/Monitor.log
    VONU_RUN_ASSISTANT_WAIT_S=2 run_steps "with an assistant that logs no table"
    grep -q "No printer state in the print assistant's log" "$W/30-assistant.out" \
        || fail "the step does not say that no table came: $(cat "$W/30-assistant.out")"
    [[ -n "$(ours scanApp)" ]] || fail "the scanning application was not started after a slow assistant"
    return 0
}

# The assistant's first state comes after 8 s, as on a loaded machine: later
# than a single look after a few seconds would see, well within the wait.
case_late_table() {
    echo "--- an assistant whose first state comes late"
    rm -rf /tmp/vonuLog
    stub "$ROOT/bin/vonuM9T4Tool" "sleep 8
$(tail -n +2 "$W/tool-with-table")"
    env -u VONU_RUN_ASSISTANT_WAIT_S bash "$SRC/scripts/run.d/30-assistant.sh" > "$W/30-assistant.out" 2>&1 \
        || fail "30-assistant with a late table: $(cat "$W/30-assistant.out")"
    grep -q "VonuDemo: enCurrentStatus=3" "$W/30-assistant.out" && ! grep -q "No printer state" "$W/30-assistant.out" \
        || fail "the state the assistant logged after 8 s is not shown: $(cat "$W/30-assistant.out")"
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    cp "$W/tool-with-table" "$ROOT/bin/vonuM9T4Tool"
    return 0
}

# Her log folder with, at the assistant's log, her entry holding lines the
# step would show:
# - link: her link to a file of root's;
# - file: her regular file, into which she writes them once the assistant
#   runs (the step reads only what came since it started the assistant).
case_others_log() {
    echo "--- the assistant's log is another user's"
    local entry wait_s
    { head -c 4096 /dev/zero | tr '\0' '#'; echo; echo "[a] [b] [c] [d] printer[0]=SECRET"; echo "[a] [b] [c] [d] SECRET: enCurrentStatus=7"; } > "$W/secret"
    chmod 600 "$W/secret"
    for entry in link file; do
        rm -rf /tmp/vonuLog
        mkdir -m 755 /tmp/vonuLog
        case $entry in
            link)
                ln -s "$W/secret" /tmp/vonuLog/Monitor.log
                stub "$ROOT/bin/vonuM9T4Tool" "$forever"
                wait_s=1 ;;
            file)
                : > /tmp/vonuLog/Monitor.log
                stub "$ROOT/bin/vonuM9T4Tool" "tail -n 2 '$W/secret' | setpriv --reuid=nobody --regid=nogroup --clear-groups -- \
    sh -c 'cat >> /tmp/vonuLog/Monitor.log'
$forever"
                wait_s=3 ;;
        esac
        chown -hR nobody /tmp/vonuLog
        VONU_RUN_ASSISTANT_WAIT_S=$wait_s bash "$SRC/scripts/run.d/30-assistant.sh" > "$W/30-assistant.out" 2>&1 \
            || fail "30-assistant beside her $entry at the log: $(cat "$W/30-assistant.out")"
        [[ $entry == link ]] || grep -q SECRET /tmp/vonuLog/Monitor.log || fail "she wrote nothing into her file"
        grep -q SECRET "$W/30-assistant.out" && fail "the log was read from another user's $entry: $(cat "$W/30-assistant.out")"
    done
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    cp "$W/tool-with-table" "$ROOT/bin/vonuM9T4Tool"
    rm -rf /tmp/vonuLog
    return 0
}

case_dead_watchdog() {
    echo "--- a watchdog that died"
    # Its service stays: it runs detached, in a session of its own.
    watchdog_dies() {
        local watchdog
        watchdog=$(ours vonuM9T4Watchdog)
        [[ -n "$watchdog" ]] || fail "no watchdog runs"
        kill -KILL $watchdog 2>/dev/null || true
    }
    bash "$SRC/scripts/run.d/20-service.sh" > "$W/20-service.out" 2>&1 || fail "20-service: $(cat "$W/20-service.out")"
    watchdog_dies
    orphan=$(ours vonuM9T4Service)
    [[ -n "$orphan" ]] || fail "no service runs after the watchdog died"
    bash "$SRC/scripts/run.d/20-service.sh" > "$W/20-service.out" 2>&1 || fail "20-service after the watchdog died: $(cat "$W/20-service.out")"
    grep -q "already running" "$W/20-service.out" && fail "the service of this command's dead watchdog was called foreign: $(cat "$W/20-service.out")"
    for pid in $orphan; do
        runs "$pid" && fail "the service $pid of the dead watchdog still runs after the next run"
    done
    [[ -n "$(ours vonuM9T4Watchdog)" && -n "$(ours vonuM9T4Service)" ]] || fail "the next run did not start the watchdog and service"
    watchdog_dies
    orphan=$(ours vonuM9T4Service)
    # The caller's services of the installed program started outside this
    # command meanwhile: without a mark, and with another run's.
    local outside=() started
    setsid "$ROOT/bin/vonuM9T4Service" </dev/null >/dev/null 2>&1 &
    outside+=($!)
    VONU_RUN_MARK=$(cat /proc/sys/kernel/random/uuid) setsid "$ROOT/bin/vonuM9T4Service" </dev/null >/dev/null 2>&1 &
    outside+=($!)
    for _ in $(seq 100); do
        started=" $(ours vonuM9T4Service) "
        [[ "$started" == *" ${outside[0]} "* && "$started" == *" ${outside[1]} "* ]] && break
        sleep 0.1
    done
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    for pid in $orphan; do
        runs "$pid" && fail "run.sh stop left the service $pid of the dead watchdog running"
    done
    for pid in "${outside[@]}"; do
        runs "$pid" || fail "run.sh stop ended the service $pid started outside this command"
    done
    kill "${outside[@]}" 2>/dev/null || true
    return 0
}

# scan/ and the pid file as the install leaves them, open to all.
shared_pid_file() {
    chmod 1777 "$ROOT/scan"
    [[ -f "$PIDFILE" ]] || install -m 666 /dev/null "$PIDFILE"
}
# The other user holds the lock on the scanning application's pid file, as
# HOW: "record", a lockf lock of python3's; "helper", the lock helper's lock,
# taken as scanApp takes it; "installed", the same helper installed as the
# scanning application. Or a third user takes a flock on it ("flock", with
# util-linux's flock, held by its own process and its command's), which
# never stops the scanning application's lock. Sets holder to its process,
# which keeps the lock until let_go.
hold_lock() { # HOW
    shared_pid_file
    # New ones: an earlier holder may keep its own open.
    rm -f "$W/holder.in" "$W/holder.out"
    mkfifo -m 600 "$W/holder.in"
    case $1 in
        record)
            # It writes another process's id into the file, as anybody can.
            exec "${as_other[@]}" "$OTHER_PYTHON" -c 'import fcntl, os, sys
fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOFOLLOW)
fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
os.ftruncate(fd, 0)
os.write(fd, b"1\0")
print("holding", flush=True)
sys.stdin.read()' "$PIDFILE" ;;
        helper) exec "${as_other[@]}" "$W/vonu-lockholder" "$PIDFILE" ;;
        installed) exec "${as_other[@]}" "$ROOT/bin/scanApp" "$PIDFILE" ;;
        flock) exec setpriv --reuid=daemon --regid=nogroup --clear-groups -- \
            flock -n "$PIDFILE" sh -c 'echo holding; exec cat' ;;
    esac < "$W/holder.in" > "$W/holder.out" 2>&1 &
    holder=$!
    exec {keep}> "$W/holder.in" # lets the holder start
    # A sanitizer build starts slowly on a loaded machine.
    for _ in $(seq 300); do
        grep -q holding "$W/holder.out" && break
        runs "$holder" || break
        sleep 0.1
    done
    grep -q holding "$W/holder.out" || fail "the other user did not take the lock ($1): $(cat "$W/holder.out")"
}
# What the steps started since holds the pipe open too: the holder is ended.
let_go() {
    exec {keep}>&-
    kill "$holder" 2>/dev/null || true
    wait "$holder" 2>/dev/null || true
}
# The lock helper as the installed scanning application, or the fixture's
# stand-in again.
install_lock_helper() { cp "$ROOT/bin/scanApp" "$W/scanApp-standin"; cp "$W/vonu-lockholder" "$ROOT/bin/scanApp"; }
restore_standin() { cp "$W/scanApp-standin" "$ROOT/bin/scanApp"; }

case_other_scanapp() {
    echo "--- another user's scanning application"
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    install_lock_helper
    hold_lock installed
    run_steps "beside another user's scanning application"
    grep -q "Scanning application already running on this machine (process $holder of the user nobody" "$W/40-scan.out" \
        || fail "the other user's scanning application is not reported: $(cat "$W/40-scan.out")"
    [[ -z "$(ours scanApp)" ]] || fail "a second scanning application was started beside the other user's"
    runs "$holder" || fail "the other user's scanning application was signalled"
    [[ -n "$(ours vonuM9T4Tool)" ]] || fail "the steps before the scanning application did not run"
    let_go
    restore_standin
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    return 0
}

# Each holder leaves "1" in the pid file, the id of a process of root's, and
# takes its lock after a third user's flock, whose processes come first in
# this namespace's /proc, as a lookup meets them. The run command names the
# process that holds the lock, as the kernel has it, and says "already
# running" only of the installed scanning application; the scanning
# application's own second start names the same process and user.
case_lock_holders() {
    echo "--- the lock's holder, whatever its file says"
    local how status said window wpid wuser tells decoy decoy_pipe
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    for how in record helper installed; do
        [[ $how == installed ]] && install_lock_helper
        hold_lock flock
        decoy=$holder decoy_pipe=$keep
        hold_lock "$how"
        ((decoy < holder)) || fail "$how: the flock's process $decoy does not come before the holder $holder in /proc"
        [[ $how == record ]] || printf '1\0' > "$PIDFILE"
        status=0
        bash "$SRC/scripts/run.d/40-scan.sh" > "$W/40-scan.out" 2>&1 || status=$?
        said=$(cat "$W/40-scan.out")
        [[ "$said" == *"process $holder"*"user nobody"* ]] || fail "$how: the holder $holder of nobody is not named: $said"
        [[ "$said" == *"process 1 "* || "$said" == *"process 1)"* || "$said" == *"user root"* ]] \
            && fail "$how: the id written in the file was named: $said"
        if [[ $how == installed ]]; then
            [[ $status == 0 && "$said" == "Scanning application already running"* ]] \
                || fail "$how: the installed scanning application is not reported as running (status $status): $said"
        else
            [[ $status == 1 && "$said" == *"not a scanning application"*"End that process"* && "$said" != *"already running"* ]] \
                || fail "$how: a holder that is not the scanning application is not reported as such (status $status): $said"
        fi
        [[ -z "$(ours scanApp)" ]] || fail "$how: a scanning application was started while the lock is held"
        # The scanning application's second start, where it shows no box,
        # says on standard error whom it names.
        env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM VONU_M9T4_ROOT="$ROOT" ASAN_OPTIONS=detect_leaks=0 \
            "$W/scanApp-built" > "$W/window.out" 2>&1 || true
        window=$(grep '^scanApp: ' "$W/window.out" || true)
        wpid=$(sed -nE 's/.*process ([0-9]+).*/\1/p' <<< "$window" | head -n 1)
        wuser=$(sed -nE 's/.*of the user ([^ ,]+).*/\1/p' <<< "$window" | head -n 1)
        [[ "$wpid" == "$holder" && "$wuser" == nobody ]] \
            || fail "$how: the window names process ${wpid:-none} of ${wuser:-nobody named}, the run command $holder of nobody: $(cat "$W/window.out")"
        tells=other
        [[ "$window" == *"scanning application is already running"* ]] && tells=installed
        [[ $tells == installed && $how == installed || $tells == other && $how != installed ]] \
            || fail "$how: the window and the run command disagree on whether a scanning application holds the lock: $window / $said"
        runs "$holder" || fail "$how: the holder was signalled"
        let_go
        holder=$decoy keep=$decoy_pipe
        let_go
        [[ $how == installed ]] && restore_standin
    done
    return 0
}

case_runtime_folders() {
    echo "--- runtime folders that others can change"
    cp "$SRC/scripts/run-state.sh" "$W/run-state.sh"
    mkdir -m 777 "$W/open" "$W/open-of-root"
    mkdir -m 755 "$W/daemons"
    mkdir -m 700 "$W/open/mine" "$W/daemons/mine" "$W/mine"
    ln -s "$W/mine" "$W/open/link"
    chown -h nobody "$W/open" "$W/open/mine" "$W/daemons/mine" "$W/mine" "$W/open/link"
    chown daemon "$W/daemons"
    while read -r runtime verdict; do
        if "${as_other[@]}" env XDG_RUNTIME_DIR="$runtime" bash -c 'source "$1"; run_state_open' _ "$W/run-state.sh" \
            > "$W/runtime.out" 2>&1; then
            [[ "$verdict" == used ]] || fail "the runtime folder $runtime was used"
            [[ -d "$runtime/vonu-run" ]] || fail "no state folder in $runtime"
        else
            [[ "$verdict" == refused ]] || fail "the runtime folder $runtime was refused: $(cat "$W/runtime.out")"
            grep -q "$runtime" "$W/runtime.out" || fail "the refusal does not name $runtime: $(cat "$W/runtime.out")"
            [[ ! -e "$runtime/vonu-run" ]] || fail "a state folder was made in the refused $runtime"
        fi
    done <<EOT
/tmp refused
$W/open-of-root refused
$W/open refused
$W/open/mine refused
$W/open/link refused
$W/daemons refused
$W/daemons/mine refused
$W/mine used
EOT
    return 0
}

# A case ends with return 0: its last check may be a false test, which set -e
# would take for the case failing (fail counts the failures).
cases=("${@:4}")
((${#cases[@]})) || cases=(names others-installed own-namesakes slow-assistant late-table others-log dead-watchdog
                           other-scanapp lock-holders runtime-folders)
for name in "${cases[@]}"; do
    declare -F "case_${name//-/_}" >/dev/null || { echo "no such case: $name" >&2; exit 2; }
    "case_${name//-/_}"
done

finish "run steps on a shared, slow machine: ${cases[*]}"
