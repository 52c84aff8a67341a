// Keys to force, spin, turret aim and zoom; view and weapon changes behind the curtain.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

using test::WorldTest;

constexpr HeldKeys zoomIn{.zoomIn = true};
constexpr HeldKeys zoomOut{.zoomOut = true};
constexpr HeldKeys bothZooms{.zoomIn = true, .zoomOut = true};
constexpr HeldKeys turnLeft{.turnLeft = true};
constexpr HeldKeys turnRight{.turnRight = true};
constexpr HeldKeys bothTurns{.turnLeft = true, .turnRight = true};
constexpr HeldKeys stopTurn{.stopTurn = true};

class Flight : public WorldTest
{
 protected:
  // Each test starts from the shared WorldTest world reduced by emptyWorld(). Tests such as
  // ZoomStaysWithinItsBounds and ThrustKeysAddUpAlongTheHeading then set the fields they read
  // before they act.
  void SetUp() override
  {
    WorldTest::SetUp();
    emptyWorld();
  }

  // Registers a button per view at places of their own, so that what is clickable shows which
  // group is visible.
  void layout()
  {
    // The navigation button sits at (0,0) and is registered visible, and the weapon button sits at
    // x 100 and is registered hidden. Only one of them can answer a click until checkTimer swaps
    // the groups.
    buttons.add("inGame", "navigation", true, {0, 0, 10, 10}, 0, 0, nullptr, nullptr, nullptr,
                "GoWeapon");
    buttons.add("weapon", "fire", false, {100, 0, 10, 10}, 0, 0, nullptr, nullptr, nullptr,
                "tiiiire");
  }
  // Clicks a point inside each button and joins the results with "|". "GoWeapon|" means only the
  // navigation group is shown, and "|tiiiire" means only the weapon group is shown.
  std::string clickable()
  {
    return buttons.checkClick(Pos(5, 5)) + "|" + buttons.checkClick(Pos(105, 5));
  }

  ButonManager buttons;
};

// One zoomIn tick divides by 0.9, so 0.05 becomes 0.0556, and one zoomOut tick multiplies by 0.9,
// so 0.5 becomes 0.45. Held for 100 ticks, each key stops at 0.5 or at 0.05. Holding both keys
// leaves 0.2 unchanged, and a key that pushes past a bound leaves the zoom at that bound.
TEST_F(Flight, ZoomStaysWithinItsBounds)
{
  struct Case
  {
    HeldKeys keys;
    double from;
    int ticks;
    double expected;
  };
  const Case cases[] = {
      {zoomIn, 0.05, 1, 0.05 / 0.9}, {zoomIn, 0.05, 100, 0.5}, {zoomOut, 0.5, 1, 0.5 * 0.9},
      {zoomOut, 0.5, 100, 0.05},     {zoomOut, 0.05, 1, 0.05},  {bothZooms, 0.2, 50, 0.2},
      {zoomIn, 0.5, 1, 0.5},
  };
  for (const Case &c : cases)
  {
    world->zoom = c.from;
    for (int i = 0; i < c.ticks; ++i)
      world->moveLoop(c.keys);
    EXPECT_NEAR(world->zoom, c.expected, 1e-12) << c.from << " for " << c.ticks;
    EXPECT_GE(world->zoom, InGame::minZoom);
    EXPECT_LE(world->zoom, InGame::maxZoom);
  }
}

// With the heading at pi/2, thrustAhead gives +10 on y, thrustLeft gives +10 on x and thrustRight
// gives -10 on x. Opposite keys cancel and mixed keys add per axis. Every case expects the {3, 3}
// preset to be gone, so ship_thrust sets the force rather than adding to it.
TEST_F(Flight, ThrustKeysAddUpAlongTheHeading)
{
  struct Case
  {
    HeldKeys keys;
    double fx, fy; // with the ship heading along +y
  };
  const Case cases[] = {
      {{.thrustAhead = true}, 0, 10},
      {{.thrustBack = true}, 0, -10},
      {{.thrustLeft = true}, 10, 0},
      {{.thrustRight = true}, -10, 0},
      {{.thrustAhead = true, .thrustRight = true}, -10, 10},
      {{.thrustAhead = true, .thrustBack = true}, 0, 0},
      {{}, 0, 0},
  };
  for (const Case &c : cases)
  {
    // Reset on every case because ship_thrust writes the force the next case reads.
    world->ship->angle = std::numbers::pi / 2;
    world->ship->force = {3, 3, 0};
    world->ship_thrust(c.keys);
    EXPECT_NEAR(world->ship->force.x, c.fx, 1e-9);
    EXPECT_NEAR(world->ship->force.y, c.fy, 1e-9);
  }
}

// Each turnRight tick adds 0.1 / mass to angularVelocity, so two ticks give 0.2 / mass. Both turn
// keys together leave the spin as it was. Releasing every key zeroes the force but keeps both the
// velocity and the spin.
TEST_F(Flight, TurnKeysChangeTheSpinAndReleasingKeepsIt)
{
  Ship &ship = *world->ship;
  world->ship_thrust(turnRight);
  world->ship_thrust(turnRight);
  EXPECT_DOUBLE_EQ(ship.angularVelocity, 2 * 0.1 / ship.mass);
  world->ship_thrust(bothTurns);
  EXPECT_DOUBLE_EQ(ship.angularVelocity, 2 * 0.1 / ship.mass);
  // Set so the next step can check that ship_thrust with no keys neither damps nor integrates the
  // velocity.
  ship.velocity = {4, 0, 0};
  world->ship_thrust({});
  EXPECT_EQ(ship.force.x, 0);
  EXPECT_EQ(ship.velocity.x, 4);
  EXPECT_DOUBLE_EQ(ship.angularVelocity, 2 * 0.1 / ship.mass);
}

TEST_F(Flight, TheStopKeyCountersTheSpinAtTheTurnRateDownToNone)
{
  Ship &ship = *world->ship;
  // One turn step is the spin a single turn key tick adds.
  const double step = 0.1 / ship.mass;
  struct Case
  {
    double spin;
    // Ticks with the stop key held until the spin is gone.
    int ticks;
  };
  // The ticks follow from the spin in steps. 3 steps take 3 ticks, and 2.5 steps go 2.5, 1.5, 0.5
  // and then 0 in 3 ticks. 40.2 steps take 41 ticks, and any spin smaller than a step, such as
  // -0.4 steps or -1e-9, takes one tick. A spin of 0 takes no ticks.
  const Case cases[] = {{3 * step, 3}, {-3 * step, 3}, {2.5 * step, 3},   {-0.4 * step, 1},
                        {step, 1},     {0, 0},         {40.2 * step, 41}, {-1e-9, 1}};
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.spin / step);
    ship.angularVelocity = c.spin;
    for (int t = 0; t < c.ticks; ++t)
    {
      const double before = ship.angularVelocity;
      world->ship_thrust(stopTurn);
      // Never past zero, never by more than one turn step.
      EXPECT_GE(ship.angularVelocity * before, 0);
      // The magnitude drops by a full step while the spin is larger than one, and by exactly what
      // is left on the last tick.
      EXPECT_NEAR(std::abs(before) - std::abs(ship.angularVelocity),
                  std::min(step, std::abs(before)), 1e-12);
    }
    // Compared exactly, so the last tick must land on 0 and not on a tiny remainder.
    EXPECT_EQ(ship.angularVelocity, 0);
    world->ship_thrust(stopTurn);
    EXPECT_EQ(ship.angularVelocity, 0) << "held on, it keeps the ship still";
  }
  // It fires the same thrusters as turning, with their sound, and pushes nothing.
  ship.angularVelocity = step;
  // The audio is silenced and moveSoundOn is cleared so the engine counts as stopped. Otherwise,
  // as EngineSoundRunsWhileAnyFlightKeyIsHeld shows, a sound already marked running is not started
  // again and the set would be empty.
  test::silence(*audio);
  world->moveSoundOn = false;
  EXPECT_EQ(sounds([&] { world->ship_thrust(stopTurn); }), std::set<std::string>{"shipMove"});
  EXPECT_EQ(ship.force.x, 0);
  EXPECT_EQ(ship.force.y, 0);
}

// The first turn key tick starts "shipMove" and sets moveSoundOn, and a second tick plays nothing
// new. A tick with no keys stops the playing sound and clears the flag.
TEST_F(Flight, EngineSoundRunsWhileAnyFlightKeyIsHeld)
{
  EXPECT_EQ(sounds([&] { world->ship_thrust(turnLeft); }), std::set<std::string>{"shipMove"});
  EXPECT_TRUE(world->moveSoundOn);
  EXPECT_EQ(world->ship->force.x, 0);
  // Already running: not started again.
  EXPECT_EQ(sounds([&] { world->ship_thrust(turnLeft); }), std::set<std::string>{});
  test::silence(*audio);
  audio->SFX_player("shipMove");
  world->ship_thrust({});
  EXPECT_EQ(test::playing(*audio), std::set<std::string>{});
  EXPECT_FALSE(world->moveSoundOn);
}

// With navMode false, the turn keys move the turret instead of the ship. Each tick moves it by
// turnSpeed times the 0.0167 s tick, and it stops at a limit. turnRight ends at angleMaxLeft and
// turnLeft ends at angleMaxRight.
TEST_F(Flight, TurretTurnsWithinItsLimitsInTheWeaponView)
{
  world->navMode = false;
  world->ship->force = {7, 0, 0};
  Weapon &w = *world->weapon();
  const double step = w.turnSpeed * 0.0167;
  std::set<std::string> played = sounds([&] { world->ship_thrust(turnRight); });
  EXPECT_EQ(played, std::set<std::string>{"turretTurn"});
  EXPECT_NEAR(w.angle, step, 1e-12);
  for (int i = 0; i < 1000; ++i)
    world->ship_thrust(turnRight);
  EXPECT_EQ(w.angle, w.angleMaxLeft);
  // The ship's force is left alone in the weapon view.
  EXPECT_EQ(world->ship->force.x, 7);
  EXPECT_EQ(world->ship->angularVelocity, 0);
  // Releasing plays "airRelease" once and clears turretSoundOn, so a second release is silent.
  EXPECT_EQ(sounds([&] { world->ship_thrust({}); }), std::set<std::string>{"airRelease"});
  EXPECT_FALSE(world->turretSoundOn);
  EXPECT_EQ(sounds([&] { world->ship_thrust({}); }), std::set<std::string>{});
  for (int i = 0; i < 1000; ++i)
    world->ship_thrust(turnLeft);
  EXPECT_EQ(w.angle, w.angleMaxRight);
}

// With no weapons, the turn keys in the weapon view change nothing and weapon() gives nullptr.
// viewAngle() then falls back to the ship's heading, and an index past the end such as 7 also
// gives nullptr.
TEST_F(Flight, WeaponViewWithoutAWeaponReadsNothing)
{
  world->ship->weapons.clear();
  world->navMode = false;
  world->ship_thrust(bothTurns);
  EXPECT_EQ(world->weapon(), nullptr);
  EXPECT_EQ(world->viewAngle(), world->ship->angle);
  world->currentWeapon = 7;
  EXPECT_EQ(world->weapon(), nullptr);
}

TEST_F(Flight, RequestsAreTakenFromTheCurrentState)
{
  struct Case
  {
    int weapons;
    int current;
    bool navMode;
    std::vector<int> kinds;
    bool curtain;
    int pendingWeapon;
    bool pendingNav;
  };
  // Each request counts from currentWeapon or navMode, not from the pending value. Kind 1 sets the
  // pending weapon one above the current, and kind 2 sets it one below. Kind 0 flips the pending
  // view, so two kind 0 requests from nav still give false. A move past either end, an empty ship,
  // or an unknown kind such as 5 or -1 starts no curtain.
  const Case cases[] = {
      {3, 0, true, {1, 1}, true, 1, true},   {3, 2, true, {1}, false, 2, true},
      {3, 0, true, {2}, false, 0, true},     {3, 1, true, {2, 2}, true, 0, true},
      {1, 0, true, {1, 2}, false, 0, true},  {0, 0, true, {1, 2}, false, 0, true},
      {3, 0, true, {0, 0}, true, 0, false},  {3, 0, false, {0}, true, 0, true},
      {3, 0, true, {5, -1}, false, 0, true},
  };
  // A copy of all the weapons, so each case can keep just its first c.weapons.
  const std::vector<std::shared_ptr<Weapon>> all = world->ship->weapons;
  for (const Case &c : cases)
  {
    // Reset because a curtain from the previous case would otherwise show up here.
    world->planTimer = 0;
    world->ship->weapons.assign(all.begin(), all.begin() + c.weapons);
    world->currentWeapon = world->pendingWeapon = c.current;
    world->navMode = world->pendingNav = c.navMode;
    std::set<std::string> played = sounds(
        [&]
        {
          for (int kind : c.kinds)
            world->changePlan(kind, 1.0);
        });
    EXPECT_EQ(world->planTimer, c.curtain ? 1.0 : 0.0) << c.weapons << " " << c.current;
    EXPECT_EQ(played.count("startGame"), c.curtain ? 1u : 0u);
    EXPECT_EQ(world->pendingWeapon, c.pendingWeapon);
    EXPECT_EQ(world->pendingNav, c.pendingNav);
    // Requests only set the pending values. The current weapon and view stay as they were until
    // checkTimer applies them.
    EXPECT_EQ(world->currentWeapon, c.current);
    EXPECT_EQ(world->navMode, c.navMode);
  }
}

// The curtain is given 1.0 s. Sixty steps of 0.0167 s make 1.002 s, the first count to pass it,
// while fifty-nine make only 0.9853 s. Even at zero, the pending view waits for checkTimer, which
// applies it, plays the room's sound and swaps the button groups.
TEST_F(Flight, TheCurtainLastsSixtyTicksAndTheNextFrameAppliesTheView)
{
  layout();
  world->changePlan(InGame::switchView, 1.0);
  world->changePlan(InGame::nextWeapon, 1.0);
  ticks(59);
  EXPECT_GT(world->planTimer, 0);
  EXPECT_FALSE(world->checkTimer(buttons));
  EXPECT_TRUE(world->navMode);
  EXPECT_EQ(clickable(), "GoWeapon|");

  ticks(1);
  EXPECT_EQ(world->planTimer, 0);
  // Still the old view until the frame looks.
  EXPECT_TRUE(world->navMode);
  std::set<std::string> played = sounds([&] { EXPECT_TRUE(world->checkTimer(buttons)); });
  EXPECT_FALSE(world->navMode);
  EXPECT_EQ(world->currentWeapon, 1);
  EXPECT_EQ(played, std::set<std::string>{"turretRoom"});
  EXPECT_EQ(clickable(), "|tiiiire");
  // A tolerance of 0, so in the weapon view the view angle is exactly the ship's angle plus the
  // turret's.
  EXPECT_NEAR(world->viewAngle(), world->ship->angle + world->weapon()->angle, 0);

  // Nothing pending: nothing changes, nothing plays.
  EXPECT_EQ(sounds([&] { EXPECT_TRUE(world->checkTimer(buttons)); }), std::set<std::string>{});

  world->changePlan(InGame::switchView, 1.0);
  ticks(60);
  played = sounds([&] { EXPECT_TRUE(world->checkTimer(buttons)); });
  EXPECT_TRUE(world->navMode);
  EXPECT_EQ(played, std::set<std::string>{"commandRoom"});
  EXPECT_EQ(clickable(), "GoWeapon|");
}

// 0.02 - 0.0167 leaves 0.0033, and the next step stops at 0 instead of going negative.
TEST_F(Flight, TheTimerCountsDownToZeroAndStops)
{
  world->planTimer = 0.02;
  world->updateTimer(0.0167);
  EXPECT_NEAR(world->planTimer, 0.0033, 1e-12);
  world->updateTimer(0.0167);
  EXPECT_EQ(world->planTimer, 0);
  world->updateTimer(0.0167);
  EXPECT_EQ(world->planTimer, 0);
}

// A force of 10 set on one tick becomes a velocity of 0.1 on the next tick. That velocity becomes
// a position of 0.1 on the tick after.
TEST_F(Flight, AKeyForceMovesTheShipOneTickLater)
{
  ticks(1, test::ahead);
  EXPECT_EQ(world->ship->force.x, 10);
  EXPECT_EQ(world->ship->velocity.x, 0);
  ticks(1, test::ahead);
  EXPECT_DOUBLE_EQ(world->ship->velocity.x, 0.1);
  EXPECT_EQ(world->ship->position.x, 0);
  ticks(1, test::ahead);
  EXPECT_DOUBLE_EQ(world->ship->position.x, 0.1);
}

} // namespace
} // namespace orb
