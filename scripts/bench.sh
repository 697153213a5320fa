#!/usr/bin/env bash
# Builds treskavine_bench in Release and runs it: the whole run without the
# terminal on the small, medium and large data sets, the I/O floor beside it,
# the real program inside a pseudo-terminal and with its output sent to
# /dev/null, and the peak memory of large runs. Ends with the markdown table
# of the figures and of the performance targets, also written to
# build-bench/bench-table.md.
#
#   scripts/bench.sh [WORK_DIR] [treskavine_bench or --benchmark_* flags]
#
# WORK_DIR (default /tmp/treskavine-bench) must be on the disk to measure:
# the data sets are made there once and kept, every run works on a fresh copy.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${TRESKAVINE_BENCH_BUILD:-build-bench}
work=/tmp/treskavine-bench
if (($# > 0)) && [[ $1 != --* ]]; then
  work=$1
  shift
fi

# GCC 12 at -O3 reports a false -Wrestrict inside std::string's operator+
# (GCC bug 105651); it stays a warning here so that the Release build goes
# through.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRESKAVINE_TESTS=OFF -DTRESKAVINE_BENCH=ON \
  -DCMAKE_CXX_FLAGS=-Wno-error=restrict >/dev/null
cmake --build "$build" -j"$(nproc)" --target treskavine treskavine_bench

# Five repetitions of every benchmark, shuffled among each other so that a
# slow spell of the disk falls on all of them alike; the table takes medians.
"$build/bench/treskavine_bench" --work_dir="$work" --table_out="$build/bench-table.md" \
  --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_display_aggregates_only=true "$@"
