// Per-tick rules of objects, shots, weapons and the ship; no file and no display needed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Fixtures.hpp"
#include "objects/Obj.hpp"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"
#include "objects/Weapon.hpp"

namespace orb
{
namespace
{

using test::objConf;

// The cases expect each component above 50 to be clamped to 50 while large negative components
// pass unchanged, and the position to move by the clamped value. This shows the cap is applied
// before the move.
TEST(ObjLoop, CapsEachVelocityComponentFromAboveBeforeMoving)
{
  struct Case
  {
    AcuPos velocity;
    AcuPos expected;
  };
  // 49.5 is just under the cap and stays as it is; 1e9 on both axes clamps both to 50.
  const Case cases[] = {
      {{80, -80, 0}, {50, -80, 0}},
      {{-80, 80, 0}, {-80, 50, 0}},
      {{50, 49.5, 0}, {50, 49.5, 0}},
      {{1e9, 1e9, 0}, {50, 50, 0}},
  };
  for (const Case &c : cases)
  {
    // A new object for each case, so no state from a previous case affects the position or
    // velocity checked.
    Obj o(objConf(), 1);
    o.position = {100, 200, 0};
    o.velocity = c.velocity;
    o.loop();
    EXPECT_EQ(o.velocity.x, c.expected.x);
    EXPECT_EQ(o.velocity.y, c.expected.y);
    EXPECT_EQ(o.position.x, 100 + c.expected.x);
    EXPECT_EQ(o.position.y, 200 + c.expected.y);
  }
}

// Each tick adds the angular velocity to the angle and takes 0.015 from the visibility, stopping
// at zero. So visibility goes 0.02, then 0.005, then 0.0 instead of -0.01.
TEST(ObjLoop, TurnsAndFadesFromRadar)
{
  Obj o(objConf(), 1);
  o.angularVelocity = 0.25;
  o.visibility = 0.02;
  o.loop();
  EXPECT_DOUBLE_EQ(o.angle, 0.25);
  EXPECT_DOUBLE_EQ(o.visibility, 0.005);
  o.loop();
  EXPECT_DOUBLE_EQ(o.angle, 0.5);
  EXPECT_EQ(o.visibility, 0.0);
}

// While heatTimer is above zero, a tick counts it down and leaves the temperature alone. After
// that, each tick takes one degree until 0. Tracing {3, 10, 4}: three ticks spend the timer, and
// the fourth lowers 10 to 9. A negative temperature, even INT_MIN, becomes 0 in one tick.
TEST(HealthLoop, HeatTimerHoldsTheTemperature)
{
  struct Case
  {
    int heatTimer, temperature, ticks;
    int timerAfter, temperatureAfter;
  };
  const Case cases[] = {
      {3, 10, 4, 0, 9},    {0, 0, 3, 0, 0},
      {0, 2, 5, 0, 0},     {0, std::numeric_limits<int>::min(), 1, 0, 0},
      {300, 7, 300, 0, 7},
  };
  for (const Case &c : cases)
  {
    // The fields follow the order shown by HealthStart: starting health, maximum temperature,
    // armour, armour quality.
    Health h(HealthConf{100, 50, 0, 0});
    h.heatTimer = c.heatTimer;
    h.temperature = c.temperature;
    for (int i = 0; i < c.ticks; ++i)
      h.loop();
    EXPECT_EQ(h.heatTimer, c.timerAfter) << c.heatTimer << " " << c.temperature;
    EXPECT_EQ(h.temperature, c.temperatureAfter) << c.heatTimer << " " << c.temperature;
  }
}

TEST(HealthStart, StartsFullAndAtItsMaximumTemperature)
{
  Health h(HealthConf{120, 70, 5, 60});
  EXPECT_EQ(h.health, 120);
  EXPECT_EQ(h.temperature, 70);
  EXPECT_EQ(h.Armor, 5);
  EXPECT_EQ(h.ArmorQuality, 60);
  EXPECT_EQ(h.heatTimer, 0);
}

// Health falls by force times a shred factor of overheat / 100 + 1 in whole hundreds. A negative
// overheat counts as 1. The result is truncated toward zero: 100 - 12.7 = 87.3 becomes 87, and 100
// - 107.5 = -7.5 becomes -7. With 250 degrees over, the factor is 3, so 100 - 30 = 70. Huge forces
// saturate at the int limits, and NaN leaves the health unchanged.
TEST(ImpactDamage, TruncatesTowardZeroAndShredsWhenOverheated)
{
  const int maxInt = std::numeric_limits<int>::max();
  const int minInt = std::numeric_limits<int>::min();
  struct Case
  {
    int health;
    int overheat; // degrees above maxTemp
    double force;
    int expected;
  };
  const Case cases[] = {
      {100, 0, 12.7, 87},     {100, 0, 107.5, -7},         {100, -40, 12.7, 87},
      {100, 250, 10, 70},     {100, 99, 10, 90},           {100, 100, 10, 80},
      {100, 0, -5.5, 105},    {100, 0, 1e300, minInt},     {100, 0, -1e300, maxInt},
      {minInt, 0, 1, minInt}, {100, 0, std::nan(""), 100},
  };
  for (const Case &c : cases)
  {
    Health h(HealthConf{100, 50, 0, 0});
    h.health = c.health;
    h.temperature = 50 + c.overheat;
    // takeDamage prints three lines per call, so its output is captured to keep the test log
    // quiet.
    test::captureStdout([&] { h.takeDamage(ImpactData{c.force, 0, 0}); });
    EXPECT_EQ(h.health, c.expected) << c.health << " " << c.overheat << " " << c.force;
  }
}

// At 250 degrees over the maximum of 50, the shred factor is 3, so 100 - 12.5 × 3 = 62.5, which
// prints as 62.
TEST(ImpactDamage, PrintsTheImpactAndTheHealthBeforeAndAfter)
{
  Health h(HealthConf{100, 50, 0, 0});
  h.temperature = 300;
  std::string out = test::captureStdout([&] { h.takeDamage(ImpactData{12.5, 1, 2}); });
  EXPECT_EQ(out, "health takeDamage impactData.force 12.5 shred 3\n"
                 "health takeDamage before 100\n"
                 "health takeDamage after 62\n");
}

// Projectile damage through the armour.
struct ProjCase
{
  // Each case names itself for the generated test name. It then gives the armour, the projectile's
  // damage values and the target's starting state, followed by the expected health, armour and
  // heat timer.
  const char *what;
  int armor, armorQuality;
  int kinetic, multiplier;
  ProjKind projType;
  int explosive, temp, emp, voidDamage;
  int health, heatTimer;
  int expectedHealth, expectedArmor, expectedHeatTimer;
};

class ProjDamage : public testing::TestWithParam<ProjCase>
{
};

TEST_P(ProjDamage, SettlesArmourAndHealth)
{
  const ProjCase &c = GetParam();
  ProjConf pc;
  pc.mass = 1;
  pc.projType = c.projType;
  pc.multiplier = c.multiplier;
  pc.explosive_damage = c.explosive;
  pc.temp_damage = c.temp;
  pc.emp_damage = c.emp;
  pc.void_damage = c.voidDamage;
  // The two numbers are the id and the owner, as ProjStart reads them back. kinetic is set after
  // construction because a new Proj starts at 0.
  auto p = std::make_shared<Proj>(pc, 2, 1);
  p->kinetic = c.kinetic;
  // Only the armour fields come from the case. The health and heat timer are overwritten below.
  Health h(HealthConf{1000, 50, c.armor, c.armorQuality});
  h.health = c.health;
  h.heatTimer = c.heatTimer;

  // The EMP damage is not applied to health here; it comes back as the return value, unchanged.
  EXPECT_EQ(h.takeDamage(p), c.emp);
  EXPECT_EQ(h.health, c.expectedHealth);
  EXPECT_EQ(h.Armor, c.expectedArmor);
  EXPECT_EQ(h.heatTimer, c.expectedHeatTimer);
}

constexpr int maxInt = std::numeric_limits<int>::max();
constexpr int minInt = std::numeric_limits<int>::min();

// Every case that wears the armour away expects it to be recorded as 0, never negative. Tracing
// "hot": the timer grows from 10 by 5 × 3 to 25. The armour falls from -10 by 3 to -13, so health
// is 100 - (7 + 13 + 2) = 78.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProjDamage,
    testing::Values(
        // No armour: explosive and void damage go straight through.
        ProjCase{"bare", 0, 0, 10, 1, ProjKind::Shell, 7, 0, 4, 2, 100, 0, 91, 0, 0},
        // Armour soaks twice the explosive damage; void damage ignores it.
        ProjCase{"armoured", 20, 50, 10, 1, ProjKind::Shell, 7, 0, 4, 2, 100, 0, 98, 6, 0},
        ProjCase{"armour torn", 10, 50, 10, 1, ProjKind::Shell, 7, 0, 4, 2, 100, 0, 98, 0, 0},
        // Negative armour: f = 30 / (30 + -5 * 2) = 1; Armor = -5 - (1 + 200) = -206; the
        // deficit goes through: 100 - (7 + 206 + 2) = -115.
        ProjCase{"penetrated", -5, 200, 30, 1, ProjKind::Shell, 7, 0, 4, 2, 100, 0, -115, 0, 0},
        // A heavy shell takes ArmorQuality / 50 as the bonus: -5 - (1 + 4) = -10.
        ProjCase{"heavy", -5, 200, 30, 1, ProjKind::HeavyShell, 7, 0, 4, 2, 100, 0, 81, 0, 0},
        // Heat: the timer grows by 5 per degree up to 300 and the armour loses the degrees.
        ProjCase{"hot", -5, 200, 30, 1, ProjKind::HeavyShell, 7, 3, 4, 2, 100, 10, 78, 0, 25},
        ProjCase{"very hot", -5, 200, 30, 1, ProjKind::HeavyShell, 7, 100, 4, 2, 100, 10, -19, 0,
                 300},
        // K = 0 against an armour quality below 100 divides by zero: nothing penetrates.
        ProjCase{"no divisor", -5, 50, 0, 1, ProjKind::Shell, 7, 0, 4, 2, 100, 0, 36, 0, 0},
        // Extremes saturate instead of wrapping.
        // K = 2^31 overflows an int; against an armour of 1 - 2^31 the divisor is 1.
        ProjCase{"huge kinetic", minInt + 1, 100, 1 << 30, 2, ProjKind::Shell, 0, 0, 0, 0, 100, 0,
                 minInt + 100, 0, 0},
        ProjCase{"huge heat", -1, 0, 1, 1, ProjKind::Shell, 0, maxInt, 0, 0, 100, 0, minInt + 100,
                 0, 300},
        ProjCase{"huge explosive", 0, 0, 1, 1, ProjKind::Shell, maxInt, 0, 0, maxInt, 100, 0,
                 minInt, 0, 0},
        ProjCase{"huge on armour", maxInt, 0, 1, 1, ProjKind::Shell, maxInt, 0, 0, minInt, 100, 0,
                 maxInt, 0, 0},
        ProjCase{"negative damage", 0, 0, 1, 1, ProjKind::Shell, minInt, 0, 0, minInt, maxInt, 0,
                 maxInt, 0, 0}),
    [](const testing::TestParamInfo<ProjCase> &info)
    {
      // Generated test names must be letters, digits and underscores, so "armour torn" becomes
      // armour_torn.
      std::string name = info.param.what;
      for (char &ch : name)
        if (ch == ' ')
          ch = '_';
      return name;
    });

// A tick updates velocity by force / mass but moves by the velocity from before that update. So
// the first tick gives velocity (2, -3) with the position still 0, and the second moves to (2,
// -3). The force is not cleared, so the velocity reaches 4.
TEST(MoveObjLoop, ForceShowsInThePositionOneTickLater)
{
  MoveObj m(objConf(ObjKind::Body, 10, 2), 1);
  m.force = {4, -6, 0};
  m.loop();
  EXPECT_EQ(m.position.x, 0);
  EXPECT_EQ(m.velocity.x, 2);
  EXPECT_EQ(m.velocity.y, -3);
  m.loop();
  EXPECT_EQ(m.position.x, 2);
  EXPECT_EQ(m.position.y, -3);
  EXPECT_EQ(m.velocity.x, 4);
}

// Zero, negative zero, NaN and a subnormal mass must all leave the velocity alone. With the
// subnormal, 10 / 1e-320 would overflow to infinity. Velocity (1, 2) over 100 ticks therefore
// moves exactly (100, 200).
TEST(MoveObjLoop, MasslessObjectIsNotAcceleratedAndNeverReachesNaN)
{
  const double masses[] = {0.0, -0.0, std::nan(""), 1e-320};
  for (double mass : masses)
  {
    MoveObj m(objConf(ObjKind::Body, 10, mass), 1);
    m.velocity = {1, 2, 0};
    m.force = {10, -10, 0};
    for (int i = 0; i < 100; ++i)
      m.loop();
    EXPECT_TRUE(std::isfinite(m.position.x) && std::isfinite(m.position.y)) << mass;
    EXPECT_EQ(m.position.x, 100) << mass;
    EXPECT_EQ(m.position.y, 200) << mass;
  }
}

// kinetic is mass times speed, truncated and saturating: 2 × 5 = 10, 2.9 × 0.5 = 1.45 gives 1, and
// a huge speed gives INT_MAX. The lifetime falls by 0.0167 a tick, so 0.02 becomes 0.0033, and it
// then stops at zero instead of going negative.
TEST(ProjLoop, MeasuresKineticEnergyAndRunsDownItsLifetime)
{
  struct Case
  {
    AcuPos velocity;
    double mass;
    int kinetic;
  };
  const Case cases[] = {
      {{3, -4, 0}, 2.0, 10},
      {{0.3, 0.4, 0}, 2.9, 1},
      {{-1e200, -1e200, 0}, 1.0, maxInt},
      {{0, 0, 0}, 5.0, 0},
  };
  for (const Case &c : cases)
  {
    ProjConf pc;
    pc.mass = c.mass;
    Proj p(pc, 5, 1);
    p.velocity = c.velocity;
    p.lifetime = 0.02;
    p.loop();
    EXPECT_EQ(p.kinetic, c.kinetic);
    EXPECT_NEAR(p.lifetime, 0.0033, 1e-12);
    p.loop();
    EXPECT_EQ(p.lifetime, 0.0);
  }
}

TEST(ProjStart, CopiesItsDefinitionAndOwner)
{
  ProjConf pc;
  pc.projType = ProjKind::Ping;
  pc.multiplier = 2;
  pc.explosive_damage = 3;
  pc.temp_damage = 4;
  pc.emp_damage = 5;
  pc.void_damage = 6;
  Proj p(pc, 113, 1);
  EXPECT_EQ(p.id, 113);
  EXPECT_EQ(p.owner, 1);
  EXPECT_EQ(p.projType, ProjKind::Ping);
  EXPECT_EQ(p.multiplier, 2);
  EXPECT_EQ(p.explosive_damage + p.temp_damage + p.emp_damage + p.void_damage, 18);
  EXPECT_EQ(p.lifetime, 0.0);
  EXPECT_EQ(p.kinetic, 0);
}

// The aim range runs from -0.4 to 0.8, so its midpoint is 0.2. The shot cost is 40 with a capacity
// of 0.
WeaponConf weaponConf(double maxCooldown)
{
  WeaponConf wc;
  wc.angleMaxLeft = 0.8;
  wc.angleMaxRight = -0.4;
  wc.maxCooldown = maxCooldown;
  wc.power = energyConf{40.0, 0, EnergyKind::ShotCost};
  return wc;
}

// The cooldown starts at its maximum, so the weapon is ready as soon as it is built. The share
// percent starts at 100.
TEST(WeaponStart, ReadyAndAimedAtTheMiddleOfItsRange)
{
  Weapon w(weaponConf(1.5), -1);
  EXPECT_EQ(w.cooldown, 1.5);
  EXPECT_DOUBLE_EQ(w.angle, 0.2);
  EXPECT_EQ(w.power.charge, 40.0);
  EXPECT_EQ(w.power.capacity, 0);
  EXPECT_EQ(w.power.type, EnergyKind::ShotCost);
  EXPECT_EQ(w.power.percent, 100);
}

// The cooldown grows by 0.0167 a tick. After 59 ticks it is 0.9853, below the maximum, and the
// 60th tick takes it to 1.002, over the maximum. The next tick snaps it back to 1.0.
TEST(WeaponLoop, CooldownPassesItsMaximumThenSnapsBack)
{
  Weapon w(weaponConf(1.0), -1);
  w.cooldown = 0;
  // Bounded, so that a cooldown that never grows fails here rather than hanging the suite.
  int ticks = 0;
  while (w.cooldown < w.maxCooldown && ticks < 1000)
  {
    w.loop();
    ++ticks;
  }
  // Asserted because the exact value checked next only holds after 60 ticks.
  ASSERT_EQ(ticks, 60);
  EXPECT_NEAR(w.cooldown, 1.002, 1e-9);
  w.loop();
  EXPECT_EQ(w.cooldown, 1.0);
  w.position = {0, 0, 0};
  w.velocity = {3, 3, 0};
  w.temperature = 9;
  // A weapon's tick neither moves it nor changes its temperature.
  w.loop();
  EXPECT_EQ(w.position.x, 0);
  EXPECT_EQ(w.temperature, 9);
}

// The ship without weapons, with its energy devices set by hand.
class ShipCharge : public testing::Test
{
 protected:
  // A default ShipConf, so the ship carries no weapons. The generator holds 60 of 100, battery A
  // is full and battery B is empty.
  ShipCharge() : ship(ShipConf(), 1)
  {
    ship.mass = 1;
    ship.generator.charge = 60;
    ship.generator.capacity = 100;
    ship.batteryA = energyBattery(100);
    ship.batteryB = energyBattery(0);
  }

  static energy energyBattery(double charge)
  {
    energy e;
    e.charge = charge;
    e.capacity = 100;
    e.type = EnergyKind::Battery;
    return e;
  }

  Ship ship;
};

// A tick moves generator charge × 0.016 = 60 × 0.016 = 0.96 into the battery being charged. B is
// only charged once A is full, and 200 ticks, worth 192, fill it to its capacity of 100.
TEST_F(ShipCharge, FullBatteryALetsTheGeneratorChargeB)
{
  ship.loop();
  EXPECT_DOUBLE_EQ(ship.batteryB.charge, 0.96);
  EXPECT_EQ(ship.batteryA.charge, 100);
  for (int i = 0; i < 200; ++i)
    ship.loop();
  EXPECT_EQ(ship.batteryB.charge, 100);
}

// A at 99.5 is topped up to the generator's capacity of 100, not to 100.46. B gets nothing in that
// tick, because only one battery is charged per tick.
TEST_F(ShipCharge, BatteryAChargesFirstUpToTheGeneratorCapacity)
{
  ship.batteryA.charge = 99.5;
  ship.loop();
  EXPECT_EQ(ship.batteryA.charge, 100);
  EXPECT_EQ(ship.batteryB.charge, 0);
  ship.loop();
  EXPECT_DOUBLE_EQ(ship.batteryB.charge, 0.96);
}

// A is charged neither when its type is not Battery nor when its share is 0. In both cases B still
// receives nothing while A is below full.
TEST_F(ShipCharge, OnlyBatteriesWithAShareAreCharged)
{
  ship.batteryA.charge = 10;
  ship.batteryA.type = EnergyKind::ShotCost;
  ship.loop();
  EXPECT_EQ(ship.batteryA.charge, 10);
  ship.batteryA.type = EnergyKind::Battery;
  ship.batteryA.percent = 0;
  ship.loop();
  EXPECT_EQ(ship.batteryA.charge, 10);
  EXPECT_EQ(ship.batteryB.charge, 0);
}

// The generator's share scales both the rate and the limit: 60 × 0.016 × 50% = 0.48 a tick, up to
// 50% of its capacity of 100.
TEST_F(ShipCharge, HalfShareGeneratorChargesHalfAsFastUpToHalfItsCapacity)
{
  ship.generator.percent = 50;
  ship.batteryA.charge = 0;
  ship.loop();
  EXPECT_DOUBLE_EQ(ship.batteryA.charge, 0.48);
  for (int i = 0; i < 200; ++i)
    ship.loop();
  EXPECT_EQ(ship.batteryA.charge, 50);
}

// The ship's tick runs its weapons' ticks and its own movement. Two ticks give a cooldown of 2 ×
// 0.0167, and with mass 1 a force of 2 first sets the velocity and then moves the ship 2.
TEST_F(ShipCharge, TicksItsWeaponsAndMoves)
{
  ship.weapons.push_back(std::make_shared<Weapon>(weaponConf(1.0), -1));
  ship.weapons[0]->cooldown = 0;
  ship.force = {2, 0, 0};
  ship.loop();
  ship.loop();
  EXPECT_NEAR(ship.weapons[0]->cooldown, 0.0334, 1e-12);
  EXPECT_EQ(ship.position.x, 2);
}

} // namespace
} // namespace orb
