#!/usr/bin/env python3
"""Pillow's decode of PNG files, as the PNG tests compare against: for each INPUT, INPUT's name
plus .ref in OUTDIR holding "width height channels\n" and top-down rows of blue, green, red
(channels 3) or blue, green, red, alpha (channels 4, when the file has alpha or a transparency
chunk). 16-bit samples keep their high byte.
usage: pillow_reference.py OUTDIR INPUT..."""
import os
import sys

from PIL import Image


def reference(path):
    im = Image.open(path)
    im.load()
    transparency = im.info.get("transparency")
    with open(path, "rb") as f:
        ihdr = f.read(26)
    bit_depth, colour_type = ihdr[24], ihdr[25]
    if colour_type == 0 and bit_depth < 8 and isinstance(transparency, int):
        # Pillow compares the grey key, kept at the file's depth, with samples already widened
        # to 8 bits; widen the key the same way.
        transparency *= 255 // (2**bit_depth - 1)
        im.info["transparency"] = transparency
    has_alpha = "A" in im.getbands() or transparency is not None
    if im.mode in ("I", "I;16", "I;16B"):
        # 16-bit grey: Pillow clips on conversion, so take the high byte here.
        values = list(im.getdata())
        pixels = []
        for v in values:
            g = (v >> 8) & 0xFF
            a = 0 if transparency is not None and v == transparency else 255
            pixels.append((g, g, g, a))
        rgba = Image.new("RGBA", im.size)
        rgba.putdata(pixels)
    else:
        rgba = im.convert("RGBA")
    r, g, b, a = rgba.split()
    bands = (b, g, r, a) if has_alpha else (b, g, r)
    mode = "RGBA" if has_alpha else "RGB"
    out = Image.merge(mode, bands)
    return "%d %d %d\n" % (im.size[0], im.size[1], len(bands)), out.tobytes()


def main():
    outdir = sys.argv[1]
    for path in sys.argv[2:]:
        header, pixels = reference(path)
        with open(os.path.join(outdir, os.path.basename(path) + ".ref"), "wb") as f:
            f.write(header.encode())
            f.write(pixels)


if __name__ == "__main__":
    main()
