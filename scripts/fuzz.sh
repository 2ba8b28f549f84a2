#!/usr/bin/env bash
# Builds the state-restore fuzzer (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer over JUCE and the plug-in) and runs it for a
# bounded time, starting from the seed blobs in fuzz/corpus/.
#
#   VELISTO_FUZZ_SECONDS    how long to fuzz (default 60)
#   VELISTO_FUZZ_BUILD_DIR  build folder (default build-fuzz; scripts/sanitize.sh
#                           passes its AddressSanitizer folder, which has the fuzzer too)
#   VELISTO_JOBS            parallel compile jobs (default: all cores)
#   --seeds                 rewrite the seed blobs in fuzz/corpus/ first
#
# Inputs the fuzzer finds interesting accumulate in $build/fuzz-corpus/ (not in
# the repository). A fault stops the run with a non-zero exit; the input that
# shows it is left in $build/fuzz-crashes/: add it to fuzz/corpus/ under a name
# that says what it is, so that every later run replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --sanitizers

build="${VELISTO_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${VELISTO_FUZZ_SECONDS:-60}"
jobs="${VELISTO_JOBS:-$(nproc 2>/dev/null || echo 2)}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" \
    -DVELISTO_SANITIZE=address,undefined -DVELISTO_BUILD_FUZZERS=ON \
    -DVELISTO_BUILD_TESTS=OFF -DVELISTO_BUILD_TOOLS=OFF
fi

if [ "${1:-}" = "--seeds" ]; then
  cmake --build "$build" -j"$jobs" --target velisto_fuzz_seeds
  "$build/fuzz/velisto_fuzz_seeds" fuzz/corpus
fi

cmake --build "$build" -j"$jobs" --target velisto_fuzz_state

source scripts/sanitizer-env.sh
rm -rf "$build/fuzz-crashes"
mkdir -p "$build/fuzz-corpus" "$build/fuzz-crashes"
echo "fuzz: running velisto_fuzz_state for ${seconds} s"
status=0
"$build/fuzz/velisto_fuzz_state" -max_total_time="$seconds" -max_len=4096 -timeout=20 -rss_limit_mb=4096 \
  -dict=fuzz/state.dict -artifact_prefix="$build/fuzz-crashes/" -print_final_stats=1 \
  "$build/fuzz-corpus" fuzz/corpus || status=$?

if [ "$status" -ne 0 ]; then
  echo "fuzz: FAILED (exit $status); inputs that show the fault:" >&2
  ls -1 "$build/fuzz-crashes/" >&2 || true
  exit 1
fi
echo "fuzz: ${seconds} s of state-restore fuzzing found no fault"
