#!/usr/bin/env bash
# Builds the plug-in, its tests and tools, and runs the whole test suite through CTest.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_TEST_BUILD_DIR:-$root/build-tests}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_BUILD_TESTS=ON \
    -DORVANE_CHECKED=ON
cmake --build "$build" --parallel "$jobs"

# The GUI tests need an X server: start a private Xvfb for this run.
source "$root/scripts/xvfb.sh"
start_xvfb

cd "$build"
ctest --output-on-failure --parallel "$jobs" "$@"
