#!/usr/bin/env bash
# Installs, only when missing, every Debian package that building, running
# and testing Tellurix needs. As root it installs them; otherwise it says
# what to run with sudo and fails.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev libgl-dev libxcb1-dev libxcb-shm0-dev libxcb-damage0-dev
  fonts-liberation fontconfig
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  clang libclang-rt-dev
  desktop-file-utils appstream groff-base dpkg-dev file lintian
  weston qt6-wayland socat xvfb
  openbox xdotool x11-xkb-utils x11-utils xauth libfaketime fonts-dejavu-core
  ser2net python3 binutils clang-format-14
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "Tellurix needs these Debian packages: ${missing[*]}" >&2
  echo "Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
