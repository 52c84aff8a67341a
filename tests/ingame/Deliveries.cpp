// Deliveries: the scoring band, the next target and the beacon; the order within a tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

using test::WorldTest;

TEST_F(WorldTest, DeliveryScoresOnlyInsideTheBand)
{
  // Distances past the target's own size.
  struct Case
  {
    double distance;
    int points;
  };
  const Case cases[] = {
      {75, 400},   {0.01, 400}, {149.99, 400}, {0, -200},
      {150, -200}, {-1, -200},  {-1000, -200}, {50000, -200},
  };
  for (const Case &c : cases)
  {
    const std::shared_ptr<Obj> t = world->target;
    const int before = world->score->points;
    const double d = std::max(0.0, t->size + c.distance);
    world->ship->position = {t->position.x, t->position.y + d, 0};
    std::set<std::string> played = sounds([&] { world->deliver(); });
    EXPECT_EQ(world->score->points - before, c.points) << c.distance;
    EXPECT_EQ(played.count("deliveryGood"), c.points > 0 ? 1u : 0u);
    EXPECT_NE(world->target, t);
  }
  EXPECT_EQ(world->score->combo, 0);
}

TEST_F(WorldTest, TheNextTargetIsAnyOtherPlanetAndTheBeaconJumpsToIt)
{
  std::map<int, int> drawn;
  for (int i = 0; i < 9000; ++i)
  {
    const int before = world->target->id;
    world->findNewPlanetToDeliver();
    ASSERT_NE(world->target->id, before);
    ++drawn[world->target->id];
    const Obj &beacon = *world->balises[0];
    ASSERT_EQ(beacon.position.x, world->target->position.x);
    ASSERT_EQ(beacon.position.y, world->target->position.y);
    ASSERT_EQ(beacon.name, world->target->name);
  }
  EXPECT_EQ(drawn.size(), 10u);
  for (const auto &[id, count] : drawn)
  {
    EXPECT_GT(count, 700) << id;
    EXPECT_LT(count, 1300) << id;
  }
}

TEST_F(WorldTest, WithoutAnotherPlanetTheTargetStays)
{
  const std::shared_ptr<Obj> only = world->target;
  const std::vector<std::vector<std::shared_ptr<Obj>>> cases = {{only}, {only, only, only}, {}};
  for (const auto &planets : cases)
  {
    world->planets = planets;
    world->balises[0]->position = {1, 2, 0};
    world->deliver();
    EXPECT_EQ(world->target, only);
    EXPECT_EQ(world->balises[0]->position.x, only->position.x);
  }
}

TEST_F(WorldTest, ATickRunsActionsThenKeysThenContactsThenRemovals)
{
  emptyWorld();
  // An object that the tick moves into the ship: the contact is measured after the move.
  auto rock = place(test::objConf(ObjKind::Body, 100, 1), 75, 0);
  rock->velocity = {-10, 0, 0};
  // A shot whose lifetime runs out in this tick's action step is gone at its end.
  ProjConf conf;
  auto shot = std::make_shared<Proj>(conf, 200, 1);
  shot->position = {9000, 9000, 0};
  shot->lifetime = 0.01;
  world->projectiles.push_back(shot);
  const std::string out = ticks(1, test::ahead);
  EXPECT_NE(out.find("ingame colideLoop impact force "), std::string::npos);
  EXPECT_LT(rock->health, 100);
  EXPECT_TRUE(world->projectiles.empty());
  // The key's force is set after the ship moved, so the ship has not sped up yet.
  EXPECT_EQ(world->ship->force.x, 10);
  EXPECT_LE(world->ship->velocity.x, 0);
}

} // namespace
} // namespace orb
