#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each over its kept regression inputs, then
# fuzzes it.
#   scripts/fuzz.sh [SECONDS]   fuzz each target for SECONDS (300)
#   scripts/fuzz.sh --smoke     20 seconds each, for CI
# Environment:
#   FUZZ_JOBS=N        fuzzing processes per target (1; at most 4)
#   FUZZ_TARGETS="..." the targets to run (fuzz_rebuild fuzz_place_edits)
# The corpus of each target grows in build-fuzz/corpus/<target>; a crash is
# written to build-fuzz/artifacts/<target>/ and ends the script with an
# error. Once its fault is fixed, keep the input (shrunk with
# `build-fuzz/fuzz/<target> -minimize_crash=1 -runs=10000 FILE`) in
# fuzz/regressions/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=300
case "${1:-}" in
  --smoke) seconds=20 ;;
  "") ;;
  *[!0-9]* | 0)
    echo "usage: scripts/fuzz.sh [SECONDS | --smoke]" >&2
    exit 2
    ;;
  *) seconds=$1 ;;
esac
jobs=${FUZZ_JOBS:-1}
if ! [[ $jobs =~ ^[1-4]$ ]]; then
  echo "FUZZ_JOBS must be 1 to 4" >&2
  exit 2
fi
targets=(${FUZZ_TARGETS:-fuzz_rebuild fuzz_place_edits})

# Inputs longer than these add nothing: a place edit reads a class byte and
# 17 name bytes; the rebuild's seeds are at most about 7 KB.
declare -A max_len=([fuzz_rebuild]=8192 [fuzz_place_edits]=18)

build=$PWD/build-fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DTRESKAVINE_FUZZ=ON -DTRESKAVINE_TESTS=OFF \
  -DTRESKAVINE_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" make_fuzz_seeds
seeds=$build/corpus/seeds
"$build/fuzz/make_fuzz_seeds" "$seeds/fuzz_rebuild" "$seeds/fuzz_place_edits"

shopt -s nullglob
for target in "${targets[@]}"; do
  binary=$build/fuzz/$target
  regressions=$PWD/fuzz/regressions/$target
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target/
  mkdir -p "$corpus" "$artifacts" "$regressions"

  inputs=("$regressions"/*)
  echo "== $target: ${#inputs[@]} regression inputs"
  if ((${#inputs[@]})); then
    "$binary" "${inputs[@]}" 2>"$build/$target-regressions.log" ||
      { cat "$build/$target-regressions.log" >&2; exit 1; }
  fi

  echo "== $target: fuzzing for $seconds s with $jobs process(es)"
  args=(-max_total_time="$seconds" -max_len="${max_len[$target]}"
        -artifact_prefix="$artifacts" -print_final_stats=1)
  if ((jobs > 1)); then args+=(-fork="$jobs"); fi
  "$binary" "${args[@]}" "$corpus" "$seeds/$target" "$regressions" 2>"$build/$target.log" ||
    { tail -n 60 "$build/$target.log" >&2; echo "== $target: crash, see $artifacts" >&2; exit 1; }
  # The last status line: executions so far (#N), coverage, corpus size.
  grep -E '^#[0-9]+' "$build/$target.log" | tail -n 1 || true
done
echo "== no findings"
