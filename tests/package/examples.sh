#!/usr/bin/env bash
# The configuration library as another program gets it: `cmake --install` of a build tree into
# a scratch prefix gives the header, the library, its CMake package and its pkg-config file,
# and nothing of the library's inside. The programs of examples/ are built against that prefix
# alone (their own CMake projects with find_package, and the C one once more through
# pkg-config), run on the example data, and print what the data holds. A shared library shows
# exactly the functions its header declares.
# Usage: examples.sh BUILD_DIR
set -euo pipefail

build=$(cd "${1:?usage: examples.sh BUILD_DIR}" && pwd)
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log"

headers=$(cd "$prefix/include" && find . -type f | sort)
[ "$headers" = "./config/configuration.h" ] || fail "installed headers: $headers"
package=$(find "$prefix" -name OrbConfigConfig.cmake)
pc=$(find "$prefix" -name orbconfig.pc)
[ -n "$package" ] || fail "no OrbConfigConfig.cmake installed"
[ -n "$pc" ] || fail "no orbconfig.pc installed"
shared=$(find "$prefix" -name 'liborbconfig.so.*' -type f)
static=$(find "$prefix" -name liborbconfig.a)
[ -n "$shared$static" ] || fail "no liborbconfig installed"

# What the library is asked for is declared in its header: the names starting with bunny_ or
# gl_bunny_ that remain once the header is preprocessed (comments gone).
if [ -n "$shared" ]; then
  cc -E -I"$prefix/include" -x c "$prefix/include/config/configuration.h" |
    grep -oE '\b(gl_)?bunny_[A-Za-z0-9_]+' | sort -u >"$work/declared"
  nm -D --defined-only "$shared" | awk '{print $3}' | sort -u >"$work/exported"
  diff "$work/declared" "$work/exported" >"$work/symbols.diff" ||
    fail "exported symbols differ from the header's (< header only, > library only):
$(cat "$work/symbols.diff")"
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
flags="-Wall -Wextra -Werror"
data=$root/examples/data

cat >"$work/expected_c" <<'OUT'
Courier: mass 2.5, damage 17.5, heavy
  weapon laser.dab
  weapon rocket.dab
window "Orb" 1280x720, volume 0.8, keys Z Q S D
OUT
# The C++ one also sets the volume and writes the settings back out in Rivode.
cat >"$work/expected_cpp" <<'OUT'
Courier deals 17.5 with laser.dab rocket.dab
keys = {
  "Z",
  "Q",
  "S",
  "D"
}
volume = 0.5
[window
  height = 720
  title = "Orb"
  width = 1280
]
OUT

# example NAME: configures, builds and runs examples/NAME against the prefix.
example() {
  local name=$1
  cmake -S "$root/examples/$name" -B "$work/$name" "${generator[@]}" \
    -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    >"$work/$name.log" 2>&1 && cmake --build "$work/$name" >>"$work/$name.log" 2>&1 ||
    { fail "examples/$name does not build against the installed package:
$(tail -n 20 "$work/$name.log")"; return; }
  "$work/$name/read_$name" "$data/ship.dab" "$data/settings.json" >"$work/out_$name" ||
    fail "read_$name failed"
}

example c
diff "$work/expected_c" "$work/out_c" || fail "read_c printed something else"
# A broken ship is named with its line on the error channel, and the failure in words.
printf '[Ship\n  name = "Courier"\n  mass = = 2.5\n]\n' >"$work/broken.dab"
if "$work/c/read_c" "$work/broken.dab" "$data/settings.json" >/dev/null 2>"$work/err_c"; then
  fail "read_c accepted a broken ship"
fi
grep -q "broken.dab:3" "$work/err_c" || fail "read_c's errors do not name the broken line: $(cat "$work/err_c")"
grep -q "read_c: .*broken.dab: Syntax error encountered" "$work/err_c" ||
  fail "read_c's failure is not said in words: $(cat "$work/err_c")"
example cpp
diff "$work/expected_cpp" "$work/out_cpp" || fail "read_cpp printed something else"

# The C example once more, built by hand with what pkg-config says, the way a Makefile would.
export PKG_CONFIG_PATH=${pc%/*}
libdir=$(pkg-config --variable=libdir orbconfig)
# shellcheck disable=SC2046 # the flags are words on purpose
if cc $flags "$root/examples/c/main.c" -o "$work/read_pc" $(pkg-config --cflags --libs orbconfig) \
  2>"$work/pc.log"; then
  LD_LIBRARY_PATH=$libdir "$work/read_pc" "$data/ship.dab" "$data/settings.json" >"$work/out_pc" ||
    fail "read_c built through pkg-config failed"
  diff "$work/expected_c" "$work/out_pc" || fail "read_c built through pkg-config printed something else"
else
  fail "examples/c/main.c does not build with pkg-config's flags: $(cat "$work/pc.log")"
fi

[ "$failures" -eq 0 ] || exit 1
echo "examples.sh: the installed library serves both examples, through CMake and pkg-config"
