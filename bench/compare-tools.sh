#!/bin/bash
# Whole-road timing of one page beside ImageMagick's deskew and unpaper, on
# the benchmarks' drawn 300-dpi A4 colour page. Installs imagemagick and
# unpaper when they are missing (as root); they are not test dependencies.
#
#   bash bench/compare-tools.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a Release build holding bench/vonu-imagetool (default
# build-rel); RUNS is the number of runs each figure is the mean of (5).
set -euo pipefail

build=${1:-build-rel}
runs=${2:-5}
tool="$build/bench/vonu-imagetool"
[ -x "$tool" ] || { echo "no $tool: build the target vonu-imagetool first" >&2; exit 1; }

# Debian's ImageMagick by its own name, so no other convert on PATH answers.
magick_convert() { command -v convert-im6.q16 || true; }
missing=()
[ -n "$(magick_convert)" ] || missing+=(imagemagick)
command -v unpaper >/dev/null || missing+=(unpaper)
if [ ${#missing[@]} -gt 0 ]; then
    apt-get install -y --no-install-recommends "${missing[@]}"
fi
convert=$(magick_convert)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$tool" sample-page --out "$work/page.jpg"
"$convert" "$work/page.jpg" "$work/page.ppm"

# mean wall time in milliseconds of RUNS runs of a command
mean_ms() {
    local start end
    start=$(date +%s%N)
    for _ in $(seq "$runs"); do "$@" >/dev/null 2>&1; done
    end=$(date +%s%N)
    echo $(( (end - start) / runs / 1000000 ))
}

echo "load $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores, $runs runs each"
echo "vonu-imagetool page-time (intake, deskew, border, background, hand-out):"
"$tool" page-time "$work/page.jpg" --jpeg 2480x3508 --dpi 300 --deskew --border --background --repeat "$runs"
echo "convert -deskew 40%: $(mean_ms "$convert" "$work/page.jpg" -deskew 40% "$work/im.jpg") ms"
echo "unpaper (defaults): $(mean_ms unpaper --overwrite "$work/page.ppm" "$work/up.ppm") ms"
