#!/usr/bin/env bash
# Builds tests with sanitizers, each kind in a build folder of its own, and runs them through
# CTest. CI runs both kinds after scripts/test.sh.
# - By default: the unit tests with AddressSanitizer and UndefinedBehaviorSanitizer
#   (-DORVANE_SANITIZE=ON, in build-sanitized/).
# - With --threads: the tests that run threads of their own with ThreadSanitizer
#   (-DORVANE_TSAN=ON, in build-threads/): the processor driven from the audio thread, a host
#   thread and the message thread at once, and the suite's other multi-threaded tests.
# Usage: scripts/test-sanitized.sh [--threads] [extra ctest arguments]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

if [ "${1:-}" = "--threads" ]; then
    shift
    build="${ORVANE_TSAN_BUILD_DIR:-$root/build-threads}"
    option=-DORVANE_TSAN=ON
    target=orvane_thread_tests
    # The first report ends the test that caught it; a lock taken in two orders is reported too.
    export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
else
    build="${ORVANE_SANITIZE_BUILD_DIR:-$root/build-sanitized}"
    option=-DORVANE_SANITIZE=ON
    target=orvane_tests
    # Any report ends the test that caught it. LeakSanitizer runs beside JUCE's own leak
    # checks; the tests leak nothing, system libraries included, so it needs no suppressions.
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
fi

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_BUILD_TESTS=ON \
    -DORVANE_CHECKED=ON \
    "$option"
cmake --build "$build" --parallel "$jobs" --target "$target"

source "$root/scripts/xvfb.sh"
start_xvfb

cd "$build"
ctest --output-on-failure --parallel "$jobs" "$@"
