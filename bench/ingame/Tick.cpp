// One tick of a whole world, a tick that sends out a radar ring, and what ten minutes of play
// leave in memory. No display: the simulation needs none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ingame/InGame.hpp"
#include "ingame/Score.hpp"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"
#include "ui/ButonManager.hpp"
#include "../Probes.hpp"

namespace
{

// A world as the game builds it, one tick after its first radar ring went out.
std::unique_ptr<orb::InGame> freshWorld()
{
  std::srand(1);
  auto world = std::make_unique<orb::InGame>(nullptr);
  world->ship->radarCooldown = world->ship->radarCooldownMax;
  world->loop({});
  return world;
}

// Every world is rebuilt after this many ticks, so that each measured tick is one of a young
// world with its ring still in flight.
constexpr int ticksPerWorld = 50;

void Tick(benchmark::State &state)
{
  orb::bench::Quiet quiet;
  std::unique_ptr<orb::InGame> world = freshWorld();
  int ticks = 0;
  std::size_t pings = 0;
  for (auto _ : state)
  {
    if (ticks++ == ticksPerWorld)
    {
      state.PauseTiming();
      world = freshWorld();
      ticks = 1;
      state.ResumeTiming();
    }
    world->loop({});
    pings = std::max(pings, world->projectiles.size());
  }
  state.counters["objects"] = static_cast<double>(world->objects.size());
  state.counters["projectiles"] = static_cast<double>(pings);
}
BENCHMARK(Tick)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(500)
    ->Repetitions(10)
    ->ComputeStatistics("p95", [](const std::vector<double> &v)
                        { return orb::bench::percentile(v, 0.95); })
    ->ReportAggregatesOnly(true);

void RingTick(benchmark::State &state)
{
  orb::bench::Quiet quiet;
  std::unique_ptr<orb::InGame> world = freshWorld();
  std::size_t before = world->projectiles.size();
  std::size_t emitted = 0;
  int ticks = 0;
  for (auto _ : state)
  {
    if (ticks++ == ticksPerWorld)
    {
      state.PauseTiming();
      world = freshWorld();
      before = world->projectiles.size();
      ticks = 1;
      state.ResumeTiming();
    }
    world->ship->radarCooldown = world->ship->radarCooldownMax;
    world->loop({});
    state.PauseTiming();
    emitted = world->projectiles.size() - before;
    // Only the ring under test stays in flight.
    world->projectiles.resize(before);
    state.ResumeTiming();
  }
  state.counters["pings"] = static_cast<double>(emitted);
}
BENCHMARK(RingTick)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->Repetitions(10)
    ->ComputeStatistics("p95", [](const std::vector<double> &v)
                        { return orb::bench::percentile(v, 0.95); })
    ->ReportAggregatesOnly(true);

void BuildWorld(benchmark::State &state)
{
  orb::bench::Quiet quiet;
  for (auto _ : state)
  {
    std::srand(1);
    orb::InGame world(nullptr);
    benchmark::DoNotOptimize(world.objects.data());
  }
}
BENCHMARK(BuildWorld)->Unit(benchmark::kMillisecond);

// Ten minutes at 60 ticks a second: the turret sweeps and fires whenever it can, the radar
// rings every cooldown, a delivery is tried every half minute. Resident memory after the first
// minute and at the end must match. Run it alone (--benchmark_filter=TenMinutesOfPlay) for
// the figures themselves: the benchmarks before it leave their heap behind.
void TenMinutesOfPlay(benchmark::State &state)
{
  orb::bench::Quiet quiet;
  constexpr int minute = 3600;
  for (auto _ : state)
  {
    std::srand(1);
    orb::InGame world(nullptr);
    orb::ButonManager buttons;
    orb::HeldKeys keys;
    double atOneMinute = 0;
    double atFiveMinutes = 0;
    std::size_t most = 0;
    world.navMode = world.pendingNav = false;
    for (int t = 0; t < 10 * minute; ++t)
    {
      keys.turnRight = (t / 300) % 2 == 0;
      keys.turnLeft = !keys.turnRight;
      if (t % 600 == 0)
        world.changePlan(t % 1200 == 0 ? orb::InGame::nextWeapon : orb::InGame::previousWeapon,
                         1.0);
      if (t % 1800 == 0)
        world.deliver();
      world.shoot();
      world.loop(keys);
      // What each frame does besides drawing.
      world.checkTimer(buttons);
      most = std::max(most, world.projectiles.size());
      if (t == minute)
        atOneMinute = orb::bench::residentBytes() / double(1 << 20);
      if (t == 5 * minute)
        atFiveMinutes = orb::bench::residentBytes() / double(1 << 20);
    }
    state.counters["rss_1min_MB"] = atOneMinute;
    state.counters["rss_5min_MB"] = atFiveMinutes;
    state.counters["rss_10min_MB"] = orb::bench::residentBytes() / double(1 << 20);
    state.counters["most_projectiles"] = static_cast<double>(most);
    state.counters["score"] = world.score->points;
    state.counters["objects_left"] = static_cast<double>(world.objects.size());
  }
}
BENCHMARK(TenMinutesOfPlay)->Unit(benchmark::kSecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
