#!/usr/bin/env bash
# The real game on a virtual display of its own: a centred 1280x720 window titled "test" showing a
# black frame, Escape ending it with status 0 within a second, and without any display one clear
# line on standard error and a failure status.
set -euo pipefail
bin=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

orb() { exec "$bin/orb"; }

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  rm -rf "$work"
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  return 0
}
trap cleanup EXIT

# Without a display.
rc=0
(unset DISPLAY; orb) >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -ne 0 ] || fail "without a display orb exited with status 0"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "without a display, expected one line on stderr, got: $(cat "$work/err")"
grep -q "display" "$work/err" || fail "the line does not say what is missing: $(cat "$work/err")"

# With a display of our own, so that no other window takes the keyboard.
start_display >/dev/null
trap cleanup EXIT
orb >"$work/out" 2>"$work/err" &
pid=$!
win=$(timeout 20 xdotool search --sync --onlyvisible --name '^test$' | head -n 1) ||
  fail "no window titled \"test\" appeared"
sleep 0.5
read -r screen_w screen_h < <(xdpyinfo | sed -n 's/ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')
eval "$(xdotool getwindowgeometry --shell "$win")"
[ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 720 ] || fail "window is ${WIDTH}x${HEIGHT}"
[ "$X" -eq $(((screen_w - 1280) / 2)) ] && [ "$Y" -eq $(((screen_h - 720) / 2)) ] ||
  fail "window at $X,$Y is not centred on ${screen_w}x${screen_h}"

import -window root "$work/shot.png"
# The menu's buttons sit at the bottom left and over the right third; between them the frame
# shows its opaque black.
brightest=$(convert "$work/shot.png" -crop "600x500+$((X + 150))+$((Y + 20))" -format '%[fx:maxima]' info:)
[ "$brightest" = "0" ] || fail "the frame is not black (brightest value $brightest)"

xdotool mousemove --window "$win" 640 360
# The window must be gone within a second (three for a build with the sanitizers, slower at
# everything); the process may take longer to exit then, as it checks for leaks.
limit=1000
ldd "$bin/orb" | grep -q libasan && limit=3000
start=$(date +%s%N)
xdotool key Escape
for _ in $(seq 120); do
  xdotool getwindowname "$win" >/dev/null 2>&1 || break
  sleep 0.025
done
elapsed=$((($(date +%s%N) - start) / 1000000))
[ "$elapsed" -le "$limit" ] || fail "the window was still there ${elapsed} ms after Escape"
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "orb still runs 10 s after Escape"
rc=0
wait "$pid" || rc=$?
pid=
[ "$rc" -eq 0 ] || fail "Escape ended orb with status $rc: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "unexpected lines on stderr: $(cat "$work/err")"
echo "ok: window ${WIDTH}x${HEIGHT} at $X,$Y, black frame, Escape closed it in ${elapsed} ms"
