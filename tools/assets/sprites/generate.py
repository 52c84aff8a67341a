#!/usr/bin/env python3
"""Regenerate every picture under res/ from code, byte for byte.

Usage: python3 tools/assets/sprites/generate.py [name ...]
Without names every picture is written; with names only those (the paths
relative to res/, e.g. font.png sprite/ship.png).
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import png  # noqa: E402
import sprites  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))

PICTURES = sprites.PICTURES


def main(argv):
    names = argv or sorted(PICTURES)
    unknown = [n for n in names if n not in PICTURES]
    if unknown:
        print("unknown picture: %s" % ", ".join(unknown), file=sys.stderr)
        return 2
    for name in names:
        canvas = PICTURES[name]()
        path = os.path.join(ROOT, "res", name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        size = png.write(path, canvas.width, canvas.height, canvas.to_rgba_bytes())
        print("res/%s %dx%d %d bytes" % (name, canvas.width, canvas.height, size))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
