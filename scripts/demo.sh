#!/usr/bin/env bash
# Sets up the machine, builds the plug-in and velisto-render, installs the bundle
# into ~/.vst3, and renders the built-in sung demo phrase through it:
# out/demo-input.wav, out/demo-output.wav and out/demo.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh Velisto_VST3 velisto-render
bundle="build/Velisto_artefacts/Release/VST3/Velisto.vst3"
mkdir -p "$HOME/.vst3" out
rm -rf "$HOME/.vst3/Velisto.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/Velisto.vst3"
build/tools/velisto-render --bundle "$HOME/.vst3/Velisto.vst3" \
  --demo-input out/demo-input.wav -o out/demo-output.wav --plot out/demo.png "$@"
