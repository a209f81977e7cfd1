#!/usr/bin/env python3
"""Writes korvane.ico, the application icon, at every standard size from 16 to 256 pixels in
32-bit colour: 16, 20, 24 and 32 for 100 to 200 % small icons, 32, 40, 48 and 64 for big ones,
96, 128 and 256 for the shell's larger views. The 256-pixel image is stored as a PNG, as Windows
stores its own (a quarter of a megabyte as a bitmap); the others as bitmaps with their masks.

The artwork: a rounded square in a blue gradient holding a white head-and-shoulders portrait,
with a small grey phone at its lower right (the avatar with its badge). Each pixel is the
coverage-weighted mix of a grid of sample points (8 x 8 up to 64 pixels, fewer above, where a
pixel is a smaller part of the edge), so the edges are smooth at every size; the samples sit on a
fixed grid, so the output is the same on every machine.

Usage: make_icon.py KORVANE.ico
"""
import struct
import sys
import zlib

SIZES = (256, 128, 96, 64, 48, 40, 32, 24, 20, 16)


def samples_for(size):
    return 8 if size <= 64 else 4 if size <= 128 else 2


def rounded_rect(u, v, left, top, right, bottom, radius):
    """Inside test in unit coordinates (0..1 across the icon)."""
    if not (left <= u <= right and top <= v <= bottom):
        return False
    cx = min(max(u, left + radius), right - radius)
    cy = min(max(v, top + radius), bottom - radius)
    return (u - cx) ** 2 + (v - cy) ** 2 <= radius * radius


def shape_at(u, v):
    """The colour (r, g, b) of the artwork at a sample point, or None outside it."""
    # Phone badge over the lower-right corner, drawn on top of everything else.
    if rounded_rect(u, v, 0.62, 0.50, 0.90, 0.96, 0.05):
        if 0.66 <= u <= 0.86 and 0.56 <= v <= 0.86:
            return (150, 214, 250)  # its screen
        return (88, 96, 110)
    if not rounded_rect(u, v, 0.04, 0.04, 0.96, 0.96, 0.2):
        return None
    # Head and shoulders.
    if (u - 0.44) ** 2 + (v - 0.38) ** 2 <= 0.155 ** 2:
        return (255, 255, 255)
    if v >= 0.60 and ((u - 0.44) / 0.30) ** 2 + ((v - 0.90) / 0.28) ** 2 <= 1.0 and v <= 0.84:
        return (255, 255, 255)
    # Background: lighter toward the upper left.
    t = (u + v) / 2.0
    return (int(64 - 40 * t), int(156 - 70 * t), int(236 - 40 * t))


def render(size):
    """Rows top first of (b, g, r, a)."""
    rows = []
    samples = samples_for(size)
    n = samples * samples
    for y in range(size):
        row = []
        for x in range(size):
            r = g = b = covered = 0
            for sy in range(samples):
                for sx in range(samples):
                    u = (x + (sx + 0.5) / samples) / size
                    v = (y + (sy + 0.5) / samples) / size
                    c = shape_at(u, v)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        covered += 1
            if covered:
                row.append((b // covered, g // covered, r // covered, covered * 255 // n))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def icon_image(size):
    rows = render(size)
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for row in reversed(rows):  # bottom row first
        bits = bytearray(mask_stride)
        for x, (b, g, r, a) in enumerate(row):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def png_image(size):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = bytearray()
    for row in render(size):
        raw.append(0)  # no filter
        for b, g, r, a in row:
            raw += bytes((r, g, b, a))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) +
            chunk(b"IEND", b""))


def ico_bytes():
    images = [png_image(s) if s == 256 else icon_image(s) for s in SIZES]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        side = size % 256  # 256 is written as 0
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    return bytes(out)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[1], "wb") as f:
        f.write(ico_bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
