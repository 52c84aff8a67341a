// Loading the game's whole sound set, which the shell does before its first frame.

#include "audio/Audio.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <ostream>

namespace
{

// Swallows the announcement lines so the benchmark measures loading only.
class Discard : public std::streambuf
{
 protected:
  int overflow(int c) override { return c; }
};

void LoadGameSoundSet(benchmark::State &state)
{
  const std::filesystem::path root = std::filesystem::path(ORB_SOURCE_DIR) / "res" / "audio";
  Discard sink;
  std::ostream quiet(&sink);
  for (auto _ : state)
  {
    orb::Audio audio(root / "music", root / "effects", quiet);
    benchmark::DoNotOptimize(audio.effectSounds().size());
  }
}
// The game's one load also opens the audio device; registered first, this single run pays
// for that as the game does. Later runs show the loading alone.
BENCHMARK(LoadGameSoundSet)
    ->Name("FirstLoadOpeningTheDevice")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LoadGameSoundSet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
