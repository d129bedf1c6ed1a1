#!/bin/sh
# Runs on an X screen of its own (tests/support/xvfb_session.sh): starts APP, which finds no scanner, and waits for its
# box beside the main window (of any other size than the window's 500 x 540).
# Once the box is up it writes DIR/box, takes DIR/box.png with GRAB, waits
# for DIR/close, closes the box as a window manager would and exits with
# APP's status. 95: APP ended before any box showed, 96: before the box was
# closed; 90, 94: a wait ran out.
APP=$1 WMCLOSE=$2 GRAB=$3 DIR=$4
# Exits with $1 when APP has ended, telling when ($2).
exit_if_ended() {
    kill -0 "$app" 2>/dev/null && return
    wait "$app"
    echo "the program ended ($?) $2" >&2
    exit "$1"
}
"$APP" & app=$!
box=
n=0
while [ -z "$box" ]; do
    exit_if_ended 95 "before its box showed"
    n=$((n + 1))
    [ "$n" -gt 300 ] && { kill "$app"; exit 90; }
    sleep 0.2
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        xdotool getwindowgeometry "$w" 2>/dev/null | grep -q 'Geometry: 500x540' || box=$w
    done
done
touch "$DIR/box"
sleep 0.5
"$GRAB" "$DIR/box.png" || { kill "$app"; exit 93; }
n=0
while [ ! -e "$DIR/close" ]; do
    exit_if_ended 96 "with its box up"
    n=$((n + 1))
    [ "$n" -gt 900 ] && { kill "$app"; exit 94; }
    sleep 0.2
done
"$WMCLOSE" "$box" || exit 91
wait "$app"
