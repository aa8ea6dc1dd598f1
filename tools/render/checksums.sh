#!/usr/bin/env bash
# Renders a fixed set of sounds with the offline renderer and prints one checksum per render:
# every factory preset playing a chord, the four benchmark scenarios, and each of the 12
# sources on all three decks with the tape controls, LFO and filter envelope turned up.
#
# The baseline and the wide kernels do the same operations in the same order, so both print
# the same list, to the bit: the one in expected-checksums.txt next to this script. With
# --check the script compares its renders with that list and fails on any difference (CTest
# runs it so for both kernel builds); without it, it prints the list, to diff two runs of a
# change or to write a new expected list when a change means the sound to differ.
#
# Usage: tools/render/checksums.sh [--check] [path/to/render [baseline|wide]]
#   The renderer defaults to build-tests/tools/render, which scripts/test.sh builds.
#   With --check, exits 77 (CTest's "skipped") when the processor cannot run the kernels asked.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
expected="$here/expected-checksums.txt"

check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi

render="${1:-$here/../../build-tests/tools/render}"
kernels="${2:-baseline}"
case "$kernels" in
    baseline | wide) ;;
    *) echo "checksums.sh: no kernels \"$kernels\" (baseline, wide)" >&2; exit 2 ;;
esac
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# The plug-in reads (and may create) its preset folder under HOME: keep a run's own apart.
export HOME="$out/home"
mkdir "$HOME"

runnable="$("$render" --list-kernels)"
if ! grep -qx -- "$kernels" <<< "$runnable"; then
    echo "checksums.sh: this processor has no AVX2, so it cannot run the $kernels kernels" >&2
    if $check; then
        echo "checksums.sh: the check of the $kernels kernels is skipped" >&2
        exit 77
    fi
    exit 1
fi

jobs=()

add() # name, render arguments...
{
    local name="$1"
    shift
    jobs+=("$name"$'\t'"$(printf '%q ' "$@")")
}

presets="$("$render" --list-presets | wc -l)"
for ((p = 0; p < presets; ++p)); do
    add "preset-$p" --preset "$p" --scenario chord
done

worst=()
for d in 1 2 3; do
    worst+=(--set "D${d}_ON=1" --set "D${d}_SRC=2" --set "D${d}_FTYPE=1" --set "D${d}_RES=0.7" --set "D${d}_FENV=1")
done
worst+=(--set T_AGE=0.8 --set T_HISS=0.5 --set CH_MODE=3 --set DLY_MIX=0.5 --set DLY_WOB=1
        --set DLY_PING=1 --set REV_MIX=0.5)

add "bench-init-held8" --preset Init --scenario held8 --seconds 3
add "bench-worst-held16" --preset Init --scenario held16 --seconds 3 "${worst[@]}"
add "bench-cathedral-held16" --preset "Floating Cathedral" --scenario held16 --seconds 3
add "bench-tape-organ-held16" --preset "Tape Organ" --scenario held16 --seconds 3

tape=(--set T_WOW=0.9 --set T_FLUT=0.8 --set T_HISS=0.6 --set T_AGE=0.7 --set T_START=1
      --set T_LEN=2.2 --set T_SPEED=-35 --set LFO_PITCH=0.4 --set LFO_FILT=1 --set LFO_AMP=0.5
      --set LFO_RATE=6 --set GLIDE=0.05)

for ((s = 0; s < 12; ++s)); do
    args=()
    for d in 1 2 3; do
        args+=(--set "D${d}_ON=1" --set "D${d}_SRC=$(( (s + 4 * (d - 1)) % 12 ))"
               --set "D${d}_FTYPE=$(( (s + 2 * d) % 7 ))" --set "D${d}_RES=0.6" --set "D${d}_FENV=0.7"
               --set "D${d}_FORM=$(( 3 * d - 6 ))" --set "D${d}_PW=0.3" --set "D${d}_FINE=$(( 7 * d ))")
    done
    add "source-$s-tape" --preset Init --scenario chord --seconds 4 "${args[@]}" "${tape[@]}"
    add "source-$s-tape-44k-odd-blocks" --preset Init --scenario chord --seconds 3 --rate 44100 --block 333 \
        "${args[@]}" "${tape[@]}" --set T_LEN=9 --set T_AGE=0.0005 --set T_HISS=0
done

printf '%s\n' "${jobs[@]}" | xargs -P "${CHECKSUM_JOBS:-3}" -d '\n' -I {} bash -c '
    name="${1%%	*}"
    args="${1#*	}"
    eval "\"$2\" --kernels $4 $args --out \"$3/$name.wav\"" > /dev/null' _ {} "$render" "$out" "$kernels"

list() { (cd "$out" && md5sum -- *.wav | sort -k2 -V); }

if ! $check; then
    list
    exit 0
fi

if ! list | diff -u --label expected-checksums.txt --label "rendered with the $kernels kernels" "$expected" -; then
    echo "The $kernels kernels render differently from tools/render/expected-checksums.txt (above)." >&2
    echo "If the change means the sound to differ, write the new list in the same commit:" >&2
    echo "  tools/render/checksums.sh > tools/render/expected-checksums.txt" >&2
    exit 1
fi
echo "The $kernels kernels render every sound as tools/render/expected-checksums.txt lists it."
