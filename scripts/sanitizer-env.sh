# Sourced by scripts/sanitize.sh and scripts/fuzz.sh: how the sanitizer runtimes
# report. Every finding stops the program with an error, so a test or a fuzz run
# with one fails. The suppression files (tests/sanitizers/) say why each entry is there.
velisto_suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")/../tests/sanitizers" && pwd)"
export ASAN_SYMBOLIZER_PATH="$(command -v llvm-symbolizer)"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$velisto_suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$velisto_suppressions/ubsan.supp"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$velisto_suppressions/tsan.supp"
