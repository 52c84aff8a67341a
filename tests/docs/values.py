"""The notes for modders say what numbers read as ("`xFF` and `uFF` are 255"): every such
claim in docs/rivode.md is read back through orbconf, so a note cannot drift from the reader.

Usage: values.py BIN_DIR (run from the repository root)."""

import pathlib
import re
import subprocess
import sys
import tempfile

# One claim: one or more literals in backticks, then "is" or "are", then the number they read as.
CLAIM = re.compile(r"((?:`[^`]+`(?:, | and |, and )?)+) (?:is|are) (?:octal )?(-?\d+(?:\.\d+)?)\b")
LITERAL = re.compile(r"`([^`]+)`")


def claims(notes):
    text = " ".join(notes.split())
    for match in CLAIM.finditer(text):
        for literal in LITERAL.findall(match.group(1)):
            yield literal, float(match.group(2))


def main():
    orbconf = pathlib.Path(sys.argv[1]) / "orbconf"
    notes = pathlib.Path("docs/rivode.md").read_text(encoding="utf-8")
    values = notes[notes.index("## Values"):notes.index("\n## ", notes.index("## Values") + 1)]
    found = list(claims(values))
    if len(found) < 8:
        print(f"only {len(found)} number claims found in the Values section: {found}")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        data = pathlib.Path(work) / "v.dab"
        for literal, expected in found:
            data.write_text(f"x = {literal}\n", encoding="utf-8")
            run = subprocess.run([str(orbconf), "get", "--double", str(data), "x"],
                                 capture_output=True, text=True, check=False)
            got = run.stdout.strip()
            if run.returncode != 0 or float(got) != expected:
                print(f"docs/rivode.md says `{literal}` is {expected:g}; it reads as {got or run.stderr.strip()}")
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
