#!/usr/bin/env bash
# Sets up the machine, builds the plug-in, installs it into ~/.vst3 and shows
# what a host sees when it loads the installed bundle.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh Velisto_VST3 velisto-host
bundle="build/Velisto_artefacts/Release/VST3/Velisto.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Velisto.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "installed $HOME/.vst3/Velisto.vst3"
build/tools/velisto-host "$HOME/.vst3/Velisto.vst3"
