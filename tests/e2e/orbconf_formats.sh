#!/usr/bin/env bash
# orbconf on INI, JSON and CSV files as a modder runs it: check, get and dump, the syntax
# errors with their lines, and the names a dump cannot write in the data language.
set -uo pipefail
source "$(dirname "$0")/lib/orbconf.sh" "$1"

cat >"$work/ship.json" <<'JSON'
{
  // a ship
  "Ship": {"weapon": ["a.dab", "b.dab"], "mass": 2.9, "id": 12345678901, "on": true,
           "glyph": "\u4e2d"}
}
JSON
cat >"$work/ship.ini" <<'INI'
# a ship
[Ship]
weapon = "a.dab", "b.dab"
mass = 2.9
name = Orb courier
[Ship.Engine]
power = 12.5
INI
printf 'a;b;c\n1;2.5;x y\n' >"$work/table.csv"
printf '{"a": 1,\n "b": [1,\n 2 3]}\n' >"$work/bad.json"
printf '[s]\nk = 1\nk2\n' >"$work/bad.ini"
printf '1;2\n3;"x" y\n' >"$work/bad.csv"
printf '{"with space": 1, "9lives": 2, "%s": 3, "fine": 4}\n' "$(printf 'k%.0s' {1..65})" >"$work/names.json"

expect 0 "" "" -- check "$work/ship.json" "$work/ship.ini" "$work/table.csv"
expect 1 "" "Syntax error encountered - The '\]' token was expected to close the array opened on line 2, on line .*bad.json:3" -- check "$work/bad.json"
expect 1 "" "The '=' token was expected after the field name on line .*bad.ini:3" -- check "$work/bad.ini"
expect 1 "" "A correct value was expected on line 1, column 1" -- check "$work/bad.csv"

expect 0 "b.dab" "" -- get "$work/ship.json" "Ship.weapon[1]"
expect 0 "2" "" -- get --cases "$work/ship.json" "Ship.weapon"
expect 0 "12345678901" "" -- get --double "$work/ship.json" "Ship.id"
expect 0 "true" "" -- get --bool "$work/ship.json" "Ship.on"
expect 0 "中" "" -- get "$work/ship.json" "Ship.glyph"
expect 0 "Orb courier" "" -- get "$work/ship.ini" "Ship.name"
expect 0 "12.5" "" -- get --double "$work/ship.ini" "Ship.Engine.power"
expect 0 "x y" "" -- get "$work/table.csv" "[1][2]"
expect 0 "2.5" "" -- get --double "$work/table.csv" "[1][1]"

# A dump reads back as the same tree.
"$orbconf" dump "$work/ship.ini" >"$work/ship.dab" 2>"$work/err" || fail "dump of ship.ini failed: $(cat "$work/err")"
expect 0 "b.dab" "" -- get "$work/ship.dab" "Ship.weapon[1]"
expect 0 "12.5" "" -- get --double "$work/ship.dab" "Ship.Engine.power"
"$orbconf" dump "$work/table.csv" >"$work/table.dab" 2>"$work/err" || fail "dump of table.csv failed: $(cat "$work/err")"
expect 0 "x y" "" -- get "$work/table.dab" "[1][2]"

# Names the data language cannot write are told, the rest is written.
"$orbconf" dump "$work/names.json" >"$work/out" 2>"$work/err"
[[ $? == 1 ]] || fail "dump of names.json should exit 1"
grep -q "^fine = 4$" "$work/out" || fail "dump of names.json lost the writable field: $(cat "$work/out")"
for name in "with space" "9lives" "kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk"; do
  grep -q "^Bad address or variable - $name node, name that the data language cannot write" "$work/err" ||
    fail "dump of names.json did not report '$name': $(cat "$work/err")"
done

# The directives of INI and JSON files are held to --sandbox as those of the data language are.
mkdir "$work/mod"
printf 'secret = 7\n' >"$work/secret.dab"
printf '[s]\n@include "../secret.dab"\n' >"$work/mod/up.ini"
printf '{"s": {@insert "../secret.dab"}}\n' >"$work/mod/up.json"
while IFS='|' read -r file path; do
  expect 0 "7" "" -- get "$work/mod/$file" "$path"
  expect 2 "" "secret.dab\) is outside the folder .*mod and is not read" -- --sandbox "$work/mod" get "$work/mod/$file" "$path"
done <<'CASES'
up.ini|secret
up.json|s.secret
CASES

# Files nobody could read in reasonable time or memory fail with the bound they hit, fast.
deep=$(printf 'a%.0s.' $(seq 60000))a
printf '[%s]\nk = 1\n' "$deep" >"$work/deep.ini"
printf '%s = 1\n' "$deep" >"$work/deepkey.ini"
expect 1 "" "The nesting is too deep. Maximum is 256 on line .*deep.ini:1" -- check "$work/deep.ini"
expect 1 "" "The nesting is too deep. Maximum is 256 on line .*deepkey.ini:1" -- check "$work/deepkey.ini"
# A tree as tall as two paths make: a path past the bound does not reach its bottom.
half=$(printf 'a.%.0s' $(seq 149))a
printf '[%s]\n%s = 1\n' "$half" "$half" >"$work/tall.ini"
expect 1 "" "^$half.$half: Bad address or variable" -- get "$work/tall.ini" "$half.$half"
for i in $(seq 0 29); do
  printf '[l @insert "f%d.dab" ]\n[r @insert "f%d.dab" ]\n' $((i + 1)) $((i + 1)) >"$work/f$i.dab"
done
printf 'x = 1\n' >"$work/f30.dab"
expect 1 "" "one load opens at most 1024 files" -- check "$work/f0.dab"

# Computed reals read back with the same text and the same value.
printf 'v = 0.5+0.5\nw = 20/3.\n' >"$work/computed.dab"
"$orbconf" dump "$work/computed.dab" >"$work/computed2.dab" 2>"$work/err" || fail "dump of computed.dab failed: $(cat "$work/err")"
for file in computed computed2; do
  expect 0 "1" "" -- get "$work/$file.dab" v
  expect 0 "6.66667" "" -- get "$work/$file.dab" w
  expect 0 "6.666666666666667" "" -- get --double "$work/$file.dab" w
done

[[ $failures == 0 ]] && echo "orbconf formats: all checks passed"
exit $((failures > 0))
