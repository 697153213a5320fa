#!/usr/bin/env bash
# Checks the format, builds everything with warnings as errors and runs every
# test: once as built, once under AddressSanitizer and
# UndefinedBehaviorSanitizer. The tests are required (TRESKAVINE_TESTS=ON):
# a machine without GoogleTest or libvterm fails here instead of passing
# with no tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

scripts/format-check.sh

options=(-DTRESKAVINE_TESTS=ON -DTRESKAVINE_WERROR=ON)
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build build -j"$jobs"
faults='CommitUnderFaults|FaultInjectionEndToEnd'
ctest --test-dir build --output-on-failure -j"$jobs" -E "$faults"
# The fault-injection proofs, with the count of fault points they exercised.
if ! ctest --test-dir build -V -R "$faults" >build/fault-tests.log 2>&1; then
  cat build/fault-tests.log
  exit 1
fi
grep -E 'fault |fault points|tests passed' build/fault-tests.log

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTRESKAVINE_SANITIZE=ON "${options[@]}" >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# Every target in Release, warnings as errors: the optimiser at -O3 warns
# where -O2 does not. Built, not run. GCC 12 warns falsely of overlapping
# copies (-Wrestrict in char_traits.h) where a literal is joined to a
# temporary string, as "-" + std::to_string(n); build such a string by
# appending to the literal's string instead.
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DTRESKAVINE_BENCH=ON "${options[@]}" >/dev/null
cmake --build build-release -j"$jobs"

# A short run of each fuzz target and every kept regression input.
scripts/fuzz.sh --smoke

# The Windows program: cross-built, its unit tests and end-to-end runs under
# wine beside the Linux build, and the zip.
scripts/windows-test.sh
