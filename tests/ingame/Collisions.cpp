// Contacts: the push and its shares, pings stopping, damage and removals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

using test::objConf;
using test::WorldTest;

// Builds a lone object with id 1 that belongs to no world, so colideObj can be tested on a pair
// without the rest of a tick.
std::shared_ptr<Obj> at(const ObjConf &conf, double x, double y)
{
  auto obj = std::make_shared<Obj>(conf, 1);
  obj->position = {x, y, 0};
  return obj;
}

TEST(ColideObj, PushAndShares)
{
  struct Case
  {
    const char *what;
    ObjConf a, b;
    double bx;    // a at the origin, b at (bx, 0)
    double force; // whole impact
    double first, second;
    double ax, bxAfter; // positions after
  };
  // Sizes 100: touching at 100. At 60 the push is (1 - 0.6) * -60 = -24 along x.
  const double push = -24;
  // With zero mass, or masses summing to zero, the force is 0 and the first stays put while the
  // second takes the whole push, ending at 60 + 24 = 84. A ghost on either side keeps a fixed
  // force of 1 split in halves.
  const Case cases[] = {
      {"equal masses", objConf(ObjKind::Body, 100, 1), objConf(ObjKind::Body, 100, 1), 60,
       0.5 * 2 * 24 * 24, 288, 288, push / 2, 60 - push / 2},
      {"lighter first moves more", objConf(ObjKind::Body, 100, 1), objConf(ObjKind::Body, 100, 3),
       60, 0.5 * 4 * 24 * 24, 1152 * 0.75, 1152 * 0.25, push * 0.75, 60 - push * 0.25},
      {"no mass at all", objConf(ObjKind::Body, 100, 0), objConf(ObjKind::Body, 100, 0), 60, 0, 0,
       0, 0, 60 - push},
      {"masses summing to 0", objConf(ObjKind::Body, 100, 2), objConf(ObjKind::Body, 100, -2), 60,
       0, 0, 0, 0, 60 - push},
      {"just touching", objConf(ObjKind::Body, 100, 1), objConf(ObjKind::Body, 100, 1), 100, 0, 0,
       0, 0, 100},
      {"apart", objConf(ObjKind::Body, 100, 1), objConf(ObjKind::Body, 100, 1), 150, 0, 0, 0, 0,
       150},
      {"ghost first", objConf(ObjKind::Ghost, 100, 1), objConf(ObjKind::Body, 100, 1), 60, 1.0, 0.5,
       0.5, push / 2, 60 - push / 2},
      {"ghost barely touching", objConf(ObjKind::Body, 100, 1), objConf(ObjKind::Ghost, 100, 1),
       99.999, 1.0, 0.5, 0.5, 0, 0},
  };
  for (const Case &c : cases)
  {
    auto a = at(c.a, 0, 0);
    auto b = at(c.b, c.bx, 0);
    const ImpactData impact = InGame::colideObj(a, b);
    EXPECT_NEAR(impact.force, c.force, 1e-9) << c.what;
    EXPECT_NEAR(impact.forceFirst, c.first, 1e-9) << c.what;
    EXPECT_NEAR(impact.forceSecond, c.second, 1e-9) << c.what;
    // A bxAfter of 0 means the positions are not checked, so the barely touching ghost case only
    // checks forces.
    if (c.bxAfter != 0)
    {
      EXPECT_NEAR(a->position.x, c.ax, 1e-9) << c.what;
      EXPECT_NEAR(b->position.x, c.bxAfter, 1e-9) << c.what;
      // The push is added to the velocity too, so they drift apart.
      EXPECT_NEAR(a->velocity.x, c.ax, 1e-9) << c.what;
      EXPECT_NEAR(b->velocity.x, c.bxAfter - c.bx, 1e-9) << c.what;
    }
  }
}

// Two objects at exactly the same spot give no direction to push along, so the first is expected
// to be shifted by 10 on x and on y, with no force, no velocity and b unmoved.
TEST(ColideObj, SamePlaceNudgesTheFirstAndNothingElse)
{
  auto a = at(objConf(), 5, 5);
  auto b = at(objConf(), 5, 5);
  const ImpactData impact = InGame::colideObj(a, b);
  EXPECT_EQ(impact.force, 0);
  EXPECT_EQ(a->position.x, 15);
  EXPECT_EQ(a->position.y, 15);
  EXPECT_EQ(a->velocity.x, 0);
  EXPECT_EQ(b->position.x, 5);
}

// Tried in both orders at the same spot: noColide on either object is expected to skip even the
// same-place nudge.
TEST(ColideObj, NoColideTouchesNothing)
{
  ObjConf ghost = objConf();
  ghost.noColide = true;
  for (bool first : {true, false})
  {
    auto a = at(first ? ghost : objConf(), 0, 0);
    auto b = at(first ? objConf() : ghost, 0, 0);
    EXPECT_EQ(InGame::colideObj(a, b).force, 0);
    EXPECT_EQ(a->position.x, 0);
  }
}

// The ship is parked far from the origin so that objects and shots placed near the origin meet
// only each other, unless a test puts something at the ship.
class Collisions : public WorldTest
{
 protected:
  void SetUp() override
  {
    WorldTest::SetUp();
    emptyWorld();
    world->ship->position = {-5000, -5000, 0};
  }

  // The id is nextId + 1 and nextId is then advanced, so projectiles fired here never share an id.
  // A lifetime of 4 keeps them from expiring in a single damage step unless a test lowers it.
  std::shared_ptr<Proj> fire(const ProjConf &conf, double x, double y, double vx, int owner)
  {
    auto p = std::make_shared<Proj>(conf, world->nextId + 1, owner);
    ++world->nextId;
    p->position = {x, y, 0};
    p->velocity = {vx, 0, 0};
    p->lifetime = 4.0;
    world->projectiles.push_back(p);
    return p;
  }

  ProjConf shotConf()
  {
    ProjConf conf;
    conf.size = 10;
    conf.mass = 1;
    conf.maxHealth = 100;
    conf.projType = ProjKind::Shell;
    return conf;
  }
};

// a and b overlap like the equal-masses case above, so each is expected to lose 288; only
// colideLoop runs, so they stay in the world despite negative health.
TEST_F(Collisions, ObjectPairsAndTheShipTakeTheirShares)
{
  auto a = place(objConf(ObjKind::Body, 100, 1), 0, 0);
  auto b = place(objConf(ObjKind::Body, 100, 1), 60, 0);
  Ship &ship = *world->ship;
  auto c = place(objConf(ObjKind::Body, 100, 1), ship.position.x + 60, ship.position.y);
  const int shipHealth = ship.health;

  std::string out = test::captureStdout([&] { world->colideLoop(); });
  EXPECT_EQ(a->health, 100 - 288);
  EXPECT_EQ(b->health, 100 - 288);
  EXPECT_LT(c->health, 100);
  EXPECT_LT(ship.health, shipHealth);
  // Only the ship's contacts are announced by the world.
  const std::size_t first = out.find("ingame colideLoop impact force ");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(out.find("ingame colideLoop impact force ", first + 1), std::string::npos);
}

// The first ping lies inside the rock and is expected to stop and be lit, with its lifetime set to
// 2 from 0.5. The rock takes no damage. A ping fired with owner 77 stops on the ship; the one
// fired with owner 1 passes through it.
TEST_F(Collisions, PingsStopOnObjectsAndOtherShipsButPassTheirOwnShip)
{
  auto rock = place(objConf(ObjKind::Body, 100, 1), 0, 0);
  auto stops = fire(world->pingConf, 50, 0, -5, world->ship->id);
  auto own = fire(world->pingConf, world->ship->position.x, world->ship->position.y, 3, 1);
  auto foreign = fire(world->pingConf, world->ship->position.x + 5, world->ship->position.y, 3, 77);
  stops->lifetime = 0.5;

  test::captureStdout([&] { world->damageLoop(); });
  EXPECT_TRUE(stops->hit);
  EXPECT_EQ(stops->velocity.x, 0);
  EXPECT_EQ(stops->visibility, 1.0);
  EXPECT_EQ(stops->lifetime, 2.0);
  EXPECT_EQ(rock->health, 100);
  EXPECT_FALSE(own->hit);
  EXPECT_EQ(own->velocity.x, 3);
  EXPECT_TRUE(foreign->hit);
  EXPECT_EQ(foreign->lifetime, 2.0);
  EXPECT_EQ(world->ship->health, world->ship->maxHealth);
}

// The 66 to 68 bounds bracket the tick count seen from the stop until the ping is removed.
TEST_F(Collisions, AStoppedPingLightsItsSpotForAboutSixtySevenTicks)
{
  place(objConf(ObjKind::Body, 100, 1), 0, 0);
  auto ping = fire(world->pingConf, 50, 0, 0, world->ship->id);
  int ticks = 0;
  test::captureStdout(
      [&]
      {
        world->damageLoop();
        while (!world->projectiles.empty() && ticks < 1000)
        {
          world->loop({});
          ++ticks;
        }
      });
  EXPECT_TRUE(ping->hit);
  EXPECT_GE(ticks, 66);
  EXPECT_LE(ticks, 68);
}

// The shot at 0 overlaps both pings and stops them. The stopped ping's lifetime stays 0.5, and
// pings take no health from the shot. The two shots at 1000 and 1005 overlap and damage each
// other.
TEST_F(Collisions, ShotsAndPingsBetweenThemselves)
{
  auto shot = fire(shotConf(), 0, 0, 0, 1);
  auto ping = fire(world->pingConf, 5, 0, 9, 1);
  auto ping2 = fire(world->pingConf, 8, 0, 9, 1);
  ping->lifetime = 0.5;
  auto shotA = fire(shotConf(), 1000, 0, 0, 1);
  auto shotB = fire(shotConf(), 1005, 0, 0, 1);

  test::captureStdout([&] { world->damageLoop(); });
  // A shot stops a ping without giving it the lifetime of a stop on an object; two pings pass.
  EXPECT_TRUE(ping->hit);
  EXPECT_EQ(ping->velocity.x, 0);
  EXPECT_EQ(ping->lifetime, 0.5);
  EXPECT_EQ(ping->visibility, 1.0);
  EXPECT_TRUE(ping2->hit);
  EXPECT_EQ(shot->health, 100);
  EXPECT_LT(shotA->health, 100);
  EXPECT_LT(shotB->health, 100);
}

// Unlike its own pings, a shot fired with the ship's own id is expected to damage the ship.
TEST_F(Collisions, TheShipsOwnShotsCanHitIt)
{
  Ship &ship = *world->ship;
  auto shot = fire(shotConf(), ship.position.x + 20, ship.position.y, -10, ship.id);
  test::captureStdout([&] { world->damageLoop(); });
  EXPECT_LT(ship.health, ship.maxHealth);
  EXPECT_LT(shot->health, 100);
}

// Shots sit 3000 apart so none touch. Those expiring include neighbours and the last two entries,
// which checks that removal skips nothing and removes nothing twice. A ping that was hit and has
// faded out goes; an unlit ping stays.
TEST_F(Collisions, ExpiredProjectilesGoAndEveryOtherStaysOnce)
{
  std::vector<std::shared_ptr<Proj>> keep;
  for (int i = 0; i < 12; ++i)
  {
    auto p = fire(shotConf(), 3000.0 * i, 3000, 0, 1);
    if (i % 3 == 0 || i == 11 || i == 10)
      p->lifetime = 0;
    else
      keep.push_back(p);
  }
  auto faded = fire(world->pingConf, -3000, 3000, 0, 1);
  faded->hit = true;
  faded->visibility = 0;
  auto unlit = fire(world->pingConf, -6000, 3000, 0, 1);
  keep.push_back(unlit);

  world->damageLoop();
  ASSERT_EQ(world->projectiles.size(), keep.size());
  for (const auto &p : keep)
    EXPECT_EQ(std::count(world->projectiles.begin(), world->projectiles.end(), p), 1);
}

// Objects with zero or negative health are removed, but the Lasting kind stays. Four destructions
// are expected to score 40, 50, 60 and 70 in turn and to leave the combo at 4.
TEST_F(Collisions, DestroyedObjectsExplodeScoreAndLeaveTheOthersOnce)
{
  std::vector<std::shared_ptr<Obj>> keep;
  for (int i = 0; i < 10; ++i)
  {
    auto o = place(objConf(ObjKind::Body, 10, 1), 1000.0 * i, 0);
    if (i == 0 || i == 4 || i == 8 || i == 9)
      o->health = i == 4 ? -50 : 0;
    else
      keep.push_back(o);
  }
  ObjConf hardy = objConf(ObjKind::Lasting, 10, 1);
  auto stays = place(hardy, -1000, 0);
  stays->health = -10;
  keep.push_back(stays);

  std::set<std::string> played = sounds([&] { world->damageLoop(); });
  ASSERT_EQ(world->objects.size(), keep.size());
  for (const auto &o : keep)
    EXPECT_EQ(std::count(world->objects.begin(), world->objects.end(), o), 1);
  EXPECT_EQ(played, std::set<std::string>{"explosion"});
  EXPECT_EQ(world->score->points, 40 + 50 + 60 + 70);
  EXPECT_EQ(world->score->combo, 4);
}

// The destroyed planet leaves objects but keeps its place among the ten planets, so it can still
// be drawn as a delivery target.
TEST_F(WorldTest, ADestroyedPlanetStaysACandidateTarget)
{
  const std::shared_ptr<Obj> planet = world->planets[3];
  planet->health = 0;
  test::captureStdout([&] { world->damageLoop(); });
  EXPECT_EQ(std::count(world->objects.begin(), world->objects.end(), planet), 0);
  EXPECT_EQ(world->planets[3], planet);
  EXPECT_EQ(world->planets.size(), 10u);
}

} // namespace
} // namespace orb
