#!/usr/bin/env bash
# Installs what is missing, builds the suite, installs it into its install root
# and starts its main job.
#   bash scripts/run.sh stop   ends what an earlier run of this command started
#                              (as the same user), and nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ "${1:-}" == stop ]]; then
    source scripts/run-state.sh
    run_state_open
    # The watchdog before the service it would start again.
    for name in scan assistant watchdog sim; do
        run_stop "$name"
    done
    echo "Stopped what this command had started (state in $RUN_STATE)."
    exit 0
fi

bash scripts/install-deps.sh

BUILD_DIR=${VONU_BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVONU_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" -j"$(nproc)"
cmake --install "$BUILD_DIR"

ROOT=$(cmake -L -N "$BUILD_DIR" | sed -n 's/^VONU_INSTALL_ROOT:PATH=//p')
echo "Installed into $ROOT"
find "$ROOT" -maxdepth 2 | sort | head -n 40
export VONU_INSTALL_ROOT_DIR="$ROOT" VONU_BUILD_DIR_ABS="$(pwd)/$BUILD_DIR"
# Each program that joins the main job brings its start step in run.d/.
started=0
for step in scripts/run.d/*.sh; do
    [[ -e "$step" ]] || continue
    bash "$step"
    started=1
done
if ((started == 0)); then
    echo "Nothing to start yet: the monitor service is not part of this build."
fi
