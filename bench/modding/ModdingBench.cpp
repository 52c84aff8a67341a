// The modder's tools against their targets: orbconf check --game on the shipped data (under
// 200 ms a run, the whole process), and a set on a 5 MB Rivode file against one parse of it
// (under twice as long); and a parse of many embedded sections. Processor time, the median of
// a few runs.
//   bench_modding            from the build's bin/ (orbconf beside it), prints the figures
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/write/InPlaceEdit.hpp"
#include "config/configuration.h"

namespace fs = std::filesystem;

namespace
{

constexpr int kRuns = 5;
constexpr std::size_t kBigFile = 5 * 1000 * 1000;

double cpuSeconds()
{
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double childrenSeconds()
{
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

double median(std::vector<double> values)
{
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One orbconf check --game, its processor time; negative when it did not pass.
double checkGame(const fs::path &orbconf, const fs::path &data)
{
  const double before = childrenSeconds();
  const pid_t child = fork();
  if (child == 0)
  {
    std::freopen("/dev/null", "w", stdout);
    execl(orbconf.c_str(), "orbconf", "check", "--game", data.c_str(), nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1.0;
  return childrenSeconds() - before;
}

// Scopes of a few fields each, comments between them, up to the size.
std::string bigRivode()
{
  std::string text;
  char scope[256];
  for (unsigned i = 0; text.size() < kBigFile; ++i)
  {
    std::snprintf(scope, sizeof(scope),
                  "' scope %u\n[S%u\n  name = \"thing %u\"\n  mass = %u.%03u\n  count = %u\n"
                  "  list = 1, 2, 3, 4\n]\n",
                  i, i, i, i % 97, i % 1000, i % 1013);
    text += scope;
  }
  return text;
}

} // namespace

int main(int, char **argv)
{
  const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
  const fs::path data = fs::path(ORB_SOURCE_DIR);
  std::vector<double> checks;
  for (int run = 0; run < kRuns; ++run)
  {
    const double seconds = checkGame(bin / "orbconf", data);
    if (seconds < 0)
    {
      std::fprintf(stderr, "%s: orbconf check --game did not pass on %s\n", argv[0],
                   data.c_str());
      return 1;
    }
    checks.push_back(seconds);
  }
  std::printf("orbconf check --game, shipped data: %.1f ms (target under 200 ms)\n",
              median(checks) * 1e3);

  const fs::path dir = fs::temp_directory_path() / ("orb_bench_modding_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string file = (dir / "big.dab").string();
  std::ofstream(file, std::ios::binary) << bigRivode();
  std::vector<double> parses, sets;
  for (int run = 0; run < kRuns; ++run)
  {
    double start = cpuSeconds();
    t_bunny_configuration *tree = bunny_load_configuration(BC_DABSIC, file.c_str(), nullptr, "");
    bunny_delete_configuration(tree);
    parses.push_back(cpuSeconds() - start);
    start = cpuSeconds();
    const orb::config::EditOutcome outcome =
        orb::config::editFile(file, "S5000.mass", run % 2 ? "1.5" : "2.5");
    sets.push_back(cpuSeconds() - start);
    if (!outcome.ok)
    {
      std::fprintf(stderr, "%s: the set failed: %s\n", argv[0], outcome.error.c_str());
      fs::remove_all(dir);
      return 1;
    }
  }
  // Sections that a reader reads with a cursor of their own, many of them: each one must count
  // its lines on from where the file's reader was, never again from the start.
  std::string sections;
  for (unsigned i = 0; sections.size() < kBigFile / 5; ++i)
    sections += "t" + std::to_string(i) + " = [CSV 1;2;3]\n";
  std::ofstream(file, std::ios::binary) << sections;
  std::vector<double> sectionParses;
  for (int run = 0; run < kRuns; ++run)
  {
    const double start = cpuSeconds();
    bunny_delete_configuration(bunny_load_configuration(BC_DABSIC, file.c_str(), nullptr, ""));
    sectionParses.push_back(cpuSeconds() - start);
  }
  std::printf("Rivode with a CSV section a line, %.1f MB: %.0f ms a parse\n",
              static_cast<double>(sections.size()) / 1e6, median(sectionParses) * 1e3);
  const double parse = median(parses), set = median(sets);
  fs::remove_all(dir);
  std::printf("orbconf set, 5 MB Rivode: %.0f ms, one parse (and release) %.0f ms: %.2fx "
              "(target under 2x)\n",
              set * 1e3, parse * 1e3, set / parse);
  return 0;
}
