#!/usr/bin/env bash
# Installs the build dependencies, builds the Release VST3 and installs it into ~/.vst3.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_BUILD_DIR:-$root/build}"
destination="${VST3_DIR:-$HOME/.vst3}"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$(nproc)" --target Orvane42_VST3

bundle="$build/Orvane42_artefacts/Release/VST3/ORVANE 42.vst3"
mkdir -p "$destination"
rm -rf "$destination/ORVANE 42.vst3"
cp -R "$bundle" "$destination/"
echo "Installed: $destination/ORVANE 42.vst3"
