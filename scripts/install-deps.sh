#!/bin/bash
# Installs what building and testing TOLVAN needs (Debian packages).
set -euo pipefail
PACKAGES=(
  cmake g++ make file
  libgtest-dev googletest
  nlohmann-json3-dev
  python3 python3-yaml
  g++-multilib
  openipmi
  qemu-system-x86 busybox-static cpio xz-utils zstd kmod
)
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
