#!/usr/bin/env bash
# Makes the Linux tarball for other distributions than Debian's:
#
#   packaging/tarball.sh VERSION BUNDLE RENDER APP MAN_PAGE MANUAL_HTML PRESETS WORK_DIR OUT_DIR
#
# OUT_DIR/Velisto-VERSION-linux-x86_64.tar.gz, one folder of that name holding
#   Velisto.vst3 (to copy into ~/.vst3 or /usr/local/lib/vst3), velisto-render
#   (it loads the bundle beside it), velisto-render.1, the app velisto with
#   velisto.1, its menu entry velisto.desktop and icon velisto.png,
#   Velisto-Manual.html, COPYRIGHT, and Presets (the factory presets, a folder
#   per category, to copy into ~/.vst3/presets/Orrinhall/Velisto).
# The binaries are stripped as in the Debian package. Needs SOURCE_DATE_EPOCH.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/reproducible.sh"
[ $# -eq 9 ] || { echo "usage: $0 VERSION BUNDLE RENDER APP MAN_PAGE MANUAL_HTML PRESETS WORK_DIR OUT_DIR" >&2; exit 2; }
version=$1 bundle=$2 render=$3 app=$4 manpage=$5 manual=$6 presets=$7 work=$8 out=$9
: "${SOURCE_DATE_EPOCH:?}"

name=Velisto-$version-linux-x86_64
stage=$work/tarball/$name
rm -rf "$work/tarball"
mkdir -p "$stage" "$out"
cp -r "$bundle" "$stage/Velisto.vst3"
cp "$render" "$stage/velisto-render"
cp "$app" "$stage/velisto"
cp "$here/linux/velisto.1" "$here/linux/velisto.desktop" "$here/../assets/app/velisto.png" "$stage/"
module=$stage/Velisto.vst3/Contents/x86_64-linux/Velisto.so
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$module"
strip --remove-section=.comment --remove-section=.note "$stage/velisto-render" "$stage/velisto"
chmod 644 "$module"
cp "$manpage" "$stage/velisto-render.1"
cp "$manual" "$stage/Velisto-Manual.html"
cp "$here/debian/copyright" "$stage/COPYRIGHT"
cp -r "$presets" "$stage/Presets"
normalize_tree "$stage"

make_tar_gz "$out/$name.tar.gz" "$stage"
