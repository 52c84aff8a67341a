# The harness of the scripts that run orbconf as a modder does, sourced with BIN_DIR as its
# argument: a scratch directory in $work, removed on exit, and checks that count their failures
# in $failures for the script's own summary.
orbconf="$1/orbconf"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect STATUS STDOUT STDERR-PATTERN -- ARGS...: runs orbconf and checks all three.
expect() {
  local status="$1" out="$2" err="$3"
  shift 4
  "$orbconf" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  [[ $got == "$status" ]] || fail "orbconf $* exited $got, expected $status"
  [[ "$(cat "$work/out")" == "$out" ]] || fail "orbconf $* printed '$(cat "$work/out")', expected '$out'"
  if [[ -z "$err" ]]; then
    [[ ! -s "$work/err" ]] || fail "orbconf $* wrote on standard error: $(cat "$work/err")"
  else
    grep -Eq -- "$err" "$work/err" || fail "orbconf $* standard error '$(cat "$work/err")' lacks /$err/"
  fi
}
