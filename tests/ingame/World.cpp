// Building a world: what it holds, the identifiers, and that one seed gives one world.
#include <gtest/gtest.h>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

using test::WorldTest;

// The 110 objects are 100 rocks followed by 10 planets, and the planets are the same pointers as
// objects[100..109]. The ship takes id 1 and the objects take ids 2 to 111. The beacon takes id
// 112, which nextId then holds. The target is the first planet, and the beacon copies its position
// and name.
TEST_F(WorldTest, HoldsRocksThenPlanetsAndABeaconOnTheFirstPlanet)
{
  ASSERT_EQ(world->objects.size(), 110u);
  ASSERT_EQ(world->planets.size(), 10u);
  ASSERT_EQ(world->balises.size(), 1u);
  EXPECT_TRUE(world->projectiles.empty());

  EXPECT_EQ(world->ship->id, 1);
  for (std::size_t i = 0; i < world->objects.size(); ++i)
    EXPECT_EQ(world->objects[i]->id, static_cast<int>(i) + 2);
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(world->planets[i], world->objects[100 + i]);
  EXPECT_EQ(world->objects[0]->name, "rock");

  const Obj &beacon = *world->balises[0];
  EXPECT_EQ(beacon.id, 112);
  EXPECT_EQ(world->nextId, 112);
  EXPECT_EQ(world->target, world->planets[0]);
  EXPECT_EQ(beacon.position.x, world->planets[0]->position.x);
  EXPECT_EQ(beacon.position.y, world->planets[0]->position.y);
  EXPECT_EQ(beacon.name, world->planets[0]->name);

  EXPECT_EQ(world->ship->position.x, 0);
  EXPECT_EQ(world->ship->position.y, 0);
  EXPECT_EQ(world->ship->weapons.size(), 3u);
  EXPECT_EQ(world->score->points, 0);
  EXPECT_TRUE(world->navMode);
  EXPECT_EQ(world->zoom, InGame::minZoom);
  EXPECT_EQ(world->radarArea.y, 360);
  EXPECT_EQ(world->radarArea.width, 360);
}

TEST_F(WorldTest, PositionsAreWholeNumbersInsideTheWorld)
{
  // Every object lies in -20000..19999 on both axes, at a whole number.
  for (const auto &o : world->objects)
    for (double v : {o->position.x, o->position.y})
    {
      EXPECT_GE(v, -20000);
      EXPECT_LE(v, 19999);
      EXPECT_EQ(v, static_cast<int>(v));
    }
}

TEST_F(WorldTest, StartsItsBackgroundSounds)
{
  std::unique_ptr<InGame> other;
  // A second world built on the shared audio starts these two background sounds while it is built.
  const auto started = sounds([&] { other = test::buildWorld(5, audio); });
  EXPECT_EQ(started, (std::set<std::string>{"commandRoom", "tolvane space boss"}));
}

TEST_F(WorldTest, TheFirstProjectileAfterSetUpIs113)
{
  // The first id after the beacon's 112, owned by the ship's id 1.
  world->shoot();
  ASSERT_EQ(world->projectiles.size(), 1u);
  EXPECT_EQ(world->projectiles[0]->id, 113);
  EXPECT_EQ(world->projectiles[0]->owner, 1);
}

// Compares the fields a seed decides, exactly. Projectiles go through here too and are compared
// the same way.
void expectSameObject(const Obj &a, const Obj &b)
{
  EXPECT_EQ(a.id, b.id);
  EXPECT_EQ(a.name, b.name);
  EXPECT_EQ(a.type, b.type);
  EXPECT_EQ(a.size, b.size);
  EXPECT_EQ(a.mass, b.mass);
  EXPECT_EQ(a.health, b.health);
  EXPECT_EQ(a.position.x, b.position.x);
  EXPECT_EQ(a.position.y, b.position.y);
  EXPECT_EQ(a.velocity.x, b.velocity.x);
  EXPECT_EQ(a.velocity.y, b.velocity.y);
}

void expectSameWorld(const InGame &a, const InGame &b)
{
  ASSERT_EQ(a.objects.size(), b.objects.size());
  for (std::size_t i = 0; i < a.objects.size(); ++i)
    expectSameObject(*a.objects[i], *b.objects[i]);
  ASSERT_EQ(a.projectiles.size(), b.projectiles.size());
  for (std::size_t i = 0; i < a.projectiles.size(); ++i)
    expectSameObject(*a.projectiles[i], *b.projectiles[i]);
  expectSameObject(*a.ship, *b.ship);
  expectSameObject(*a.balises[0], *b.balises[0]);
  EXPECT_EQ(a.target->id, b.target->id);
  EXPECT_EQ(a.score->points, b.score->points);
}

TEST(WorldSeed, OneSeedGivesOneWorldObjectForObjectAlsoAfterPlaying)
{
  auto a = test::buildWorld(42, nullptr);
  auto b = test::buildWorld(42, nullptr);
  expectSameWorld(*a, *b);

  // The same play after the same seed: every object still matches.
  for (InGame *w : {a.get(), b.get()})
  {
    // Both worlds are reseeded alike before play, so any use of rand during the 200 ticks follows
    // one sequence. The shots every 20 ticks and deliveries every 50 ticks then stay in step.
    std::srand(7);
    test::captureStdout(
        [&]
        {
          for (int i = 0; i < 200; ++i)
          {
            if (i % 20 == 0)
              w->shoot();
            if (i % 50 == 0)
              w->deliver();
            w->loop({});
          }
        });
  }
  expectSameWorld(*a, *b);

  auto c = test::buildWorld(43, nullptr);
  // A different seed must already move the first rock.
  EXPECT_NE(a->objects[0]->position.x, c->objects[0]->position.x);
}

TEST(WorldSeed, EveryPlanetKindComesUp)
{
  std::set<std::string> names;
  for (unsigned seed = 1; seed <= 5; ++seed)
  {
    const auto world = test::buildWorld(seed, nullptr);
    for (const auto &p : world->planets)
      names.insert(p->name);
  }
  // Seeds 1 to 5 together must produce five distinct planet names.
  EXPECT_EQ(names.size(), 5u);
}

TEST_F(WorldTest, ObjectsMadeAfterOthersWentDrawTheirOwnPictures)
{
  // A ring of pings is sent first, and a shot fired after the pings are gone must load its own
  // projectile texture path, not the ping's, and start with an empty texQueue.
  world->ship->radarCooldown = world->ship->radarCooldownMax;
  world->actionLoop();
  ASSERT_FALSE(world->projectiles.empty());
  world->projectiles.clear();
  world->shoot();
  ASSERT_EQ(world->projectiles.size(), 1u);
  const Proj &shot = *world->projectiles[0];
  ProjConf conf;
  test::captureStdout([&] { conf.LoadConfFile(world->weapon()->proj); });
  EXPECT_NE(conf.texPath, world->pingConf.texPath);
  EXPECT_EQ(shot.texture->texPath, conf.texPath);
  EXPECT_TRUE(shot.texture->texQueue.empty());
}

} // namespace
} // namespace orb
