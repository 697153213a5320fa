#!/usr/bin/env bash
# Builds everything and runs every test: once as built, once under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTRESKAVINE_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
faults='CommitUnderFaults|FaultInjectionEndToEnd'
ctest --test-dir build --output-on-failure -j"$jobs" -E "$faults"
# The fault-injection proofs, with the count of fault points they exercised.
if ! ctest --test-dir build -V -R "$faults" >build/fault-tests.log 2>&1; then
  cat build/fault-tests.log
  exit 1
fi
grep -E 'fault |fault points|tests passed' build/fault-tests.log

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DTRESKAVINE_SANITIZE=ON >/dev/null
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# A short run of each fuzz target and every kept regression input.
scripts/fuzz.sh --smoke

# The Windows program: cross-built, its unit tests and end-to-end runs under
# wine beside the Linux build, and the zip.
scripts/windows-test.sh
