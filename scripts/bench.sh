#!/usr/bin/env bash
# Builds the program and treskavine_bench in Release and runs the benchmark:
# the program from its start to its exit against the floor of a durable copy
# of its files (see bench/treskavine_bench.cpp). Ends with the markdown
# tables, also written to build-bench/bench-table.md.
#
#   scripts/bench.sh [WORK_DIR] [treskavine_bench flags]
#
# WORK_DIR (default /tmp/treskavine-bench) must be on the disk to measure,
# not tmpfs: the data sets are made there once and kept, every run works on
# a fresh copy. To hold the figures to two cores:
#   taskset -c 0,1 scripts/bench.sh
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

build=${TRESKAVINE_BENCH_BUILD:-build-bench}
work=/tmp/treskavine-bench
if (($# > 0)) && [[ $1 != --* ]]; then
  work=$1
  shift
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTRESKAVINE_TESTS=OFF -DTRESKAVINE_BENCH=ON \
  -DTRESKAVINE_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target treskavine treskavine_bench

"$build/bench/treskavine_bench" --work_dir="$work" --table_out="$build/bench-table.md" "$@"
