#!/usr/bin/env bash
# Makes the Debian package from the built Linux bundle, velisto-render, its
# man page, the app and the manual:
#
#   packaging/debian.sh VERSION BUNDLE RENDER APP MAN_PAGE MANUAL_HTML PRESETS WORK_DIR OUT_DIR
#
# OUT_DIR/velisto_VERSION_amd64.deb:
#   /usr/lib/vst3/Velisto.vst3                 where Linux VST3 hosts scan system-wide
#   /usr/bin/velisto-render                    (it finds the bundle in ../lib/vst3)
#   /usr/bin/velisto                           the app
#   /usr/share/applications/velisto.desktop    the app's menu entry (packaging/linux)
#   /usr/share/icons/hicolor/256x256/apps/velisto.png   its icon (assets/app)
#   /usr/share/man/man1/velisto-render.1.gz, velisto.1.gz
#   /usr/share/doc/velisto/                    manual.html, copyright, changelog.gz
#   /usr/share/vst3/presets/Orrinhall/Velisto/ the factory presets (PRESETS, a folder per
#                                              category), where VST3 hosts look for presets
# Depends comes from dpkg-shlibdeps on the three binaries, plus the X11 libraries
# that JUCE opens at run time (dlopen, which dpkg-shlibdeps cannot see) for the
# editor's window. Built with dpkg-deb; needs SOURCE_DATE_EPOCH. lintian finds
# no error and no warning in it (scripts/check-packages.sh runs it); of its
# informational tags it names the missing hardening flags (the build uses
# JUCE's recommended flags, not dpkg-buildflags) and the HTML manual's missing
# doc-base entry.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/reproducible.sh"
[ $# -eq 9 ] || { echo "usage: $0 VERSION BUNDLE RENDER APP MAN_PAGE MANUAL_HTML PRESETS WORK_DIR OUT_DIR" >&2; exit 2; }
version=$1 bundle=$2 render=$3 app=$4 manpage=$5 manual=$6 presets=$7 work=$8 out=$9
: "${SOURCE_DATE_EPOCH:?}"
maintainer="Orrinhall <velisto@orrinhall.invalid>"

root=$work/debian/velisto
rm -rf "$work/debian"
mkdir -p "$root/DEBIAN" "$root/usr/lib/vst3" "$root/usr/bin" "$root/usr/share/man/man1" \
         "$root/usr/share/doc/velisto" "$root/usr/share/applications" \
         "$root/usr/share/icons/hicolor/256x256/apps" "$root/usr/share/vst3/presets/Orrinhall" "$out"

cp -r "$bundle" "$root/usr/lib/vst3/Velisto.vst3"
cp "$render" "$root/usr/bin/velisto-render"
cp -r "$presets" "$root/usr/share/vst3/presets/Orrinhall/Velisto"
cp "$app" "$root/usr/bin/velisto"
cp "$here/linux/velisto.desktop" "$root/usr/share/applications/velisto.desktop"
cp "$here/../assets/app/velisto.png" "$root/usr/share/icons/hicolor/256x256/apps/velisto.png"
# What dh_strip does: no symbols, no compiler notes; a module loaded by dlopen
# is no program, so it loses its execute bit.
module=$root/usr/lib/vst3/Velisto.vst3/Contents/x86_64-linux/Velisto.so
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$module"
strip --remove-section=.comment --remove-section=.note "$root/usr/bin/velisto-render" "$root/usr/bin/velisto"
chmod 644 "$module"
gzip -9 -n -c "$manpage" > "$root/usr/share/man/man1/velisto-render.1.gz"
gzip -9 -n -c "$here/linux/velisto.1" > "$root/usr/share/man/man1/velisto.1.gz"
cp "$manual" "$root/usr/share/doc/velisto/manual.html"
cp "$here/debian/copyright" "$root/usr/share/doc/velisto/copyright"
{
  printf 'velisto (%s) stable; urgency=medium\n\n  * Velisto %s.\n\n' "$version" "$version"
  printf ' -- %s  %s\n' "$maintainer" "$(LC_ALL=C date -u -R -d "@$SOURCE_DATE_EPOCH")"
} | gzip -9 -n > "$root/usr/share/doc/velisto/changelog.gz"

# dpkg-shlibdeps reads the package's name from a debian/control of a source tree.
shlibs=$work/debian/shlibs
mkdir -p "$shlibs/debian"
printf 'Source: velisto\n\nPackage: velisto\nArchitecture: amd64\n' > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$module" "$root/usr/bin/velisto-render" "$root/usr/bin/velisto" 2>/dev/null \
          | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "debian: dpkg-shlibdeps found no dependencies" >&2; exit 1; }

normalize_tree "$root"
installed_kb=$(du -sk --apparent-size --exclude=DEBIAN "$root" | cut -f1)
cat > "$root/DEBIAN/control" <<CONTROL
Package: velisto
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $installed_kb
Depends: $depends, libx11-6, libxext6
Section: sound
Priority: optional
Description: VST3 effect that answers a melody in the input's own timbre
 Velisto is a VST3 audio-effect plug-in. Put it on a vocal or instrument
 track: it listens to the melody, detects its pitch, and answers with up to
 five generated counter-melody voices that sound in the input's own timbre,
 played by a tempo-synced step sequencer.
 .
 This package installs the plug-in into /usr/lib/vst3, where Linux VST3 hosts
 find it; velisto, the same as an app of its own, to sing or play into a
 microphone without a DAW (ALSA or JACK); and velisto-render, which renders
 audio files through the plug-in from the command line. Its factory presets go
 into /usr/share/vst3/presets, where hosts' preset browsers find them.
CONTROL
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
normalize_tree "$root/DEBIAN"

dpkg-deb --root-owner-group -Zxz --build "$root" "$out/velisto_${version}_amd64.deb" >/dev/null
