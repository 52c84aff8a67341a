// The Rivode reader side by side with libconfig on the same generated data (one parse per
// process, as the game reads its data), and path reads on loaded trees.
//   bench_config [benchmark flags]     runs everything and prints the comparison
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <libconfig.h++>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "../readers/Measure.hpp"
#include "config/configuration.h"
#include "config/tree/SmallConf.hpp"

namespace
{

using orb::bench::Measure;
using orb::bench::Random;

// The same records in both languages: scopes of numbers and strings, arrays, a nested
// scope, as in the game's ship, weapon and object files, gathered in blocks of 50 pairs as
// files gather a few dozen definitions (libconfig checks names within a group one by one).
void writeData(const std::string &rivode, const std::string &libconfig, std::size_t target)
{
  // ours collects the Rivode text and theirs the libconfig text. Both are built in memory and each
  // is written to its file once, at the end.
  std::string ours, theirs;
  Random random;
  char line[512];
  // Only the Rivode text's size stops the loop. The libconfig file holds the same records, but its
  // byte count differs, and main takes input_bytes from the Rivode file alone.
  for (unsigned i = 0; ours.size() < target; ++i)
  {
    // Every 50th record opens a new block, and closes the previous one first unless it is the
    // first record. For i from 0 to 149 that gives Block0, Block1 and Block2, each with 50 Obj and
    // Ship pairs.
    if (i % 50 == 0)
    {
      if (i > 0)
      {
        ours += "]\n";
        theirs += "};\n";
      }
      ours += "[Block" + std::to_string(i / 50) + "\n";
      theirs += "Block" + std::to_string(i / 50) + " = {\n";
    }
    // Each value is drawn once and printed into both texts, so the two files carry the same
    // numbers.
    unsigned mass = random.next(1000), size = random.next(100), heat = random.next(50);
    // In the Rivode form the record is a bracketed scope with one field per line. In the libconfig
    // form it is a group whose fields end in semicolons.
    std::snprintf(line, sizeof(line),
                  "[Obj%u\n  type = %u\n  name = \"Orb courier %u\"\n  size = %u.5\n"
                  "  mass = %u.25\n  noColide = false\n  texPath = \"res/sprite/ship%u.png\"\n]\n",
                  i, i % 7, i, size, mass, i);
    ours += line;
    std::snprintf(line, sizeof(line),
                  "Obj%u = { type = %u; name = \"Orb courier %u\"; size = %u.5;\n"
                  "  mass = %u.25; noColide = false; texPath = \"res/sprite/ship%u.png\"; };\n",
                  i, i % 7, i, size, mass, i);
    theirs += line;
    std::string points_ours, points_theirs;
    // Each ship gets eight points. Every number is drawn once and appended to both lists with ", "
    // before all but the first; BM_PathReadBigTree reads index i % 8 of them.
    for (unsigned p = 0; p < 8; ++p)
    {
      std::string n = std::to_string(random.next(100000));
      points_ours += (p ? ", " : "") + n;
      points_theirs += (p ? ", " : "") + n;
    }
    // Rivode writes the weapon and points lists as bare comma lists and nests Engine as a scope.
    // libconfig needs square brackets and a nested group.
    std::snprintf(line, sizeof(line),
                  "[Ship%u\n  radarRange = 3500.0\n  pingSpeed = %u.0\n"
                  "  weapon = \"res/weapons/lightGun.dab\", \"res/weapons/heavyCannon.dab\"\n"
                  "  points = %s\n  [Engine\n    power = 12.5\n    heat = %u\n  ]\n]\n",
                  i, heat, points_ours.c_str(), heat);
    ours += line;
    std::snprintf(line, sizeof(line),
                  "Ship%u = { radarRange = 3500.0; pingSpeed = %u.0;\n"
                  "  weapon = [\"res/weapons/lightGun.dab\", \"res/weapons/heavyCannon.dab\"];\n"
                  "  points = [%s];\n  Engine = { power = 12.5; heat = %u; }; };\n",
                  i, heat, points_theirs.c_str(), heat);
    theirs += line;
  }
  // Closes the block still open when the loop stops.
  ours += "]\n";
  theirs += "};\n";
  // Each temporary ofstream writes and closes its file at the end of its statement.
  std::ofstream(rivode) << ours;
  std::ofstream(libconfig) << theirs;
}

// Child side: one parse of the file by our reader or by libconfig.
int parseChild(const std::string &which, const std::string &file)
{
  // "ours" selects bunny_load_configuration, and any other name selects libconfig. Each lambda
  // returns whether the parse succeeded.
  if (which == "ours")
    return orb::bench::parseChild(
        [&] { return bunny_load_configuration(BC_DABSIC, file.c_str(), nullptr, "") != nullptr; });
  return orb::bench::parseChild(
      [&]
      {
        libconfig::Config config;
        // readFile reports a syntax error by throwing ParseException. It is printed with its line,
        // and the parse counts as failed.
        try
        {
          config.readFile(file.c_str());
          return true;
        }
        catch (const libconfig::ParseException &error)
        {
          std::fprintf(stderr, "libconfig: line %d: %s\n", error.getLine(), error.getError());
          return false;
        }
      });
}

// State shared by main, the benchmarks and Summary. main fills in the file names and input_bytes
// before any benchmark runs, the parse benchmarks update the bests, and main prints them at the
// end.
std::string rivode_file, libconfig_file;
double input_bytes = 0;
// A time of 1e9 seconds marks a side that never ran; main checks for it before printing the
// comparison.
Measure best_ours{1e9, 0}, best_theirs{1e9, 0};
double path_read_ns = 0;

// Keeps the fastest time and the largest peak, so the summary pairs the best time with the worst
// memory of all runs.
void recordBest(Measure &best, const Measure &m)
{
  best.seconds = std::min(best.seconds, m.seconds);
  best.peak_bytes = std::max(best.peak_bytes, m.peak_bytes);
}

void parseBenchmark(benchmark::State &state, const char *which, const std::string &file,
                    Measure &best)
{
  // Every iteration is one parse measured by parseInChild. With UseManualTime, the seconds it
  // reports become the iteration's time.
  for (auto _ : state)
  {
    Measure m = orb::bench::parseInChild(which, file);
    recordBest(best, m);
    state.SetIterationTime(m.seconds);
  }
  // For example, 5 iterations over a 5 MB input report 25 MB processed.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * input_bytes));
  // A peak of 15 MB on a 5 MB input gives 3 here.
  state.counters["peak_bytes_per_input_byte"] = best.peak_bytes / input_bytes;
}

void BM_ParseRivode(benchmark::State &state)
{
  parseBenchmark(state, "ours", rivode_file, best_ours);
}
void BM_ParseLibconfig(benchmark::State &state)
{
  parseBenchmark(state, "libconfig", libconfig_file, best_theirs);
}
BENCHMARK(BM_ParseRivode)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLibconfig)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// The game's reads: "Ship.weapon[%d]" and friends on a ship file.
void BM_PathReadShip(benchmark::State &state)
{
  t_bunny_configuration *ship =
      bunny_load_configuration(BC_DABSIC, ORB_SOURCE_DIR "/res/ships/testShip.dab", nullptr, "");
  if (ship == nullptr)
  {
    state.SkipWithError("cannot load the ship file");
    return;
  }
  // The number of entries in Ship.weapon; i cycles through 0 to weapons - 1.
  int weapons = static_cast<int>(bunny_configuration_casesf(ship, "Ship.weapon"));
  int i = 0;
  for (auto _ : state)
  {
    const char *name = nullptr;
    benchmark::DoNotOptimize(bunny_configuration_getf_string(ship, &name, "Ship.weapon[%d]", i));
    benchmark::DoNotOptimize(name);
    i = (i + 1) % weapons;
  }
  bunny_delete_configuration(ship);
}
BENCHMARK(BM_PathReadShip);

// getf_int on a big tree: thousands of scopes at the root.
void BM_PathReadBigTree(benchmark::State &state)
{
  t_bunny_configuration *tree =
      bunny_load_configuration(BC_DABSIC, rivode_file.c_str(), nullptr, "");
  if (tree == nullptr)
  {
    state.SkipWithError("cannot load the generated file");
    return;
  }
  int i = 0;
  for (auto _ : state)
  {
    int value = 0;
    // The factor 7919 spreads successive turns over the 50 ship indexes: i = 3 asks for
    // Block3.Ship7.points[3], since 3 × 7919 = 23757 and 23757 % 50 = 7.
    benchmark::DoNotOptimize(bunny_configuration_getf_int(tree, &value, "Block%d.Ship%d.points[%d]",
                                                          i % 100, (i * 7919) % 50, i % 8));
    benchmark::DoNotOptimize(value);
    ++i;
  }
  bunny_delete_configuration(tree);
}
BENCHMARK(BM_PathReadBigTree);

// Keeps the path-read figure for the summary.
class Summary : public benchmark::ConsoleReporter
{
 public:
  void ReportRuns(const std::vector<Run> &runs) override
  {
    // rfind at position 0 is a prefix test. The slowest path read is kept in the benchmarks'
    // default unit, nanoseconds, and the runs are then passed on so the console still prints them.
    for (const Run &run : runs)
      if (run.benchmark_name().rfind("BM_PathRead", 0) == 0)
        path_read_ns = std::max(path_read_ns, run.GetAdjustedCPUTime());
    ConsoleReporter::ReportRuns(runs);
  }
};

} // namespace

int main(int argc, char **argv)
{
  if (argc == 4 && std::strcmp(argv[1], "--parse-child") == 0)
    return parseChild(argv[2], argv[3]);
  // The directory is named after the process id so that runs do not share files. mkdir fails if
  // the directory already exists, and the program then exits with 1.
  std::string dir = std::string(P_tmpdir) + "/orb_bench_config_" + std::to_string(getpid());
  if (::mkdir(dir.c_str(), 0700) != 0)
    return 1;
  rivode_file = dir + "/data.dab";
  libconfig_file = dir + "/data.cfg";
  writeData(rivode_file, libconfig_file, 5 * 1000 * 1000);
  // Opened at its end, so tellg gives the file's size in bytes. Every per-byte figure divides by
  // it.
  std::ifstream sized(rivode_file, std::ios::ate | std::ios::binary);
  input_bytes = static_cast<double>(sized.tellg());

  benchmark::Initialize(&argc, argv);
  Summary reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  // The comparison prints only when both parse benchmarks ran; a --benchmark_filter can leave one
  // out.
  if (best_ours.seconds < 1e9 && best_theirs.seconds < 1e9)
  {
    // For example, 5 MB parsed in 50 ms prints as 100 MB/s. The ratio divides our time by
    // libconfig's, so under 1 means ours is faster.
    std::printf("\nprocessor time of one parse per process\nRivode %.1f MB: parse %.1f ms (%.0f "
                "MB/s), libconfig %.1f ms (%.0f MB/s): "
                "time ratio %.2f (target <= 1.5)\n",
                input_bytes / 1e6, best_ours.seconds * 1e3, input_bytes / best_ours.seconds / 1e6,
                best_theirs.seconds * 1e3, input_bytes / best_theirs.seconds / 1e6,
                best_ours.seconds / best_theirs.seconds);
    std::printf(
        "peak memory per input byte: Rivode %.1f, libconfig %.1f: ratio %.2f (target <= 3)\n",
        best_ours.peak_bytes / input_bytes, best_theirs.peak_bytes / input_bytes,
        best_ours.peak_bytes / best_theirs.peak_bytes);
  }
  std::printf("tree node: %zu bytes\n", sizeof(orb::config::SmallConf));
  if (path_read_ns > 0)
    std::printf("slowest path read: %.0f ns of processor time (target < 1000)\n", path_read_ns);
  // Both files are removed first, because rmdir only removes an empty directory.
  std::remove(rivode_file.c_str());
  std::remove(libconfig_file.c_str());
  ::rmdir(dir.c_str());
  return 0;
}
