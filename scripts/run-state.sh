# Sourced by scripts/run.sh and its steps in run.d/: where the run command
# keeps its state, and the processes it started.
#
# The state folder is the caller's alone: /run/vonu-run for root,
# $XDG_RUNTIME_DIR/vonu-run for anyone else, made with mode 0700 and used
# only while it is a folder (not a link) of the caller's with mode 0700. A
# fixed folder anybody could make first would let another user choose what
# root signals and where root writes.
#
# Each process the command starts is written down as NAME.proc: its id, its
# start time (field 22 of /proc/<pid>/stat), its owner and its program. It is
# signalled only while a process of that id still has that start time, owner
# and program, so an id the kernel handed out again is never taken for it.

# Sets RUN_STATE to the state folder, made when missing; fails, saying why,
# when the folder is not the caller's alone.
run_state_open() {
    local base uid dir seen
    uid=$(id -u)
    if ((uid == 0)); then
        base=/run
    else
        base=${XDG_RUNTIME_DIR:-}
        if [[ -z "$base" ]]; then
            echo "XDG_RUNTIME_DIR is not set: no folder of this user's own for the run state" >&2
            return 1
        fi
    fi
    dir="$base/vonu-run"
    # Not mkdir -p: its parent is the system's, and an existing entry is
    # judged below rather than trusted.
    [[ -e "$dir" || -L "$dir" ]] || mkdir -m 700 -- "$dir" 2>/dev/null || true
    # stat without -L: a link is judged as the link.
    seen=$(stat -c '%F %u %a' -- "$dir" 2>/dev/null) || seen=missing
    if [[ "$seen" != "directory $uid 700" ]]; then
        echo "The run state folder $dir is not this user's own folder with mode 0700 ($seen); remove it or fix it and run again." >&2
        return 1
    fi
    RUN_STATE=$dir
}

# Start time of process PID in clock ticks since boot; fails when no such
# process runs (ended, or ended and not reaped).
run_proc_start() {
    local stat
    read -r stat 2>/dev/null < "/proc/$1/stat" || return 1
    # The name in parentheses may hold blanks: count from after it.
    set -- ${stat##*) }
    [[ "$1" != Z && "$1" != X && -n "${20:-}" ]] || return 1
    echo "${20}"
}

# Real user id of process PID.
run_proc_uid() {
    local key real _
    while read -r key real _; do
        [[ "$key" == Uid: ]] && { echo "$real"; return 0; }
    done 2>/dev/null < "/proc/$1/status"
    return 1
}

# True when process PID runs PROGRAM: its executable is PROGRAM (also after
# an install replaced the file), or, for a script, its interpreter runs
# PROGRAM as its first argument.
run_proc_runs() {
    local exe want argv=()
    want=$(readlink -f -- "$2" 2>/dev/null) || want=$2
    exe=$(readlink "/proc/$1/exe" 2>/dev/null) || exe=
    exe=${exe% (deleted)}
    [[ -n "$exe" && ("$exe" == "$2" || "$exe" == "$want") ]] && return 0
    mapfile -d '' -t argv 2>/dev/null < "/proc/$1/cmdline" || return 1
    [[ "${argv[1]:-}" == "$2" || "${argv[1]:-}" == "$want" ]]
}

# True while process PID is the one seen earlier: START, owner UID, PROGRAM.
run_proc_is() {
    [[ "$(run_proc_start "$1")" == "$2" && "$(run_proc_uid "$1")" == "$3" ]] && run_proc_runs "$1" "$4"
}

# run_record NAME PID PROGRAM [FOLLOWER]: writes down a process this command
# has just started. FOLLOWER is a program that process starts detached (in a
# session of its own): the processes of this user running it that began
# after PID are taken as started through it.
run_record() {
    local start
    start=$(run_proc_start "$2") || start=ended
    printf '%s %s %s %s\n%s\n' "$2" "$start" "$(id -u)" "$3" "${4:-}" > "$RUN_STATE/$1.proc"
}

# Reads NAME's record into rec_pid, rec_start, rec_uid, rec_program,
# rec_follower; fails when there is none or it is not one this command wrote.
run_read_record() {
    local file="$RUN_STATE/$1.proc"
    rec_pid='' rec_start='' rec_uid='' rec_program='' rec_follower=''
    [[ -f "$file" && ! -L "$file" ]] || return 1
    { read -r rec_pid rec_start rec_uid rec_program; read -r rec_follower || true; } < "$file"
    [[ "$rec_pid" =~ ^[1-9][0-9]*$ && "$rec_start" =~ ^[0-9]+$ && -n "$rec_program" ]]
}

# Prints the id of the process written down as NAME while it still runs.
run_recorded_pid() {
    run_read_record "$1" && run_proc_is "$rec_pid" "$rec_start" "$rec_uid" "$rec_program" && echo "$rec_pid"
}

# Prints "pid start" of each process of user UID running PROGRAM that began
# at or after START.
run_started_since() {
    local d pid start
    for d in /proc/[0-9]*; do
        pid=${d#/proc/}
        start=$(run_proc_start "$pid") || continue
        ((start >= $1)) || continue
        [[ "$(run_proc_uid "$pid")" == "$2" ]] && run_proc_runs "$pid" "$3" && echo "$pid $start"
    done
    return 0
}

# Prints the ids of the processes started through NAME's follower program.
run_followers() {
    run_read_record "$1" && [[ -n "$rec_follower" ]] || return 0
    run_started_since "$rec_start" "$rec_uid" "$rec_follower" | cut -d' ' -f1 | xargs
}

# Sends SIGTERM to PID (its process group with GROUP=group) while it is the
# process seen earlier, and waits up to 10 s for it to end.
run_end() { # PID START UID PROGRAM [group]
    run_proc_is "$1" "$2" "$3" "$4" || return 0
    if [[ "${5:-}" == group ]]; then
        kill -TERM -- "-$1" 2>/dev/null || kill -TERM "$1" 2>/dev/null || true
    else
        kill -TERM "$1" 2>/dev/null || true
    fi
    local _
    for _ in $(seq 50); do
        run_proc_is "$1" "$2" "$3" "$4" || return 0
        sleep 0.2
    done
    echo "Process $1 ($4) did not end within 10 s of SIGTERM; left as it is." >&2
}

# run_stop NAME: ends what this command started as NAME, when it still runs:
# the process group it leads, then what it started through its follower
# program. Removes the record.
run_stop() {
    local followers=() line
    if run_read_record "$1"; then
        local pid=$rec_pid start=$rec_start uid=$rec_uid program=$rec_program follower=$rec_follower
        if run_proc_is "$pid" "$start" "$uid" "$program"; then
            # The followers once it has ended, so it starts none after the count.
            run_end "$pid" "$start" "$uid" "$program" group
            if [[ -n "$follower" ]]; then
                while read -r line; do
                    [[ -n "$line" ]] && followers+=("$line")
                done < <(run_started_since "$start" "$uid" "$follower")
                for line in "${followers[@]}"; do
                    run_end ${line% *} ${line#* } "$uid" "$follower"
                done
            fi
        fi
    fi
    rm -f -- "$RUN_STATE/$1.proc"
}
