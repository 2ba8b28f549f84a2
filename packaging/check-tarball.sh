#!/usr/bin/env bash
# Unpacks the Linux tarball the way a user does and uses what it holds:
#
#   packaging/check-tarball.sh TARBALL VERSION HOST_CHECK
#
#  1. it unpacks into one folder, Velisto-VERSION-linux-x86_64, that holds the
#     bundle, velisto-render, the app velisto with its menu entry and icon, their
#     man pages, the manual, the copyright notice and the factory presets;
#  2. the host check (HOST_CHECK, the build's velisto-host-check) passes on the
#     unpacked bundle;
#  3. the unpacked velisto-render reports VERSION and, with no --bundle, renders
#     the built-in demo through the bundle beside it.
set -euo pipefail
source "$(dirname "$0")/checks.sh"
[ $# -eq 3 ] || { echo "usage: $0 TARBALL VERSION HOST_CHECK" >&2; exit 2; }
tarball=$(realpath "$1") version=$2 host_check=$(realpath "$3")
temp=$(mktemp -d)
trap 'rm -rf "$temp"' EXIT
folder=$temp/Velisto-$version-linux-x86_64

echo "check-tarball: tar -xzf $(basename "$tarball")"
check "it unpacks" tar -xzf "$tarball" -C "$temp"
check "into the one folder $(basename "$folder")" test "$(ls "$temp")" = "$(basename "$folder")"
check "which holds the bundle, velisto-render, the app, their man pages, the manual, COPYRIGHT and Presets" \
  test "$(cd "$folder" && LC_ALL=C ls | tr '\n' ' ')" = "COPYRIGHT Presets Velisto-Manual.html Velisto.vst3 velisto velisto-render velisto-render.1 velisto.1 velisto.desktop velisto.png "
listed_presets() { "$folder/velisto-render" --list-presets | sed -n 's/^  \([^:]*\): .*/\1/p' | LC_ALL=C sort; }
packed_presets() { find "$folder/Presets" -name '*.vstpreset' -printf '%f\n' | sed 's/\.vstpreset$//' | LC_ALL=C sort; }
check "Presets holds one file for each factory preset velisto-render lists" \
  bash -c '[ -n "$1" ] && [ "$1" = "$2" ]' _ "$(listed_presets)" "$(packed_presets)"
check "the host check passes on the unpacked bundle" host_check_passes "$host_check" "$folder/Velisto.vst3"
check "velisto-render --version says $version" test "$("$folder/velisto-render" --version)" = "velisto-render $version"
summary=$temp/render.txt
renders_demo() { (cd "$temp" && "$folder/velisto-render" -o demo-output.wav) > "$summary"; }
check "velisto-render renders the demo" renders_demo
sed 's/^/      /' "$summary"
check "through the bundle beside it" grep -q " through $folder/Velisto.vst3 in " "$summary"
check "and the voices sounded" grep -q 'the generated voices sounded at ' "$summary"

finish check-tarball
