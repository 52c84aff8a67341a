#!/usr/bin/env python3
"""Writes the values a JSON user expects from each y_ file of JSONTestSuite, as rendered by
the corpus test (tests/config/CorpusTest.cpp): objects as {key:value,...} with keys in byte
order and written in hexadecimal, arrays as [value,...], numbers (true and false being 1 and
0) as n: and the real with 17 significant digits, strings as s: and their UTF-8 bytes in
hexadecimal, null as null. A text whose top level is not an object or an array is marked
"scalar". Run from the repository root:
    python3 tests/config/json_expected.py > tests/corpus/json/expected-y.txt
"""
import json
import pathlib


def render(value):
    if isinstance(value, dict):
        keys = sorted(value, key=lambda k: k.encode("utf-8", "surrogatepass"))
        return "{" + ",".join(k.encode("utf-8", "surrogatepass").hex() + ":" + render(value[k])
                              for k in keys) + "}"
    if isinstance(value, list):
        return "[" + ",".join(render(v) for v in value) + "]"
    if value is None:
        return "null"
    if isinstance(value, bool):
        return "n:1" if value else "n:0"
    if isinstance(value, (int, float)):
        return "n:" + format(float(value), ".17g")
    return "s:" + value.encode("utf-8", "surrogatepass").hex()


folder = pathlib.Path("tests/corpus/json/test_parsing")
for path in sorted(folder.glob("y_*.json")):
    value = json.loads(path.read_bytes().decode("utf-8"))
    shown = render(value) if isinstance(value, (dict, list)) else "scalar"
    print(path.name + "\t" + shown)
