#!/usr/bin/env bash
# The real game on a virtual display of its own: a centred 1280x720 window titled "test" whose
# first drawn frame shows the menu over opaque black, Escape closing the window and ending the
# game with status 0, and without any display one clear line on standard error and a failure
# status. Every step waits on what it can see, with limits generous enough for a sanitized
# build on a loaded machine.
set -euo pipefail
bin=$1
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib.sh"
source "$root/tests/e2e/lib/game.sh"

fail() { echo "FAIL: $*" >&2; exit 1; }

# until LIMIT_SECONDS WHAT COMMAND...: retries COMMAND every 0.1 s until it succeeds.
until_true() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    [ -z "$game_pid" ] || kill -0 "$game_pid" 2>/dev/null || fail "the game stopped before $what"
    [ "$SECONDS" -lt "$deadline" ] || fail "gave up after $limit s waiting for $what"
    sleep 0.1
  done
}

# Without a display.
rc=0
(unset DISPLAY; LD_PRELOAD=$orb_preload exec "$bin/orb") >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -ne 0 ] || fail "without a display orb exited with status 0"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "without a display, expected one line on stderr, got: $(cat "$work/err")"
grep -q "display" "$work/err" || fail "the line does not say what is missing: $(cat "$work/err")"

# With a display of our own, so that no other window takes the keyboard.
start_display >/dev/null
trap cleanup EXIT
LD_PRELOAD=$orb_preload "$bin/orb" >"$work/out" 2>"$work/err" &
game_pid=$!
win=$(timeout 120 xdotool search --sync --onlyvisible --name '^test$' | head -n 1) ||
  fail "no window titled \"test\" appeared"
read -r screen_w screen_h < <(xdpyinfo | sed -n 's/ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p')

# The window is placed once it is mapped: wait until it sits where it belongs.
centred() {
  eval "$(xdotool getwindowgeometry --shell "$win")"
  [ "$WIDTH" -eq 1280 ] && [ "$HEIGHT" -eq 720 ] &&
    [ "$X" -eq $(((screen_w - 1280) / 2)) ] && [ "$Y" -eq $(((screen_h - 720) / 2)) ]
}
deadline=$((SECONDS + 60))
until centred; do
  kill -0 "$game_pid" 2>/dev/null || fail "the game stopped before its window was placed"
  [ "$SECONDS" -lt "$deadline" ] ||
    fail "after 60 s the window is ${WIDTH}x${HEIGHT} at $X,$Y, not centred on ${screen_w}x${screen_h}"
  sleep 0.1
done

# A window shows black before anything is drawn in it, so the black is checked on a frame that
# was drawn: one where the Play button's white outline shows at the bottom left. Between the
# menu's texts (top left), its buttons (bottom left) and the key panel (right third), the
# frame shows its opaque black.
drawn() {
  import -window root -crop "1280x720+$X+$Y" +repage "$work/shot.png"
  [ "$(convert "$work/shot.png" -format '%[fx:int(255*p{12,582}.r)],%[fx:int(255*p{12,582}.g)],%[fx:int(255*p{12,582}.b)]' info:)" = 255,255,255 ]
}
until_true 180 "the first drawn frame of the menu" drawn
brightest=$(convert "$work/shot.png" -crop "650x200+150+345" -format '%[fx:maxima]' info:)
[ "$brightest" = "0" ] || fail "the frame is not black (brightest value $brightest)"

xdotool mousemove --window "$win" 640 360
start=$(date +%s%N)
xdotool key Escape
gone() { ! xdotool getwindowname "$win" >/dev/null 2>&1; }
until_true 120 "the window to close after Escape" gone
elapsed=$((($(date +%s%N) - start) / 1000000))
# A sanitized game checks its whole heap for leaks on the way out: allow it two minutes.
ended() { ! kill -0 "$game_pid" 2>/dev/null; }
deadline=$((SECONDS + 120))
until ended; do
  [ "$SECONDS" -lt "$deadline" ] || fail "orb still runs 120 s after its window closed"
  sleep 0.1
done
rc=0
wait "$game_pid" || rc=$?
game_pid=
[ "$rc" -eq 0 ] || fail "Escape ended orb with status $rc: $(cat "$work/err")"
[ ! -s "$work/err" ] || fail "unexpected lines on stderr: $(cat "$work/err")"
echo "ok: window ${WIDTH}x${HEIGHT} at $X,$Y, black drawn frame, Escape closed it in ${elapsed} ms"
