#!/usr/bin/env python3
"""The factory presets, through velisto-render as a user runs it.

    factory_presets_test.py VELISTO_RENDER WORK_DIR

For every factory preset of the table in processor/FactoryPresets.cpp:

1. `velisto-render --list-presets` lists it: under its category's line
   ("Category:", the categories in the table's order) as "  Name: description".
2. Rendered with `--preset NAME --seed 5 --notes FILE -o OUT.wav` on each
   input, the voices answer: they play notes, and the answer (the output less
   the dry track, whose gain is measured where no voice has started yet) is
   no more than 30 dB under the input's level; and the output peaks under
   0 dBFS.
3. Any two presets sound clearly different on each input: of the features
   below, at least one differs by its threshold or more (the distance of a
   pair is the largest difference in thresholds; it must be 1 or more).

The inputs: the built-in sung demo phrase (C4 to A4) and a tuba melody an
octave lower (G2 to G3) that FluidSynth plays from a MIDI file written here.
Without FluidSynth or its General MIDI sound font (scripts/setup.sh installs
them) the tuba is skipped, and the test says so.
"""
import array
import itertools
import math
import re
import shutil
import struct
import subprocess
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parents[2] / "processor" / "FactoryPresets.cpp"
SOUND_FONT = Path("/usr/share/sounds/sf2/FluidR3_GM.sf2")
SEED = "5"
ANSWER_FLOOR_DB = -30.0

# Feature: (what it is, how a difference is measured, the difference that is clear).
FEATURES = {
    "rate": ("notes per second while the voices play", "ratio", 1.35),
    "median": ("median MIDI note", "semitones", 3.0),
    "spread": ("interquartile range of the MIDI notes", "semitones", 3.0),
    "length": ("mean note length, s", "ratio", 1.35),
    "voices": ("voices that played", "count", 1.0),
    "swing": ("mean change of the answer's level between 20 ms frames, dB", "ratio", 1.5),
}

failures = 0


def check(ok, what):
    global failures
    if not ok:
        print("FAIL: " + what)
        failures += 1
    return ok


def read_wav(path):
    """Sample rate and channels (lists of floats) of a 16-bit PCM or 32-bit float WAV file."""
    data = Path(path).read_bytes()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        raise ValueError(f"{path}: not a WAV file")
    pos, fmt, payload = 12, None, b""
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if chunk == b"fmt ":
            tag, channels, rate = struct.unpack("<HHI", body[:8])
            bits = struct.unpack("<H", body[14:16])[0]
            if tag == 0xFFFE:  # WAVE_FORMAT_EXTENSIBLE: the format is the subformat's first two bytes
                tag = struct.unpack("<H", body[24:26])[0]
            fmt = (tag, channels, rate, bits)
        elif chunk == b"data":
            payload = body
        pos += 8 + size + (size & 1)
    tag, channels, rate, bits = fmt
    if (tag, bits) == (3, 32):
        samples, scale = array.array("f"), 1.0
    elif (tag, bits) == (1, 16):
        samples, scale = array.array("h"), 1.0 / 32768.0
    else:
        raise ValueError(f"{path}: format {tag} with {bits} bits")
    samples.frombytes(payload[:len(payload) - len(payload) % samples.itemsize])
    if sys.byteorder != "little":
        samples.byteswap()
    return rate, [[s * scale for s in samples[c::channels]] for c in range(channels)]


def write_wav(path, rate, samples):
    """A mono 32-bit float WAV file."""
    body = array.array("f", samples)
    if sys.byteorder != "little":
        body.byteswap()
    raw = body.tobytes()
    fmt = struct.pack("<HHIIHH", 3, 1, rate, rate * 4, 4, 32)
    Path(path).write_bytes(b"RIFF" + struct.pack("<I", 4 + 8 + len(fmt) + 8 + len(raw)) + b"WAVE" + b"fmt "
                           + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(raw)) + raw)


def vlq(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def tuba_melody(work):
    """The tuba input: a C major phrase from C3 down to G2 and back at 100 bpm, 3 s of silence after it,
    mono, peaking at -6 dBFS like the demo phrase. None without FluidSynth or the sound font."""
    if not shutil.which("fluidsynth") or not SOUND_FONT.is_file():
        return None
    notes = [(48, 480), (52, 480), (55, 960), (53, 480), (52, 240), (50, 240), (48, 960), (43, 480), (45, 480),
             (47, 480), (48, 1440)]
    events = vlq(0) + bytes([0xFF, 0x51, 3]) + (600000).to_bytes(3, "big") + vlq(0) + bytes([0xC0, 58])
    wait = 0
    for key, ticks in notes:
        events += vlq(wait) + bytes([0x90, key, 100]) + vlq(ticks - 40) + bytes([0x80, key, 64])
        wait = 40
    events += vlq(wait + 5 * 480) + bytes([0xFF, 0x2F, 0])
    midi = work / "tuba.mid"
    midi.write_bytes(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events)
    stereo = work / "tuba-stereo.wav"
    subprocess.run(["fluidsynth", "-q", "-n", "-i", "-r", "44100", "-g", "0.8", "-F", str(stereo), str(SOUND_FONT),
                    str(midi)], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    rate, (left, right) = read_wav(stereo)
    mono = [a + b for a, b in zip(left, right)]
    gain = 0.5 / max(abs(s) for s in mono)
    path = work / "tuba.wav"
    write_wav(path, rate, [s * gain for s in mono])
    return path


def quantile(values, q):
    v = sorted(values)
    x = q * (len(v) - 1)
    i = int(x)
    return v[i] if i + 1 >= len(v) else v[i] + (v[i + 1] - v[i]) * (x - i)


def measure(input_wav, output_wav, notes_file):
    """Peak, notes, answer level and the features of one render, or a reason why the answer cannot be measured."""
    rate, (x, *_) = read_wav(input_wav)
    _, out = read_wav(output_wav)
    y = out[0]
    notes = []
    for line in Path(notes_file).read_text().splitlines()[1:]:
        start, end, voice, midi, _ = line.split("\t")
        notes.append((float(start), float(end), int(voice), int(midi)))
    peak = max(max(abs(s) for s in channel) for channel in out)
    m = {"peak": 20 * math.log10(peak) if peak > 0 else -math.inf, "notes": len(notes)}
    if not notes:
        return m
    first, last = min(n[0] for n in notes), max(n[1] for n in notes)

    # Until the first note starts the output is the dry track times the Mix and
    # Volume gains; that gain, fitted there, takes the track out of the output.
    # The output fades in over its first 50 ms: the fit and the levels start at 0.1 s.
    begin, fit = rate // 10, int((first - 0.02) * rate)
    xx = sum(a * a for a in x[begin:fit])
    if fit - begin < rate // 10 or xx < 1e-6 * (fit - begin):
        m["error"] = f"no input before the first note at {first:.2f} s: the answer cannot be separated from the track"
        return m
    gain = sum(a * b for a, b in zip(x[begin:fit], y[begin:fit])) / xx
    answer = [b - gain * a for a, b in zip(x[begin:], y[begin:])]
    level = math.sqrt(sum(v * v for v in answer) / len(answer)) / math.sqrt(sum(a * a for a in x[begin:]) / len(answer))
    m["answer"] = 20 * math.log10(level) if level > 0 else -math.inf

    frame = rate // 50
    frames = [math.sqrt(sum(v * v for v in answer[k:k + frame]) / frame)
              for k in range(int(first * rate) - begin, min(len(answer), int(last * rate) - begin) - frame, frame)]
    top = quantile(frames, 0.95) if frames else 0.0
    if top <= 0:
        m["error"] = "the answer is silent while the voices play"
        return m
    floor = top * 10 ** (-40 / 20)
    db = [20 * math.log10(max(v, floor) / top) for v in frames]
    midis = [n[3] for n in notes]
    m.update({
        "rate": len(notes) / (last - first),
        "median": quantile(midis, 0.5),
        "spread": quantile(midis, 0.75) - quantile(midis, 0.25),
        "length": sum(n[1] - n[0] for n in notes) / len(notes),
        "voices": len({n[2] for n in notes}),
        "swing": sum(abs(b - a) for a, b in zip(db, db[1:])) / max(len(db) - 1, 1),
    })
    return m


def distance(f, g):
    """The largest difference between two feature vectors, in thresholds, and the feature it is in."""
    best, which = 0.0, None
    for key, (_, kind, threshold) in FEATURES.items():
        if kind == "ratio":
            d = abs(math.log(f[key] / g[key])) / math.log(threshold) if f[key] > 0 and g[key] > 0 else math.inf
        else:
            d = abs(f[key] - g[key]) / threshold
        if d > best:
            best, which = d, key
    return best, which


def factory_table():
    """The categories and the (name, category, description) rows of processor/FactoryPresets.cpp."""
    source = SOURCE.read_text()
    categories = re.search(r"factoryPresetCategories\[\] = \{(.*?)\};", source, re.S).group(1)
    table = re.search(r"factoryPresets\[\] = \{(.*?)\n\};", source, re.S).group(1)
    rows = re.findall(r'\{\s*"([^"]*)",\s*"([^"]*)",\s*"([^"]*)",\s*"[^"]*"\s*\}', table)
    return re.findall(r'"([^"]*)"', categories), rows


def listed_presets(render):
    """--list-presets read back: [(category, [(name, description)])], or None when it cannot be read."""
    result = subprocess.run([render, "--list-presets"], capture_output=True, text=True)
    if not check(result.returncode == 0, f"--list-presets exits with {result.returncode}: {result.stderr.strip()}"):
        return None
    listing = []
    for line in result.stdout.splitlines():
        if line.startswith("  ") and listing:
            fields = line[2:].split(": ", 1)
            if not check(len(fields) == 2, f"--list-presets: a preset line without \": \": {line!r}"):
                return None
            listing[-1][1].append(tuple(fields))
        elif line.endswith(":") and not line.startswith(" "):
            listing.append((line[:-1], []))
        else:
            check(False, f"--list-presets: neither a category nor a preset line: {line!r}")
            return None
    return listing


def main():
    started = time.monotonic()
    render, work = sys.argv[1], Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)

    # 1. The listing holds the table: every category in order, each preset under its own with its description.
    categories, rows = factory_table()
    if not check(len(rows) > 1, f"{len(rows)} presets read from {SOURCE}"):
        return 1
    listing = listed_presets(render)
    if listing is None:
        return 1
    expected = [(c, [(n, d) for n, category, d in rows if category == c]) for c in categories]
    if not check(listing == expected, "--list-presets does not list the table of " + str(SOURCE)
                 + f" (the table has {len(rows)} presets, the listing "
                 + f"{sum(len(p) for _, p in listing)}; is velisto-render built from this tree?)"):
        for (c, got), (want_c, want) in itertools.zip_longest(listing, expected, fillvalue=(None, [])):
            if (c, got) != (want_c, want):
                print(f"  listed {c!r}: {got}\n  table  {want_c!r}: {want}")
        return 1
    print(f"ok:   --list-presets lists the {len(rows)} presets in {len(categories)} categories")
    names = [name for name, _, _ in rows]

    inputs = [("demo", None)]
    subprocess.run([render, "-q", "--demo-input", str(work / "demo.wav"), "-o", str(work / "plain.wav")], check=True)
    tuba = tuba_melody(work)
    if tuba:
        inputs.append(("tuba", tuba))
    else:
        print(f"NOTE: the tuba input is skipped: no fluidsynth or no {SOUND_FONT} (scripts/setup.sh --instruments)")

    # 2. Each preset answers and stays under 0 dBFS on each input.
    measured = {}
    for label, path in inputs:
        print(f"-- {label}: peak dBFS, notes, answer dB (to the input), "
              + ", ".join(FEATURES) + f" (seed {SEED})")
        for name in names:
            stem = work / f"{label}-{re.sub('[^A-Za-z0-9]+', '-', name)}"
            command = [render, "-q", "--preset", name, "--seed", SEED, "--notes", f"{stem}.txt", "-o", f"{stem}.wav"]
            if path:
                command.insert(1, str(path))
            result = subprocess.run(command, capture_output=True, text=True)
            if not check(result.returncode == 0, f"{label}, {name}: velisto-render exits with {result.returncode}: "
                         + result.stderr.strip()):
                continue
            m = measure(path or work / "demo.wav", f"{stem}.wav", f"{stem}.txt")
            print(f"  {name:20} {m['peak']:6.1f} {m['notes']:4d} {m.get('answer', -math.inf):6.1f}  "
                  + "  ".join(f"{m[k]:6.2f}" for k in FEATURES if k in m))
            check(m["peak"] < 0.0, f"{label}, {name}: the output peaks at {m['peak']:.2f} dBFS")
            if not check(m["notes"] > 0, f"{label}, {name}: the voices played no note"):
                continue
            if not check("error" not in m, f"{label}, {name}: {m.get('error')}"):
                continue
            check(m["answer"] >= ANSWER_FLOOR_DB, f"{label}, {name}: the answer is {m['answer']:.1f} dB to the input, "
                  + f"below {ANSWER_FLOOR_DB:.0f} dB")
            measured[(label, name)] = m

    # 3. Every pair of presets differs clearly on each input.
    for label, _ in inputs:
        pairs = [(distance(measured[(label, a)], measured[(label, b)]), a, b)
                 for a, b in itertools.combinations(names, 2) if (label, a) in measured and (label, b) in measured]
        for (d, feature), a, b in pairs:
            check(d >= 1.0, f"{label}: {a} and {b} differ by less than a threshold in every feature "
                  + f"(at most {d:.2f}, in {feature})")
        if pairs:
            (d, feature), a, b = min(pairs, key=lambda pair: pair[0][0])
            print(f"{'ok:  ' if d >= 1.0 else '     '} {label}: the closest pair, {a} and {b}, "
                  + f"differs by {d:.2f} thresholds (in {feature})")

    inputs_text = "one input" if len(inputs) == 1 else f"{len(inputs)} inputs"
    print(f"{len(names)} presets on {inputs_text} in {time.monotonic() - started:.0f} s: "
          + ("all passed" if failures == 0 else f"{failures} checks failed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
