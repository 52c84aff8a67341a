#!/usr/bin/env bash
# The game as a packager installs it: `cmake --install` into a scratch prefix puts orb, orbconf
# and the data under it, and the installed orb, started from /, finds its data and reaches the
# menu; so does the build tree's orb started from /. A data directory named by ORB_DATA_DIR
# that holds no data is one line on standard error and a failure status.
# Usage: install.sh BIN_DIR (the build tree's bin/).
set -euo pipefail

bin=$(cd "${1:?usage: install.sh BIN_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib.sh"

source "$root/tests/e2e/lib/game.sh"

fail() { echo "install.sh: $*" >&2; exit 1; }

prefix=$work/prefix
cmake --install "$bin/.." --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"
for f in bin/orb bin/orbconf share/orb/res/font.png share/orb/res/ships/testShip.dab; do
  [ -e "$prefix/$f" ] || fail "$f was not installed"
done
(cd / && "$prefix/bin/orbconf" check "$prefix/share/orb/res/ships/testShip.dab") ||
  fail "the installed orbconf cannot read the installed ship"

# A misnamed data directory stops the game before it opens anything.
rc=0
(cd / && ORB_DATA_DIR=$work/nowhere LD_PRELOAD=$orb_preload "$prefix/bin/orb") \
  >"$work/out" 2>"$work/err" || rc=$?
[ "$rc" -ne 0 ] || fail "with ORB_DATA_DIR naming no data the game exited with status 0"
[ "$(wc -l <"$work/err")" -eq 1 ] && grep -q ORB_DATA_DIR "$work/err" ||
  fail "expected one line naming ORB_DATA_DIR, got: $(cat "$work/err")"

start_display >/dev/null
trap cleanup EXIT

# reaches_menu PROGRAM: started from /, its window shows the white Play button of the menu.
reaches_menu() {
  (cd / && exec env -u ORB_DATA_DIR LD_PRELOAD="$orb_preload" "$1") >"$work/out" 2>"$work/err" &
  game_pid=$!
  local window
  window=$(timeout 20 xdotool search --sync --name '^test$' | head -n 1) ||
    fail "$1: no window titled test"
  local seen=
  for _ in $(seq 120); do
    kill -0 "$game_pid" 2>/dev/null || fail "$1 stopped: $(cat "$work/err")"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    import -window root -crop "1x1+$((X + 12))+$((Y + 582))" +repage "$work/play.png"
    if [ "$(convert "$work/play.png" -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:)" = 255,255,255 ]; then
      seen=1
      break
    fi
    sleep 0.25
  done
  [ -n "$seen" ] || fail "$1 never showed the menu's Play button"
  xdotool mousemove --window "$window" 500 300 key Escape
  for _ in $(seq 100); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "$1: Escape did not quit"
  local status=0
  wait "$game_pid" || status=$?
  game_pid=
  [ "$status" = 0 ] || fail "$1 exited with status $status"
}

reaches_menu "$prefix/bin/orb"
reaches_menu "$bin/orb"
echo "install.sh: installed and build-tree games reach the menu from /"
