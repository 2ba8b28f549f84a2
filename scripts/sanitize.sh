#!/usr/bin/env bash
# Builds and runs the sanitizer checks, with clang, each in a build folder of its own:
#   1. every test suite, with JUCE and the plug-in built with AddressSanitizer and
#      UndefinedBehaviorSanitizer (build-asan/, which also holds the fuzzer);
#   2. the concurrency tests and the host tests (the bundle loaded through JUCE's
#      VST3 hosting, audio on its own thread), built with ThreadSanitizer (build-tsan/);
#   3. a bounded run of the state-restore fuzzer (scripts/fuzz.sh; VELISTO_FUZZ_SECONDS,
#      default 60).
# VELISTO_JOBS sets the parallel compile jobs (default: all cores). A build error
# stops the script; a finding fails its stage, the other stages still run, and
# the exit status is non-zero. The last line says what passed and what failed.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --sanitizers

jobs="${VELISTO_JOBS:-$(nproc 2>/dev/null || echo 2)}"
started=$SECONDS
stage_started=$SECONDS
failed=()

configure() {
  local dir="$1"; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g -DNDEBUG" "$@"
  fi
}

stage_done() {
  echo "sanitize: $1 took $((SECONDS - stage_started)) s"
  stage_started=$SECONDS
}

# The test discovery runs the test programs during the build, so the runtime
# options (suppressions) are needed from here on.
source scripts/sanitizer-env.sh

configure build-asan -DVELISTO_SANITIZE=address,undefined -DVELISTO_BUILD_FUZZERS=ON
# What the test suites and the fuzzing run, and nothing else: the benchmarks,
# velisto-host, the asset drawer and the seed writer check nothing, and under
# the sanitizers they only cost build time. A test program left out of this
# list would not go unseen: CTest counts its tests as failed ("NOT_BUILT").
cmake --build build-asan -j"$jobs" --target velisto_engine_tests velisto_tests velisto_host_tests velisto_editor_tests \
  velisto_concurrency_tests velisto-host-check velisto_fuzz_state \
  Velisto_Standalone velisto_jack_phrase velisto_app_settings velisto_app_answer_check velisto_app_sides_check
stage_done "AddressSanitizer build"
# The golden renders check that the sound stays the same, which the normal
# run does for all 80; here they serve for the code they run, and a quarter
# of them runs all of it: both phrases (the stress phrase's channels differ),
# the smallest and the largest blocks, one and five voices, default and
# extreme settings, and the four answers far from a true-stereo input with a
# long release at 96 kHz (the longest sounds and searches). The rest (44.1 kHz,
# 512-sample blocks, the same-on-both-channels and short-release variants)
# run the same code with other numbers.
golden_left_to_the_normal_run='GoldenRender\.IsBitIdenticalToItsRecording/((demo|stress)_(44100_.*|48000_512_.*)|headroom_.*_(mono|rshort)_.*|headroom_.*_48000_64)$'
(cd build-asan && bash ../scripts/with-display.sh ctest --output-on-failure --timeout 1800 -j1 -E "$golden_left_to_the_normal_run") \
  || failed+=("ASan+UBSan tests")
stage_done "AddressSanitizer tests"

configure build-tsan -DVELISTO_SANITIZE=thread
cmake --build build-tsan -j"$jobs" --target velisto_concurrency_tests velisto_host_tests
stage_done "ThreadSanitizer build"
bash scripts/with-display.sh build-tsan/tests/velisto_concurrency_tests || failed+=("TSan concurrency tests")
bash scripts/with-display.sh build-tsan/tests/velisto_host_tests || failed+=("TSan host tests")
stage_done "ThreadSanitizer tests"

VELISTO_FUZZ_BUILD_DIR=build-asan bash scripts/fuzz.sh || failed+=("state fuzzing")
stage_done "fuzzing"

total=$((SECONDS - started))
if [ ${#failed[@]} -eq 0 ]; then
  echo "sanitize: all passed (ASan+UBSan tests, TSan concurrency and host tests, state fuzzing) in $((total / 60)) min $((total % 60)) s"
else
  failed_list=$(IFS=,; echo "${failed[*]}")
  echo "sanitize: FAILED: ${failed_list//,/, } (after $((total / 60)) min $((total % 60)) s)"
  exit 1
fi
