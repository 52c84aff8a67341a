# Shared by the scripts: configure and build one tree, and keep a virtual X display running.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# configure DIR [cmake options...]
configure() {
  local dir=$1; shift
  local gen=()
  command -v ninja >/dev/null && [ ! -f "$root/$dir/CMakeCache.txt" ] && gen=(-G Ninja)
  cmake -S "$root" -B "$root/$dir" "${gen[@]}" "$@" >/dev/null
}

# build DIR [cmake options...]: configure, then build everything.
build() {
  configure "$@"
  cmake --build "$root/$1" -j "$jobs"
}

# configure_fuzz DIR: the libFuzzer harnesses alone, with clang, without the game. With the
# suites off they still register one replay of their seeds each (ctest label "fuzz").
configure_fuzz() {
  CC=clang CXX=clang++ configure "$1" -DORB_FUZZ=ON -DORB_GAME=OFF -DORB_TESTS=OFF \
    -DORB_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
}

# Starts Xvfb on a free display number and exports DISPLAY; fails when it cannot start.
start_display() {
  local n
  for n in $(seq 90 120); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 50); do
      if DISPLAY=":$n" xdpyinfo >/dev/null 2>&1; then
        export DISPLAY=":$n"
        trap 'kill $xvfb_pid 2>/dev/null' EXIT
        return 0
      fi
      kill -0 $xvfb_pid 2>/dev/null || break
      sleep 0.2
    done
    kill $xvfb_pid 2>/dev/null
  done
  echo "could not start the virtual X display (Xvfb)" >&2
  return 1
}
