#!/usr/bin/env bash
# orbconf check --game on the game's own data (no problem, status 0), then on copies of it
# with one fault each: every folder here holds the files that replace or join the data's and
# the exact lines expected; the status is then 1.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
data="$(cd "$here/../.." && pwd)"
source "$here/../e2e/lib/orbconf.sh" "$1"

# run DIR STATUS EXPECTED-FILE
run() {
  local dir="$1" status="$2" expected="$3"
  "$orbconf" check --game "$dir" >"$work/out" 2>"$work/err"
  local got=$?
  [[ $got == "$status" ]] || fail "check --game $dir exited $got, expected $status"
  diff -u "$expected" "$work/out" >&2 || fail "check --game $dir printed other lines"
  [[ ! -s "$work/err" ]] || fail "check --game $dir wrote on standard error: $(cat "$work/err")"
}

: >"$work/none"
run "$data" 0 "$work/none"

for case in "$here"/*/; do
  name="$(basename "$case")"
  copy="$work/$name"
  mkdir -p "$copy"
  cp -rL "$data/res" "$copy/res"
  cp -r "$case/res/." "$copy/res/"
  run "$copy" 1 "$case/expected"
done

# Bad usage: a directory without res/, two directories.
"$orbconf" check --game "$work/none" >/dev/null 2>&1
[[ $? == 2 ]] || fail "check --game on a directory without res/ is not bad usage"
"$orbconf" check --game "$data" "$data" >/dev/null 2>&1
[[ $? == 2 ]] || fail "check --game with two directories is not bad usage"

(( failures == 0 )) || { echo "$failures check(s) failed" >&2; exit 1; }
