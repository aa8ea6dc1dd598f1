#!/usr/bin/env bash
# Installs the Debian packages that building and testing the plug-in need.
# Runs as root (or through sudo when it is available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  juce-modules-source
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils x11-apps libx11-dev
  fonts-dejavu-core fonts-dejavu-extra
)
# Callers add what only they need (scripts/fuzz.sh adds clang).
read -r -a extra <<< "${ORVANE_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${as_root[@]}" apt-get update
  "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
