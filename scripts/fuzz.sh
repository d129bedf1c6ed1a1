#!/usr/bin/env bash
# Runs one fuzz entry under libFuzzer for a given time.
#   bash scripts/fuzz.sh --list              the entry names
#   bash scripts/fuzz.sh NAME SECONDS [ARGS] run entry NAME for SECONDS
# ARGS go to the libFuzzer program as they are (e.g. -jobs=4, -dict=FILE).
# The fuzz build (clang, ASan, UBSan) lives in build-fuzz/ (VONU_FUZZ_BUILD_DIR
# replaces it). New inputs are kept in build-fuzz/fuzz/corpus/NAME/, crashes
# in build-fuzz/fuzz/crashes/NAME/; the seeds in tests/fixtures/ stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: bash scripts/fuzz.sh --list | NAME SECONDS [libFuzzer arguments]" >&2
  exit 2
}

[[ $# -ge 1 ]] || usage
if [[ "$1" != "--list" ]]; then
  [[ $# -ge 2 ]] || usage
  [[ "$1" =~ ^[a-z0-9_]+$ ]] || { echo "fuzz.sh: not an entry name: $1" >&2; exit 2; }
  [[ "$2" =~ ^[0-9]+$ && "$2" -gt 0 ]] || { echo "fuzz.sh: SECONDS must be a whole number above 0: $2" >&2; exit 2; }
fi

for tool in clang clang++ cmake ninja; do
  command -v "$tool" >/dev/null || {
    echo "fuzz.sh: $tool is missing (bash scripts/install-deps.sh --with-tests installs it)" >&2
    exit 1
  }
done

BUILD_DIR=${VONU_FUZZ_BUILD_DIR:-build-fuzz}
if [[ ! -f "$BUILD_DIR/build.ninja" ]]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DVONU_FUZZ=ON \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1" >/dev/null
else
  # Picks up entries added since the last run.
  cmake "$BUILD_DIR" >/dev/null
fi

ENTRIES="$BUILD_DIR/fuzz/entries"
if [[ "$1" == "--list" ]]; then
  ls -1 "$ENTRIES"
  exit 0
fi

NAME=$1
SECONDS_TO_RUN=$2
shift 2
if [[ ! -f "$ENTRIES/$NAME" ]]; then
  echo "fuzz.sh: no fuzz entry '$NAME'; the entries are:" >&2
  ls -1 "$ENTRIES" >&2
  exit 2
fi
SEEDS=$(cat "$ENTRIES/$NAME")

cmake --build "$BUILD_DIR" --target "fuzz_$NAME" -j"${VONU_FUZZ_JOBS:-$(nproc)}"

CORPUS="$BUILD_DIR/fuzz/corpus/$NAME"
CRASHES="$BUILD_DIR/fuzz/crashes/$NAME"
mkdir -p "$CORPUS" "$CRASHES"
echo "fuzzing $NAME for $SECONDS_TO_RUN s (seeds: $SEEDS, corpus: $CORPUS, crashes: $CRASHES/)"
status=0
# The seed folder's files less its README.md, as listed by the configure step.
"$BUILD_DIR/fuzz/fuzz_$NAME" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$CRASHES/" -seed_inputs=@"$BUILD_DIR/fuzz/seeds/$NAME.list" "$@" "$CORPUS" || status=$?
if [[ $status -ne 0 ]]; then
  echo "fuzz.sh: $NAME found a failure; replay it with: $BUILD_DIR/fuzz/fuzz_$NAME $CRASHES/<file>" >&2
fi
exit $status
