#!/usr/bin/env bash
# One A4 page's text recognition, the scan window's road (the page list's ocr
# through the built vonuocr) beside the same tesseract call made directly,
# on an English and a Chinese page: first on the machine as it is, then with
# every core busy (stress-ng --cpu 8, started and ended here). Then the words
# each recognition language reads right. Configures and builds what it needs
# in BUILD_DIR (default build-rel, a Release build without tests) first.
# usage: bench/ocr/bench_ocr.sh [BUILD_DIR]
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$SRC/build-rel}

if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
    cmake -S "$SRC" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVONU_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" --target vonu-ocr-bench vonuocr -j "${JOBS:-3}" >/dev/null
BENCH=$(cd "$BUILD" && pwd)/bench/vonu-ocr-bench
command -v stress-ng >/dev/null || { echo "stress-ng is missing (scripts/install-deps.sh --with-tests)" >&2; exit 1; }
export QT_QPA_PLATFORM=minimal:enable_fonts

echo "== as the machine is (load $(cut -d' ' -f1-3 /proc/loadavg))"
"$BENCH" speed

stress-ng --cpu 8 --quiet &
stress=$!
trap 'kill "$stress" 2>/dev/null; wait "$stress" 2>/dev/null || true' EXIT
sleep 5
echo "== with stress-ng --cpu 8 (load $(cut -d' ' -f1-3 /proc/loadavg))"
"$BENCH" speed
echo "   (load $(cut -d' ' -f1-3 /proc/loadavg) at the end)"
kill "$stress"
wait "$stress" 2>/dev/null || true
trap - EXIT

langs=(chi_sim chi_sim+eng)
if [[ -n "$(find /usr/share/tesseract-ocr -name rus.traineddata 2>/dev/null)" ]]; then
    langs+=(chi_sim+eng+rus)
fi
echo "== words right per language (load $(cut -d' ' -f1-3 /proc/loadavg))"
"$BENCH" languages "${langs[@]}"
