// Shooting: readiness, energy and the shot itself; the radar ring and the passive radar.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <numbers>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

using test::WorldTest;

class Weapons : public WorldTest
{
 protected:
  void SetUp() override
  {
    WorldTest::SetUp();
    emptyWorld();
  }
  // Dereferences weapon(), so it needs a current weapon, which the world from emptyWorld()
  // provides.
  Weapon &gun() { return *world->weapon(); }
  energy &battery() { return world->ship->batteryA; }
};

// The shot leaves at the ship's angle plus the turret's angle, 0.5 + 0.25 = 0.75. It starts
// ship.size + p.size out from the centre, and its speed is the ship's velocity plus launchForce
// along that angle. Firing takes the weapon's charge from the battery and resets the cooldown to
// 0.
TEST_F(Weapons, ShotLeavesTheMuzzleWithTheShipsVelocityPlusTheLaunchSpeed)
{
  Ship &ship = *world->ship;
  ship.position = {100, 200, 0};
  ship.velocity = {3, -2, 0};
  ship.angle = 0.5;
  gun().angle = 0.25;
  const double charge = battery().charge;

  std::set<std::string> played = sounds([&] { world->shoot(); });
  ASSERT_EQ(world->projectiles.size(), 1u);
  const Proj &p = *world->projectiles[0];
  const double f = 0.75;
  const double out = ship.size + p.size;
  EXPECT_EQ(played, std::set<std::string>{"tankShot"});
  EXPECT_DOUBLE_EQ(p.position.x, 100 + out * std::cos(f));
  EXPECT_DOUBLE_EQ(p.position.y, 200 + out * std::sin(f));
  EXPECT_DOUBLE_EQ(p.velocity.x, 3 + std::cos(f) * gun().launchForce);
  EXPECT_DOUBLE_EQ(p.velocity.y, -2 + std::sin(f) * gun().launchForce);
  EXPECT_EQ(p.lifetime, 4.0);
  EXPECT_NE(p.projType, ProjKind::Ping);
  EXPECT_DOUBLE_EQ(battery().charge, charge - gun().power.charge);
  EXPECT_EQ(gun().cooldown, 0);
  // No recoil.
  EXPECT_EQ(ship.velocity.x, 3);
}

TEST_F(Weapons, ASecondPressWithinTheCooldownFiresNothingAndCostsNothing)
{
  world->shoot();
  const double charge = battery().charge;
  world->shoot();
  EXPECT_EQ(world->projectiles.size(), 1u);
  EXPECT_EQ(battery().charge, charge);

  // Ready again once the weapon's own tick has brought the cooldown back up.
  int waited = 0;
  // Ready again only when the cooldown equals maxCooldown exactly. The 1000 cap stops the loop if
  // it never gets there.
  while (gun().cooldown != gun().maxCooldown && waited < 1000)
  {
    world->ship->loop();
    ++waited;
  }
  // The wait in 0.0167 s ticks should match maxCooldown to within about two ticks.
  EXPECT_NEAR(waited * 0.0167, gun().maxCooldown, 0.04);
  world->shoot();
  EXPECT_EQ(world->projectiles.size(), 2u);
}

TEST_F(Weapons, EnergyRules)
{
  struct Case
  {
    // percent is the usable share of the battery's capacity. cooldownReset says whether shoot set
    // the cooldown to 0, and shots is the number of projectiles added.
    const char *what;
    double charge;
    int percent;
    double cost;
    const char *proj; // null: the weapon's own
    double batteryAfter;
    bool cooldownReset;
    std::size_t shots;
    bool sound;
  };
  const Case cases[] = {
      {"enough", 50, 100, 3, nullptr, 47, true, 1, true},
      {"exactly enough", 3, 100, 3, nullptr, 0, true, 1, true},
      {"too little", 2.5, 100, 3, nullptr, 2.5, false, 0, false},
      {"above the usable share", 100, 50, 3, nullptr, 50, true, 1, true},
      {"empty projectile path", 50, 100, 3, "", 47, true, 0, false},
      {"costs below one unit", 50, 100, 0.5, nullptr, 49.5, false, 0, false},
  };
  for (const Case &c : cases)
  {
    world->projectiles.clear();
    Weapon &w = gun();
    // The cooldown is set full each case, so readiness is not what varies here.
    w.cooldown = w.maxCooldown;
    w.power.charge = c.cost;
    if (c.proj)
      w.proj = c.proj;
    battery().charge = c.charge;
    battery().capacity = 100;
    battery().percent = static_cast<std::int8_t>(c.percent);
    std::set<std::string> played = sounds([&] { world->shoot(); });
    EXPECT_DOUBLE_EQ(battery().charge, c.batteryAfter) << c.what;
    EXPECT_EQ(w.cooldown == 0, c.cooldownReset) << c.what;
    EXPECT_EQ(world->projectiles.size(), c.shots) << c.what;
    EXPECT_EQ(played.count("tankShot"), c.sound ? 1u : 0u) << c.what;
  }
}

TEST_F(Weapons, AWeaponThatIsNotReadyDoesNothing)
{
  struct Case
  {
    const char *what;
    double cooldown;
    EnergyKind type;
    int percent;
  };
  // A weapon needs a cooldown exactly at maxCooldown, which both 0.1 and 0.26 miss. It also needs
  // an energy type of ShotCost and a non-zero usable share. Cases run in order on one weapon, so
  // the fourth case sets ShotCost back itself.
  const Case cases[] = {
      {"cooling down", 0.1, EnergyKind::ShotCost, 100},
      {"past its cooldown by a fraction", 0.26, EnergyKind::ShotCost, 100},
      {"not a shot's cost", 0.25, EnergyKind::Battery, 100},
      {"no usable share", 0.25, EnergyKind::ShotCost, 0},
  };
  for (const Case &c : cases)
  {
    Weapon &w = gun();
    w.maxCooldown = 0.25;
    w.cooldown = c.cooldown;
    w.power.type = c.type;
    w.power.percent = static_cast<std::int8_t>(c.percent);
    const double charge = battery().charge;
    world->shoot();
    EXPECT_TRUE(world->projectiles.empty()) << c.what;
    EXPECT_EQ(battery().charge, charge) << c.what;
  }
}

// Covers both an emptied weapon list and a current index of -1.
TEST_F(Weapons, AShipWithoutWeaponsShootsNothing)
{
  world->ship->weapons.clear();
  world->shoot();
  world->currentWeapon = -1;
  world->shoot();
  EXPECT_TRUE(world->projectiles.empty());
}

// radarAccuracy 4 sends four pings at world angles 0, 90, 180 and 270 degrees, whatever the
// heading of 1.0. Each ping's velocity is pingSpeed plus the ship's velocity. Ids run on from
// nextId + 1, and a ping lives radarRange divided by its speed per second (pingSpeed / 0.0167).
TEST_F(Weapons, ARingLeavesAtWorldAnglesWhateverTheHeading)
{
  Ship &ship = *world->ship;
  ship.radarAccuracy = 4;
  ship.angle = 1.0;
  ship.velocity = {1, 0, 0};
  ship.radarCooldown = ship.radarCooldownMax;
  const int first = world->nextId + 1;

  std::set<std::string> played = sounds([&] { world->actionLoop(); });
  EXPECT_EQ(played, std::set<std::string>{"sonar"});
  ASSERT_EQ(world->projectiles.size(), 4u);
  EXPECT_EQ(ship.radarCooldown, 0);
  const double s = ship.pingSpeed;
  const double expected[4][2] = {{s, 0}, {0, s}, {-s, 0}, {0, -s}};
  for (int k = 0; k < 4; ++k)
  {
    const Proj &p = *world->projectiles[static_cast<std::size_t>(k)];
    EXPECT_EQ(p.id, first + k);
    EXPECT_EQ(p.owner, ship.id);
    EXPECT_EQ(p.projType, ProjKind::Ping);
    EXPECT_NEAR(p.velocity.x, 1 + expected[k][0], 1e-9) << k;
    EXPECT_NEAR(p.velocity.y, expected[k][1], 1e-9) << k;
    // The ship moved this tick before the ring left it.
    EXPECT_NEAR(p.position.x, ship.position.x + expected[k][0], 1e-9) << k;
    EXPECT_NEAR(p.position.y, ship.position.y + expected[k][1], 1e-9) << k;
    EXPECT_DOUBLE_EQ(p.lifetime, ship.radarRange / (s / 0.0167));
  }
}

TEST_F(Weapons, ARingGoesOutOneTickAfterTheCooldownIsCountedUp)
{
  Ship &ship = *world->ship;
  ship.radarAccuracy = 72;
  // The number of ticks that counts the cooldown up to its maximum. The 1e-9 keeps an exact
  // multiple of 0.0167 from rounding up one tick too many.
  const int countUp = static_cast<int>(std::ceil(ship.radarCooldownMax / 0.0167 - 1e-9));
  for (int i = 0; i < countUp; ++i)
    world->actionLoop();
  EXPECT_TRUE(world->projectiles.empty());
  world->actionLoop();
  EXPECT_EQ(world->projectiles.size(), 72u);
}

TEST_F(Weapons, RadarSilentOrEmpty)
{
  struct Case
  {
    int accuracy;
    bool sound;
  };
  // At -1 the radar neither sounds nor sends anything. At 0 or -5 it plays "sonar" but sends no
  // pings. In every case the cooldown starts over.
  for (Case c : {Case{-1, false}, Case{0, true}, Case{-5, true}})
  {
    world->ship->radarAccuracy = c.accuracy;
    world->ship->radarCooldown = world->ship->radarCooldownMax;
    std::set<std::string> played = sounds([&] { world->actionLoop(); });
    EXPECT_TRUE(world->projectiles.empty()) << c.accuracy;
    EXPECT_EQ(played.count("sonar"), c.sound ? 1u : 0u) << c.accuracy;
    EXPECT_EQ(world->ship->radarCooldown, 0);
  }
}

TEST_F(Weapons, PassiveRadarLightsByDistance)
{
  const double range = world->ship->passiveRadarRange;
  ASSERT_GT(range, 0);
  struct Case
  {
    double distance;
    double visibility;
  };
  const Case cases[] = {
      {range, 0.0}, {range + 1, 0.0}, {range / 2, 0.6}, {0, 1.0}, {range * 0.95, 0.15}};
  // objects[i] is later compared with cases[i], so the world must hold only these placed objects
  // in this order. At range or beyond, visibility is 0, and at distance 0 it is 1.
  for (const Case &c : cases)
    place(test::objConf(ObjKind::Body, 1, 1), 0, c.distance);
  // A shot is lit like an object; a ping keeps its own brightness.
  ProjConf shotConf;
  shotConf.size = 1;
  auto shot = std::make_shared<Proj>(shotConf, 500, 1);
  shot->position = {range / 2, 0, 0};
  shot->lifetime = 1;
  auto ping = std::make_shared<Proj>(world->pingConf, 501, 1);
  ping->position = {range / 2, 0, 0};
  ping->lifetime = 1;
  world->projectiles = {shot, ping};

  world->actionLoop();
  for (std::size_t i = 0; i < std::size(cases); ++i)
    EXPECT_NEAR(world->objects[i]->visibility, cases[i].visibility, 1e-12) << cases[i].distance;
  EXPECT_NEAR(shot->visibility, 0.6, 1e-12);
  EXPECT_EQ(ping->visibility, 0);
}

// Uses the full WorldTest world. One actionLoop moves the target by its velocity of 5, and the
// beacon must end at the same x.
TEST_F(WorldTest, TheBeaconFollowsAMovingTarget)
{
  world->target->velocity = {5, 0, 0};
  const double x = world->target->position.x;
  world->actionLoop();
  EXPECT_EQ(world->balises[0]->position.x, x + 5);
}

TEST_F(Weapons, ARingIsBoundedWhateverTheShipFileAsks)
{
  std::ifstream in("res/ships/testShip.dab");
  std::stringstream text;
  text << in.rdbuf();
  std::string ship = text.str();
  const std::string key = "radarAccuracy = 72";
  // Asserted so the replace below really changes the ship file.
  ASSERT_NE(ship.find(key), std::string::npos);
  ship.replace(ship.find(key), key.size(), "radarAccuracy = 2000000000");
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("orb-ring-" + std::to_string(::getpid()) + ".dab");
  std::ofstream(file) << ship;

  ShipConf conf;
  int loaded = 0;
  testing::internal::CaptureStderr();
  test::captureStdout([&] { loaded = conf.LoadConfFile(file.string()); });
  const std::string err = testing::internal::GetCapturedStderr();
  std::filesystem::remove(file);
  // Loading reports -1 and prints the error, but it still caps radarAccuracy at maxRadarAccuracy
  // and goes on to read all three weapon paths.
  EXPECT_EQ(loaded, -1);
  EXPECT_NE(err.find("Ship::LoadConf : radar Accuracy too high"), std::string::npos);
  EXPECT_EQ(conf.radarAccuracy, ShipConf::maxRadarAccuracy);
  EXPECT_EQ(conf.weaponPaths.size(), 3u);

  test::captureStdout([&] { world->ship = std::make_shared<Ship>(conf, 1); });
  world->ship->radarCooldown = world->ship->radarCooldownMax;
  world->actionLoop();
  EXPECT_EQ(world->projectiles.size(), static_cast<std::size_t>(ShipConf::maxRadarAccuracy));
}

} // namespace
} // namespace orb
