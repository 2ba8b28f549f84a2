#!/usr/bin/env bash
# Checks the product code (processor/, analysis/, sequencer/, synth/, editor/,
# standalone/) against .clang-format; lists every file that differs and fails.
#   scripts/check-format.sh          check
#   scripts/check-format.sh --fix    rewrite the files in place
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (scripts/setup.sh installs it)" >&2; exit 2; }
mapfile -t files < <(git ls-files -- 'processor/*.cpp' 'processor/*.h' 'analysis/*.cpp' 'analysis/*.h' \
  'sequencer/*.cpp' 'sequencer/*.h' 'synth/*.cpp' 'synth/*.h' 'editor/*.cpp' 'editor/*.h' \
  'standalone/*.cpp' 'standalone/*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format --style=file -i "${files[@]}"
  exit 0
fi
unformatted=()
for f in "${files[@]}"; do
  clang-format --style=file "$f" | cmp -s - "$f" || unformatted+=("$f")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: not formatted as .clang-format says (scripts/check-format.sh --fix rewrites them):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
