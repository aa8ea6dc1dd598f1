#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# seeds their corpora from files the plug-in writes, and runs each harness in turn.
# Usage: scripts/fuzz.sh [seconds per harness, default 600] [harness ...]
#   harnesses: state (setStateInformation + blocks), import (preset and pack files),
#              load (a preset file in the library)
# Environment: ORVANE_FUZZ_BUILD_DIR (default build-fuzz), ORVANE_FUZZ_WORK_DIR (default
# <build>/work), ORVANE_FUZZ_JOBS (build jobs, default 3).
# A failing input is copied into fuzz/regressions/<harness>/, which the test suite replays.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}"
work="${ORVANE_FUZZ_WORK_DIR:-$build/work}"
jobs="${ORVANE_FUZZ_JOBS:-3}"
seconds="${1:-600}"
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(state import load)

ORVANE_EXTRA_PACKAGES="clang" "$root/scripts/install-deps.sh"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANE_FUZZ=ON
cmake --build "$build" --parallel "$jobs" \
    --target orvane_fuzz_seeds orvane_fuzz_state orvane_fuzz_import orvane_fuzz_load

export ASAN_OPTIONS="detect_leaks=0:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

mkdir -p "$work/seeds"
"$build/fuzz/orvane_fuzz_seeds" "$work/seeds"

for harness in "${harnesses[@]}"; do
    corpus="$work/corpus-$harness"
    artifacts="$work/artifacts-$harness/"
    mkdir -p "$corpus" "$artifacts"

    case "$harness" in
        state) seeds=("$work/seeds/state") ;;
        import) seeds=("$work/seeds/preset" "$work/seeds/pack") ;;
        load) seeds=("$work/seeds/preset") ;;
        *) echo "unknown harness $harness" >&2; exit 2 ;;
    esac

    # Known failures seed every corpus too, so a regression shows at once.
    status=0
    "$build/fuzz/orvane_fuzz_$harness" "$corpus" "${seeds[@]}" "$root/fuzz/regressions" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
        -artifact_prefix="$artifacts" -print_final_stats=1 2>&1 | tee "$work/log-$harness.txt" || status=$?

    for found in "$artifacts"*; do
        [ -f "$found" ] || continue
        mkdir -p "$root/fuzz/regressions/$harness"
        cp "$found" "$root/fuzz/regressions/$harness/"
        echo "kept $(basename "$found") in fuzz/regressions/$harness"
    done

    [ "$status" -eq 0 ] || echo "harness $harness stopped with status $status" >&2
done
