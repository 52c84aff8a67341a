# What the scripts that drive the game share, sourced after scripts/lib.sh: $orb_preload, a
# scratch directory in $work (which also holds the player's files), and cleanup, trapped on exit here and to be trapped again after
# start_display (which sets a trap of its own). cleanup ends the game in $game_pid, copies the
# screenshots to $ORB_E2E_KEEP when that is set, and stops the display.

# Libraries preloaded for the sanitizer run are meant for the game, not for the X tools.
orb_preload=${LD_PRELOAD:-}
unset LD_PRELOAD

work=$(mktemp -d)
# The player's settings and scores go to the scratch directory, never to the home of whoever
# runs the tests.
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
game_pid=
cleanup() {
  if [ -n "$game_pid" ]; then kill "$game_pid" 2>/dev/null || true; fi
  if [ -n "${ORB_E2E_KEEP:-}" ]; then cp "$work"/*.png "$ORB_E2E_KEEP"/ 2>/dev/null || true; fi
  rm -rf "$work"
  if [ -n "${xvfb_pid:-}" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
