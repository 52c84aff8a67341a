// What the game's benchmarks measure with besides Google Benchmark: standard output kept off
// the report, the resident memory of the process, and percentiles of timed samples.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <iostream>
#include <vector>

namespace orb::bench
{

// Sends standard output to /dev/null for the guard's life: the game's progress lines would
// drown the report.
class Quiet
{
 public:
  Quiet() : saved(dup(1))
  {
    std::cout.flush();
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Quiet()
  {
    std::cout.flush();
    dup2(saved, 1);
    close(saved);
  }
  Quiet(const Quiet &) = delete;
  Quiet &operator=(const Quiet &) = delete;

 private:
  int saved;
};

// Resident memory of the process, in bytes.
inline long residentBytes()
{
  long pages = 0, resident = 0;
  std::FILE *f = std::fopen("/proc/self/statm", "r");
  if (f && std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
    resident = 0;
  if (f)
    std::fclose(f);
  return resident * sysconf(_SC_PAGESIZE);
}

// The sample at fraction p (0 to 1) of the sorted samples, rounded to the nearest rank.
inline double percentile(std::vector<double> values, double p)
{
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5))];
}

} // namespace orb::bench
