#!/usr/bin/env bash
# Times a 20-page A4 300-dpi colour feeder job in the scan window, from the
# Scan click to the last thumbnail, through the scripted stand-in scanner
# (no delays), under xvfb-run. KIND raw (default) gives raw RGB pages of a
# plain model; jpeg gives a Tamsu model's JPEG pages (the benchmarks' drawn
# page, from vonu-imagetool sample-page). Configures and builds what it needs
# in BUILD_DIR (default build-rel, a Release build without tests) first.
# usage: bench/scanwindow/bench_scanwindow.sh [BUILD_DIR] [ROUNDS] [raw|jpeg]
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$SRC/build-rel}
ROUNDS=${2:-3}
KIND=${3:-raw}
PAGES=20
WIDTH=2480 LINES=3508
case $KIND in
    raw | jpeg) ;;
    *) echo "KIND is raw or jpeg, not $KIND" >&2; exit 2 ;;
esac

if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
    cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVONU_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" --target vonu-scanwindow-bench sane-vonu-m9t4 vonu-imagetool -j "${JOBS:-3}" >/dev/null
BUILD=$(cd "$BUILD" && pwd)

ROOT=$(mktemp -d "${TMPDIR:-/tmp}/vonu-windowbench.XXXXXX")
trap 'rm -rf "$ROOT"' EXIT
mkdir -p "$ROOT/scan/tmp" "$ROOT/cfg" "$ROOT/home"
chmod 1777 "$ROOT/scan" "$ROOT/scan/tmp"
install -m 0755 "$BUILD/scan/standin/sane-vonu-m9t4.so" "$ROOT/scan/"
printf '[Main]\nCount=0\n' > "$ROOT/cfg/printerlist.ini"
if [[ $KIND == jpeg ]]; then
    "$BUILD/bench/vonu-imagetool" sample-page --out "$ROOT/page.jpg" >/dev/null
    MODEL="Vonu TS1102" PAGE="file $ROOT/page.jpg"
else
    MODEL="Vonu VP4108" PAGE="pattern $((WIDTH * LINES * 3))"
fi
cat > "$ROOT/script" <<EOT
mode scripted
device vonu:usb:1 Vonu "$MODEL" feeder
parameters rgb $WIDTH $LINES
page $PAGE times=$PAGES
EOT

echo "$PAGES $KIND pages of $WIDTH x $LINES colour ($MODEL), $ROUNDS rounds"
for round in $(seq "$ROUNDS"); do
    echo "round $round"
    rm -f "$ROOT/scan/scanApp.conf"
    if ! HOME="$ROOT/home" VONU_M9T4_ROOT="$ROOT" VONU_STANDIN_SCRIPT="$ROOT/script" \
        xvfb-run -a -s "-screen 0 800x600x24" "$BUILD/bench/vonu-scanwindow-bench" 300 \
        >"$ROOT/out" 2>"$ROOT/stderr"; then
        echo "  failed; its last lines:" >&2
        tail -n 20 "$ROOT/stderr" | sed 's/^/  /' >&2
        exit 1
    fi
    grep -v '^\[ScanSDK\]' "$ROOT/out" | sed 's/^/  /'
done
