#!/usr/bin/env bash
# Makes the Windows downloads from a built Windows bundle, the app and the manual:
#
#   packaging/windows.sh VERSION BUNDLE APP_EXE MANUAL_HTML PRESETS WORK_DIR OUT_DIR
#
# OUT_DIR/Velisto-VERSION-windows-x64-setup.exe   the NSIS installer (Velisto.nsi),
#                                                 with the pictures in assets/installer
# OUT_DIR/Velisto-VERSION-windows-x64.zip         the bundle, the app, the manual and
#                                                 the factory presets (PRESETS) in Presets
# The DLL and the app are stripped of their symbols on the way (the build's stay
# as they are).
# Needs SOURCE_DATE_EPOCH.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/reproducible.sh"
[ $# -eq 7 ] || { echo "usage: $0 VERSION BUNDLE APP_EXE MANUAL_HTML PRESETS WORK_DIR OUT_DIR" >&2; exit 2; }
version=$1 bundle=$2 app=$3 manual=$4 presets=$5 work=$6 out=$7
: "${SOURCE_DATE_EPOCH:?}"

stage=$work/windows
rm -rf "$stage"
mkdir -p "$stage" "$out"
cp -r "$bundle" "$stage/Velisto.vst3"
dll=$stage/Velisto.vst3/Contents/x86_64-win/Velisto.vst3
# binutils stamps the PE header with SOURCE_DATE_EPOCH instead of the time now.
x86_64-w64-mingw32-strip --strip-unneeded "$dll"
cp "$app" "$stage/Velisto.exe"
x86_64-w64-mingw32-strip --strip-unneeded "$stage/Velisto.exe"
cp "$manual" "$stage/Velisto-Manual.html"
cp -r "$presets" "$stage/Presets"
normalize_tree "$stage"

make_zip "$out/Velisto-$version-windows-x64.zip" "$stage"

size_kb=$(du -sk --apparent-size "$stage" | cut -f1)
makensis -V2 -NOCD -DVERSION="$version" -DSTAGE="$stage" -DPICTURES="$here/../assets/installer" -DSIZE_KB="$size_kb" \
  -DOUTFILE="$out/Velisto-$version-windows-x64-setup.exe" "$here/windows/Velisto.nsi"
