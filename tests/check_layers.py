#!/usr/bin/env python3
"""The picture subsystem's layers include downward only: imaging < formats < scene < widgets.

Prints each include of a header from a layer above the including file's own and exits 1 when
there is any. With --self-test, checks that a wrong include is caught."""
import pathlib
import re
import sys
import tempfile

LAYERS = ["imaging", "formats", "scene", "widgets"]
# The decoders' shared header at the subsystem's root belongs to the formats layer.
ROOT_HEADERS = {"picture/picture.h": "formats"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(picture/[^"]+)"', re.MULTILINE)


def layer_of(path):
    """The layer of a path inside picture/ ('picture/scene/scene.h'), or None."""
    if path in ROOT_HEADERS:
        return ROOT_HEADERS[path]
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "picture" and parts[1] in LAYERS else None


def violations(root):
    found = []
    for source in sorted((root / "picture").rglob("*")):
        if source.suffix not in (".h", ".cpp"):
            continue
        own = layer_of(source.relative_to(root).as_posix())
        if own is None:
            continue
        for included in INCLUDE.findall(source.read_text(encoding="utf-8")):
            theirs = layer_of(included)
            if theirs is not None and LAYERS.index(theirs) > LAYERS.index(own):
                found.append(f"{source.relative_to(root)}: includes {included} ({theirs} is above {own})")
    return found


def self_test():
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        (root / "picture/imaging").mkdir(parents=True)
        (root / "picture/scene").mkdir(parents=True)
        (root / "picture/scene/scene.h").write_text('#include "picture/imaging/scaler.h"\n')
        (root / "picture/imaging/canvas.h").write_text('#include "picture/picture.h"\n')
        found = violations(root)
        return len(found) == 1 and "canvas.h" in found[0]


def main():
    if sys.argv[1:] == ["--self-test"]:
        return 0 if self_test() else 1
    found = violations(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "."))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
