#!/usr/bin/env python3
"""Measures the lowest note the plug-in's pitch tracker reliably detects at each
sample rate, for held tones of a few timbres, through velisto-render.

    scripts/lowest-detected-note.py [--render build/tools/velisto-render] [--rates 44100,48000,...]

For every rate and timbre it writes one WAV file of held notes, C1 to C5 a
semitone apart, each held for a second and followed by a short silence (which
resets the tracker), renders it with `velisto-render --pitches`, and reads
back what the tracker heard in every 1024-sample window. A note counts as
detected when at least 90% of the windows inside it name that note or the same
note an octave off (the tracker's octave slips are listed apart). The lowest
reliably detected note is the lowest one from which every note up to C5 is
detected. Prints a Markdown table (the README's) and, per rate and timbre, what
the tracker heard at the last notes below it, and its octave slips. Uses Python's standard library
only; takes a few minutes.
"""
import argparse
import array
import math
import os
import subprocess
import sys
import tempfile
import wave

NOTE_NAMES = ["C", "C#", "D", "Eb", "E", "F", "F#", "G", "G#", "A", "Bb", "B"]
LOWEST, HIGHEST = 24, 72  # C1 ... C5
HOLD, GAP = 1.0, 0.25     # seconds
SETTLE = 0.1              # seconds at a note's start not judged (onset, tracker settling)
NEEDED = 0.9              # share of a note's windows that must name it
WINDOW = 1024


def note_name(note):
    return f"{NOTE_NAMES[note % 12]}{note // 12 - 1}"


def frequency(note):
    return 440.0 * 2.0 ** ((note - 69) / 12.0)


# --- Timbres: the amplitude of partial k (1 = fundamental) of a note at f0 Hz.
def flute(k, f0):
    return {1: 1.0, 2: 0.2, 3: 0.05}.get(k, 0.0)


def sawtooth(k, f0):  # bowed strings, brass: every partial, falling as 1/k
    return 1.0 / k


def clarinet(k, f0):  # odd partials
    return 1.0 / k if k % 2 == 1 else 0.0


def sung_ah(k, f0):
    # A glottal source falling 6 dB per octave, shaped by the formants of an
    # "ah" (F1 700 Hz, F2 1220 Hz, F3 2600 Hz): fixed in hertz whatever the pitch.
    f = k * f0
    formants = ((700.0, 130.0, 1.0), (1220.0, 140.0, 0.5), (2600.0, 200.0, 0.25))
    shape = 0.03 + sum(level / (1.0 + ((f - centre) / (width / 2.0)) ** 2) for centre, width, level in formants)
    return shape / k


TIMBRES = [("flute-like", flute), ("sawtooth (strings, brass)", sawtooth), ("clarinet-like", clarinet), ('sung "ah"', sung_ah)]


_tables = {}


def period_table(timbre, note, size=1024):
    """One period of the note, peak 1, and its first value again at the end
    (for the interpolation at the wrap): the partials up to 4 kHz (at most
    128), which every rate measured here carries."""
    key = (timbre, note)
    if key not in _tables:
        f0 = frequency(note)
        sine = [math.sin(2.0 * math.pi * i / size) for i in range(size)]
        table = [0.0] * size
        for k in range(1, 129):
            amplitude = timbre(k, f0)
            if k * f0 > 4000.0 and k > 1:
                break
            if amplitude > 0.0:
                for i in range(size):
                    table[i] += amplitude * sine[(k * i) % size]
        peak = max(abs(v) for v in table) or 1.0
        _tables[key] = [v / peak for v in table] + [table[0] / peak]
    return _tables[key]


def write_held_notes(path, timbre, rate):
    """C1 ... C5, each held with a slow vibrato and soft edges, then a gap."""
    samples = array.array("h")
    size = 1024
    gap = array.array("h", [0]) * int(GAP * rate)
    for note in range(LOWEST, HIGHEST + 1):
        f0 = frequency(note)
        table = period_table(timbre, note, size)
        length, fade = int(HOLD * rate), int(0.02 * rate)
        phase = 0.0
        vibrato_step = 2.0 * math.pi * 5.5 / rate
        base_step = f0 * size / rate
        held = array.array("h", bytes(2 * length))
        for i in range(length):
            phase += base_step * 2.0 ** (0.0125 * math.sin(vibrato_step * i))  # +-15 cents
            if phase >= size:
                phase -= size
            j = int(phase)
            value = table[j] + (table[j + 1] - table[j]) * (phase - j)
            held[i] = int(9830.0 * min(1.0, i / fade, (length - i) / fade) * value)  # peak -10 dBFS
        samples.extend(held)
        samples.extend(gap)
    if sys.byteorder == "big":
        samples.byteswap()  # WAV holds little-endian samples
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(int(rate))
        out.writeframes(samples.tobytes())


def heard(render, wav, rate, folder):
    """What the tracker heard: [(window start in seconds, MIDI note or None)]."""
    pitches = os.path.join(folder, "pitches.txt")
    subprocess.run([render, wav, "-q", "-o", os.path.join(folder, "out.wav"), "--pitches", pitches], check=True)
    windows = []
    with open(pitches) as text:
        next(text)
        for line in text:
            seconds, hz, _ = line.rstrip("\n").split("\t")
            hz = float(hz)
            windows.append((float(seconds), round(69 + 12 * math.log2(hz / 440.0)) if hz > 0 else None))
    return windows


def judge(windows, rate):
    """Per note: whether the tracker heard it, and what it heard most often
    instead (None for no pitch) when that was not the note itself."""
    results = {}
    window_seconds = WINDOW / rate
    for index, note in enumerate(range(LOWEST, HIGHEST + 1)):
        start = index * (HOLD + GAP) + SETTLE
        end = index * (HOLD + GAP) + HOLD
        inside = [n for t, n in windows if t >= start and t + window_seconds <= end]
        # An answer an octave off still hears the note: it is counted, and
        # reported apart (the tracker's octave slips, not the lowest limit).
        heard_it = sum(1 for n in inside if n is not None and (n - note) % 12 == 0)
        counts = {}
        for n in inside:
            counts[n] = counts.get(n, 0) + 1
        most = max(counts, key=counts.get) if counts else None
        results[note] = (bool(inside) and heard_it >= NEEDED * len(inside), None if most == note else most)
    return results


def lowest_reliable(results):
    lowest = None
    for note in range(HIGHEST, LOWEST - 1, -1):
        if not results[note][0]:
            break
        lowest = note
    return lowest


def describe(note):
    return "none up to C5" if note is None else f"{note_name(note)} ({frequency(note):.0f} Hz)"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--render", default=os.path.join(here, "..", "build", "tools", "velisto-render"))
    parser.add_argument("--rates", default="44100,48000,88200,96000,192000")
    args = parser.parse_args()
    rates = [float(r) for r in args.rates.split(",")]
    if not os.access(args.render, os.X_OK):
        sys.exit(f"lowest-detected-note: no velisto-render at {args.render} (build it first)")

    table = {}
    notes_below = []
    with tempfile.TemporaryDirectory() as folder:
        for rate in rates:
            for name, timbre in TIMBRES:
                wav = os.path.join(folder, "held.wav")
                write_held_notes(wav, timbre, rate)
                results = judge(heard(args.render, wav, rate, folder), rate)
                lowest = lowest_reliable(results)
                table[(rate, name)] = lowest
                below = [f"{note_name(n)}: {'nothing' if results[n][1] is None else note_name(results[n][1])}"
                         for n in range(LOWEST, HIGHEST + 1) if (lowest is None or n < lowest) and not results[n][0]]
                slips = [f"{note_name(n)} as {note_name(results[n][1])}" for n in range(LOWEST, HIGHEST + 1)
                         if results[n][0] and results[n][1] is not None]
                notes_below.append(f"{rate / 1000:g} kHz, {name}: below it, heard " + (", ".join(below[-4:]) or "-")
                                   + "; octave slips: " + (", ".join(slips) or "none"))
                print(f"measured {rate / 1000:g} kHz, {name}: {describe(lowest)}", file=sys.stderr)

    print("| sample rate | " + " | ".join(name for name, _ in TIMBRES) + " | every one of them from |")
    print("|---" * (len(TIMBRES) + 2) + "|")
    for rate in rates:
        lowest = [table[(rate, name)] for name, _ in TIMBRES]
        every = None if None in lowest else max(lowest)
        print(f"| {rate / 1000:g} kHz | " + " | ".join(describe(n) for n in lowest) + f" | {describe(every)} |")
    print()
    for line in notes_below:
        print(line)


if __name__ == "__main__":
    main()
