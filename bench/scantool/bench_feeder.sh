#!/usr/bin/env bash
# Times a 20-page A4 300-dpi colour feeder job through the scan engine and
# the scripted stand-in scanner (no delays), against a plain dd of the same
# page sizes into the same folder, alternating, and prints the medians.
# usage: [TMPDIR=FOLDER] bench/scantool/bench_feeder.sh BUILD_DIR [ROUNDS]
set -euo pipefail
BUILD=$(cd "${1:?usage: bench_feeder.sh BUILD_DIR [ROUNDS]}" && pwd)
ROUNDS=${2:-7}
PAGES=20
PAGE_BYTES=$((2480 * 3508 * 3))

ROOT=$(mktemp -d "${TMPDIR:-/tmp}/vonu-scanbench.XXXXXX")
trap 'rm -rf "$ROOT"' EXIT
mkdir -p "$ROOT/scan/tmp"
install -m 0755 "$BUILD/scan/standin/sane-vonu-m9t4.so" "$ROOT/scan/"
cat > "$ROOT/script" <<EOT
mode scripted
device vonu:usb:1 Vonu "Vonu VP4001" feeder
parameters rgb 2480 3508
page pattern $PAGE_BYTES times=$PAGES
EOT

now_ms() { date +%s%3N; }
engine=() plain=()
for _ in $(seq "$ROUNDS"); do
    rm -f "$ROOT"/scan/tmp/*
    ms=$(VONU_M9T4_ROOT="$ROOT" VONU_STANDIN_SCRIPT="$ROOT/script" \
         "$BUILD/bench/vonu-scantool" scan --source feeder 2>/dev/null | sed -n 's/^time \([0-9]*\) ms$/\1/p')
    engine+=("$ms")
    rm -f "$ROOT"/scan/tmp/*
    t0=$(now_ms)
    for i in $(seq 0 $((PAGES - 1))); do
        dd if=/dev/zero of="$ROOT/scan/tmp/dd_$i.rgb" bs=512K iflag=count_bytes count=$PAGE_BYTES status=none
    done
    plain+=($(($(now_ms) - t0)))
done
rm -f "$ROOT"/scan/tmp/*

median() { printf '%s\n' "$@" | sort -n | sed -n "$(( ($# + 1) / 2 ))p"; }
e=$(median "${engine[@]}")
d=$(median "${plain[@]}")
mb=$(awk -v b=$((PAGES * PAGE_BYTES)) 'BEGIN { printf "%.0f", b / 1e6 }')
echo "rounds $ROUNDS, $PAGES pages, $mb MB per job"
echo "engine ms: ${engine[*]} (median $e, $(awk -v m="$mb" -v t="$e" 'BEGIN { printf "%.0f", m / (t / 1000) }') MB/s)"
echo "dd ms:     ${plain[*]} (median $d, $(awk -v m="$mb" -v t="$d" 'BEGIN { printf "%.0f", m / (t / 1000) }') MB/s)"
echo "engine / dd time: $(awk -v a="$e" -v b="$d" 'BEGIN { printf "%.2f", a / b }')"
