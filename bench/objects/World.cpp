// Building a world's worth of objects from the data files, ticking it, and what 500 objects
// with their own canvases cost in memory.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "objects/Obj.hpp"
#include "objects/Ship.hpp"
#include "../Probes.hpp"

namespace
{

struct World
{
  std::shared_ptr<orb::Ship> ship;
  std::vector<std::shared_ptr<orb::Obj>> objects;
};

// Loads each configuration file once and shares it among the objects made from it: one ship with
// id 1, rocks with ids 2 to 101 and planets with ids 102 to 111, so ids never repeat.
World build()
{
  const char *planets[] = {"res/planet.dab", "res/planet1.dab", "res/planet2.dab",
                           "res/planet3.dab", "res/planetf.dab"};
  World w;
  orb::ShipConf shipConf;
  orb::ObjConf rockConf;
  std::vector<orb::ObjConf> planetConfs(5);

  shipConf.LoadConfFile("res/ships/testShip.dab");
  w.ship = std::make_shared<orb::Ship>(shipConf, 1);
  rockConf.LoadConfFile("res/rock.dab");
  for (int i = 0; i < 5; ++i)
    planetConfs[i].LoadConfFile(planets[i]);
  for (int i = 0; i < 100; ++i)
  {
    w.objects.push_back(std::make_shared<orb::Obj>(rockConf, 2 + i));
    // Spreads the rocks over -20000 to 19999 on each axis; for example, i = 1 gives x = 397 -
    // 20000 = -19603 and y = 7919 - 20000 = -12081.
    w.objects.back()->position = {double(i * 397 % 40000 - 20000), double(i * 7919 % 40000 - 20000),
                                  0};
  }
  for (int i = 0; i < 10; ++i)
    w.objects.push_back(std::make_shared<orb::Obj>(planetConfs[i % 5], 102 + i));
  return w;
}

void BuildWorld(benchmark::State &state)
{
  orb::bench::Quiet quiet;
  for (auto _ : state)
  {
    // Each iteration builds a whole world and destroys it, so the time includes loading the files
    // and freeing the objects.
    World w = build();
    benchmark::DoNotOptimize(w.objects.data());
  }
}
BENCHMARK(BuildWorld)->Unit(benchmark::kMillisecond);

void TickWorld(benchmark::State &state)
{
  World w;
  {
    // Quiet is held only while building, not while the loop is timed.
    orb::bench::Quiet quiet;
    w = build();
  }
  w.ship->force = {10, 0, 0};
  for (auto &o : w.objects)
    o->velocity = {0.5, -0.25, 0};
  // The force and velocities are set once, so each iteration goes on from the state the previous
  // one left.
  for (auto _ : state)
  {
    for (auto &o : w.objects)
      o->loop();
    w.ship->loop();
    benchmark::ClobberMemory();
  }
  // Counts the ship as well: 110 objects plus 1 gives 111.
  state.counters["objects"] = double(w.objects.size() + 1);
}
BENCHMARK(TickWorld)->Unit(benchmark::kMicrosecond);

void FiveHundredObjects(benchmark::State &state)
{
  orb::ObjConf rockConf;
  rockConf.LoadConfFile("res/rock.dab");
  // The baseline is taken after the rock configuration is loaded, so grown leaves that
  // configuration out.
  long before = orb::bench::residentBytes();
  long grown = 0;
  for (auto _ : state)
  {
    std::vector<std::shared_ptr<orb::Obj>> many;
    for (int i = 0; i < 500; ++i)
      many.push_back(std::make_shared<orb::Obj>(rockConf, i));
    // Measured while all 500 objects are alive; only the last iteration's value is reported.
    grown = orb::bench::residentBytes() - before;
    benchmark::DoNotOptimize(many.data());
  }
  state.counters["resident_MB"] = double(before + grown) / (1 << 20);
  state.counters["grown_MB"] = double(grown) / (1 << 20);
}
BENCHMARK(FiveHundredObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
