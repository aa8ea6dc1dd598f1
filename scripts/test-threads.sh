#!/usr/bin/env bash
# Builds the tests that run threads of their own with ThreadSanitizer, in a build folder of
# their own, and runs them through CTest: the processor driven from the audio thread, a host
# thread and the message thread at once, and the suite's other multi-threaded tests. CI runs
# it after scripts/test-sanitized.sh.
# Usage: scripts/test-threads.sh [extra ctest arguments]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_TSAN_BUILD_DIR:-$root/build-threads}"
jobs="$(nproc)"

"$root/scripts/install-deps.sh"

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVANE_BUILD_TESTS=ON \
    -DORVANE_CHECKED=ON \
    -DORVANE_TSAN=ON
cmake --build "$build" --parallel "$jobs" --target orvane_thread_tests

# The first report ends the test that caught it; a lock taken in two orders is reported too.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"

cd "$build"
ctest --output-on-failure --parallel "$jobs" "$@"
