#!/usr/bin/env bash
# The menu screen as a new player meets it: the game starts on the menu, shows its title, the
# scores kept from earlier games, the Play and Option buttons and the key reference in the right
# third where the layout puts them, keeps the screen as it is when the right third is clicked,
# opens and closes the option screen, starts a game when the Play button is clicked (on its very
# corner, while a click one pixel beside it does nothing), and quits on Escape.
# Usage: menu.sh BIN_DIR (run from the repository root). The game gets a virtual display of its
# own, so that no other window titled "test" can cover it or be taken for it.
set -euo pipefail

bin=${1:?usage: menu.sh BIN_DIR}
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib.sh"

source "$root/tests/e2e/lib/game.sh"

fail() { echo "menu.sh: $*" >&2; exit 1; }

start_display >/dev/null
trap cleanup EXIT
# Scores of earlier games: the menu shows them.
mkdir -p "$XDG_DATA_HOME/orb"
printf 'best = 123456789\nlast = 42\n' >"$XDG_DATA_HOME/orb/scores.dab"
LD_PRELOAD=$orb_preload "$bin/orb" >"$work/out" 2>"$work/err" &
game_pid=$!

window=$(timeout 20 xdotool search --sync --name '^test$' | head -n 1) || fail "no window titled test"
# locate: the window's size and place. The game centres its window itself just after opening
# it, so the place is read again until the first frame shows.
locate() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  [ "$WIDTH" = 1280 ] && [ "$HEIGHT" = 720 ] || fail "window is ${WIDTH}x${HEIGHT}, not 1280x720"
  origin_x=$X
  origin_y=$Y
}
locate

# shot NAME: the window's contents as work/NAME.png, once two frames in a row agree.
shot() {
  local previous="$work/$1.prev.png"
  for _ in $(seq 40); do
    import -window root -crop "1280x720+${origin_x}+${origin_y}" +repage "$work/$1.png"
    if [ -f "$previous" ] && [ "$(compare -metric AE "$previous" "$work/$1.png" null: 2>&1)" = 0 ]; then
      return 0
    fi
    cp "$work/$1.png" "$previous"
    sleep 0.25
  done
  fail "the screen never settled"
}

# colour NAME X Y: "r,g,b" of one pixel of a shot.
colour() {
  convert "$work/$1.png" -format '%[fx:int(255*p{'"$2,$3"'}.r)],%[fx:int(255*p{'"$2,$3"'}.g)],%[fx:int(255*p{'"$2,$3"'}.b)]' info:
}

expect_colour() {
  local got
  got=$(colour "$1" "$2" "$3")
  [ "$got" = "$4" ] || fail "$5: pixel ($2, $3) of $1 is $got, expected $4"
}

# Park the pointer on empty space so that no button shows its hover picture.
xdotool mousemove --window "$window" 500 300
# The window shows nothing of the game until it has loaded its sounds and drawn a first frame.
for _ in $(seq 120); do
  locate
  shot menu
  [ "$(colour menu 12 582)" = 255,255,255 ] && break
  sleep 0.25
done
expect_colour menu 12 582 255,255,255 "play button"
expect_colour menu 108 628 255,255,255 "play button, bottom-right"
expect_colour menu 12 657 255,255,255 "option button"
expect_colour menu 856 300 255,210,31 "the right third's frame"
expect_colour menu 856 5 255,210,31 "the right third's frame, top left"
expect_colour menu 500 300 0,0,0 "empty space"
expect_colour menu 850 300 0,0,0 "left of the shop"
expect_colour menu 5 600 0,0,0 "left of the play button"
expect_colour menu 400 690 0,0,0 "hidden navigation bar"

# ink NAME X Y W H: the bounding box (WxH+X+Y, relative to the area) of the white glyph pixels of
# an area of a shot.
ink() {
  convert "$work/$1.png" -crop "${4}x${5}+${2}+${3}" +repage -threshold 90% -format '%@' info:
}
# The title, eight times the font, and the key reference are written.
title=$(ink menu 150 40 300 130)
[ "${title%%x*}" -ge 200 ] || fail "no title on the menu (ink $title)"
keys=$(ink menu 865 80 400 360)
[ "${keys%%x*}" -ge 300 ] || fail "no key reference in the right third (ink $keys)"
# The kept scores: "Last game: 42" is shorter than "No game played yet", "Best score: 123456789"
# longer than "No best score yet" (20 pixels a letter).
last=$(ink menu 150 265 700 32)
best=$(ink menu 150 297 700 32)
[ "${last%%x*}" -le 270 ] || fail "the last score is not the kept one (ink $last)"
[ "${best%%x*}" -ge 400 ] || fail "the best score is not the kept one (ink $best)"

# The captions: white glyphs with black outlines over the white buttons.
for caption in "10,590" "10,665"; do
  dark=$(convert "$work/menu.png" -crop "100x30+${caption}" +repage -threshold 50% \
    -format '%[fx:int(100*(1-mean))]' info:)
  [ "$dark" -ge 5 ] || fail "caption at $caption shows no glyph strokes ($dark% dark)"
done

xdotool mousemove --window "$window" 1000 300 click 1
xdotool mousemove --window "$window" 500 300
shot after_shop
diff=$(compare -metric AE "$work/menu.png" "$work/after_shop.png" null: 2>&1)
[ "$diff" = 0 ] || fail "clicking the right third changed $diff pixels of the menu"
kill -0 "$game_pid" 2>/dev/null || fail "the game stopped after clicking the right third"

# Option opens the option screen over the middle of the menu; its Close button closes it.
xdotool mousemove --window "$window" 50 680 click 1
xdotool mousemove --window "$window" 500 300
shot option
[ "$(colour option 500 450)" != 0,0,0 ] || fail "clicking Option showed no option screen"
xdotool mousemove --window "$window" 740 350 click 1
xdotool mousemove --window "$window" 500 300
shot after_option
diff=$(compare -metric AE "$work/menu.png" "$work/after_option.png" null: 2>&1)
[ "$diff" = 0 ] || fail "closing the option screen left $diff pixels changed"

# A click reaches a button: one pixel right of the Play button nothing happens; on its
# bottom-right corner (the edges belong to the button) the game starts and the menu goes.
xdotool mousemove --window "$window" 111 630 click 1
xdotool mousemove --window "$window" 500 300
shot after_beside_play
diff=$(compare -metric AE "$work/menu.png" "$work/after_beside_play.png" null: 2>&1 || true)
[ "$diff" = 0 ] || fail "clicking beside the play button changed $diff pixels of the menu"
xdotool mousemove --window "$window" 110 630 click 1
xdotool mousemove --window "$window" 500 300
# Building the world takes a while on a loaded machine, screenshots too: wait up to three
# minutes of wall time, however long each look takes.
deadline=$((SECONDS + 180))
while [ "$SECONDS" -lt "$deadline" ]; do
  import -window root -crop "1280x720+${origin_x}+${origin_y}" +repage "$work/game.png"
  [ "$(colour game 12 582)" != 255,255,255 ] && [ "$(colour game 856 300)" != 255,210,31 ] &&
    grep -q '^ship load $' "$work/out" && break
  kill -0 "$game_pid" 2>/dev/null || fail "the game stopped after clicking play"
  sleep 0.25
done
[ "$(colour game 12 582)" != 255,255,255 ] || fail "the play button is still shown after clicking it"
[ "$(colour game 856 300)" != 255,210,31 ] || fail "the right third is still shown after clicking play"
grep -q '^ship load $' "$work/out" || fail "clicking play built no world"

xdotool mousemove --window "$window" 500 300 key Escape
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
echo "menu.sh: menu shown with its title, kept scores and keys, the option screen opened and closed, clicks beside buttons kept the screen, Play started a game, Escape quit"
