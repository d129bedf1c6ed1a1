#!/usr/bin/env bash
# Says where the installed firmware updater is and how it starts. It is not
# part of the main job: the print assistant's tray menu ("update firmware")
# starts it, or it is started by hand. Called by scripts/run.sh
# (VONU_INSTALL_ROOT_DIR is set).
set -euo pipefail

ROOT=${VONU_INSTALL_ROOT_DIR:?install root not set by run.sh}
ROOT=${ROOT%/}
FW="$ROOT/bin/vonuM9T4FW"

if [[ ! -x "$FW" ]]; then
    echo "Firmware updater not installed at $FW" >&2
    exit 1
fi
cat <<EOT

Firmware updater installed.
  program:  $FW
  start:    from the print assistant's tray menu, or run it directly;
            it lists the USB queues of $ROOT/cfg/printerlist.ini
EOT
