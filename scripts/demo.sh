#!/usr/bin/env bash
# Builds the program, makes the bundled demo data directory, copies it to a
# scratch folder (so the bundled copy stays clean) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target treskavine make_paf_data
build/tools/make_paf_data --demo build/demo-data >/dev/null
scratch="$PWD/scratch/demo-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$scratch"
cp -p build/demo-data/* "$scratch/"
echo "A copy of the demo data is in $scratch"
echo "At the prompt \"Enter drive:\\path\\  of PAF data files\" type:  $scratch"
read -r -p "Press Enter to start treskavine... " _
exec build/treskavine
