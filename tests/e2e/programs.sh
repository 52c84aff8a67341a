#!/usr/bin/env bash
# Computed values and Rivode functions through orbconf, as a modder writes them: operators,
# casts and built-ins, functions in data files and in ".dabfun" files, nested calls, text
# blocks with inserted values, loops that build nodes, and the reports of what fails.
set -uo pipefail
source "$(dirname "$0")/lib/orbconf.sh" "$1"

cat >"$work/f.dab" <<'DAB'
f(int x) = [Function Return x * 2]
y = f(3)
DAB
expect 0 "6" "" -- get --int "$work/f.dab" y

cat >"$work/mod.dab" <<'DAB'
' A weapon a modder tunes with formulas and small programs.
[Weapon
  level = 3
  damage = 10 + level * 2.5
  name = "Gun mk" # string(level)
  heavy = damage > 15 ? 1 : 0
  rate = int(60 / level)
  label = [Text($) $(name) deals $(damage)]
]
clamp(real v, real low = 0, real high = 100) = [Function
  If v < low Then Return low
  If v > high Then Return high
  Return v
]
scale(real v, real by = 2) = clamp(v * by)
power = scale(Weapon.damage, by = 10)
safe = clamp(Weapon.damage, high = 12)
fill(int n) = [Function
  int i
  For i = 0 To i < n Step i += 1
    Build [].made[i], i * i
  EndFor
  Return NbrCases([].made)
]
count = fill(4)
fact(int n) = [Function
  If n <= 1 Then Return 1
  Return n * fact(n - 1)
]
big = fact(12)
forever(int n) = [Function Return forever(n + 1)]
loops = forever(0)
bad = "a" # 1
DAB
expect 0 "17.5" "" -- get --double "$work/mod.dab" Weapon.damage
expect 0 "Gun mk3" "" -- get "$work/mod.dab" Weapon.name
expect 0 "1" "" -- get --int "$work/mod.dab" Weapon.heavy
expect 0 "20" "" -- get --int "$work/mod.dab" Weapon.rate
expect 0 "Gun mk3 deals 17.5" "" -- get "$work/mod.dab" Weapon.label
expect 0 "100" "" -- get --double "$work/mod.dab" power
expect 0 "12" "" -- get --double "$work/mod.dab" safe
expect 0 "4" "" -- get --int "$work/mod.dab" count
expect 0 "479001600" "" -- get --int "$work/mod.dab" big
expect 1 "" "^loops: Bad address or variable$" -- get --int "$work/mod.dab" loops
expect 1 "" "Type mismatch" -- get "$work/mod.dab" bad

cat >"$work/twice.dabfun" <<'DAB'
(int v)
int r = 0
r = v * 2
"twice ", r
Return r
DAB
expect 0 "" "" -- check "$work/twice.dabfun"
printf '(int v)\nIf v\n Return 1\n' >"$work/broken.dabfun"
expect 1 "" "EndIf or Else/Else If was expected" -- check "$work/broken.dabfun"

cat >"$work/print.dab" <<'DAB'
hello(string who) = [Function
  "hello ", who
  !"to stderr"
  Return 1
]
x = hello("modder")
DAB
expect 0 "hello modder
1" "to stderr" -- get --int "$work/print.dab" x

cat >"$work/broken.dab" <<'DAB'
f(int x) = [Function
  While x
    x -= 1
]
DAB
expect 2 "" "Syntax error encountered" -- get "$work/broken.dab" f
expect 1 "" "EndWhile or WEnd was expected on line .*broken.dab:4" -- check "$work/broken.dab"

if ((failures > 0)); then
  echo "$failures failure(s)" >&2
  exit 1
fi
echo "programs: all checks passed"
