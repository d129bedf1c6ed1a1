#!/usr/bin/env bash
# Installs what is missing, builds the suite with ASan/UBSan and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh --with-tests
bash scripts/link-protections.sh

BUILD_DIR=${VONU_TEST_BUILD_DIR:-build-test}
# The standard variables set how many jobs build and test; every core otherwise.
BUILD_JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
TEST_JOBS=${CTEST_PARALLEL_LEVEL:-$(nproc)}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVONU_SANITIZE=ON \
      -DVONU_FUZZ_CHECK=ON \
      -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DCMAKE_C_FLAGS_DEBUG="-g -O1"
cmake --build "$BUILD_DIR" -j"$BUILD_JOBS"
cd "$BUILD_DIR"
rc=0
ctest --output-on-failure -j"$TEST_JOBS" --timeout 900 || rc=$?

# CTest counts a program that skipped as passed; name every skip and its
# reason (under CI=true a missing precondition fails instead).
if [[ -f Testing/Temporary/LastTest.log ]]; then
  skips=$(awk '/^[0-9]+\/[0-9]+ Testing: /{name=$3} /^SKIP   : /{print "  " name ": " $0}' \
          Testing/Temporary/LastTest.log | sort -u)
  if [[ -n "$skips" ]]; then
    echo
    echo "Skipped checks (missing preconditions; these programs count as passed above):"
    echo "$skips"
  fi
fi
exit "$rc"
