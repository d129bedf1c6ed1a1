#!/bin/sh
# xvfb_session.sh "SERVER ARGS" COMMAND [ARGS...]
# Runs COMMAND on an Xvfb server of its own and exits with its status, as
# xvfb-run does, with two differences:
# - -noreset: by default the server resets whenever its last client leaves.
#   A script that polls with xdotool before the program has connected (the
#   program starts slowly under load) made the server reset just as the
#   program connected, and the program ended with "could not connect to
#   display".
# - the server picks a free display number itself (-displayfd), taking only
#   a number where it can lock and listen on every socket; xvfb-run -a
#   guesses one from the lock files of other sessions.
set -u
SERVER_ARGS=$1
shift
dir=$(mktemp -d) || exit 1
auth=$dir/Xauthority
cookie=$(mcookie)
# The server takes every cookie of its file; the program needs one under
# the display's number, added once the number is known.
: > "$auth"
xauth -q -f "$auth" add :0 . "$cookie"
# shellcheck disable=SC2086 # the server's arguments are words
Xvfb -displayfd 3 -noreset -auth "$auth" -nolisten tcp $SERVER_ARGS 3>"$dir/display" 2>"$dir/server.log" &
server=$!
n=0
display=
while [ -z "$display" ]; do
    if ! kill -0 "$server" 2>/dev/null || [ "$n" -gt 600 ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/server.log" >&2
        kill "$server" 2>/dev/null
        rm -rf "$dir"
        exit 1
    fi
    n=$((n + 1))
    sleep 0.1
    display=$(head -n 1 "$dir/display")
done
xauth -q -f "$auth" add ":$display" . "$cookie"
DISPLAY=:$display XAUTHORITY=$auth "$@"
status=$?
# Gone before the number is free for the next session.
kill "$server" 2>/dev/null
wait "$server"
rm -rf "$dir"
exit "$status"
