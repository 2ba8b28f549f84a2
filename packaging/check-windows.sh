#!/usr/bin/env bash
# Installs the Windows downloads the way a user does, under Wine in a fresh
# prefix, and checks what they leave:
#
#   packaging/check-windows.sh DIST_DIR VERSION HOST_CHECK_EXE
#
#  1. the installer, silently (/S): the bundle and the manual in
#     C:\Program Files\Common Files\VST3, the app and the uninstaller in
#     C:\Program Files\Velisto, the Start-menu entries of the app and of the
#     manual, the entry in the list of installed programs;
#     the factory presets in C:\ProgramData\VST3 Presets\Orrinhall\Velisto;
#  2. the Windows host check loads the installed bundle from there and passes;
#  3. the zip file holds the same bundle and app, byte for byte, the same manual
#     and the same presets;
#  4. installed over an "older version" (a stray file in its bundle, an older
#     DisplayVersion): the stray file is gone, the version is this one, and
#     the host check passes again;
#  5. the uninstaller, silently: the uninstall entry and the Start-menu entries
#     are gone and drive C: holds the same files as before the first install.
# Runs under an X server (xvfb-run), for the window classes JUCE registers.
set -euo pipefail
source "$(dirname "$0")/checks.sh"
[ $# -eq 3 ] || { echo "usage: $0 DIST_DIR VERSION HOST_CHECK_EXE" >&2; exit 2; }
dist=$(cd "$1" && pwd) version=$2 host_check=$(realpath "$3")
setup=$dist/Velisto-$version-windows-x64-setup.exe
zip=$dist/Velisto-$version-windows-x64.zip

# No Mono or Gecko (Wine would offer to download them), and no menu builder,
# which would write desktop entries into the real home folder.
temp=$(mktemp -d)
export WINEPREFIX=$temp/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
cleanup() { wineserver -k 2>/dev/null || true; rm -rf "$temp"; }
trap cleanup EXIT

run() { wine "$@"; local status=$?; wineserver -w; return $status; }
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velisto'
# One value of the uninstall entry, or nothing when there is no such value.
registry_value() {
  wine reg query "$uninstall_key" /v "$1" 2>/dev/null | tr -d '\r' \
    | sed -n "s/^ *$1 *REG_[A-Z_]* *//p"
}
no_uninstall_entry() { ! wine reg query "$uninstall_key" >/dev/null 2>&1; }
# Whether the shortcut file names the target path. A .lnk keeps it as text, in
# the system's code page or in UTF-16, whose ASCII is that text with NULs between.
shortcut_names() {
  tr -d '\0' < "$1" | LC_ALL=C grep -aqF "$2"
}
installed_bundle_passes() {
  host_check_passes run "$host_check" 'C:\Program Files\Common Files\VST3\Velisto.vst3'
}

drive_c=$WINEPREFIX/drive_c
vst3=$drive_c/Program\ Files/Common\ Files/VST3
program_folder=$drive_c/Program\ Files/Velisto
start_menu=$drive_c/ProgramData/Microsoft/Windows/Start\ Menu/Programs
echo "check-windows: a fresh Wine prefix"
wineboot --init >/dev/null 2>&1
wineserver -w
(cd "$drive_c" && find . | LC_ALL=C sort) > "$temp/before.txt"

echo "check-windows: $(basename "$setup") /S"
check "the installer exits with 0" run "$setup" /S
check "the bundle's DLL is in Common Files\\VST3" test -f "$vst3/Velisto.vst3/Contents/x86_64-win/Velisto.vst3"
check "the manual is beside it" test -f "$vst3/Velisto-Manual.html"
presets=$drive_c/ProgramData/VST3\ Presets/Orrinhall/Velisto
check "the factory presets are in ProgramData\\VST3 Presets\\Orrinhall\\Velisto" \
  test "$(find "$presets" -name '*.vstpreset' | wc -l)" -ge 16
check "the uninstaller is in Program Files\\Velisto" test -f "$program_folder/Uninstall.exe"
check "the app is in Program Files\\Velisto" test -f "$program_folder/Velisto.exe"
check "the Start menu has the app's entry" test -f "$start_menu/Velisto.lnk"
check "the Start menu has the manual's entry" test -f "$start_menu/Velisto Manual.lnk"
check "the manual's entry opens the installed manual" shortcut_names "$start_menu/Velisto Manual.lnk" \
  'C:\Program Files\Common Files\VST3\Velisto-Manual.html'
check "the uninstall entry names Velisto" test "$(registry_value DisplayName)" = "Velisto"
check "the uninstall entry's version is $version" test "$(registry_value DisplayVersion)" = "$version"
check "the uninstall entry's publisher is Orrinhall" test "$(registry_value Publisher)" = "Orrinhall"
check "the uninstall entry runs the uninstaller" \
  test "$(registry_value UninstallString)" = '"C:\Program Files\Velisto\Uninstall.exe"'
check "the host check passes on the installed bundle" installed_bundle_passes

mkdir "$temp/zip"
unzip -q "$zip" -d "$temp/zip"
check "the zip holds the bundle, the app, the manual and the presets, nothing else" \
  test "$(LC_ALL=C ls "$temp/zip" | tr '\n' ' ')" = "Presets Velisto-Manual.html Velisto.exe Velisto.vst3 "
check "the zip's presets are the installed ones" diff -r "$temp/zip/Presets" "$presets"
check "the zip's bundle is the installed one, byte for byte" diff -r "$temp/zip/Velisto.vst3" "$vst3/Velisto.vst3"
check "the zip's manual is the installed one" cmp -s "$temp/zip/Velisto-Manual.html" "$vst3/Velisto-Manual.html"
check "the zip's app is the installed one" cmp -s "$temp/zip/Velisto.exe" "$program_folder/Velisto.exe"

echo "check-windows: installing over an older version"
stray="$vst3/Velisto.vst3/Contents/x86_64-win/left-by-an-older-version.dll"
echo "older" > "$stray"
wine reg add "$uninstall_key" /v DisplayVersion /d 2.9.0 /f >/dev/null 2>&1
wineserver -w
check "the installer exits with 0 again" run "$setup" /S
check "the older version's file is gone" test ! -e "$stray"
check "the uninstall entry's version is $version again" test "$(registry_value DisplayVersion)" = "$version"
check "the host check passes on the bundle installed over it" installed_bundle_passes

echo "check-windows: Uninstall.exe /S"
# The uninstaller copies itself to a temporary folder and runs from there, so
# that it can delete itself: wineserver -w waits for that copy too.
check "the uninstaller exits with 0" run "$program_folder/Uninstall.exe" /S
check "the uninstall entry is gone" no_uninstall_entry
check "the app's Start-menu entry is gone" test ! -e "$start_menu/Velisto.lnk"
check "the manual's Start-menu entry is gone" test ! -e "$start_menu/Velisto Manual.lnk"
# That copy's folder in %TEMP% (~nsuN.tmp) stays, empty, until Windows deletes
# it at its next start as the uninstaller asks it to (Wine's restart deletes
# files so, not folders): only such an empty folder is let pass.
(cd "$drive_c" && find . \( -path './users/*/Temp/~nsu*.tmp' -type d -empty \) -prune -o -print | LC_ALL=C sort) \
  > "$temp/after.txt"
check "drive C: holds the files it held before the install" diff "$temp/before.txt" "$temp/after.txt"

finish check-windows
