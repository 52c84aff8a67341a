#!/usr/bin/env python3
"""Measures the game's sounds with sox and fails when one breaks the rules of the set.

Usage: tools/assets/sounds/check.py [AUDIO_DIR]   (default: res/audio)
Rules: no file reaches full scale; the effects' RMS levels lie within 6 dB of each other;
each looped effect's seam (last sample to first) is no larger a step than the largest one
between neighbouring samples inside it; the whole set stays under 5 MB.
"""

import os
import subprocess
import sys

LOOPED = ("commandRoom", "turretRoom", "tolvane space boss", "shipMove", "turretTurn")
MAX_SPREAD_DB = 6.0
MAX_SET_BYTES = 5 * 1000 * 1000


def stats(path):
    out = subprocess.run(["sox", path, "-n", "stats"], capture_output=True, text=True,
                         check=True).stderr
    values = {}
    for line in out.splitlines():
        key, _, value = line.rpartition("  ")
        values[key.strip()] = value.strip()
    return values


def seam(path):
    """(seam step, largest inner step) of the first channel, from sox's text dump."""
    dump = subprocess.run(["sox", path, "-t", "dat", "-"], capture_output=True, text=True,
                          check=True).stdout
    x = [float(line.split()[1]) for line in dump.splitlines() if not line.startswith(";")]
    inner = max(abs(b - a) for a, b in zip(x, x[1:]))
    return abs(x[0] - x[-1]), inner


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "res", "audio")
    failures, levels, total = [], {}, 0
    print(f"{'file':34} {'seconds':>8} {'peak dB':>8} {'RMS dB':>8}  seam / inner step")
    for folder in ("effects", "music"):
        for entry in sorted(os.listdir(os.path.join(root, folder))):
            path = os.path.join(root, folder, entry)
            total += os.path.getsize(path)
            s = stats(path)
            peak, rms = float(s["Pk lev dB"]), float(s["RMS lev dB"])
            seconds = float(subprocess.run(["soxi", "-D", path], capture_output=True, text=True,
                                           check=True).stdout)
            name = os.path.splitext(entry)[0]
            line = f"{folder + '/' + entry:34} {seconds:8.3f} {peak:8.2f} {rms:8.2f}"
            if peak >= 0.0:
                failures.append(f"{entry}: peak {peak} dBFS clips")
            if folder == "effects":
                levels[name] = rms
            if folder == "effects" and name in LOOPED:
                step, inner = seam(path)
                line += f"  {step:.5f} / {inner:.5f}"
                if step > inner:
                    failures.append(f"{entry}: seam step {step} exceeds inner {inner}")
            print(line)
    spread = max(levels.values()) - min(levels.values())
    print(f"effects RMS spread {spread:.2f} dB, set {total} bytes")
    if spread > MAX_SPREAD_DB:
        failures.append(f"effects RMS spread {spread:.2f} dB exceeds {MAX_SPREAD_DB} dB")
    if total >= MAX_SET_BYTES:
        failures.append(f"sound set is {total} bytes")
    for failure in failures:
        print("FAIL " + failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
