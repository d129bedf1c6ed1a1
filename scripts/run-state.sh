# Sourced by scripts/run.sh and its steps in run.d/: where the run command
# keeps its state, and the processes it started.
#
# The state folder is the caller's alone: /run/vonu-run for root,
# $XDG_RUNTIME_DIR/vonu-run for anyone else, made with mode 0700 and used
# only while it is a folder (not a link) of the caller's with mode 0700, in a
# folder that only the caller or root can change. A fixed folder anybody
# could make first would let another user choose what root signals and where
# root writes; one in a folder she can write, she could swap for a link
# between two steps.
#
# Each process the command starts is written down as NAME.proc: its id, its
# start time (field 22 of /proc/<pid>/stat), its owner and its program. It is
# signalled only while a process of that id still has that start time, owner
# and program, so an id the kernel handed out again is never taken for it.
# What it starts detached, in a session of its own (the watchdog's service),
# carries the mark its environment was given (RUN_MARK_NAME), which outlives
# it.
RUN_MARK_NAME=VONU_RUN_MARK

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
    run_folder_trusted "$base" || return 1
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

# True when DIR and every folder above it are root's or the caller's and no
# one else can write them (a folder above DIR may be open to all when it is
# sticky, as /tmp); fails, saying why, otherwise. A link on the way counts
# only as root's or the caller's, and then what it points at is judged.
run_folder_trusted() {
    local uid want=$1 path='' part seen owner mode hops=0 parts=() target=()
    uid=$(id -u)
    [[ "$want" == /* ]] || { run_folder_refused "$want" "not an absolute path"; return 1; }
    IFS=/ read -r -a parts <<< "${want#/}"
    while ((${#parts[@]})); do
        part=${parts[0]}
        parts=("${parts[@]:1}")
        case $part in
            '' | .) continue ;;
            ..) path=${path%/*}; continue ;;
        esac
        # stat without -L: a link is judged as the link.
        if ! seen=$(stat -c '%u %a %F' -- "$path/$part" 2>/dev/null); then
            run_folder_refused "$want" "$path/$part is missing"
            return 1
        fi
        read -r owner mode seen <<< "$seen"
        if [[ "$owner" != 0 && "$owner" != "$uid" ]]; then
            run_folder_refused "$want" "$path/$part is not this user's or root's ($seen of user $owner)"
            return 1
        fi
        if [[ "$seen" == "symbolic link" ]] && ((++hops <= 40)); then
            seen=$(readlink -- "$path/$part")
            [[ "$seen" == /* ]] && path=''
            IFS=/ read -r -a target <<< "$seen"
            parts=("${target[@]}" "${parts[@]}")
            continue
        fi
        path+=/$part
        # Open to all only when sticky: nobody can then move or replace
        # what is in it.
        if [[ "$seen" != directory ]] || (( 8#$mode & 8#022 && !(8#$mode & 8#1000) )); then
            run_folder_refused "$want" "$path is a $seen with mode $mode"
            return 1
        fi
    done
    # The folder itself is closed to others, sticky or not.
    if (( 8#$(stat -c %a -- "${path:-/}") & 8#022 )); then
        run_folder_refused "$want" "others can write into ${path:-/}"
        return 1
    fi
}
run_folder_refused() { # FOLDER WHY
    echo "The folder $1 is not safe for the run state: $2; set XDG_RUNTIME_DIR to a folder of your own that no one else can write." >&2
}

# The helpers below set variables rather than print, and start no program
# in the common case: a walk over every process must not fork for each.

# Sets proc_start to the start time of process PID in clock ticks since boot;
# fails when no such process runs (ended, or ended and not reaped).
run_proc_start() {
    local stat fields
    proc_start=''
    read -r stat 2>/dev/null < "/proc/$1/stat" || return 1
    # The name in parentheses may hold blanks: count from after it.
    read -r -a fields <<< "${stat##*) }"
    [[ "${fields[0]}" != [ZX] && -n "${fields[19]:-}" ]] || return 1
    proc_start=${fields[19]}
}

# Sets proc_uid to the real user id of process PID.
run_proc_uid() {
    local key real _
    proc_uid=''
    while read -r key real _; do
        [[ "$key" == Uid: ]] && { proc_uid=$real; return 0; }
    done 2>/dev/null < "/proc/$1/status"
    return 1
}

# True when process PID runs PROGRAM: its executable is PROGRAM (also after
# an install replaced the file), or, for a script, its interpreter runs
# PROGRAM (named by its absolute path) as its first argument.
run_proc_runs() {
    local exe name comm argv=()
    [[ "/proc/$1/exe" -ef "$2" ]] && return 0
    mapfile -d '' -t argv 2>/dev/null < "/proc/$1/cmdline" || return 1
    [[ "${argv[1]:-}" == /* && "${argv[1]}" -ef "$2" ]] && return 0
    # A replaced file is known only by the link's text; read it only for
    # a process of the program's name (cut to 15 bytes, as the kernel keeps it).
    name=${2##*/}
    read -r comm 2>/dev/null < "/proc/$1/comm" && [[ "$comm" == "${name:0:15}" ]] || return 1
    exe=$(readlink "/proc/$1/exe" 2>/dev/null) || return 1
    [[ "$exe" == "$2 (deleted)" || "$exe" == "$(readlink -f -- "$2") (deleted)" ]]
}

# True while process PID is the one seen earlier: START, owner UID, PROGRAM.
run_proc_is() {
    run_proc_start "$1" && [[ "$proc_start" == "$2" ]] && run_proc_uid "$1" && [[ "$proc_uid" == "$3" ]] \
        && run_proc_runs "$1" "$4"
}

# run_record NAME PID PROGRAM [FOLLOWER MARK]: writes down a process this
# command has just started. FOLLOWER is a program that process starts
# detached, and MARK the value of RUN_MARK_NAME it was started with: the
# processes of its user running FOLLOWER with that mark are taken as started
# through it, also once it has ended.
run_record() {
    run_proc_start "$2" || proc_start=ended
    printf '%s %s %s %s\n%s\n%s\n' "$2" "$proc_start" "$(id -u)" "$3" "${4:-}" "${5:-}" > "$RUN_STATE/$1.proc"
}

# A new mark for RUN_MARK_NAME.
run_new_mark() {
    cat /proc/sys/kernel/random/uuid
}

# Reads NAME's record into rec_pid, rec_start, rec_uid, rec_program,
# rec_follower, rec_mark; fails when there is none or it is not one this
# command wrote.
run_read_record() {
    local file="$RUN_STATE/$1.proc"
    rec_pid='' rec_start='' rec_uid='' rec_program='' rec_follower='' rec_mark=''
    [[ -f "$file" && ! -L "$file" ]] || return 1
    { read -r rec_pid rec_start rec_uid rec_program; read -r rec_follower || true; read -r rec_mark || true; } < "$file"
    [[ "$rec_pid" =~ ^[1-9][0-9]*$ && "$rec_start" =~ ^[0-9]+$ && -n "$rec_program" ]]
}

# Prints the id of the process written down as NAME while it still runs.
run_recorded_pid() {
    run_read_record "$1" && run_proc_is "$rec_pid" "$rec_start" "$rec_uid" "$rec_program" && echo "$rec_pid"
}

# run_running PROGRAM UID...: prints "pid start" of each process running
# PROGRAM whose owner is one of the UIDs. What decides whether a program
# already runs: never its name, which any user can give any process.
run_running() {
    local d pid program=$1
    shift
    for d in /proc/[0-9]*; do
        pid=${d#/proc/}
        run_proc_uid "$pid" && [[ " $* " == *" $proc_uid "* ]] && run_proc_runs "$pid" "$program" \
            && run_proc_start "$pid" && echo "$pid $proc_start"
    done
    return 0
}

# True when process PID was started with MARK in its environment.
run_proc_marked() {
    local vars=() var
    mapfile -d '' -t vars 2>/dev/null < "/proc/$1/environ" || return 1
    for var in "${vars[@]}"; do
        [[ "$var" == "$RUN_MARK_NAME=$2" ]] && return 0
    done
    return 1
}

# Prints "pid start" of each process started through NAME's follower
# program, whether NAME still runs or not.
run_marked_followers() {
    local line
    run_read_record "$1" && [[ -n "$rec_follower" && -n "$rec_mark" ]] || return 0
    while read -r line; do
        [[ -n "$line" ]] && run_proc_marked "${line% *}" "$rec_mark" && echo "$line"
    done < <(run_running "$rec_follower" "$rec_uid")
    return 0
}

# Prints the ids of the processes started through NAME's follower program.
run_followers() {
    run_marked_followers "$1" | cut -d' ' -f1 | xargs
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

# run_stop NAME: ends what this command started as NAME: the process group
# it leads while it still runs, then, once it has ended and so starts no
# more, what it started through its follower program. Removes the record.
run_stop() {
    local followers=() line
    if run_read_record "$1"; then
        local uid=$rec_uid follower=$rec_follower
        run_end "$rec_pid" "$rec_start" "$uid" "$rec_program" group
        mapfile -t followers < <(run_marked_followers "$1")
        for line in "${followers[@]}"; do
            run_end ${line% *} ${line#* } "$uid" "$follower"
        done
    fi
    rm -f -- "$RUN_STATE/$1.proc"
}
