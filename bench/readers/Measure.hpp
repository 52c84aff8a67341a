// One parse per process, as a program reads its data: each measure starts this same program
// again with a "--parse-child" request, which parses once and prints its processor time and
// the peak memory the parse added. Shared by every reader comparison.
#pragma once

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace orb::bench
{

// A deterministic generator, so that every run measures the same text.
struct Random
{
  unsigned long state = 12345;
  unsigned next(unsigned bound)
  {
    state = state * 6364136223846793005ul + 1442695040888963407ul;
    return static_cast<unsigned>((state >> 33) % bound);
  }
};

inline long statusKilobytes(const char *field)
{
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0)
      return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// Processor time of this process: other work on a shared machine does not count.
inline long long cpuNanoseconds()
{
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return now.tv_sec * 1000000000ll + now.tv_nsec;
}

// Child side: runs parse once and prints "processor-nanoseconds peak-bytes"; the exit
// status tells whether the parse succeeded. The peak is what the parse added, or with whole
// the process's entire peak resident memory.
template <typename Parse>
int parseChild(Parse parse, bool whole = false)
{
  const long before = whole ? 0 : statusKilobytes("VmRSS:");
  const long long start = cpuNanoseconds();
  const bool ok = parse();
  const long long end = cpuNanoseconds();
  const long peak = statusKilobytes("VmHWM:");
  std::printf("%lld %ld\n", end - start, (peak - before) * 1024);
  std::fflush(stdout);
  return ok ? 0 : 1;
}

struct Measure
{
  double seconds = 1e9;
  double peak_bytes = 0;
};

// Runs "self --parse-child which file" and reads its figures; exits on failure.
inline Measure parseInChild(const char *which, const std::string &file)
{
  int fds[2];
  if (pipe(fds) != 0)
    std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<std::string> args = {"bench", "--parse-child", which, file};
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid;
  if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0)
    std::abort();
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  char buffer[128] = {};
  const ssize_t got = read(fds[0], buffer, sizeof(buffer) - 1);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  long long ns = 0;
  long peak = 0;
  if (got <= 0 || status != 0 || std::sscanf(buffer, "%lld %ld", &ns, &peak) != 2)
  {
    std::fprintf(stderr, "the %s parse of %s failed\n", which, file.c_str());
    std::exit(1);
  }
  return {ns / 1e9, static_cast<double>(peak)};
}

// The best time and the highest peak of runs parses in fresh processes.
inline Measure best(const char *which, const std::string &file, int runs)
{
  Measure result;
  for (int i = 0; i < runs; ++i)
  {
    const Measure m = parseInChild(which, file);
    result.seconds = std::min(result.seconds, m.seconds);
    result.peak_bytes = std::max(result.peak_bytes, m.peak_bytes);
  }
  return result;
}

// Prints one comparison: parse times, the time ratio and both peak memories.
inline void printComparison(const char *ours, const char *theirs, double input_bytes,
                            const Measure &a, const Measure &b, double time_target,
                            double memory_target)
{
  double load[3] = {};
  std::ifstream("/proc/loadavg") >> load[0] >> load[1] >> load[2];
  std::printf("%s reader vs %s on %.1f MB (processor time, best of runs, one parse per "
              "process; load average %.2f %.2f %.2f)\n",
              ours, theirs, input_bytes / 1e6, load[0], load[1], load[2]);
  std::printf("  time: ours %.1f ms (%.0f MB/s), %s %.1f ms (%.0f MB/s): ratio %.2f (target <= "
              "%.2g)\n",
              a.seconds * 1e3, input_bytes / a.seconds / 1e6, theirs, b.seconds * 1e3,
              input_bytes / b.seconds / 1e6, a.seconds / b.seconds, time_target);
  std::printf("  peak memory per input byte: ours %.1f, %s %.1f: ratio %.2f",
              a.peak_bytes / input_bytes, theirs, b.peak_bytes / input_bytes,
              a.peak_bytes / b.peak_bytes);
  if (memory_target > 0)
    std::printf(" (target <= %.2g)", memory_target);
  std::printf("\n");
}

// A scratch file removed when the comparison ends.
struct ScratchFile
{
  explicit ScratchFile(const std::string &ending)
      : name(std::string(P_tmpdir) + "/orb_bench_" + std::to_string(getpid()) + ending)
  {
  }
  ~ScratchFile() { std::remove(name.c_str()); }
  ScratchFile(const ScratchFile &) = delete;
  ScratchFile &operator=(const ScratchFile &) = delete;
  std::string name;
};

} // namespace orb::bench
