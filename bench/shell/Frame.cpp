// One whole frame of a game at 1280x720, as the loop's display callback draws and shows it,
// under the display the benchmark is run with (scripts/bench starts a virtual one, and runs it
// from the repository root): the navigation view with a radar ring in flight and the beacon's
// label in sight, and the weapon view with a shot in flight.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "objects/Proj.hpp"
#include "objects/Ship.hpp"
#include "shell/Game.hpp"
#include "shell/Layout.hpp"
#include "../Probes.hpp"

namespace
{

double loadAverage()
{
  std::ifstream file("/proc/loadavg");
  double load = 0;
  file >> load;
  return load;
}

// The game of seed 1, just started from the menu, the ship facing its target so that the beacon
// and its label are drawn, one tick after its radar sent a ring of pings.
void startGame(orb::Game &game)
{
  std::srand(1);
  // As the Play button does: the menu's buttons and texts go, the navigation view's come.
  game.buttons.show("inGame");
  game.buttons.hide("outGame");
  game.playGame();
  orb::InGame &world = *game.world;
  world.ship->angle = std::atan2(world.target->position.y - world.ship->position.y,
                                 world.target->position.x - world.ship->position.x);
  world.ship->radarCooldown = world.ship->radarCooldownMax;
  world.loop({});
}

void frames(benchmark::State &state, bool navigation)
{
  orb::bench::Quiet quiet;
  auto game = std::make_unique<orb::Game>(1280, 720);
  t_bunny_window *window = game->window;
  if (!window)
  {
    state.SkipWithError("no X display");
    return;
  }
  orb::LayoutPictures pictures = orb::loadLayoutPictures();
  orb::registerLayout(game->buttons, pictures, game->font);
  startGame(*game);
  orb::InGame &world = *game->world;
  if (!navigation)
  {
    world.changePlan(orb::InGame::switchView, 0.0);
    game->display();
    world.shoot();
    world.loop({});
    if (std::none_of(world.projectiles.begin(), world.projectiles.end(),
                     [](const auto &p) { return p->projType != orb::ProjKind::Ping; }))
      state.SkipWithError("the shot was not fired");
  }
  // Frames of a still world: each costs the same, whatever the speed of the machine.
  std::vector<double> times;
  std::clock_t cpuStart = std::clock();
  for (auto _ : state)
  {
    auto start = std::chrono::steady_clock::now();
    game->display();
    std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
  }
  // CPU time of every thread (the software renderer draws on threads of its own).
  state.counters["cpu_ms_per_frame"] =
      1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC / double(times.size());
  state.counters["median_ms"] = orb::bench::percentile(times, 0.5);
  state.counters["p95_ms"] = orb::bench::percentile(times, 0.95);
  // The fastest frame: what a frame costs when nothing else wants the cores.
  state.counters["min_ms"] = orb::bench::percentile(times, 0.0);
  state.counters["load_average"] = loadAverage();
  state.counters["projectiles"] = double(world.projectiles.size());
  pictures = orb::LayoutPictures{};
  game.reset();
  bunny_stop(window);
}

void BM_NavigationFrame(benchmark::State &state)
{
  frames(state, true);
}
BENCHMARK(BM_NavigationFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

void BM_WeaponFrame(benchmark::State &state)
{
  frames(state, false);
}
BENCHMARK(BM_WeaponFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
