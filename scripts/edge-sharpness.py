#!/usr/bin/env python3
"""Whether a picture of the editor drawn at a scale is sharper than the
100 % picture magnified to that scale (what a screen above 100 % showed when
the editor's pictures were drawn for 100 % only).

    edge-sharpness.py SCALED.png PLAIN.png SCALE

Reads both through ImageMagick's convert (as grey levels), magnifies PLAIN
bilinearly, and compares the edge energy (the sum of the squared steps between
neighbouring pixels; an edge spread over two pixels counts half) in four areas
drawn from pictures: two section headings, the note names and the wordmark.
Exits with 1 unless each area is at least 1.3 times as sharp.
"""
import subprocess
import sys

scaled_path, plain_path, scale = sys.argv[1], sys.argv[2], float(sys.argv[3])


def grey(path, resize=None):
    command = ["convert", path]
    if resize:
        command += ["-filter", "Triangle", "-resize", resize + "!"]
    command += ["-colorspace", "Gray", "-depth", "8", "pgm:-"]
    data = subprocess.run(command, check=True, capture_output=True).stdout
    fields, at = [], 0
    while len(fields) < 4:  # P5, width, height, maximum
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = data[at + 1:]
    return width, height, pixels


def energy(image, area):
    width, _, pixels = image
    x0, y0, w, h = area
    total = 0
    for y in range(y0, y0 + h - 1):
        row, below = y * width, (y + 1) * width
        for x in range(x0, x0 + w - 1):
            here = pixels[row + x]
            total += (pixels[row + x + 1] - here) ** 2 + (pixels[below + x] - here) ** 2
    return total


scaled = grey(scaled_path)
plain = grey(plain_path, f"{scaled[0]}x{scaled[1]}")
areas = {  # in the window's units at 100 %
    "the RHYTHM heading": (30, 6, 100, 20),
    "the LEVELS heading": (724, 6, 72, 20),
    "the note names": (407, 5, 16, 280),
    "the wordmark": (600, 293, 110, 20),
}
failed = False
for name, (x, y, w, h) in areas.items():
    area = (int(x * scale), int(y * scale), int(w * scale), int(h * scale))
    now, then = energy(scaled, area), energy(plain, area)
    ratio = now / then if then else 0.0
    ok = then > 0 and ratio >= 1.3
    failed |= not ok
    print(f"  {name}: edge energy {ratio:.2f} x the 100 % picture magnified" + ("" if ok else "  FAIL"))
sys.exit(1 if failed else 0)
