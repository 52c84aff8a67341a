#!/usr/bin/env bash
# orbconf as a modder runs it: check, get and dump on files outside the repository, exit
# statuses, what goes to standard output and what to standard error.
set -uo pipefail
source "$(dirname "$0")/lib/orbconf.sh" "$1"

cat >"$work/ship.dab" <<'DAB'
' a ship
[Ship
  weapon = "a.dab", "b.dab"
  mass = 2.9
  hex = 0x10
  word = "abc"
  on = true
]
copy = Ship.mass
DAB
printf '[Ship\n  mass = 1\n' >"$work/broken.dab"
printf 'a = 1\n\nb = = 2\n' >"$work/bad.dab"

# check
expect 0 "" "" -- check res/ships/*.dab res/*.dab
expect 1 "" "Syntax error encountered - .*dictionnary scope on line .*broken.dab:3" -- check "$work/ship.dab" "$work/broken.dab"
expect 1 "" "on line .*bad.dab:3" -- check "$work/bad.dab"
expect 1 "" "No such file or directory - 1 type, $work/none.dab file" -- check "$work/none.dab"
expect 1 "" "^FAILURE \[ressource,configuration\]\[[0-9]{16}\]" -- --complete check "$work/none.dab"
expect 0 "" "^LOG .*\[1 type, .*ship.dab file" -- --log --complete check "$work/ship.dab"
# Files that would block, never end, or include themselves fail with a report.
mkfifo "$work/fifo.dab"
printf '@include "self.dab"\n' >"$work/self.dab"
expect 1 "" "Invalid argument - 12 type, /dev/zero file" -- check /dev/zero
expect 1 "" "Invalid argument - 1 type, .*fifo.dab file" -- check "$work/fifo.dab"
expect 1 "" "Is a directory - 12 type, res file" -- check res
expect 1 "" "1 type, .*self.dab file, \(nil\) config -> \(nil\)" -- check "$work/self.dab"

# get
expect 0 "b.dab" "" -- get "$work/ship.dab" "Ship.weapon[1]"
expect 0 "b.dab" "" -- get "$work/ship.dab" "Ship.weapon[-1]"
expect 0 "0x10" "" -- get "$work/ship.dab" Ship.hex
expect 0 "16" "" -- get --int "$work/ship.dab" Ship.hex
expect 0 "2" "" -- get --int "$work/ship.dab" Ship.mass
expect 0 "2.8999999999999999" "" -- get --double "$work/ship.dab" Ship.mass
expect 0 "2.8999999999999999" "" -- get --double "$work/ship.dab" copy
expect 0 "true" "" -- get --bool "$work/ship.dab" Ship.on
expect 0 "2" "" -- get --cases "$work/ship.dab" Ship.weapon
expect 0 "-1" "" -- get --cases "$work/ship.dab" Ship.nothing
expect 0 "$work/ship.dab:4" "" -- get --where "$work/ship.dab" Ship.mass
expect 0 "$work/ship.dab:3" "" -- get --where "$work/ship.dab" "Ship.weapon[1]"
expect 1 "" "^Ship.nothing: Cannot find requested element$" -- get --where "$work/ship.dab" Ship.nothing
expect 1 "" "^Ship.weapon\[2\]: Cannot find requested element$" -- get "$work/ship.dab" "Ship.weapon[2]"
expect 1 "" "Type mismatch" -- get --int "$work/ship.dab" Ship.word
expect 1 "" "^%s%n%s%n: Container is empty" -- get "$work/ship.dab" "%s%n%s%n"
expect 2 "" "No such file or directory" -- get "$work/none.dab" Ship
expect 2 "" "usage" -- get --float "$work/ship.dab" Ship

# dump reads back the same
for file in "$work/ship.dab" $(find res -name "*.dab"); do
  "$orbconf" dump "$file" >"$work/dump.dab" 2>"$work/err" || fail "dump $file: $(cat "$work/err")"
  expect 0 "" "" -- check "$work/dump.dab"
done
"$orbconf" dump "$work/ship.dab" >"$work/dump.dab"
expect 0 "2.8999999999999999" "" -- get --double "$work/dump.dab" copy
expect 0 "b.dab" "" -- get "$work/dump.dab" "Ship.weapon[1]"
expect 0 "0x10" "" -- get "$work/dump.dab" Ship.hex
expect 2 "" "No such file" -- dump "$work/none.dab"

# Each shape, dumped, reads back with the same value at its path: "code|path|value".
while IFS='|' read -r code path value; do
  printf '%s\n' "$code" >"$work/shape.dab"
  "$orbconf" dump "$work/shape.dab" >"$work/dump.dab" 2>"$work/err" || fail "dump of '$code': $(cat "$work/err")"
  expect 0 "$value" "" -- get "$work/dump.dab" "$path"
done <<'CASES'
= [Text a (5) b]|.|a 5 b
l = {[= [Text a (5) b]]}|l[0]|a 5 b
l = {{inner 1, 2}}|l.inner[1]|2
l = {{= 5 1, 2}}|l[0]|5
[s = 3 a = 1] t = s|t|3
CASES
printf '[s a = 1]\nt = s\n' >"$work/lone.dab"
"$orbconf" dump "$work/lone.dab" >"$work/dump.dab"
grep -qx "t = s" "$work/dump.dab" || fail "lone address not written back as the address: $(cat "$work/dump.dab")"
# A value it cannot write: exit 1, the node named, nothing invented in its place.
printf 'a = 1\nx = nowhere + 1\n' >"$work/uncomputable.dab"
expect 1 "a = 1
[x
]" "x node, value that cannot be computed" -- dump "$work/uncomputable.dab"

# A mod overrides its base, whatever the line ends: dump then get.
for end in '\n' '\r\n' '\r'; do
  printf "#!/usr/bin/env orb${end}desc = [Text A long description] ' long${end}weapons = 1, 2${end}" >"$work/base.dab"
  printf "@include \"$work/base.dab\"${end}desc = \"Short\"${end}weapons = {}${end}" >"$work/mod.dab"
  "$orbconf" dump "$work/mod.dab" >"$work/dump.dab" || fail "dump of the mod"
  for file in "$work/mod.dab" "$work/dump.dab"; do
    expect 0 "Short" "" -- get "$file" desc
    expect 0 "0" "" -- get --cases "$file" weapons
  done
done
expect 2 "" "usage" -- frobnicate

# Files someone else wrote: includes are read where they point, unless --sandbox names the one
# folder they may read; then no include leaves it, by "..", by a link or by an absolute name.
mkdir "$work/mod" "$work/private"
printf 'secret = 7\n' >"$work/private/secret.dab"
ln -s "$work/private/secret.dab" "$work/mod/link.dab"
printf '@include "../private/secret.dab"\n' >"$work/mod/up.dab"
printf '@include "link.dab"\n' >"$work/mod/linked.dab"
printf '[p @insert txt "%s" ]\n' "$work/private/secret.dab" >"$work/mod/absolute.dab"
printf '@include "fine.dab"\n' >"$work/mod/main.dab"
printf 'x = 1\n' >"$work/mod/fine.dab"
mod=$(cd "$work/mod" && pwd -P)
private=$(cd "$work/private" && pwd -P)
for file in up linked absolute; do
  expect 0 "" "" -- check "$work/mod/$file.dab"
  expect 1 "" "$private/secret.dab\)? is outside the folder $mod and is not read" -- --sandbox "$work/mod" check "$work/mod/$file.dab"
  expect 2 "" "$work/mod/$file.dab: Operation not permitted" -- --sandbox "$work/mod" get "$work/mod/$file.dab" secret
done
expect 0 "7" "" -- get "$work/mod/up.dab" secret
expect 0 "1" "" -- --sandbox "$work/mod" get "$work/mod/main.dab" x
expect 1 "" "is outside the folder $mod and is not read" -- --sandbox "$work/mod" check "$work/private/secret.dab"
expect 2 "" "^orbconf: --sandbox $work/none: No such file or directory$" -- --sandbox "$work/none" check "$work/mod/main.dab"
expect 2 "" "\[--sandbox DIR\] check FILE" -- --sandbox

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "orbconf: all checks passed"
