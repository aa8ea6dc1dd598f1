#!/usr/bin/env bash
# Builds the plug-in, its tests and tools, and runs the whole test suite through CTest.
# Usage: scripts/test.sh [extra ctest arguments]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_TEST_BUILD_DIR:-$root/build-tests}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

# Line tables are all the debug information kept: a backtrace or a debugger still names each
# line, and the framework's large files build about a third faster than with full debug
# information. The compiled code is the same at every level.
cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
    -DORVANE_BUILD_TESTS=ON \
    -DORVANE_CHECKED=ON
cmake --build "$build" --parallel "$jobs"

# The GUI tests need an X server: start a private Xvfb for this run.
source "$root/scripts/xvfb.sh"
start_xvfb

cd "$build"
ctest --output-on-failure --parallel "$jobs" "$@"
