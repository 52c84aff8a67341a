// The game's own data files played through the world's rules: weapons, ramming and the radar
// keep the game playable and fair.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

// Contacts are tried at this many phases of one tick's travel.
constexpr int phases = 25;

class Balance : public test::WorldTest
{
 protected:
  void SetUp() override
  {
    WorldTest::SetUp();
    emptyWorld();
    test::captureStdout([&] { rockConf.LoadConfFile("res/rock.dab"); });
  }

  ObjConf rockConf;
};

TEST_F(Balance, EachWeaponDestroysARockInTwoToFiveHits)
{
  Ship &ship = *world->ship;
  ASSERT_GE(ship.weapons.size(), 3u);
  for (std::size_t w = 0; w < ship.weapons.size(); ++w)
    for (int p = 0; p < phases; ++p)
    {
      world->currentWeapon = static_cast<int>(w);
      Weapon &gun = *world->weapon();
      const double x = 400 + gun.launchForce * (p + 0.5) / phases;
      world->objects.clear();
      auto rock = place(rockConf, x, 0);
      int hits = 0;
      test::captureStdout(
          [&]
          {
            while (rock->health > 0 && hits < 10)
            {
              // Aimed at the rock again, at rest, with the gun ready and the battery full.
              ship.position = {0, 0, 0};
              ship.velocity = {0, 0, 0};
              rock->position = {x, 0, 0};
              rock->velocity = {0, 0, 0};
              gun.cooldown = gun.maxCooldown;
              ship.batteryA.charge = 100;
              world->shoot();
              ++hits;
              for (int t = 0; t < 300 && !world->projectiles.empty(); ++t)
                world->loop();
            }
          });
      EXPECT_TRUE(world->objects.empty()) << gun.name << " phase " << p;
      EXPECT_GE(hits, 2) << gun.name << " phase " << p;
      EXPECT_LE(hits, 5) << gun.name << " phase " << p;
    }
}

TEST_F(Balance, RammingARockAtFullSpeedCostsUnderAFifthOfTheShipsHealth)
{
  test::Keys held({BKS_Z}); // still pushing into it
  for (int p = 0; p < phases; ++p)
  {
    SetUp();
    Ship &ship = *world->ship;
    auto rock = place(rockConf, 0, 0);
    const double r = 0.5 * ship.size + 0.5 * rock->size;
    ship.position = {-r - Obj::maxVelocity * (p + 0.5) / phases - Obj::maxVelocity, 0, 0};
    ship.velocity = {Obj::maxVelocity, 0, 0};
    ticks(120);
    EXPECT_GT(ship.health, 0.8 * ship.maxHealth) << "phase " << p;
    EXPECT_LT(ship.health, ship.maxHealth) << "the rock was never hit";
  }
}

TEST_F(Balance, RadarPingsCoverTheRadarRangeAndNoRockSlipsBetweenThem)
{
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
    world->loop();
  EXPECT_TRUE(world->projectiles.empty());
  EXPECT_GE(std::hypot(ping->position.x, ping->position.y), ship.radarRange);
  // Neighbouring pings at the far end are not so far apart that a rock slips between them.
  EXPECT_LT(2 * std::numbers::pi * ship.radarRange / ship.radarAccuracy, 2 * rockConf.size);
}

TEST_F(Balance, ShipCrossesTheWorldAtFullSpeedInUnderTwoMinutes)
{
  test::Keys held({BKS_Z});
  Ship &ship = *world->ship;
  int ticks = 0;
  double step = 0;
  while (ship.position.x < InGame::worldSpan && ticks < 100000)
  {
    const double before = ship.position.x;
    world->loop();
    step = ship.position.x - before;
    ++ticks;
  }
  EXPECT_LT(ticks * Obj::tickSeconds, 120.0);
  EXPECT_EQ(step, Obj::maxVelocity);
}

} // namespace
} // namespace orb
