// The game's own data files: every one loads, and the values keep the game playable and fair.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.hpp"
#include "objects/Conf.hpp"
#include "objects/Obj.hpp"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"

namespace orb
{
namespace
{

namespace fs = std::filesystem;

// Rules of the world that these checks lean on: one thrust key pushes with a force of 10, the
// world is 40,000 units across, a tick counts 0.0167 s.
constexpr double thrust = 10.0;
constexpr double worldSize = 40000.0;
constexpr double tick = 0.0167;

const char *const shipFile = "res/ships/testShip.dab";
const char *const rockFile = "res/rock.dab";
const char *const planetFiles[] = {"res/planet.dab", "res/planet1.dab", "res/planet2.dab",
                                   "res/planet3.dab", "res/planetf.dab"};

template <class Conf>
Conf load(const std::string &path)
{
  Conf conf;
  std::string err;
  test::captureStdout(
      [&] { err = test::captureStderr([&] { EXPECT_EQ(conf.LoadConfFile(path), 1) << path; }); });
  EXPECT_EQ(err, "") << path;
  return conf;
}

// Every data file under res/, loaded with the definition its folder holds.
TEST(GameData, EveryFileLoadsWithoutAMessage)
{
  int files = 0;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator("res"))
  {
    if (entry.path().extension() != ".dab")
      continue;
    const std::string path = entry.path().string();
    const std::string folder = entry.path().parent_path().filename().string();
    ++files;
    if (folder == "ships")
      load<ShipConf>(path);
    else if (folder == "weapons")
      load<WeaponConf>(path);
    else if (folder == "proj" || path == "res/ping.dab")
      load<ProjConf>(path);
    else if (folder == "energy")
      load<energyConf>(path);
    else
      load<ObjConf>(path);
  }
  EXPECT_GE(files, 11);
}

struct Arsenal
{
  ShipConf ship;
  std::vector<WeaponConf> weapons;
  std::vector<ProjConf> shells;
};

Arsenal arsenal()
{
  Arsenal a;
  a.ship = load<ShipConf>(shipFile);
  for (const std::string &path : a.ship.weaponPaths)
  {
    a.weapons.push_back(load<WeaponConf>(path));
    a.shells.push_back(load<ProjConf>(a.weapons.back().proj));
  }
  return a;
}

TEST(GameData, EverySpriteExistsAndEveryMovingThingHasMass)
{
  Arsenal a = arsenal();
  ASSERT_GE(a.weapons.size(), 3u);
  std::vector<ObjConf> all = {a.ship, load<ProjConf>("res/ping.dab"),
                              load<ObjConf>("res/balise.dab"), load<ObjConf>(rockFile)};
  for (const char *planet : planetFiles)
    all.push_back(load<ObjConf>(planet));
  all.insert(all.end(), a.weapons.begin(), a.weapons.end());
  all.insert(all.end(), a.shells.begin(), a.shells.end());
  for (const ObjConf &c : all)
  {
    EXPECT_TRUE(fs::is_regular_file(c.texPath)) << c.name << ": " << c.texPath;
    EXPECT_GT(c.mass, 0.0) << c.name;
    EXPECT_GT(c.size, 0.0) << c.name;
    EXPECT_GT(c.maxHealth, 0) << c.name;
  }
}

TEST(GameData, FivePlanetsLookDifferent)
{
  std::set<std::string> names, sprites;
  for (const char *file : planetFiles)
  {
    ObjConf planet = load<ObjConf>(file);
    names.insert(planet.name);
    sprites.insert(planet.texPath);
    EXPECT_FALSE(planet.noColide) << file;
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(sprites.size(), 5u);
}

TEST(GameData, PingAndBeaconAreOfTheirKinds)
{
  ProjConf ping = load<ProjConf>("res/ping.dab");
  EXPECT_EQ(ping.projType, Proj::pingType);
  EXPECT_FALSE(ping.noColide);
  ObjConf beacon = load<ObjConf>("res/balise.dab");
  EXPECT_EQ(beacon.type, 5);
  // Drawn at its size in pixels, and only above 40.
  EXPECT_GT(beacon.size, 40.0);
  EXPECT_LE(beacon.size, 64.0);
  EXPECT_TRUE(beacon.noColide);
}

TEST(GameData, WeaponsDifferInFeel)
{
  Arsenal a = arsenal();
  for (std::size_t i = 0; i < a.weapons.size(); ++i)
    for (std::size_t j = i + 1; j < a.weapons.size(); ++j)
    {
      const WeaponConf &x = a.weapons[i], &y = a.weapons[j];
      int differences = (x.power.charge != y.power.charge) + (x.maxCooldown != y.maxCooldown) +
                        (x.launchForce != y.launchForce) +
                        (x.angleMaxLeft - x.angleMaxRight != y.angleMaxLeft - y.angleMaxRight);
      EXPECT_GE(differences, 2) << x.name << " and " << y.name;
      EXPECT_NE(x.proj, y.proj);
      EXPECT_NE(x.texPath, y.texPath);
    }
  for (const WeaponConf &w : a.weapons)
  {
    EXPECT_GE(w.angleMaxLeft, w.angleMaxRight) << w.name;
    EXPECT_GE(w.power.charge, 1) << w.name << " would never fire";
    EXPECT_GT(w.maxCooldown, 0) << w.name;
    // Faster shells would be slowed unevenly by the speed cap.
    EXPECT_LE(w.launchForce, Obj::maxVelocity) << w.name;
  }
}

TEST(GameData, ShipCrossesTheWorldAtFullSpeedInUnderTwoMinutes)
{
  ShipConf conf = load<ShipConf>(shipFile);
  std::shared_ptr<Ship> ship;
  test::captureStdout([&] { ship = std::make_shared<Ship>(conf, 1); });
  EXPECT_EQ(ship->weapons.size(), conf.weaponPaths.size());
  ship->force = {thrust, 0, 0};
  int ticks = 0;
  double step = 0;
  while (ship->position.x < worldSize && ticks < 100000)
  {
    const double before = ship->position.x;
    ship->loop();
    step = ship->position.x - before;
    ++ticks;
  }
  EXPECT_LT(ticks * tick, 120.0);
  EXPECT_EQ(step, Obj::maxVelocity);
}

TEST(GameData, RadarPingsLiveLongEnoughToCoverTheRadarRange)
{
  ShipConf ship = load<ShipConf>(shipFile);
  ASSERT_GT(ship.pingSpeed, 0);
  ASSERT_GT(ship.radarAccuracy, 0);
  // How the world launches a ring: one step out already, and a lifetime to match the range.
  Proj ping(load<ProjConf>("res/ping.dab"), 2, 1);
  ping.lifetime = ship.radarRange / (ship.pingSpeed / tick);
  ping.position = {ship.pingSpeed, 0, 0};
  ping.velocity = {ship.pingSpeed, 0, 0};
  // Bounded at a minute of ticks, so that a lifetime that never runs out fails here rather
  // than hanging the suite.
  int ticks = 0;
  while (ping.lifetime > 0 && ticks < 3600)
  {
    ping.loop();
    ++ticks;
  }
  EXPECT_LE(ping.lifetime, 0) << "still alive after " << ticks << " ticks";
  EXPECT_GE(ping.position.x, ship.radarRange);
  // Neighbouring pings at the far end are not so far apart that a rock slips between them.
  ObjConf rock = load<ObjConf>(rockFile);
  EXPECT_LT(2 * std::numbers::pi * ship.radarRange / ship.radarAccuracy, 2 * rock.size);
}

// The world's contact between two round things: push them apart by the overlap, share the
// push by mass and return the impact that each takes (first, second).
std::pair<double, double> contact(Obj &a, Obj &b)
{
  const double dx = a.position.x - b.position.x, dy = a.position.y - b.position.y;
  const double dist = std::sqrt(dx * dx + dy * dy);
  const double r = 0.5 * a.size + 0.5 * b.size;
  if (dist == 0 || dist >= r)
    return {0, 0};
  const double px = (1 - dist / r) * dx, py = (1 - dist / r) * dy;
  const double m = a.mass + b.mass;
  const double force = 0.5 * m * (px * px + py * py);
  a.position.x += b.mass / m * px;
  a.position.y += b.mass / m * py;
  a.velocity.x += b.mass / m * px;
  a.velocity.y += b.mass / m * py;
  b.position.x -= a.mass / m * px;
  b.position.y -= a.mass / m * py;
  b.velocity.x -= a.mass / m * px;
  b.velocity.y -= a.mass / m * py;
  return {force * b.mass / m, force * a.mass / m};
}

// Lets the mover run head-on into the target until the contact is over; both take their
// damage. phase in [0, 1) says how far the mover overlaps the target on the first tick of
// contact, as a share of one tick's travel.
void headOn(MoveObj &mover, Obj &target, double speed, double phase, int ticks)
{
  const double r = 0.5 * mover.size + 0.5 * target.size;
  mover.position = {target.position.x - r - speed * phase, target.position.y, 0};
  mover.velocity = {speed, 0, 0};
  for (int i = 0; i < ticks; ++i)
  {
    target.loop();
    mover.loop();
    auto [first, second] = contact(mover, target);
    if (first > 0 || second > 0)
    {
      mover.takeDamage(ImpactData{first, first, second});
      target.takeDamage(ImpactData{second, first, second});
    }
  }
}

constexpr int phases = 25;

TEST(GameData, EachWeaponDestroysARockInTwoToFiveHits)
{
  Arsenal a = arsenal();
  ObjConf rockConf = load<ObjConf>(rockFile);
  for (std::size_t w = 0; w < a.weapons.size(); ++w)
    for (int p = 0; p < phases; ++p)
    {
      Obj rock(rockConf, 2);
      int hits = 0;
      test::captureStdout(
          [&]
          {
            while (rock.health > 0 && hits < 10)
            {
              Proj shell(a.shells[w], 3, 1);
              shell.lifetime = 4.0;
              headOn(shell, rock, a.weapons[w].launchForce, (p + 0.5) / phases, 240);
              ++hits;
            }
          });
      EXPECT_GE(hits, 2) << a.weapons[w].name << " phase " << p;
      EXPECT_LE(hits, 5) << a.weapons[w].name << " phase " << p;
    }
}

TEST(GameData, RammingARockAtFullSpeedCostsUnderAFifthOfTheShipsHealth)
{
  ShipConf shipConf = load<ShipConf>(shipFile);
  shipConf.weaponPaths.clear();
  ObjConf rockConf = load<ObjConf>(rockFile);
  for (int p = 0; p < phases; ++p)
  {
    Ship ship(shipConf, 1);
    Obj rock(rockConf, 2);
    ship.force = {thrust, 0, 0}; // still pushing into it
    test::captureStdout([&] { headOn(ship, rock, Obj::maxVelocity, (p + 0.5) / phases, 120); });
    EXPECT_GT(ship.health, 0.8 * ship.maxHealth) << "phase " << p;
    EXPECT_LT(ship.health, ship.maxHealth) << "the rock was never hit";
  }
}

} // namespace
} // namespace orb
