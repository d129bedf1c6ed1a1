#!/bin/sh
# own_tmpdir.sh NAME COMMAND [ARGS...]
# Runs COMMAND with a temporary folder of its own as TMPDIR and removes the
# folder when COMMAND ends, so nothing a test leaves in "the temporary
# folder" outlives it, and a leftover (vonu-test-NAME-*) names its test.
# The folder is the caller's (root's, as the suite runs) and 0755, below the
# system's temporary folder: helpers that run as other users reach what the
# test puts there, also when the checkout is in a folder only root can enter.
# COMMAND runs as a child that HUP, INT and TERM sent to this script are
# passed on to, with INT and QUIT at their defaults (a background job of sh
# starts with them ignored, and every program it starts after it) and this
# script's standard input. Its exit status is this script's, and a signal
# that ended it ends this script too.
set -u
name=$1
shift
# The command's preload (a sanitizer's runtime, umockdev's library) is the
# command's: the tools used here would end on their own leaks with it.
preload=
if [ -n "${LD_PRELOAD+x}" ]; then
    preload=LD_PRELOAD=$LD_PRELOAD
    unset LD_PRELOAD
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/vonu-test-$name-XXXXXX") || exit 1
cleanup() {
    rm -rf --one-file-system -- "$dir"
}
if ! chmod 0755 "$dir"; then
    cleanup
    exit 1
fi
trap cleanup EXIT
exec 3<&0
TMPDIR=$dir env --default-signal=INT,QUIT ${preload:+"$preload"} "$@" <&3 3<&- &
child=$!
exec 3<&-
for sig in HUP INT TERM; do
    trap "kill -s $sig \$child 2>/dev/null" "$sig"
done
# A trapped signal ends the wait early; the child is then still there (or
# not yet reaped) and is waited for again.
while :; do
    wait "$child"
    status=$?
    kill -0 "$child" 2>/dev/null || break
done
cleanup
trap - EXIT HUP INT TERM
# 128+N: ended by signal N (a sanitizer's abort, a crash, a passed-on TERM);
# raised again so that CTest tells it as it would for the program itself.
if [ "$status" -gt 128 ] && [ "$status" -lt 160 ]; then
    sig=$((status - 128))
    trap - "$sig"
    kill -s "$sig" $$ 2>/dev/null
fi
exit "$status"
