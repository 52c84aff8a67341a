// Computed values side by side with Lua 5.4 on the same work: an expression read through
// getf_double, a call of a function of two parameters, a function whose For loop of 1,000
// turns sums into a variable, and two programs a modder writes: a map of 100x100 cells
// filled by Build in nested loops, and Fibonacci of 20 computed by recursion. Prints ns per
// read, per call, per loop turn and per program, and the ratio to Lua (when the build found
// Lua).
//   bench_expr [repetitions]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "config/configuration.h"

#ifdef ORB_WITH_LUA
// The Lua headers declare C functions; extern "C" gives them C linkage in this C++ file.
extern "C"
{
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
#endif

namespace
{

// One variable per measured item: reading expr, call, loop, map or fibonacci yields the value that
// main checks. The expected results are 499500 for the loop, 99 × 99 = 9801 for map and 6765 for
// fib(20).
constexpr const char *kRivode = "a = 3.5 b = 2 c = 9\n"
                                "expr = a * 2 + b - c / 3\n"
                                "add(real x, real y) = [Function\n"
                                "  Return x + y\n"
                                "]\n"
                                "call = add(a, b)\n"
                                "sum() = [Function\n"
                                "  int s = 0\n"
                                "  int i\n"
                                "  For i = 0 To i < 1000 Step i += 1\n"
                                "    s += i\n"
                                "  EndFor\n"
                                "  Return s\n"
                                "]\n"
                                "loop = sum()\n"
                                "fill() = [Function\n"
                                "  int i\n"
                                "  int j\n"
                                "  Delete [].grid\n"
                                "  For i = 0 To i < 100 Step i += 1\n"
                                "    For j = 0 To j < 100 Step j += 1\n"
                                "      Build [].grid[i][j], i * j\n"
                                "    EndFor\n"
                                "  EndFor\n"
                                "  Return [].grid[99][99]\n"
                                "]\n"
                                "map = fill()\n"
                                "fib(int n) = [Function\n"
                                "  If n < 2 Then Return n\n"
                                "  Return fib(n - 1) + fib(n - 2)\n"
                                "]\n"
                                "fibonacci = fib(20)\n";

#ifdef ORB_WITH_LUA
// The Lua side makes each item a global function of no arguments, so one run lambda calls them all
// alike. Table t holds a, b and c, and the loop over 0 to 999 matches the For loop's 1,000 turns.
constexpr const char *kLua = "t = {a = 3.5, b = 2, c = 9}\n"
                             "function expr() return t.a * 2 + t.b - t.c / 3 end\n"
                             "function add(x, y) return x + y end\n"
                             "function call() return add(t.a, t.b) end\n"
                             "function loop()\n"
                             "  local s = 0\n"
                             "  for i = 0, 999 do s = s + i end\n"
                             "  return s\n"
                             "end\n"
                             "function fill()\n"
                             "  t.grid = {}\n"
                             "  for i = 0, 99 do\n"
                             "    local row = {}\n"
                             "    t.grid[i] = row\n"
                             "    for j = 0, 99 do row[j] = i * j end\n"
                             "  end\n"
                             "  return t.grid[99][99]\n"
                             "end\n"
                             "function fib(n)\n"
                             "  if n < 2 then return n end\n"
                             "  return fib(n - 1) + fib(n - 2)\n"
                             "end\n"
                             "function fibonacci() return fib(20) end\n";
#endif

// Nanoseconds per unit of work: the median of a few timed batches.
double measure(const char *what, int repetitions, long batch, double units,
               const std::function<bool()> &work)
{
  // One figure per repetition, in nanoseconds per unit.
  std::vector<double> runs;
  for (int r = 0; r < repetitions; ++r)
  {
    const auto start = std::chrono::steady_clock::now();
    // A failed turn ends the program with status 1, so a broken evaluation never shows up as a
    // fast figure.
    for (long i = 0; i < batch; ++i)
      if (!work())
      {
        std::fprintf(stderr, "bench_expr: %s failed at turn %ld\n", what, i);
        std::exit(1);
      }
    const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
    // The time is divided by the number of turns times the units per turn. For the loop, 200 turns
    // of 1000 units is 200,000 additions, so 2 ms gives 10 ns per addition.
    runs.push_back(spent.count() / (static_cast<double>(batch) * units));
  }
  std::sort(runs.begin(), runs.end());
  // With 5 runs this is index 2 of the sorted list; with an even count it is the upper middle run.
  return runs[runs.size() / 2];
}

// A Lua figure of 0 means Lua was not measured, and then no ratio is printed.
void line(const char *what, const char *unit, double ours, double lua)
{
  if (lua > 0)
    std::printf("%-36s %12.1f ns per %-5s  Lua %10.1f ns  ratio %6.1f\n", what, ours, unit, lua,
                ours / lua);
  else
    std::printf("%-36s %12.1f ns per %-5s  (no Lua)\n", what, ours, unit);
}

} // namespace

int main(int argc, char **argv)
{
  // The default is 5 repetitions. A zero, a negative number or a non-number (atoi gives 0) becomes
  // 1.
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  // The Rivode source is read from the string above rather than from a file.
  t_bunny_configuration *root = bunny_read_configuration(BC_DABSIC, kRivode, nullptr);
  if (root == nullptr)
  {
    std::fprintf(stderr, "bench_expr: the Rivode text does not load\n");
    return 1;
  }
  double value = 0;
  int total = 0;
  // value and total are shared outputs that each lambda overwrites; a lambda returns whether its
  // getf call succeeded.
  const double ourRead =
      measure("expr", repetitions, 200000, 1,
              [&] { return bunny_configuration_getf_double(root, &value, "expr"); });
  const double ourCall =
      measure("call", repetitions, 100000, 1,
              [&] { return bunny_configuration_getf_double(root, &value, "call"); });
  const double ourTurn =
      measure("loop", repetitions, 200, 1000,
              [&] { return bunny_configuration_getf_int(root, &total, "loop"); });
  // total holds the last turn's result: 0 + 1 + … + 999 = 999 × 1000 / 2 = 499500.
  if (total != 499500)
  {
    std::fprintf(stderr, "bench_expr: the loop summed %d\n", total);
    return 1;
  }
  // Our map and Fibonacci runs use batches of 2, while Lua's use 200. Both are divided per
  // program, so the figures stay comparable.
  const double ourFill =
      measure("map", repetitions, 2, 1,
              [&] { return bunny_configuration_getf_int(root, &total, "map"); });
  // The last cell, i = j = 99, holds 99 × 99 = 9801.
  if (total != 99 * 99)
  {
    std::fprintf(stderr, "bench_expr: the map's last cell holds %d\n", total);
    return 1;
  }
  const double ourFib =
      measure("fibonacci", repetitions, 2, 1,
              [&] { return bunny_configuration_getf_int(root, &total, "fibonacci"); });
  if (total != 6765)
  {
    std::fprintf(stderr, "bench_expr: Fibonacci of 20 came out as %d\n", total);
    return 1;
  }
  double luaRead = 0, luaCall = 0, luaTurn = 0, luaFill = 0, luaFib = 0;
#ifdef ORB_WITH_LUA
  lua_State *lua = luaL_newstate();
  luaL_openlibs(lua);
  // On failure, luaL_dostring leaves the error message on top of the stack.
  if (luaL_dostring(lua, kLua) != LUA_OK)
  {
    std::fprintf(stderr, "bench_expr: %s\n", lua_tostring(lua, -1));
    return 1;
  }
  // Calls the named global with no arguments and one result. The pop keeps the stack from growing
  // over 200,000 calls.
  auto run = [&](const char *function)
  {
    lua_getglobal(lua, function);
    if (lua_pcall(lua, 0, 1, 0) != LUA_OK)
      return false;
    value = lua_tonumber(lua, -1);
    lua_pop(lua, 1);
    return true;
  };
  luaRead = measure("lua expr", repetitions, 200000, 1, [&] { return run("expr"); });
  luaCall = measure("lua call", repetitions, 100000, 1, [&] { return run("call"); });
  luaTurn = measure("lua loop", repetitions, 200, 1000, [&] { return run("loop"); });
  luaFill = measure("lua map", repetitions, 200, 1, [&] { return run("fill"); });
  luaFib = measure("lua fibonacci", repetitions, 200, 1, [&] { return run("fibonacci"); });
  lua_close(lua);
#endif
  line("a * 2 + b - c / 3 by getf_double", "read", ourRead, luaRead);
  line("call of a two-parameter function", "call", ourCall, luaCall);
  line("For loop of 1,000 turns", "turn", ourTurn, luaTurn);
  line("100x100 map filled by Build", "map", ourFill, luaFill);
  line("Fibonacci of 20 by recursion", "run", ourFib, luaFib);
  // The tree is released only after every read is done.
  bunny_delete_configuration(root);
  return 0;
}
