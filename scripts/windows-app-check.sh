#!/usr/bin/env bash
# Starts the Windows app under Wine on the current (virtual) display, keeps a
# picture of its window, and closes it as a user does: the audio settings
# (open when Wine offers no audio device) with Escape, then the window with its
# close button. Fails unless the app drew its window, exited with 0 and left
# its settings in %APPDATA%\Velisto\Velisto.settings.
#
#   scripts/windows-app-check.sh Velisto.exe PICTURE.png
#
# Run by scripts/build-windows.sh (with its WINEPREFIX) under xvfb-run.
set -euo pipefail
exe=$1 picture=$2
fail() { echo "windows-app-check: FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/x11-windows.sh"

wine "$exe" &
pid=$!
window=$(window_shown '^Velisto( |$)' 600 "$pid")
kill -0 "$pid" 2>/dev/null || fail "the app ended while starting"
[ -n "$window" ] || fail "the app's window did not appear within 60 s"
sleep 2
import -window "$window" "$picture"
import -window root "${picture%.png}-screen.png"
echo "windows-app-check: the app's window is up; picture in $picture"

dialog=$(xdotool search --name '^Audio/MIDI Settings$' 2>/dev/null | head -n 1 || true)
if [ -n "$dialog" ]; then
  echo "windows-app-check: the audio settings are open (no audio device); closing them"
  xdotool mousemove --window "$dialog" 20 20 click 1 key --window "$dialog" Escape
  for _ in $(seq 50); do
    xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable || break
    sleep 0.1
  done
  xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable && fail "the audio settings did not close on Escape"
  echo "windows-app-check: the audio settings closed"
fi
# On this display the app takes about 10 s to quit, all of it in Wine: its X11
# driver waits up to 2 s for a window manager to withdraw each top-level window
# it hides, and Xvfb has no window manager, so each wait runs out (with
# WINEDEBUG=fixme+event: "wait_for_withdrawn_state ... wait timed out"), five
# times: the app's window and the four windows of its drop shadow (closing the
# audio settings above costs one such wait too). Under a window manager (twm),
# or with Wine's X11 windows unmanaged, the same app quits 0.1 s after the click.
eval "$(xdotool getwindowgeometry --shell "$window")"
clicked=$SECONDS
xdotool mousemove --window "$window" $((WIDTH - 12)) 12 click 1
for _ in $(seq 300); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
quit_after=$((SECONDS - clicked))
if kill -0 "$pid" 2>/dev/null; then
  import -window root "${picture%.png}-stuck.png" || true
  kill -TERM "$pid" 2>/dev/null || true
  fail "the app did not quit within 30 s of a click on its close button (screen in ${picture%.png}-stuck.png)"
fi
status=0
wait "$pid" || status=$?
wineserver -w
[ "$status" -eq 0 ] || fail "the app exited with $status"
echo "windows-app-check: the app quit cleanly, $quit_after s after the click on its close button"

# Its settings where the README says they are: %APPDATA%\Velisto\Velisto.settings.
appdata=$(wine cmd /c 'echo %APPDATA%' 2>/dev/null | tr -d '\r')
settings=$(winepath -u "$appdata\\Velisto\\Velisto.settings" 2>/dev/null || true)
wineserver -w
[ -n "$appdata" ] && [ -f "$settings" ] || fail "no settings file at %APPDATA%\\Velisto\\Velisto.settings ($appdata)"
echo "windows-app-check: the settings are in %APPDATA%\\Velisto\\Velisto.settings"
