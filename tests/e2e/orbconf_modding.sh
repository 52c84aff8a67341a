#!/usr/bin/env bash
# orbconf set and convert as a modder runs them: the bytes a set leaves, the refusals that leave
# the file alone, conversions that read back the same and the ones a format cannot hold.
set -uo pipefail
source "$(dirname "$0")/lib/orbconf.sh" "$1"

cat >"$work/ship.dab" <<'DAB'
' The ship
[Ship
  mass = 2.50   ' heavy
  name = "old"
  weapon = "a.dab", "b.dab"
]
DAB
cp "$work/ship.dab" "$work/original.dab"

# set: one value changes, the rest stays byte for byte.
expect 0 "" "" -- set "$work/ship.dab" Ship.mass 3
expect 0 "" "" -- set "$work/ship.dab" "Ship.weapon[1]" c.dab
expect 0 "" "" -- set "$work/ship.dab" Ship.name "New one"
expected="' The ship
[Ship
  mass = 3   ' heavy
  name = \"New one\"
  weapon = \"a.dab\", \"c.dab\"
]"
[[ "$(cat "$work/ship.dab")" == "$expected" ]] || fail "set changed other bytes: $(cat "$work/ship.dab")"
expect 0 "" "" -- set --delete "$work/ship.dab" Ship.name
expect 1 "" "Cannot find requested element" -- get "$work/ship.dab" Ship.name
# Refusals leave the file as it was, and nothing beside it.
cp "$work/ship.dab" "$work/before.dab"
expect 1 "" "^orbconf: Ship.weapon holds a list" -- set "$work/ship.dab" Ship.weapon x
expect 1 "" "^orbconf: Ship.nothing is not there" -- set --delete "$work/ship.dab" Ship.nothing
expect 1 "" "only Rivode, INI and JSON" -- set "$work/t.lua" x 1
cmp -s "$work/ship.dab" "$work/before.dab" || fail "a refused set changed the file"
[[ -z "$(ls -A "$work" | grep '^\.')" ]] || fail "a set left a temporary file: $(ls -A "$work")"
expect 2 "" "usage" -- set "$work/ship.dab" Ship.mass
expect 2 "" "usage" -- set --delete "$work/ship.dab"

# convert: every format that can hold the file reads back the same values.
cp "$work/original.dab" "$work/c.dab"
for format in dab json lua; do
  "$orbconf" convert "$work/c.dab" --to "$format" >"$work/back.$format" ||
    fail "convert to $format"
  expect 0 "2.50" "" -- get "$work/back.$format" Ship.mass
  expect 0 "b.dab" "" -- get "$work/back.$format" "Ship.weapon[1]"
done
# Every data file of the game goes into the formats that hold named scopes two deep.
for file in res/*.dab res/*/*.dab; do
  for format in dab json lua ini; do
    "$orbconf" convert "$file" --to "$format" >/dev/null 2>"$work/err" ||
      fail "convert $file --to $format: $(cat "$work/err")"
  done
done
printf '1;two\n3;4\n' >"$work/t.csv"
expect 0 "(1 \"two\")
(3 4)" "" -- convert "$work/t.csv" --to lisp
printf '{"a": {"b": {"c": 1}}}' >"$work/deep.json"
expect 1 "" "^orbconf: .*deep.json cannot be written as ini: a.b: INI holds scopes two deep at most" -- convert "$work/deep.json" --to ini
expect 1 "" "cannot be written as csv: Ship: CSV has no names" -- convert "$work/c.dab" --to csv
printf 's = 3\n[s\n  x = 1\n]\n' >"$work/both.dab"
expect 1 "" "cannot be written as json: s: holds a value and children" -- convert "$work/both.dab" --to json
expect 2 "" "usage" -- convert "$work/c.dab" --to yaml
# Texts that a comment parts stay apart when written back.
printf '<a>one<!-- x -->two<b/>three</a>\n' >"$work/texts.xml"
expect 0 "<a>one<!-- -->two<b/>three</a>" "" -- convert "$work/texts.xml" --to xml

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "orbconf: all checks passed"
