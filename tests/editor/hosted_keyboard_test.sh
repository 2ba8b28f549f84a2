#!/usr/bin/env bash
# The hosted editor from the keyboard, in a real window on the (virtual)
# display: velisto-screenshot --show hosts the built bundle as a DAW does,
# xdotool clicks the window's background and presses keys, and the tool reads
# every control back through the host when it closes, with the edit gestures
# the view announced for it.
#
#   hosted_keyboard_test.sh VELISTO_SCREENSHOT WORK_DIR [BUNDLE]
#
# With RUNNER=wine and the Windows velisto-screenshot.exe and bundle, the same
# under Wine (scripts/windows-scale-check.sh runs it so).
#
# A click gives the window the keyboard. Tab three times reaches the third
# control (Time Signature's top), Up steps it by one: 4 -> 5. Shift+Tab three
# times goes back past the first control to the last one (Volume), Page Up
# steps it by ten of its steps: 0 -> 0.10. Each change is one whole gesture,
# and no other control moves.
set -euo pipefail
tool=$1 work=$2 bundle=${3:-}
mkdir -p "$work"
log=$work/host.log
fail() { echo "hosted_keyboard_test: FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/../../scripts/x11-windows.sh"

${RUNNER:-} "$tool" --show 8 ${bundle:+"$bundle"} >"$log" 2>&1 &
pid=$!
window=$(window_shown '^Velisto screenshot$' 300 "$pid")
[ -n "$window" ] || { cat "$log" >&2; fail "no editor window within 30 s"; }
sleep 1.5

# The Rhythm section's background under its last steppers.
xdotool mousemove --window "$window" 80 290 click 1
sleep 0.4
press() { xdotool key "$1"; sleep 0.25; }
press Tab; press Tab; press Tab; press Up
press shift+Tab; press shift+Tab; press shift+Tab; press Page_Up
wait "$pid" || fail "the tool exited with $?"
[ -z "${RUNNER:-}" ] || sed -i 's/\r$//' "$log" # Windows line ends

expected=(
  "Tempo = 100; gestures begun 0, ended 0"
  "Feel = 1x; gestures begun 0, ended 0"
  "TimeSignatureTop = 5; gestures begun 1, ended 1"
  "TimeSignatureBottom = 4; gestures begun 0, ended 0"
  "Delay = 2; gestures begun 0, ended 0"
  "Voices = 2; gestures begun 0, ended 0"
  "Mix = 0.50; gestures begun 0, ended 0"
  "Volume = 0.10; gestures begun 1, ended 1"
)
failures=0
for line in "${expected[@]}"; do
  if grep -qxF "parameter: $line" "$log"; then
    echo "ok:   $line"
  else
    echo "FAIL: $line (the host read: $(grep -F "parameter: ${line%% =*} =" "$log" || echo nothing))"
    failures=$((failures + 1))
  fi
done
# Nothing else changed: exactly the two gestures above.
others=$(grep '^parameter: ' "$log" | grep -v 'gestures begun 0, ended 0$' | grep -cv -e '^parameter: TimeSignatureTop =' -e '^parameter: Volume =' || true)
if [ "$others" -eq 0 ]; then echo "ok:   no other control had a gesture"; else echo "FAIL: $others other controls had gestures"; failures=$((failures + 1)); fi
[ "$failures" -eq 0 ] || { cat "$log"; exit 1; }
