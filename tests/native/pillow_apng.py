#!/usr/bin/env python3
"""Animated PNGs written by Pillow, and Pillow's own composition of their frames, for the animated
PNG tests: for each case NAME, OUTDIR/NAME.png and OUTDIR/NAME.ref, the latter holding
"width height frames\n" and then each frame's canvas as top-down blue, green, red, alpha rows.
Cases: every dispose and blend operation on RGBA frames that cover part of the canvas, and a
palette animation with a transparent entry. Pillow blends a frame "over" the canvas by pasting it
through its own alpha, which also blends the alpha channel and leaves colours under a see-through
canvas darkened: exact only where the frame's alpha is 0 or 255, so the "over" cases keep to those
(partial alpha is blended by the source cases here and checked by hand elsewhere).
usage: pillow_apng.py OUTDIR"""
import os
import sys

from PIL import Image


def rgba_frames(partial_alpha):
    base = Image.new("RGBA", (20, 14), (200, 30, 30, 255))
    second = Image.new("RGBA", (20, 14), (0, 0, 0, 0))
    second.paste((20, 40, 250, 140 if partial_alpha else 255), (3, 2, 11, 9))
    third = Image.new("RGBA", (20, 14), (0, 0, 0, 0))
    third.paste((30, 220, 60, 255), (8, 6, 17, 13))
    fourth = Image.new("RGBA", (20, 14), (0, 0, 0, 0))
    fourth.paste((250, 250, 0, 90 if partial_alpha else 255), (1, 1, 19, 5))
    return [base, second, third, fourth]


def palette_frames():
    frames = []
    for i in range(3):
        im = Image.new("P", (16, 10), 0)
        im.putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255] + [0] * 756)
        im.paste(i + 1, (i * 4, i * 2, i * 4 + 7, i * 2 + 5))
        frames.append(im)
    return frames


def write_reference(path, ref_path):
    im = Image.open(path)
    frames = []
    for i in range(im.n_frames):
        im.seek(i)
        r, g, b, a = im.convert("RGBA").split()
        frames.append(Image.merge("RGBA", (b, g, r, a)).tobytes())
    with open(ref_path, "wb") as f:
        f.write(b"%d %d %d\n" % (im.size[0], im.size[1], len(frames)))
        for frame in frames:
            f.write(frame)


def main():
    out = sys.argv[1]
    cases = {}
    for dispose in range(3):
        for blend in range(2):
            frames = rgba_frames(partial_alpha=blend == 0)
            cases["rgba-dispose%d-blend%d" % (dispose, blend)] = (frames, dict(disposal=dispose, blend=blend))
    cases["palette-transparent"] = (palette_frames(), dict(transparency=0, disposal=0, blend=1))
    for name, (frames, options) in cases.items():
        path = os.path.join(out, name + ".png")
        frames[0].save(path, save_all=True, append_images=frames[1:], duration=100, loop=0, **options)
        write_reference(path, os.path.join(out, name + ".ref"))
    print(" ".join(sorted(cases)))


if __name__ == "__main__":
    main()
