#!/usr/bin/env bash
# Redraws the editor's pictures into assets/ with tools/draw_assets.cpp.
# The next build embeds the new files. VELISTO_BUILD_DIR picks the build
# folder (default build/), VELISTO_JOBS the parallel jobs (default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build="${VELISTO_BUILD_DIR:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$build" -j"${VELISTO_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target velisto-draw-assets
"$build/tools/velisto-draw-assets" assets
