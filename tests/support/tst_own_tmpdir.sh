#!/bin/sh
# The launcher every test runs through (own_tmpdir.sh): a fresh 0755 TMPDIR
# named after the test, gone when the command ends, whatever ended it; the
# command's exit status and its ending signal passed back; HUP, INT and TERM
# passed on; INT and QUIT at their defaults in the command; standard input
# passed through; the test's LD_PRELOAD for the command only.
set -u
# The signals raised on purpose below leave no core file.
ulimit -c 0
launcher=$(dirname "$0")/own_tmpdir.sh
outer=$(mktemp -d) || exit 1
trap 'rm -rf -- "$outer"' EXIT
fails=0
fail() {
    echo "FAIL: $*" >&2
    fails=$((fails + 1))
}
left() {
    ls -A "$outer"
}

# Its folder: where, how named, whose mode, and gone afterwards.
seen=$(TMPDIR=$outer sh "$launcher" tst_x sh -c 'stat -c "%a %n" "$TMPDIR"; exit 3')
status=$?
[ "$status" = 3 ] || fail "exit status 3 came back as $status"
case $seen in
"755 $outer"/vonu-test-tst_x-??????) ;;
*) fail "folder: $seen" ;;
esac
[ -z "$(left)" ] || fail "left after exit 3: $(left)"

# Ended by a signal: the launcher ends by the same signal, not with exit
# 128+N (perl, always at hand on Debian, tells the two apart).
for sig in 6 11; do
    got=$(TMPDIR=$outer perl -e 'system(@ARGV); print $? & 127, " ", $? >> 8' \
          sh "$launcher" tst_x sh -c "kill -$sig \$\$" 2>/dev/null)
    [ "$got" = "$sig 0" ] || fail "signal $sig came back as signal, status: $got"
done
[ -z "$(left)" ] || fail "left after a signal: $(left)"

# INT and QUIT not ignored in the command.
ignored=$(TMPDIR=$outer sh "$launcher" tst_x sh -c 'grep SigIgn /proc/$$/status' </dev/null)
mask=$(printf '%d' "0x${ignored##*:	}")
[ $((mask & 6)) = 0 ] || fail "INT or QUIT ignored in the command: $ignored"

# LD_PRELOAD reaches the command, and no tool of the launcher's: a library
# that cannot be loaded is told once by each program started with it (the
# launcher's own shell and the command).
got=$(LD_PRELOAD=/nonexistent/vonu-preload.so TMPDIR=$outer sh "$launcher" tst_x printenv LD_PRELOAD 2>"$outer.err")
told=$(grep -c "vonu-preload.so" "$outer.err")
rm -f "$outer.err"
[ "$got" = /nonexistent/vonu-preload.so ] || fail "LD_PRELOAD in the command: '$got'"
[ "$told" = 2 ] || fail "LD_PRELOAD reached $((told - 2)) of the launcher's tools"

# Standard input.
[ "$(echo through | TMPDIR=$outer sh "$launcher" tst_x cat)" = through ] || fail "standard input lost"

# TERM to the launcher ends the command now, and the folder goes.
TMPDIR=$outer sh "$launcher" tst_x sleep 60 &
pid=$!
n=0
while [ -z "$(left)" ] && [ $n -lt 100 ]; do
    sleep 0.05
    n=$((n + 1))
done
start=$(date +%s)
kill -s TERM $pid
wait $pid
status=$?
[ $(($(date +%s) - start)) -lt 30 ] || fail "TERM did not reach the command"
[ "$status" = 143 ] || fail "TERM came back as $status"
[ -z "$(left)" ] || fail "left after TERM: $(left)"

if [ $fails -gt 0 ]; then
    echo "$fails failed" >&2
    exit 1
fi
echo "own_tmpdir.sh: all checks passed"
