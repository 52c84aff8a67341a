#!/usr/bin/env bash
# The real game under a virtual display, flown by the scripted player for MINUTES (30 by
# default): games in a row, each ended by the pilot after a third of MINUTES of game time (so
# that a second game starts in time even when a loaded machine runs the game slower than real
# time), each a delivery after another with a rock shot now and then. Resident memory is sampled
# once a minute from the first game's start. Passes when every sample after the first minute
# stays within 5 % of the minute-1 sample (the later games included, so each world's memory came
# back) and a second game did start. Not part of the test suite: it takes the whole MINUTES.
# Usage: bench/ingame/soak.sh BIN_DIR [MINUTES [SEED]]   (run from the repository root)
set -euo pipefail

bin=${1:?usage: soak.sh BIN_DIR [MINUTES [SEED]]}
minutes=${2:-30}
seed=${3:-1}
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib.sh"
source "$root/tests/e2e/lib/game.sh"

[ "$minutes" -ge 6 ] || { echo "soak.sh: MINUTES must be 6 or more (two games)" >&2; exit 2; }

fail() {
  echo "soak.sh: $*" >&2
  tail -n 5 "$work/err" >&2 || true
  exit 1
}

start_display >/dev/null
trap cleanup EXIT
LD_PRELOAD=$orb_preload "$bin/orb" --seed "$seed" --autoplay=$((minutes / 3)) \
  >"$work/out" 2>"$work/err" &
game_pid=$!

games() { grep -c '^ship load ' "$work/out" || true; }
rss() { awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null; }

# The first world is built when the pilot presses Play, a few seconds after the window opens.
deadline=$((SECONDS + 180))
until [ "$(games)" -ge 1 ]; do
  kill -0 "$game_pid" 2>/dev/null || fail "the game stopped before its first world"
  [ "$SECONDS" -lt "$deadline" ] || fail "no world after three minutes"
  sleep 0.2
done

start=$SECONDS
samples=()
echo "minute rss_kB games"
for ((m = 0; m <= minutes; ++m)); do
  while [ $((SECONDS - start)) -lt $((m * 60)) ]; do
    kill -0 "$game_pid" 2>/dev/null || fail "the game stopped at minute $m"
    sleep 1
  done
  r=$(rss)
  [ -n "$r" ] || fail "no resident size at minute $m"
  samples+=("$r")
  echo "$m $r $(games)"
done

[ "$(games)" -ge 2 ] || fail "the second game never started"
base=${samples[1]}
worst=0
for ((m = 1; m <= minutes; ++m)); do
  drift=$(((samples[m] - base) * 1000 / base))
  [ ${drift#-} -gt ${worst#-} ] && worst=$drift
done
echo "largest drift from minute 1: $((worst / 10)).$((${worst#-} % 10)) %"
[ ${worst#-} -lt 50 ] || fail "resident memory drifted by more than 5 %"
