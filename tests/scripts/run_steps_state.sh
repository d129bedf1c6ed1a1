#!/usr/bin/env bash
# The run command's steps (scripts/run.d/) as root on a machine where another
# user made the old fixed folder /tmp/vonu-run first and planted there pid
# files holding the id of an unrelated process and links at every output
# name. The steps neither signal that process nor write through the links;
# they keep their state in root's own folder, stop what an earlier run of
# theirs started, and nothing else, and refuse a state folder that is not
# theirs alone. Usage: run_steps_state.sh SOURCE_DIR
#
# Runs on the machine of run_steps_fixture.sh, so nothing of the real one is
# touched.
set -euo pipefail

source "$(dirname "$0")/run_steps_fixture.sh"
fixture_start "$@"

# An unrelated process, the leader of a group of its own.
setsid sleep 1000 & victim=$!
sleep 0.2
victim_start=$(start_time "$victim")
victim_lives() { [[ "$(start_time "$victim" 2>/dev/null)" == "$victim_start" ]]; }

# Another user's old fixed folder, with pid files and links at every name
# the steps used there; the links point at root-only files.
OLD=/tmp/vonu-run
mkdir -m 755 "$OLD"
outputs=(reply.bin sim-received.txt sim.out watchdog.out assistant.out scanApp.out scanApp.png scanApp-pages.png)
for name in "${outputs[@]}"; do
    printf precious > "$W/target-$name"
    chmod 600 "$W/target-$name"
    ln -s "$W/target-$name" "$OLD/$name"
done
for name in watchdog service sim assistant scan; do
    echo "$victim" > "$OLD/$name.pid"
done
chown -hR nobody "$OLD"
targets_kept() {
    for name in "${outputs[@]}"; do
        [[ "$(head -c 8 "$W/target-$name" | tr -d '\0')" == precious && $(stat -c %s "$W/target-$name") -eq 8 ]] || fail "written through the planted link $OLD/$name"
    done
}

echo "--- first run beside the planted folder"
run_steps "first run"
victim_lives || fail "the unrelated process named in the planted pid files was signalled"
targets_kept
STATE=/run/vonu-run
if [[ ! -d "$STATE" || -L "$STATE" ]]; then
    fail "no state folder $STATE"
else
    [[ "$(stat -c '%u %a' "$STATE")" == "0 700" ]] || fail "$STATE is $(stat -c '%u %a' "$STATE"), not root's 0700"
    for name in reply.bin sim-received.txt sim.out watchdog.out assistant.out scanApp.out; do
        [[ -f "$STATE/$name" && ! -L "$STATE/$name" ]] || fail "$name is not in $STATE"
    done
fi
grep -h 'stop:' "$W"/*.out | grep -q '/tmp/vonu-run' && fail "a stop line reads the old folder"

# What the first run started, as its own processes show.
first=$(for p in "$ROOT/bin/vonuM9T4Watchdog" "$ROOT/bin/vonuM9T4Service" "$ROOT/bin/vonuM9T4Tool" \
                 "$ROOT/bin/scanApp" "$BUILD/tests/service/simprinter/vonu_sim_printer"; do pids_of "$p"; done | xargs)
[[ $(wc -w <<<"$first") -eq 5 ]] || fail "the first run should run five programs, runs: $first"

echo "--- second run: the first run's processes make way, the unrelated one stays"
# A record naming the unrelated process with another start time, as a
# record of a process long gone whose id was handed out again.
if [[ -f "$STATE/assistant.proc" ]]; then
    read -r _ _ uid program < "$STATE/assistant.proc"
    echo "$victim 1 $uid $program" > "$STATE/assistant.proc"
fi
run_steps "second run"
victim_lives || fail "the unrelated process named in a stale record was signalled"
targets_kept
left=()
for p in $first; do
    # the assistant's record was replaced, so its first process stays
    [[ "$(tr '\0' ' ' 2>/dev/null < "/proc/$p/cmdline")" == *vonuM9T4Tool* ]] && continue
    [[ -d "/proc/$p" ]] && left+=("$p")
done
sleep 0.5
for p in "${left[@]}"; do
    [[ -d "/proc/$p" && "$(cut -d' ' -f3 2>/dev/null < "/proc/$p/stat")" != Z ]] \
        && fail "process $p of the first run still runs: $(tr '\0' ' ' < "/proc/$p/cmdline")"
done

echo "--- run.sh stop ends what the second run started, and nothing else"
second=$(for p in "$ROOT/bin/vonuM9T4Watchdog" "$ROOT/bin/vonuM9T4Service" "$ROOT/bin/scanApp" \
                  "$BUILD/tests/service/simprinter/vonu_sim_printer"; do pids_of "$p"; done | xargs)
[[ $(wc -w <<<"$second") -eq 4 ]] || fail "the second run should run four of its programs, runs: $second"
bash "$SRC/scripts/run.sh" stop > "$W/stop.out" 2>&1 || fail "run.sh stop: $(cat "$W/stop.out")"
for p in $second; do
    [[ -d "/proc/$p" && "$(cut -d' ' -f3 2>/dev/null < "/proc/$p/stat")" != Z ]] \
        && fail "process $p still runs after run.sh stop"
done
victim_lives || fail "run.sh stop signalled the unrelated process"

echo "--- state folders that are not root's alone are refused"
for bad in link mode owner; do
    rm -rf "$STATE"
    case $bad in
        link) mkdir -m 700 "$W/elsewhere"; ln -s "$W/elsewhere" "$STATE" ;;
        mode) mkdir -m 755 "$STATE" ;;
        owner) mkdir -m 700 "$STATE"; chown nobody "$STATE" ;;
    esac
    if bash "$SRC/scripts/run.d/30-assistant.sh" > "$W/refused.out" 2>&1; then
        fail "a state folder ($bad) was used"
    fi
    grep -q "$STATE" "$W/refused.out" || fail "the refusal ($bad) does not name $STATE"
    [[ -z "$(ls -A "$W/elsewhere" 2>/dev/null)" ]] || fail "written into the linked folder ($bad)"
    [[ "$bad" == link ]] || [[ -z "$(ls -A "$STATE")" ]] || fail "written into the refused folder ($bad)"
    rm -rf "$STATE" "$W/elsewhere"
done

victim_lives || fail "the unrelated process was signalled"
finish "run steps keep their state to themselves"
