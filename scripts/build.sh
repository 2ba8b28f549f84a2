#!/usr/bin/env bash
# Configures and builds the given targets (everything when none) into build/.
# JOBS sets the parallel compile jobs (default: the number of cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
if [ ! -f build/CMakeCache.txt ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
fi
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
if [ $# -eq 0 ]; then
  cmake --build build -j"$jobs"
else
  for target in "$@"; do cmake --build build -j"$jobs" --target "$target"; done
fi
