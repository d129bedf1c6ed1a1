#!/usr/bin/env bash
# Installs the Debian 12 packages the suite builds and runs with and its tests use.
# Idempotent: only packages that are missing are fetched.
set -euo pipefail

BUILD_PKGS=(
  build-essential cmake ninja-build ccache pkg-config
  qtbase5-dev qttools5-dev qttools5-dev-tools qttranslations5-l10n
  libqt5svg5-dev
  libusb-1.0-0-dev libjsoncpp-dev libtiff-dev zlib1g-dev libminizip-dev
  librapidxml-dev libsane-dev libcups2-dev
  fonts-droid-fallback
)
# What the installed suite runs: bin/vonuocr hands text recognition to
# tesseract (Latin and Simplified Chinese; orientation from osd).
RUN_PKGS=(
  tesseract-ocr tesseract-ocr-eng tesseract-ocr-osd tesseract-ocr-chi-sim
)
# Real peers the tests talk to or check output with.
TEST_PKGS=(
  cups cups-client cups-bsd sudo procps psmisc
  libtiff-tools qpdf poppler-utils unzip libxml2-utils file
  desktop-file-utils xvfb xauth fonts-dejavu-core util-linux iproute2
  libbenchmark-dev
  fonts-wqy-microhei
  locales
  umockdev libumockdev-dev xdotool clang libclang-rt-14-dev
  libx11-dev
  python3-minimal
  stress-ng
)

want=("${BUILD_PKGS[@]}" "${RUN_PKGS[@]}")
if [[ "${1:-}" == "--with-tests" ]]; then
  want+=("${TEST_PKGS[@]}")
fi

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO=sudo
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
