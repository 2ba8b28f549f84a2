#!/usr/bin/env bash
# Draws the factory presets' gallery for the README and the manual: each
# preset rendered with velisto-render on the built-in sung demo phrase (the
# same seed for all), its plot made small, into docs/presets/NAME.png.
#
#   scripts/preset-gallery.sh [VELISTO_RENDER]   (default build/tools/velisto-render)
#
# The README's preset table points at these pictures; run this again when a
# preset or the plot changes.
set -euo pipefail
cd "$(dirname "$0")/.."
render=${1:-build/tools/velisto-render}
out=docs/presets
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$out"
mkdir -p "$out"
"$render" --list-presets | sed -n 's/^  \([^:]*\): .*/\1/p' | while IFS= read -r name; do
  file=$(printf '%s' "$name" | tr ' ' '-')
  "$render" --quiet --seed 7 --preset "$name" -o "$work/out.wav" --plot "$work/plot.png"
  # Small, and without what PNG encoders stamp on it (times), so that the same
  # render draws the same bytes.
  convert "$work/plot.png" -resize 480x -colors 48 -strip -define png:exclude-chunks=date,time "$out/$file.png"
  echo "$out/$file.png"
done
