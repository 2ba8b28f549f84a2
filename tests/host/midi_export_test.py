#!/usr/bin/env python3
"""velisto-render --midi, read back by an independent reader (mido).

    midi_export_test.py VELISTO_RENDER WORK_DIR

Renders the demo phrase at two tempos and rates, and once with the host's
tempo changing in the middle of the phrase, with --notes and --midi. The
MIDI file must be type 1 at 960 ticks per quarter note, its first track the
tempo map (a change where the host's tempo changed) and the time signature, then one track per voice that played, named
"Velisto voice k", on MIDI channel k; every note of the file is a note the
voices played (voice, pitch, start and end within a millisecond once the
tempo map turns ticks back into seconds), and no note is missing or extra.
"""
import subprocess
import sys
from pathlib import Path

import mido

render, work = sys.argv[1], Path(sys.argv[2])
work.mkdir(parents=True, exist_ok=True)
failures = 0


def check(ok, what):
    global failures
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures += 1


def played_notes(path):
    notes = []
    for line in path.read_text().splitlines()[1:]:
        start, end, voice, midi, _ = line.split("\t")
        notes.append((int(voice), int(midi), float(start), float(end)))
    return sorted(notes)


def file_notes(midi_file):
    """(voice, pitch, start s, end s) of every note, the tempo map applied."""
    tempo_track = midi_file.tracks[0]
    tempos = [(0, 500000)]
    tick = 0
    for message in tempo_track:
        tick += message.time
        if message.type == "set_tempo":
            tempos.append((tick, message.tempo))

    def seconds(at):
        total, last_tick, last_tempo = 0.0, 0, tempos[0][1]
        for change_tick, tempo in tempos[1:]:
            if change_tick > at:
                break
            total += (change_tick - last_tick) * last_tempo / 1e6 / midi_file.ticks_per_beat
            last_tick, last_tempo = change_tick, tempo
        return total + (at - last_tick) * last_tempo / 1e6 / midi_file.ticks_per_beat

    notes, names, channels = [], [], []
    for track in midi_file.tracks[1:]:
        tick, started = 0, {}
        for message in track:
            tick += message.time
            if message.type == "track_name":
                names.append(message.name)
            elif message.type == "note_on" and message.velocity > 0:
                started[(message.channel, message.note)] = tick
                channels.append(message.channel)
            elif message.type in ("note_off", "note_on"):
                begin = started.pop((message.channel, message.note))
                notes.append((message.channel + 1, message.note, seconds(begin), seconds(tick)))
    return sorted(notes), names, channels


# (name, tempo, rate, voices, tempo change: (seconds, bpm) or None)
cases = (("demo-100", "100", "44100", "3", None), ("demo-137", "137", "48000", "5", None),
         ("demo-90-to-150", "90", "48000", "4", (9.0, "150")))
for name, bpm, rate, voices, change in cases:
    print(f"-- {name}: {bpm} bpm, {rate} Hz, {voices} voices" + (f", {change[1]} bpm from {change[0]} s" if change else ""))
    out = work / name
    out.mkdir(exist_ok=True)
    block = 512
    result = subprocess.run([render, "-q", "-o", str(out / "out.wav"), "--tempo", bpm, "--demo-rate", rate,
                             "--block", str(block), "--seed", "11", "--set", f"Voices={voices}", "--set", "Offset=1",
                             "--notes", str(out / "notes.txt"), "--midi", str(out / "answer.mid")]
                            + (["--tempo-change", f"{change[0]}:{change[1]}"] if change else []),
                            capture_output=True, text=True)
    check(result.returncode == 0, f"velisto-render exits with 0 ({result.stderr.strip()})")
    if result.returncode != 0:
        continue
    midi_file = mido.MidiFile(str(out / "answer.mid"))
    check(midi_file.type == 1, f"a type 1 file (type {midi_file.type})")
    check(midi_file.ticks_per_beat == 960, f"960 ticks per quarter note ({midi_file.ticks_per_beat})")
    tick, tempo_changes = 0, []
    for m in midi_file.tracks[0]:
        tick += m.time
        if m.type == "set_tempo":
            tempo_changes.append((tick, mido.tempo2bpm(m.tempo)))
    expected_bpms = [float(bpm)] + ([float(change[1])] if change else [])
    check(len(tempo_changes) == len(expected_bpms)
          and all(abs(got - want) < 0.01 for (_, got), want in zip(tempo_changes, expected_bpms)),
          f"the tempo track holds the render's tempi {expected_bpms} ({[round(b, 3) for _, b in tempo_changes]})")
    if change and len(tempo_changes) == 2:
        # The play head changes the tempo with the first block from the given time on.
        rate_hz = float(rate)
        change_sample = -(-int(round(change[0] * rate_hz)) // block) * block
        change_quarter = change_sample / rate_hz * float(bpm) / 60.0
        check(abs(tempo_changes[1][0] - change_quarter * 960) <= 1,
              f"the change sits where the host's tempo changed: tick {tempo_changes[1][0]}, "
              f"expected {change_quarter * 960:.1f}")
    signatures = [(m.numerator, m.denominator) for m in midi_file.tracks[0] if m.type == "time_signature"]
    check(signatures == [(4, 4)], f"and the time signature 4/4 ({signatures})")
    check(not any(m.type in ("note_on", "note_off") for m in midi_file.tracks[0]), "the tempo track holds no notes")

    expected = played_notes(out / "notes.txt")
    got, names, channels = file_notes(midi_file)
    check(len(expected) > 20, f"the voices played notes ({len(expected)})")
    if change:
        after = sum(1 for _, _, start, _ in expected if start > change[0] + 0.05)
        before = sum(1 for _, _, start, end in expected if end < change[0])
        check(after > 5 and before > 5, f"notes before and after the change ({before} before, {after} after)")
    played_voices = sorted({voice for voice, *_ in expected})
    check(names == [f"Velisto voice {v}" for v in played_voices], f"a named track per voice that played ({names})")
    for track in midi_file.tracks[1:]:
        name = next(m.name for m in track if m.type == "track_name")
        voice = int(name.split()[-1])
        note_channels = {m.channel for m in track if m.type in ("note_on", "note_off")}
        check(note_channels == {voice - 1}, f"{name} plays on MIDI channel {voice} only")
    check(len(got) == len(expected), f"as many notes as were played ({len(got)} of {len(expected)})")
    matched = 0
    for (voice, pitch, start, end), (v2, p2, s2, e2) in zip(expected, got):
        if voice == v2 and pitch == p2 and abs(start - s2) < 0.001 and abs(end - e2) < 0.001:
            matched += 1
        else:
            print(f"   played {voice} {pitch} {start:.4f}-{end:.4f}, file {v2} {p2} {s2:.4f}-{e2:.4f}")
    check(matched == len(expected), f"every note matches a played one: voice, pitch, start and end within 1 ms "
                                    f"({matched} of {len(expected)})")

sys.exit(1 if failures else 0)
