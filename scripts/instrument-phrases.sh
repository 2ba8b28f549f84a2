#!/usr/bin/env bash
# Writes melodies played by General MIDI instruments (flute, trumpet, choir,
# alto sax, violin), rendered by FluidSynth with Debian's General MIDI sound
# font, as 48 kHz stereo WAV files into a folder, for the real-time bench:
#
#   scripts/instrument-phrases.sh OUT
#   build/tools/bench_realtime blocks inputs=OUT
#
# Each melody moves across two octaves in notes of different lengths with
# short gaps, so that the pitch, the cycle's captured timbre and the loop
# searches change the way they do under a real player.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:?usage: $0 OUT}
bash scripts/setup.sh --instruments
font=/usr/share/sounds/sf2/FluidR3_GM.sf2
mkdir -p "$out"

# name, General MIDI program (0-based), lowest note of the melody
instruments=("flute 73 72" "trumpet 56 58" "choir 52 55" "altosax 65 56" "violin 40 62")
for entry in "${instruments[@]}"; do
  read -r name program low <<<"$entry"
  midi="$out/$name.mid"
  # A type 0 Standard MIDI File: 480 ticks a quarter note at 100 bpm, the
  # melody's steps (in scale degrees over two octaves) and lengths fixed, so
  # that every run of the bench hears the same phrase.
  python3 - "$midi" "$program" "$low" <<'PY'
import struct, sys
path, program, low = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
major = [0, 2, 4, 5, 7, 9, 11]
def note(degree):
    return low + 12 * (degree // 7) + major[degree % 7]
degrees = [0, 2, 4, 7, 9, 11, 14, 12, 9, 7, 4, 5, 7, 11, 13, 14, 11, 7, 4, 2, 0, 4, 7, 12]
lengths = [480, 240, 240, 720, 480, 240, 960, 480, 240, 240, 480, 480, 720, 240, 480, 960, 480, 240, 240, 480, 960, 480, 480, 1440]
gap = 60
def vlq(value):
    out = [value & 0x7f]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7f) | 0x80)
        value >>= 7
    return bytes(out)
events = bytearray()
events += vlq(0) + bytes([0xff, 0x51, 3]) + (600000).to_bytes(3, 'big')  # 100 bpm
events += vlq(0) + bytes([0xc0, program])
wait = 0
for _ in range(3):  # the melody three times: about 45 s
    for degree, length in zip(degrees, lengths):
        key = note(degree)
        events += vlq(wait) + bytes([0x90, key, 96])
        events += vlq(length - gap) + bytes([0x80, key, 64])
        wait = gap
    wait += 960  # a breath between the repeats
events += vlq(wait) + bytes([0xff, 0x2f, 0])
with open(path, 'wb') as f:
    f.write(b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480))
    f.write(b'MTrk' + struct.pack('>I', len(events)) + events)
PY
  fluidsynth -q -n -i -r 48000 -g 0.8 -F "$out/$name.wav" "$font" "$midi" >/dev/null
  rm -f "$midi"
  echo "instrument-phrases: $out/$name.wav"
done
