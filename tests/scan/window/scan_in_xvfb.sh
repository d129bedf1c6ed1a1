#!/bin/sh
# Runs on an X screen of its own (tests/support/xvfb_session.sh): starts APP and, once its window is up, writes
# DIR/ready and waits for DIR/go; then takes DIR/before.png, turns the scan
# source to the feeder (mouse wheel on its box) and clicks Scan, as a user
# would. Each DIR/shoot it finds it takes away and answers with a new
# DIR/after.png (the page panel settles on the window's own time, so the test
# asks until it has); on DIR/close it closes the window as a window manager
# would, answers the save question No (Escape), and exits with APP's status.
# Waits are bounded; a missing step exits 90 to 94.
APP=$1 WMCLOSE=$2 GRAB=$3 DIR=$4
wait_for() {
    n=0
    while [ ! -e "$1" ]; do
        n=$((n + 1))
        [ "$n" -gt 900 ] && return 1
        sleep 0.2
    done
}
"$APP" & app=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
[ -n "$window" ] || { echo "no window" >&2; kill "$app"; exit 90; }
touch "$DIR/ready"
wait_for "$DIR/go" || { kill "$app"; exit 92; }
"$GRAB" "$DIR/before.png" || { kill "$app"; exit 93; }
# Form coordinates: the source box at (20, 209) 196 x 26, Scan at (210, 490).
xdotool mousemove --window "$window" 117 218 click 5
sleep 0.5
"$GRAB" "$DIR/feeder.png" || { kill "$app"; exit 93; }
xdotool mousemove --window "$window" 245 500 click 1
n=0
while [ ! -e "$DIR/close" ]; do
    if [ -e "$DIR/shoot" ]; then
        rm -f "$DIR/shoot"
        "$GRAB" "$DIR/after.tmp.png" || { kill "$app"; exit 93; }
        mv "$DIR/after.tmp.png" "$DIR/after.png"
    fi
    n=$((n + 1))
    [ "$n" -gt 900 ] && { kill "$app"; exit 94; }
    sleep 0.2
done
"$WMCLOSE" "$window" || exit 91
n=0
while kill -0 "$app" 2>/dev/null && [ "$n" -lt 40 ]; do
    question=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$window" | head -n 1)
    [ -n "$question" ] && xdotool windowfocus --sync "$question" key Escape
    n=$((n + 1))
    sleep 0.5
done
wait "$app"
