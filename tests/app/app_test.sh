#!/usr/bin/env bash
# The app as a user meets it, one case per run (CTest runs each on its own):
#
#   app_test.sh CASE APP TOOLS_DIR RENDER WORK_DIR
#
#   jack_answer               a JACK server (dummy backend) of this test's own; the app
#                             on it (settings: JACK, mute off, Mix 100 %); our client
#                             plays the demo phrase into it and records it; the answer
#                             is checked against the render tool's for the same input
#   one_input                 the same with the phrase on the first input alone (one
#                             microphone): the track in the middle (Mix 0 %), the
#                             answer on both sides, spread (Mix 100 %, Sep 100 %);
#                             the title says so (two inputs in jack_answer)
#   no_audio_server           no audio server and no settings: the app stays up and
#                             shows its audio settings; SIGTERM then quits it cleanly
#                             and leaves a settings file
#   window_close              the app on JACK, its window moved, its title bar's
#                             buttons clearly visible, closed with its own close
#                             button: exit 0, the position and state saved
#   sigterm                   the same, ended with SIGTERM
#   live_changes              a control changed in the window while the app runs
#                             (the Voices stepper's + button, clicked) is saved on
#                             closing with the close button, and on SIGTERM
#   muted_by_default          no "mute audio input" in the settings: the input is
#                             muted, nothing comes out, the title says so
#   device_gone               the last-used device is not there any more: the app
#                             stays up, shows its audio settings, keeps the state
#   options_state             the Options menu: "Save current state..." writes the
#                             state to a file chosen in its dialog, "Reset to default
#                             state" brings the defaults back, "Load a saved state..."
#                             the saved one; what is saved on quitting follows
#   recording                 the right-click menu's "Record…" on the note display, a
#                             name given in its dialog, the phrase played through
#                             JACK, SIGTERM while it still records: two complete
#                             32-bit float WAV files beside the name, each at least
#                             as long as the phrase, the input's holding the phrase
#                             and the output's the answer
#   settings_survive_restart  a second start reads what the first one saved: the
#                             audio device, the window's position, the state (its
#                             Tempo too: without a play head the app keeps its own)
#
# Needs a display (scripts/test.sh runs CTest under scripts/with-display.sh) and
# Debian's jackd2 and xdotool. Everything lives in WORK_DIR: HOME (so the
# settings file is WORK_DIR/home/.config/Velisto.settings), logs, recordings and
# screenshots, which stay there for a look after a failure.
set -euo pipefail
case_name=$1 app=$2 tools=$3 render=$4 work=$5

rm -rf "$work"
mkdir -p "$work/home/.config"
cd "$work"
export HOME="$work/home"
settings="$HOME/.config/Velisto.settings"
# A server name of our own: no other JACK server or test run can answer, and
# no client starts a server by itself.
export JACK_DEFAULT_SERVER="velisto-test-$$-$case_name"
export JACK_NO_START_SERVER=1

fail() { echo "FAIL: $*" >&2; exit 1; }
note() { echo "-- $*"; }
[ -n "${DISPLAY:-}" ] || fail "no display: run under scripts/with-display.sh"

jack_pid="" app_pid=""
cleanup() {
  # Only the processes this script started, by their ids.
  if [ -n "$app_pid" ] && kill -0 "$app_pid" 2>/dev/null; then kill -KILL "$app_pid" 2>/dev/null || true; fi
  if [ -n "$jack_pid" ] && kill -0 "$jack_pid" 2>/dev/null; then kill -TERM "$jack_pid" 2>/dev/null || true; wait "$jack_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

start_jack() {
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 > jackd.log 2>&1 &
  jack_pid=$!
  for _ in $(seq 100); do
    if jack_lsp > /dev/null 2>&1; then note "JACK server $JACK_DEFAULT_SERVER is up"; return; fi
    kill -0 "$jack_pid" 2>/dev/null || { cat jackd.log >&2; fail "jackd did not start"; }
    sleep 0.1
  done
  cat jackd.log >&2
  fail "the JACK server did not answer"
}

run=0
start_app() {
  run=$((run + 1))
  "$app" > "app-$run.log" 2>&1 &
  app_pid=$!
  window=""
  for _ in $(seq 300); do
    kill -0 "$app_pid" 2>/dev/null || { cat "app-$run.log" >&2; fail "the app ended while starting"; }
    window=$(xdotool search --name '^Velisto( |$)' 2>/dev/null | head -n 1 || true)
    if [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q "IsViewable"; then
      note "the app's window is up ($window)"
      return
    fi
    sleep 0.1
  done
  fail "the app's window did not appear"
}

wait_for_ports() {
  for _ in $(seq 300); do
    if jack_lsp 2>/dev/null | grep -qx "Velisto:out_2"; then note "the app is on JACK"; return; fi
    sleep 0.1
  done
  jack_lsp >&2 || true
  fail "the app did not open its JACK ports"
}

# Waits for the app to end by itself; it must exit with 0 (no signal, no core).
expect_clean_exit() {
  local how=$1
  for _ in $(seq 200); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$app_pid" 2>/dev/null && fail "the app did not quit within 20 s of $how"
  local rc=0
  wait "$app_pid" || rc=$?
  app_pid=""
  [ "$rc" -eq 0 ] || { cat "app-$run.log" >&2; fail "the app exited with $rc after $how"; }
  note "the app quit cleanly after $how"
}

# The first window whose name matches the pattern $1, waited for up to $2
# tenths of a second; nothing when none appeared.
window_named() {
  local found=""
  for _ in $(seq "$2"); do
    found=$(xdotool search --name "$1" 2>/dev/null | head -n 1 || true)
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}

# The app shows its audio settings (no device it could open) within 10 s,
# and stays up with them open.
expect_audio_settings_open() {
  local dialog
  dialog=$(window_named '^Audio/MIDI Settings$' 100)
  [ -n "$dialog" ] || { cat "app-$run.log" >&2; fail "the audio settings did not open"; }
  sleep 1
  kill -0 "$app_pid" 2>/dev/null || fail "the app ended with its settings open"
}

# The window's title names the inputs the track comes from.
expect_title() {
  local title=""
  for _ in $(seq 20); do
    title=$(xdotool getwindowname "$window" 2>/dev/null || true)
    [ "$title" = "$1" ] && { note "the window's title is \"$title\""; return; }
    sleep 0.1
  done
  fail "the window's title is \"$title\", not \"$1\""
}

screenshot() { import -window "$1" "$2" && note "screenshot $work/$2"; }

close_with_button() {
  # The close button is drawn by the window itself, at the right of its title
  # bar: click it as a user does.
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH - 12)) 12 click 1
}

# The title bar's buttons must read clearly: each symbol's contrast with the
# bar (relative luminance, as the accessibility guidelines measure it) is at
# least 4.5 : 1. The buttons are squares of the bar's height (26 pixels) at its
# right end, close the last; a margin keeps the window's edge out.
expect_title_bar_contrast() {
  import -window "$window" title-bar-check.png
  local width contrast
  width=$(identify -format %w title-bar-check.png)
  for button in close:1 minimise:2; do
    local x=$((width - 26 * ${button#*:} + 3))
    contrast=$(convert title-bar-check.png -crop 20x20+$x+3 +repage -colorspace RGB \
      -fx '0.2126*r+0.7152*g+0.0722*b' -format '%[fx:(maxima+0.05)/(minima+0.05)]' info:)
    awk -v c="$contrast" 'BEGIN { exit !(c >= 4.5) }' \
      || fail "the title bar's ${button%%:*} button has a contrast of $contrast : 1 (screenshot $work/title-bar-check.png)"
    note "the ${button%%:*} button's contrast with the title bar is $contrast : 1"
  done
}

# Clicks the Voices stepper's + button (the editor sits under the window's
# 26-pixel title bar; the stepper's buttons are the right 24 pixels of its
# 64 x 29, + above -).
click_voices_up() {
  xdotool mousemove --window "$window" $((168 + 52)) $((26 + 260 + 8)) click 1
  sleep 0.5
}

# Picks the Options menu's item N (1 audio settings, 2 save, 3 load, 4 reset)
# from the keyboard, as the menu lists them. The menu opens at the pointer,
# its first item under it and so already highlighted.
options_item() {
  xdotool mousemove --window "$window" 38 13 click 1
  sleep 0.7
  for _ in $(seq $(($1 - 1))); do xdotool key Down; sleep 0.1; done
  xdotool key Return
  sleep 0.7
}

# Types a file's path into the open file dialog named $1 and confirms it.
choose_file() {
  local dialog
  dialog=$(window_named "^$1\$" 50)
  [ -n "$dialog" ] || { import -window root "dialog-$1.png"; fail "no \"$1\" dialog (screenshot $work/dialog-$1.png)"; }
  sleep 0.5
  # The file name box runs along the dialog's foot, 63 pixels above its bottom
  # edge; it holds a suggested name, replaced whole.
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  xdotool mousemove --window "$dialog" $((WIDTH / 2)) $((HEIGHT - 63)) click 1
  xdotool key ctrl+a
  xdotool type --delay 20 "$2"
  # Return on a path first opens its folder, keeping the name; a second one
  # takes the file.
  xdotool key Return
  sleep 0.5
  xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable && xdotool key Return
  for _ in $(seq 50); do
    xwininfo -id "$dialog" 2>/dev/null | grep -q IsViewable || { note "chose $2 in \"$1\""; return; }
    sleep 0.1
  done
  import -window root "dialog-$1.png"
  fail "the \"$1\" dialog did not close (screenshot $work/dialog-$1.png)"
}

# The app's windows that show (its main window, a menu, a dialog).
shown_windows() { xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null | wc -l; }

# Moves the window and waits until the app has taken the move in. The app
# handles its window events in order, so a click after the move that opens
# the Options menu shows it only once the move is handled; Escape closes it.
# (A fixed wait was not enough on a busy machine: SIGTERM right after it
# could quit before the app knew where its window was.)
move_window() {
  xdotool windowmove --sync "$window" "$1" "$2"
  local before
  before=$(shown_windows)
  xdotool mousemove --window "$window" 38 13 click 1
  for _ in $(seq 100); do [ "$(shown_windows)" -gt "$before" ] && break; sleep 0.1; done
  [ "$(shown_windows)" -gt "$before" ] || fail "the Options menu did not open after the window moved"
  xdotool key Escape
  for _ in $(seq 100); do [ "$(shown_windows)" -le "$before" ] && return; sleep 0.1; done
  fail "the Options menu did not close"
}

setting() { "$tools/velisto_app_settings" print "$settings" | grep -x "$1" > /dev/null; }

expect_settings() {
  "$tools/velisto_app_settings" print "$settings" > "settings-after-$run.txt" || fail "no settings file after run $run"
  for line in "$@"; do
    grep -qx -- "$line" "settings-after-$run.txt" || { cat "settings-after-$run.txt" >&2; fail "the settings file lacks $line"; }
  done
  note "the settings file holds $*"
}

case "$case_name" in
jack_answer)
  start_jack
  "$tools/velisto_app_settings" write "$settings" --jack --mute off --set Mix=1
  start_app
  wait_for_ports
  "$tools/velisto_jack_phrase" Velisto played.wav recorded.wav &
  client_pid=$!
  # The window while it answers the first phrase.
  sleep 7
  screenshot "$window" app-answering.png
  wait "$client_pid" || fail "the JACK client failed"
  expect_title "Velisto - capture_1 left, capture_2 right"
  "$render" played.wav -o reference.wav --set Mix=1 -q
  "$tools/velisto_app_answer_check" played.wav recorded.wav reference.wav
  kill -TERM "$app_pid"
  expect_clean_exit SIGTERM
  ;;
one_input)
  # One microphone: the phrase on the app's first input alone (its second is
  # connected to the server's silent capture port). The track sits in the
  # middle (Mix 0 %), and the answer sounds on both sides, spread by Sep
  # (Mix 100 %).
  start_jack
  for run_settings in "dry --set Mix=0" "spread --set Mix=1 --set Separation=1"; do
    mode=${run_settings%% *}
    # shellcheck disable=SC2086
    "$tools/velisto_app_settings" write "$settings" --jack --mute off ${run_settings#* }
    start_app
    wait_for_ports
    # The sides are compared sample by sample: a period the server dropped
    # while recording (an xrun, which a slow sanitizer build on a busy
    # machine can cause) can leave the two sides apart in it. Such a
    # recording is made again, once; without a dropped period a difference
    # fails at once.
    for attempt in 1 2; do
      xruns=$(grep -c XRun jackd.log || true)
      "$tools/velisto_jack_phrase" Velisto "played-$mode.wav" "recorded-$mode.wav" --first-input-only \
        || fail "the JACK client failed"
      "$tools/velisto_app_sides_check" "$mode" "played-$mode.wav" "recorded-$mode.wav" && break
      [ "$attempt" -eq 1 ] && [ "$(grep -c XRun jackd.log || true)" -gt "$xruns" ] || fail "one input, $mode"
      note "the server dropped a period while recording: recording again"
    done
    expect_title "Velisto - capture_1 on both sides"
    kill -TERM "$app_pid"
    expect_clean_exit SIGTERM
  done
  ;;
no_audio_server)
  [ ! -e "$settings" ] || fail "a settings file is there already"
  # No sound card either: ALSA with an empty configuration has no device
  # names to open, whatever cards the machine has.
  : > empty-alsa.conf
  export ALSA_CONFIG_PATH=$work/empty-alsa.conf
  start_app
  expect_audio_settings_open
  sleep 1
  import -window root no-audio-server.png && note "screenshot $work/no-audio-server.png"
  note "with no audio server the app stays up and shows its audio settings"
  expect_title "Velisto - no input"
  kill -TERM "$app_pid"
  expect_clean_exit "SIGTERM with the settings open"
  expect_settings "shouldMuteInput=on" "Mix=0.5"
  ;;
window_close | sigterm)
  start_jack
  "$tools/velisto_app_settings" write "$settings" --jack --mute off --window 100,100 --set Voices=4
  start_app
  wait_for_ports
  move_window 220 160
  expect_title_bar_contrast
  if [ "$case_name" = window_close ]; then
    close_with_button
    expect_clean_exit "a click on the close button"
  else
    kill -TERM "$app_pid"
    expect_clean_exit SIGTERM
  fi
  expect_settings "deviceType=JACK" "shouldMuteInput=off" "window=220,160" "Voices=4"
  ;;
live_changes)
  start_jack
  "$tools/velisto_app_settings" write "$settings" --jack --mute off --set Voices=2
  start_app
  wait_for_ports
  click_voices_up
  screenshot "$window" live-change.png
  close_with_button
  expect_clean_exit "a click on the close button"
  expect_settings "Voices=3"
  start_app
  wait_for_ports
  click_voices_up
  kill -TERM "$app_pid"
  expect_clean_exit SIGTERM
  expect_settings "Voices=4"
  ;;
muted_by_default)
  start_jack
  "$tools/velisto_app_settings" write "$settings" --jack --set Mix=0
  start_app
  wait_for_ports
  "$tools/velisto_jack_phrase" Velisto played.wav recorded.wav || fail "the JACK client failed"
  "$tools/velisto_app_sides_check" silent played.wav recorded.wav || fail "the input was heard"
  expect_title "Velisto - input muted"
  kill -TERM "$app_pid"
  expect_clean_exit SIGTERM
  expect_settings "shouldMuteInput=on" "Mix=0"
  ;;
device_gone)
  # The settings name an ALSA device that is not there (and ALSA has none).
  : > empty-alsa.conf
  export ALSA_CONFIG_PATH=$work/empty-alsa.conf
  "$tools/velisto_app_settings" write "$settings" --device "ALSA:Velisto Test Card" --mute off --set Voices=5
  start_app
  expect_audio_settings_open
  note "with its device gone the app stays up and shows its audio settings"
  kill -TERM "$app_pid"
  expect_clean_exit "SIGTERM with the settings open"
  expect_settings "shouldMuteInput=off" "Voices=5"
  ;;
options_state)
  start_jack
  "$tools/velisto_app_settings" write "$settings" --jack --mute off --set Voices=3 --set Chaos=0.2
  start_app
  wait_for_ports
  options_item 2
  choose_file "Save current state" "$work/saved-state"
  for _ in $(seq 20); do [ -s saved-state ] && break; sleep 0.1; done
  [ -s saved-state ] || fail "no state file was written"
  "$render" -q --load-state saved-state --save-state resaved-state -o saved-check.wav \
    || fail "the saved state is not one velisto-render loads"
  options_item 4
  kill -TERM "$app_pid"
  expect_clean_exit SIGTERM
  expect_settings "Voices=2" "Chaos=0.75"
  start_app
  wait_for_ports
  options_item 3
  choose_file "Load a saved state" "$work/saved-state"
  kill -TERM "$app_pid"
  expect_clean_exit SIGTERM
  expect_settings "Voices=3" "Chaos=0.2"
  ;;
recording)
  start_jack
  "$tools/velisto_app_settings" write "$settings" --jack --mute off --set Mix=1
  start_app
  wait_for_ports
  # A right-click on the note display opens the menu; its last item is "Record…".
  xdotool mousemove --window "$window" 567 176 click 3
  sleep 0.7
  xdotool key Up
  sleep 0.1
  xdotool key Return
  choose_file "Record the input and the output" "$work/take.wav"
  "$tools/velisto_jack_phrase" Velisto played.wav recorded.wav || fail "the JACK client failed"
  kill -TERM "$app_pid"
  expect_clean_exit "SIGTERM while recording"
  # Each file: a complete WAV (its header's length is its data's), 32-bit
  # float, at least as long as the phrase played; the level it holds.
  /usr/bin/python3 - "take input.wav" "take output.wav" played.wav <<'PY2' || fail "the recordings are not complete"
import array, struct, sys

def read(path):
    data = open(path, "rb").read()
    assert data[:4] == b"RIFF" and data[8:12] == b"WAVE", path + ": not a WAV file"
    assert struct.unpack("<I", data[4:8])[0] == len(data) - 8, path + ": the RIFF length is not the file's"
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            assert len(body) == size, path + ": the data is cut short"
            samples = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, _, _, bits = fmt
    return tag, channels, rate, bits, samples

played = read(sys.argv[3])
played_seconds = len(played[4]) / (played[1] * played[3] // 8) / played[2]
for path, least_peak in ((sys.argv[1], 0.05), (sys.argv[2], 0.01)):
    tag, channels, rate, bits, samples = read(path)
    assert tag in (3, 0xFFFE) and bits == 32, "%s: format %d, %d bits, not 32-bit float" % (path, tag, bits)
    assert rate == 48000, "%s: %d Hz, not the server's 48000" % (path, rate)
    values = array.array("f", samples)
    seconds = len(values) / channels / rate
    peak = max(abs(v) for v in values)
    print("-- %s: %.2f s (the phrase %.2f s), peak %.3f" % (path, seconds, played_seconds, peak))
    assert seconds >= played_seconds, path + ": shorter than the phrase"
    assert peak >= least_peak, path + ": nearly silent"
PY2
  ;;
settings_survive_restart)
  start_jack
  "$tools/velisto_app_settings" write "$settings" --jack --mute off --window 100,100 --set Voices=3 --set Chaos=0.2 --set Tempo=90
  start_app
  wait_for_ports
  move_window 260 140
  kill -TERM "$app_pid"
  expect_clean_exit SIGTERM
  cp "$settings" settings-after-run-1.xml
  # The second start: the device, the position and the state come from the file.
  start_app
  wait_for_ports
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$X" -eq 260 ] && [ "$Y" -eq 140 ] || fail "the second start's window is at $X,$Y, not where the first left it (260,140)"
  note "the second start's window is where the first one left it"
  close_with_button
  expect_clean_exit "a click on the close button"
  expect_settings "deviceType=JACK" "shouldMuteInput=off" "window=260,140" "Voices=3" "Chaos=0.2" "Tempo=90"
  ;;
*)
  fail "unknown case $case_name"
  ;;
esac
echo "PASS: $case_name"
