#!/bin/sh
# Runs on an X screen of its own (tests/support/xvfb_session.sh): starts APP, writes DIR/ready once its window is up,
# waits for DIR/close, closes the window as a window manager would, and
# exits with APP's status.
APP=$1 WMCLOSE=$2 DIR=$3
"$APP" & app=$!
window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$app" | head -n 1)
[ -n "$window" ] || { echo "no window" >&2; kill "$app"; exit 90; }
touch "$DIR/ready"
while [ ! -e "$DIR/close" ]; do sleep 0.2; done
"$WMCLOSE" "$window" || exit 91
wait "$app"
