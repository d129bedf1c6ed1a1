#!/usr/bin/env bash
# The run command's steps (scripts/run.d/) on a slow machine shared with
# another user: each case ends with the scanning application started, or with
# the other user's running one reported and left alone.
# - another user's processes named like the suite's programs count for
#   nothing;
# - an assistant that logs no table within the wait: the step says so and
#   the run goes on; a link the other user planted at its log is not read;
# - a watchdog that died: the service it started is this run's, for the next
#   run and for run.sh stop;
# - another user's scanning application holding the lock on its pid file
#   (the lock helper takes it as scanApp does): reported, left running;
# - a runtime folder that others can change: refused before anything is made
#   in it.
# Usage: run_steps_shared.sh SOURCE_DIR LOCK_HOLDER [CASE...]
# The cases (every one when none is named): names, slow-assistant,
# linked-log (after slow-assistant), dead-watchdog, other-scanapp,
# runtime-folders.
set -euo pipefail

source "$(dirname "$0")/run_steps_fixture.sh"
[[ -x "${2:-}" ]] || missing "the lock helper vonu-lockholder (built with the scanning application's tests)"
command -v python3 >/dev/null || missing "python3"
# Opened before the fixture replaces /tmp, where the build may lie.
exec 9<"$2"
fixture_start "$@"
# The other user reaches the install root and the copies made for her.
chmod 755 "$W"
cat <&9 > "$W/vonu-lockholder"
exec 9<&-
chmod 755 "$W/vonu-lockholder"
runs() { [[ -d "/proc/$1" && "$(cut -d' ' -f3 2>/dev/null < "/proc/$1/stat")" != Z ]]; }
as_other=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
ours() { pids_of "$ROOT/bin/$1" | xargs; }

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

case_slow_assistant() {
    echo "--- a slow assistant"
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    cp "$ROOT/bin/vonuM9T4Tool" "$W/tool-with-table"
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

case_linked_log() {
    echo "--- the assistant's log is another user's link"
    # Her log folder, her link at the assistant's log, pointing at a file of
    # root's that holds lines the step would show.
    rm -rf /tmp/vonuLog
    mkdir -m 755 /tmp/vonuLog
    { head -c 4096 /dev/zero | tr '\0' '#'; echo; echo "[a] [b] [c] [d] printer[0]=SECRET"; echo "[a] [b] [c] [d] SECRET: enCurrentStatus=7"; } > "$W/secret"
    chmod 600 "$W/secret"
    ln -s "$W/secret" /tmp/vonuLog/Monitor.log
    chown -hR nobody /tmp/vonuLog
    VONU_RUN_ASSISTANT_WAIT_S=1 bash "$SRC/scripts/run.d/30-assistant.sh" > "$W/30-assistant.out" 2>&1 \
        || fail "30-assistant beside a linked log: $(cat "$W/30-assistant.out")"
    grep -q SECRET "$W/30-assistant.out" && fail "the log was read through another user's link"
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
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    for pid in $orphan; do
        runs "$pid" && fail "run.sh stop left the service $pid of the dead watchdog running"
    done
    return 0
}

case_other_scanapp() {
    echo "--- another user's scanning application"
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
    chmod 1777 "$ROOT/scan"
    install -m 666 /dev/null "$ROOT/scan/vonudaemon.pid"
    mkfifo -m 600 "$W/holder.in"
    "${as_other[@]}" "$W/vonu-lockholder" "$ROOT/scan/vonudaemon.pid" < "$W/holder.in" > "$W/holder.out" 2>&1 &
    exec {keep}> "$W/holder.in" # the helper holds the lock until this closes
    for _ in $(seq 100); do
        grep -q holding "$W/holder.out" && break
        sleep 0.1
    done
    grep -q holding "$W/holder.out" || fail "the lock helper did not take the lock: $(cat "$W/holder.out")"
    run_steps "beside another user's scanning application"
    holder=$(tr -d '\0' < "$ROOT/scan/vonudaemon.pid")
    grep -q "Scanning application already running on this machine (pid $holder, user nobody" "$W/40-scan.out" \
        || fail "the other user's scanning application is not reported: $(cat "$W/40-scan.out")"
    [[ -z "$(ours scanApp)" ]] || fail "a second scanning application was started beside the other user's"
    runs "$holder" || fail "the other user's scanning application was signalled"
    [[ -n "$(ours vonuM9T4Tool)" ]] || fail "the steps before the scanning application did not run"
    exec {keep}>&-
    bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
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
cases=("${@:3}")
((${#cases[@]})) || cases=(names slow-assistant linked-log dead-watchdog other-scanapp runtime-folders)
for name in "${cases[@]}"; do
    declare -F "case_${name//-/_}" >/dev/null || { echo "no such case: $name" >&2; exit 2; }
    "case_${name//-/_}"
done

finish "run steps on a shared, slow machine: ${cases[*]}"
