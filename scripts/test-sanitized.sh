#!/usr/bin/env bash
# Builds the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer in a build
# folder of their own and runs them through CTest. CI runs it after scripts/test.sh.
# Usage: scripts/test-sanitized.sh [extra ctest arguments]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_SANITIZE_BUILD_DIR:-$root/build-sanitized}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_BUILD_TESTS=ON \
    -DORVANE_CHECKED=ON \
    -DORVANE_SANITIZE=ON
cmake --build "$build" --parallel "$jobs" --target orvane_tests

# Any report ends the test that caught it. LeakSanitizer runs beside JUCE's own leak checks;
# the tests leak nothing, system libraries included, so it needs no suppressions.
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

source "$root/scripts/xvfb.sh"
start_xvfb

cd "$build"
ctest --output-on-failure --parallel "$jobs" "$@"
