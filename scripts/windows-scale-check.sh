#!/usr/bin/env bash
# The Windows bundle's editor under Wine with the display set to 96, 144 and
# 192 dots per inch (100, 150 and 200 %, as Windows laptops and 4K monitors
# run): velisto-screenshot.exe hosts the bundle as a DAW aware of the display's
# scale does and passes that scale to the view. Each window must be 800 x 320
# times the scale, and its pictures sharper than the 100 % window magnified.
# The pictures are kept in OUTDIR (editor-windows-96dpi.png ...). Then the
# editor from the keyboard (tests/editor/hosted_keyboard_test.sh under Wine).
#
#   scripts/windows-scale-check.sh velisto-screenshot.exe 'Z:\...\Velisto.vst3' OUTDIR
#
# Run by scripts/build-windows.sh (with its WINEPREFIX) under xvfb-run on a
# display large enough for the 200 % window.
set -euo pipefail
exe=$1 bundle=$2 out=$3
here=$(cd "$(dirname "$0")" && pwd)
fail() { echo "windows-scale-check: FAIL: $*" >&2; exit 1; }
source "$here/x11-windows.sh"

# Wine takes the resolution from the registry, as Windows' display settings set it.
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wine reg add 'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts' \
    /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
  wineserver -w
}
trap 'set_dpi 96' EXIT

for dpi in 96 144 192; do
  set_dpi "$dpi"
  log=$out/editor-windows-${dpi}dpi.log
  wine "$exe" --show 8 "$bundle" --scale display >"$log" 2>&1 &
  pid=$!
  window=$(window_shown '^Velisto screenshot$' 600 "$pid")
  [ -n "$window" ] || { cat "$log" >&2; fail "no editor window within 60 s ($dpi dpi)"; }
  sleep 2
  picture=$out/editor-windows-${dpi}dpi.png
  import -window "$window" "$picture"
  status=0
  wait "$pid" || status=$?
  tr -d '\r' <"$log"
  [ "$status" -eq 0 ] || fail "velisto-screenshot exited with $status ($dpi dpi)"

  size=$(identify -format '%wx%h' "$picture")
  want="$((800 * dpi / 96))x$((320 * dpi / 96))"
  [ "$size" = "$want" ] || fail "at $dpi dpi the window is $size, not $want"
  echo "windows-scale-check: at $dpi dpi the editor is $size; picture in $picture"
  if [ "$dpi" -ne 96 ]; then
    /usr/bin/python3 "$here/edge-sharpness.py" "$picture" "$out/editor-windows-96dpi.png" "$(awk "BEGIN { print $dpi / 96 }")" \
      || fail "at $dpi dpi the pictures are no sharper than the 100 % window magnified"
  fi
done
echo "windows-scale-check: the editor follows the display's scale at 144 and 192 dpi, its pictures drawn for it"

# The same bundle's editor from the keyboard (at 96 dpi), as the Linux tests drive it.
set_dpi 96
RUNNER=wine bash "$here/../tests/editor/hosted_keyboard_test.sh" "$exe" "$out/hosted-keyboard" "$bundle" \
  || fail "the editor under Wine does not answer the keyboard as it should"
echo "windows-scale-check: the editor under Wine answers Tab, Shift+Tab, Up and Page Up"
