#!/usr/bin/env bash
# The kept answer in a real window on the (virtual) display: velisto-screenshot
# --show --play-demo hosts the built bundle as a DAW does and plays the sung
# demo phrase through it first; velisto_drop_target is a window that takes
# dropped files, as a DAW's track does.
#
#   hosted_answer_test.sh VELISTO_SCREENSHOT VELISTO_DROP_TARGET VELISTO_RENDER WORK_DIR
#
# - A right-click on the note display opens the editor's menu in a window of
#   its own next to the pointer; its picture is kept as WORK_DIR/menu.png, and
#   Escape closes it.
# - A drag from the note display onto the drop target hands it a MIDI file
#   that the framework's reader reads: 960 ticks per quarter note, a tempo track
#   and a track per voice, and every note velisto-render --midi writes for the
#   same phrase, seed and tempo (the same channel, pitch and start).
set -euo pipefail
tool=$1 target=$2 render=$3 work=$4
mkdir -p "$work"
fail() { echo "hosted_answer_test: FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/../../scripts/x11-windows.sh"
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT

"$render" -q -o "$work/reference.wav" --seed 11 --tempo 100 --midi "$work/reference.mid" \
  || fail "velisto-render wrote no reference file"

# Both stay up long enough for a slow build (the sanitizers' takes its time
# over the phrase); the test ends them when it is done.
"$tool" --show 180 --play-demo >"$work/host.log" 2>&1 &
pids+=($!)
"$target" 180 "$work/reference.mid" >"$work/target.log" 2>&1 &
target_pid=$!
pids+=($target_pid)

window=$(window_shown '^Velisto screenshot$' 1200)
[ -n "$window" ] || fail "no editor window within 120 s"
[ -n "$(window_shown '^Velisto drop target$' 300 "$target_pid")" ] || fail "no drop target window"
sleep 1.5

# --- The menu ------------------------------------------------------------------
windows() { xwininfo -root -children | grep -o '^ *0x[0-9a-f]*' | tr -d ' ' | sort; }
before=$(windows)
xdotool mousemove --window "$window" 560 150 click 3
sleep 0.8
menu=""
for id in $(comm -13 <(echo "$before") <(windows)); do
  xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && menu=$id
done
[ -n "$menu" ] || fail "no menu window after a right-click on the note display"
import -window "$menu" "$work/menu.png"
size=$(identify -format '%w %h' "$work/menu.png")
read -r width height <<<"$size"
# Fourteen items and their headings: far taller than wide, and wider than its longest text.
[ "$height" -ge 300 ] && [ "$width" -ge 180 ] || fail "the menu is $width x $height"
echo "ok:   the menu opens in a window of its own, $width x $height (picture in $work/menu.png)"
xdotool key Escape
sleep 0.5
if xwininfo -id "$menu" 2>/dev/null | grep -q IsViewable; then fail "Escape did not close the menu"; fi
echo "ok:   Escape closes it"

# --- The drag --------------------------------------------------------------------
eval "$(xdotool getwindowgeometry --shell "$window")"
from_x=$((X + 560)) from_y=$((Y + 150))
xdotool mousemove "$from_x" "$from_y" mousedown 1
for step in 10 20 40 100 200 300 400 450; do
  xdotool mousemove $((from_x + step)) "$from_y"
  sleep 0.1
done
sleep 0.3
xdotool mouseup 1
# The target quits once something was dropped on it.
for _ in $(seq 100); do
  kill -0 "$target_pid" 2>/dev/null || break
  sleep 0.1
done
cat "$work/target.log"
grep -q '^dropped: .*\.mid$' "$work/target.log" || fail "the drop target was handed no MIDI file"
dropped=$(sed -n 's/^dropped: //p' "$work/target.log" | head -n 1)
[ -s "$dropped" ] || fail "the dropped file $dropped is not there"
read -r tracks notes tpq <<<"$(sed -n 's/^midi: \([0-9]*\) tracks, \([0-9]*\) notes, \([0-9]*\) ticks.*/\1 \2 \3/p' "$work/target.log")"
[ "${tpq:-0}" -eq 960 ] || fail "the file is not at 960 ticks per quarter note"
[ "${tracks:-0}" -ge 2 ] || fail "the file has $tracks tracks"
read -r expected common <<<"$(sed -n 's/^reference: \([0-9]*\) notes, \([0-9]*\) of them.*/\1 \2/p' "$work/target.log")"
[ "${expected:-0}" -gt 20 ] || fail "the reference holds ${expected:-no} notes"
[ "${notes:-0}" -eq "$expected" ] && [ "${common:-0}" -eq "$expected" ] \
  || fail "the dropped file holds $notes notes, $common of the reference's $expected"
echo "ok:   the drag hands the drop target $dropped: $tracks tracks, all $expected notes velisto-render writes"
