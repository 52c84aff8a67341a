#!/usr/bin/env bash
# One game as a player meets it, with the world of seed 1: the menu, Play, the cockpit, the
# curtain and the weapon view, the turret turning the heading tape, a shot, back to navigation,
# a delivery changing the score, the ship turning the tape, and Escape. Every step waits on what
# it can see (pixels, lines on standard output) with generous limits, so that a loaded machine
# or a sanitized build only makes it slower.
# Usage: game.sh BIN_DIR (run from the repository root).
set -euo pipefail

bin=${1:?usage: game.sh BIN_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib.sh"

source "$root/tests/e2e/lib/game.sh"

fail() {
  echo "game.sh: $*" >&2
  echo "game.sh: the game's standard error ends with:" >&2
  tail -n 5 "$work/err" >&2 || true
  exit 1
}

# The game reads a shell's file at every shot. It plays on a copy of its data whose shells say
# so on standard output, as a mod may, so that each shot fired is a line to wait for.
mkdir "$work/data"
cp -R "$root/res" "$work/data/res"
for shell in "$work"/data/res/proj/*.dab; do
  sed -i 's/^\( *multiplier = \)\([0-9]*\)$/\1fired(\2)/' "$shell"
  grep -q 'fired(' "$shell" || fail "no multiplier to watch in $shell"
  printf 'fired(int m) = [Function "shot fired" Return m]\n' >>"$shell"
done

start_display >/dev/null
trap cleanup EXIT
ORB_DATA_DIR=$work/data LD_PRELOAD=$orb_preload "$bin/orb" --seed 1 >"$work/out" 2>"$work/err" &
game_pid=$!

alive() { kill -0 "$game_pid" 2>/dev/null || fail "the game stopped ($1)"; }

# until LIMIT_SECONDS WHAT COMMAND...: retries COMMAND every 0.1 s until it succeeds.
until_true() {
  local limit=$1 what=$2
  shift 2
  local deadline=$((SECONDS + limit))
  until "$@"; do
    alive "$what"
    [ "$SECONDS" -lt "$deadline" ] || fail "gave up waiting for $what"
    sleep 0.1
  done
}

window=$(timeout 60 xdotool search --sync --name '^test$' | head -n 1) || fail "no window titled test"
locate() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 720 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1280x720"
  origin_x=$X
  origin_y=$Y
}

# grab NAME [WxH+X+Y]: the window's contents (or a part of it, in window pixels) as NAME.png.
grab() {
  local area=${2:-1280x720+0+0}
  local size=${area%%+*} rest=${area#*+}
  local x=${rest%%+*} y=${rest#*+}
  import -window root -crop "${size}+$((origin_x + x))+$((origin_y + y))" +repage "$work/$1.png"
}

# rgb NAME X Y: "r,g,b" of one pixel of a grab.
rgb() {
  convert "$work/$1.png" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

differ() { [ "$(compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 || true)" != 0 ]; }

# reddish NAME X Y: a strong red, as the delivery button and the fire button are.
reddish() {
  local r g b
  IFS=, read -r r g b <<<"$(rgb "$1" "$2" "$3")"
  [ "$r" -ge 180 ] && [ "$g" -le 90 ] && [ "$b" -le 90 ]
}

# The world of a seed is rebuilt from the seed given, and the seed is the first line.
until_true 60 "the seed line" grep -qx 'seed 1' "$work/out"
[ "$(head -n 1 "$work/out")" = "seed 1" ] || fail "the first line is not the seed: $(head -n 1 "$work/out")"

# The menu, once its first frame shows (the window is centred just after it opens).
xdotool mousemove --window "$window" 500 300
menu_shown() { locate && grab menu && [ "$(rgb menu 12 582)" = 255,255,255 ]; }
until_true 180 "the menu" menu_shown

# Play: the navigation view, with the delivery button and the lubber line of the heading tape.
xdotool mousemove --window "$window" 50 600 click 1
xdotool mousemove --window "$window" 640 300
navigation_shown() {
  grab nav && reddish nav 725 705 && [ "$(rgb nav 641 20)" = 255,255,0 ] &&
    [ "$(rgb nav 12 582)" != 255,255,255 ]
}
until_true 180 "the navigation view after Play" navigation_shown
grep -q '^ship load $' "$work/out" || fail "no \"ship load \" line on standard output"

# The view-switch bar: the curtain closes over the panels on both sides (they turn black) with
# the lubber line still in the gap, then the weapon view shows its fire button.
xdotool mousemove --window "$window" 500 690 click 1
xdotool mousemove --window "$window" 640 300
curtain_shown() {
  grab curtain && [ "$(rgb curtain 1250 580)" = 0,0,0 ] && [ "$(rgb curtain 400 470)" = 0,0,0 ] &&
    [ "$(rgb curtain 641 20)" = 255,255,0 ]
}
until_true 60 "the curtain" curtain_shown
weapon_shown() { grab weapon && reddish weapon 1060 630 && [ "$(rgb weapon 1250 580)" != 0,0,0 ]; }
until_true 120 "the weapon view" weapon_shown

# The turret turns the tape: hold E until the tape has moved.
grab tape_before 1280x56+0+0
xdotool keydown e
tape_turned() { grab tape_after 1280x56+0+0 && differ tape_before tape_after; }
until_true 30 "the tape to turn with the turret" tape_turned
xdotool keyup e

# Fire: the shell is read for the shot; then back to the navigation view.
grep -q '^shot fired$' "$work/out" && fail "a shot was fired before the fire button was pressed"
xdotool mousemove --window "$window" 1080 650 click 1
xdotool mousemove --window "$window" 640 300
until_true 60 "the shot after the fire button" grep -qx 'shot fired' "$work/out"
xdotool mousemove --window "$window" 600 690 click 1
xdotool mousemove --window "$window" 640 300
until_true 120 "the navigation view again" navigation_shown

# A delivery from the starting point is far from the target: the score text changes.
score_steady() {
  grab score_a 240x30+0+55 && sleep 0.3 && grab score_b 240x30+0+55 && ! differ score_a score_b
}
until_true 30 "the score to hold still" score_steady
xdotool mousemove --window "$window" 800 600 click 1
xdotool mousemove --window "$window" 640 300
score_changed() { grab score_c 240x30+0+55 && differ score_a score_c; }
until_true 30 "the score text to change after the delivery" score_changed

# The ship turns the tape in the navigation view.
grab tape_before 1280x56+0+0
xdotool keydown e
until_true 30 "the tape to turn with the ship" tape_turned
xdotool keyup e

xdotool mousemove --window "$window" 640 300 key Escape
# A sanitized game checks its whole heap for leaks on the way out: allow it two minutes.
for _ in $(seq 1200); do
  kill -0 "$game_pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$game_pid" 2>/dev/null && fail "Escape did not quit"
status=0
wait "$game_pid" || status=$?
game_pid=
[ "$status" = 0 ] || fail "the game exited with status $status"
for line in 'seed 1' 'ship load ' 'ship weapon load start ' 'création 1280| 720'; do
  grep -qxF "$line" "$work/out" || fail "no \"$line\" line on standard output"
done
echo "game.sh: menu, Play, curtain, weapon view, turret, shot, delivery, turn and Escape seen"
