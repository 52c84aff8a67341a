// The game's own data files played through the world's rules by the scripted player, as a
// person plays them: whole worlds, nothing put back between two actions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>
#include <sstream>

#include "Fixtures.hpp"
#include "ingame/Autopilot.hpp"

namespace orb
{
namespace
{

constexpr int ticksPerSecond = 60;
// The curtain the shell gives a view or weapon change.
constexpr double curtain = 1.0;

class Balance : public test::WorldTest
{
 protected:
  // One tick as the program plays it with the pilot at the controls: its button is pressed,
  // the world ticks with its keys, and the frame applies a finished curtain.
  // Returns the button pressed.
  std::string fly(Autopilot &pilot)
  {
    const Autopilot::Move move = pilot.decide(*world);
    if (!move.button.empty())
      world->press(move.button, curtain);
    world->loop(move.keys);
    world->checkTimer(buttons);
    return move.button;
  }

  ObjConf load(const char *path)
  {
    ObjConf conf;
    test::captureStdout([&] { conf.LoadConfFile(path); });
    return conf;
  }

  // A fresh ship at full health flying head on at `speed` into an object at the origin, with
  // nothing else about; they touch after `phase` of a tick's travel.
  std::shared_ptr<Obj> ram(const ObjConf &conf, double speed, double phase)
  {
    emptyWorld();
    test::captureStdout([&] { world->ship = std::make_shared<Ship>(shipConf, 1); });
    world->ship->radarAccuracy = -1;
    Ship &ship = *world->ship;
    const double r = 0.5 * (ship.size + conf.size);
    ship.position = {-r - speed * phase, 0, 0};
    ship.velocity = {speed, 0, 0};
    return place(conf, 0, 0);
  }

  ButonManager buttons;
  ShipConf shipConf = [this]
  {
    ShipConf conf;
    test::captureStdout([&] { conf.LoadConfFile("res/ships/testShip.dab"); });
    return conf;
  }();
};

TEST_F(Balance, FromTheStartThePilotDeliversInsideTheBandWithinThreeMinutesInMostWorlds)
{
  constexpr unsigned worlds = 20;
  constexpr int limit = 3 * 60 * ticksPerSecond;
  int delivered = 0;
  int slowest = 0;
  std::ostringstream missed;

  for (unsigned seed = 1; seed <= worlds; ++seed)
  {
    world = test::buildWorld(seed, audio);
    Autopilot pilot;
    std::string outcome = "no delivery in time";
    test::captureStdout(
        [&]
        {
          for (int t = 0; t < limit; ++t)
          {
            if (world->ship->health < 0)
            {
              outcome = "ship lost";
              return;
            }
            const int before = world->score->points;
            const Obj &target = *world->target;
            const double d = std::hypot(world->ship->position.x - target.position.x,
                                        world->ship->position.y - target.position.y);
            if (fly(pilot) == "SendPackage")
            {
              if (world->score->points - before == Score::goodDelivery)
              {
                ++delivered;
                slowest = std::max(slowest, t);
                outcome.clear();
              }
              else
                outcome =
                    "delivered from " + std::to_string(d) + ", size " + std::to_string(target.size);
              return;
            }
          }
        });
    if (!outcome.empty())
      missed << " seed " << seed << ": " << outcome << ";";
  }
  RecordProperty("delivered", delivered);
  RecordProperty("slowest delivery, seconds", slowest / ticksPerSecond);
  EXPECT_GE(delivered, 18) << "delivered in " << delivered << " of " << worlds << " worlds;"
                           << missed.str();
}

struct Gun
{
  const char *name;
  // What res/rock.dab promises.
  int fewestHits;
  int mostHits;
};

TEST_F(Balance, ThePilotDestroysARockAheadAtTheWeaponsOwnPaceInThePromisedHits)
{
  const Gun guns[] = {{"Light gun", 3, 4}, {"Heavy cannon", 2, 3}, {"Arc turret", 3, 4}};
  const ObjConf rockConf = load("res/rock.dab");
  // The rock is drawn in the weapon view while it is nearer than this.
  const double seen = 6 * rockConf.size * rockConf.size / 40;

  for (const Gun &gun : guns)
    for (double distance : {300.0, 380.0, 470.0, 550.0, 640.0, 720.0, 800.0})
      for (double bearing : {-0.2, 0.0, 0.3})
      {
        SCOPED_TRACE(std::string(gun.name) + " at " + std::to_string(distance) + ", bearing " +
                     std::to_string(bearing));
        SetUp();
        Ship &ship = *world->ship;
        // The world as it is, less what lies near the ship, so that only this rock is shot at.
        std::erase_if(world->objects, [&](const std::shared_ptr<Obj> &o)
                      { return std::hypot(o->position.x, o->position.y) < 3000; });
        std::size_t index = 0;
        while (index < ship.weapons.size() && ship.weapons[index]->name != gun.name)
          ++index;
        ASSERT_LT(index, ship.weapons.size());
        std::shared_ptr<Obj> rock =
            place(rockConf, distance * std::cos(bearing), distance * std::sin(bearing));
        const std::weak_ptr<Obj> alive = rock;
        rock.reset();

        Autopilot pilot;
        pilot.attack(alive.lock(), static_cast<int>(index));
        int shots = 0;
        // Shots that met the rock: near it, they came out of a tick with another velocity.
        std::set<int> hits;
        bool outOfSight = false;
        test::captureStdout(
            [&]
            {
              for (int t = 0; t < 60 * ticksPerSecond && !alive.expired(); ++t)
              {
                const Weapon &w = *ship.weapons[index];
                const bool ready = w.cooldown == w.maxCooldown;
                std::map<int, AcuPos> near;
                for (const std::shared_ptr<Proj> &p : world->projectiles)
                  if (p->projType != ProjKind::Ping &&
                      std::hypot(p->position.x - alive.lock()->position.x,
                                 p->position.y - alive.lock()->position.y) < 2 * rockConf.size)
                    near[p->id] = p->velocity;
                if (fly(pilot) == "tiiiire" && ready && w.cooldown < w.maxCooldown)
                  ++shots;
                for (const std::shared_ptr<Proj> &p : world->projectiles)
                  if (near.contains(p->id) &&
                      (near[p->id].x != p->velocity.x || near[p->id].y != p->velocity.y))
                    hits.insert(p->id);
                const std::shared_ptr<Obj> r = alive.lock();
                if (shots > 0 && r)
                {
                  const double dx = r->position.x - ship.position.x;
                  const double dy = r->position.y - ship.position.y;
                  const double off =
                      std::remainder(std::atan2(dy, dx) - world->viewAngle(), 2 * std::numbers::pi);
                  outOfSight = outOfSight || world->navMode ||
                               std::abs(off) >= std::numbers::pi / 4 || std::hypot(dx, dy) >= seen;
                }
              }
            });
        const int hit = static_cast<int>(hits.size());
        EXPECT_TRUE(alive.expired()) << "not destroyed after " << hit << " hits";
        EXPECT_GE(hit, gun.fewestHits);
        EXPECT_LE(hit, gun.mostHits);
        EXPECT_FALSE(outOfSight);
        RecordProperty(std::string(gun.name) + " at " + std::to_string(distance) + ", bearing " +
                           std::to_string(bearing),
                       std::to_string(hit) + " hits, " + std::to_string(shots) + " shots");
      }
}

TEST_F(Balance, AfterTheHardestRamTheShipSurvivesThePlanetMovesLessThanItsSizeInAMinute)
{
  constexpr int phases = 5;
  for (const char *file : {"res/planet.dab", "res/planet1.dab", "res/planet2.dab",
                           "res/planet3.dab", "res/planetf.dab"})
  {
    SCOPED_TRACE(file);
    const ObjConf planetConf = load(file);
    double hardest = 0;
    int hardestPhase = 0;
    // Head on, drifting without thrust, faster and faster until no phase of the last tick's
    // travel leaves the ship alive.
    for (double speed = 0.5; speed <= Obj::maxVelocity; speed += 0.5)
    {
      bool anySurvived = false;
      for (int p = 0; p < phases; ++p)
      {
        ram(planetConf, speed, (p + 0.5) / phases);
        ticks(ticksPerSecond);
        if (world->ship->health >= 0)
        {
          anySurvived = true;
          hardest = speed;
          hardestPhase = p;
        }
      }
      if (!anySurvived)
        break;
    }
    ASSERT_GE(hardest, 2.0) << "a gentle bump kills";

    const std::shared_ptr<Obj> planet = ram(planetConf, hardest, (hardestPhase + 0.5) / phases);
    ticks(60 * ticksPerSecond);
    const Ship &ship = *world->ship;
    const double moved = std::hypot(planet->position.x, planet->position.y);
    EXPECT_GE(ship.health, 0);
    EXPECT_LT(ship.health, ship.maxHealth) << "the planet was never touched";
    EXPECT_LT(moved, planetConf.size) << "after a ram at " << hardest << " units per tick";
    RecordProperty(file,
                   std::to_string(hardest) + " units per tick, moved " + std::to_string(moved));
  }
}

TEST_F(Balance, RammingARockAtFullSpeedCostsUnderAFifthOfTheShipsHealth)
{
  const ObjConf rockConf = load("res/rock.dab");
  for (int p = 0; p < 25; ++p)
  {
    ram(rockConf, Obj::maxVelocity, 1 + (p + 0.5) / 25);
    ticks(120, test::ahead); // still pushing into it
    const Ship &ship = *world->ship;
    EXPECT_GT(ship.health, 0.8 * ship.maxHealth) << "phase " << p;
    EXPECT_LT(ship.health, ship.maxHealth) << "the rock was never hit";
  }
}

TEST_F(Balance, RadarPingsCoverTheRadarRangeAndNoRockSlipsBetweenThem)
{
  emptyWorld();
  const ObjConf rockConf = load("res/rock.dab");
  ShipConf conf;
  test::captureStdout([&] { conf.LoadConfFile("res/ships/testShip.dab"); });
  ASSERT_GT(conf.radarAccuracy, 0);
  Ship &ship = *world->ship;
  ship.radarAccuracy = conf.radarAccuracy;
  ship.radarCooldown = ship.radarCooldownMax;
  world->actionLoop();
  ASSERT_EQ(world->projectiles.size(), static_cast<std::size_t>(conf.radarAccuracy));

  const std::shared_ptr<Proj> ping = world->projectiles[0];
  for (int t = 0; t < 1000 && !world->projectiles.empty(); ++t)
    world->loop({});
  EXPECT_TRUE(world->projectiles.empty());
  EXPECT_GE(std::hypot(ping->position.x, ping->position.y), ship.radarRange);
  // Neighbouring pings at the far end are not so far apart that a rock slips between them.
  EXPECT_LT(2 * std::numbers::pi * ship.radarRange / ship.radarAccuracy, 2 * rockConf.size);
}

TEST_F(Balance, ShipCrossesTheWorldAtFullSpeedInUnderTwoMinutes)
{
  emptyWorld();
  Ship &ship = *world->ship;
  int ticks = 0;
  double step = 0;
  while (ship.position.x < InGame::worldSpan && ticks < 100000)
  {
    const double before = ship.position.x;
    world->loop(test::ahead);
    step = ship.position.x - before;
    ++ticks;
  }
  EXPECT_LT(ticks * Obj::tickSeconds, 120.0);
  EXPECT_EQ(step, Obj::maxVelocity);
}

} // namespace
} // namespace orb
