// The scripted player's decisions: turn, fly, brake, deliver, and shoot a rock from a standstill.
#include "ingame/Autopilot.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "ingame/InGame.hpp"
#include "objects/Obj.hpp"
#include "objects/Ship.hpp"
#include "objects/Weapon.hpp"

namespace orb
{
namespace
{

// Cruising speed, units per tick: under the cap of 50, so that steering keeps some authority.
constexpr double cruise = 45.0;
// Share of the thrusters' deceleration the braking plan counts on: the rest is margin for the
// time the ship spends turning or steering round something.
constexpr double brakingShare = 0.6;
// Room the pilot leaves between the ship and anything it flies past.
constexpr double clearance = 250.0;
// Room it keeps, at the least, between the ship and anything it flies towards.
constexpr double margin = 40.0;
// How far ahead the pilot looks for something in its way.
constexpr double lookAhead = 8000.0;
// A rock this near, after a delivery, is worth shooting.
constexpr double huntRange = 2500.0;
// A player gives up on a rock after this many ticks (40 seconds).
constexpr int attackPatience = 2400;

struct Vec
{
  double x;
  double y;
};

Vec between(const AcuPos &from, const AcuPos &to)
{
  return {to.x - from.x, to.y - from.y};
}

double length(Vec v)
{
  return std::hypot(v.x, v.y);
}

double wrap(double angle)
{
  return std::atan2(std::sin(angle), std::cos(angle));
}

// Change of spin one turn key makes in one tick, radians per tick.
double turnRate(const Ship &ship)
{
  return InGame::turnStep / ship.mass;
}

// Change of speed one thruster makes in one tick.
double thrustRate(const Ship &ship)
{
  return InGame::thrustForce / ship.mass;
}

// The turn keys that bring the heading onto `heading` and stop it there: spin towards it no
// faster than the counter-spin can stop in the angle left, and stop the spin once there.
void steer(const Ship &ship, double heading, Autopilot::Move &move)
{
  const double error = wrap(heading - ship.angle);
  const double rate = turnRate(ship);
  const double wanted = std::copysign(0.8 * std::sqrt(2 * rate * std::abs(error)), error);

  if (std::abs(error) < rate && ship.angularVelocity != 0)
    move.keys.stopTurn = true;
  else if (ship.angularVelocity < wanted - rate / 2)
    move.keys.turnRight = true;
  else if (ship.angularVelocity > wanted + rate / 2)
    move.keys.turnLeft = true;
}

// The thrusters that bring the ship's velocity towards `wanted`, by the heading's own axes.
void match(const Ship &ship, Vec wanted, Autopilot::Move &move)
{
  const Vec miss{wanted.x - ship.velocity.x, wanted.y - ship.velocity.y};
  const double c = std::cos(ship.angle);
  const double s = std::sin(ship.angle);
  const double ahead = miss.x * c + miss.y * s;
  const double right = -miss.x * s + miss.y * c;
  const double dead = thrustRate(ship) / 2;

  if (ahead > dead)
    move.keys.thrustAhead = true;
  else if (ahead < -dead)
    move.keys.thrustBack = true;
  if (right > dead)
    move.keys.thrustRight = true;
  else if (right < -dead)
    move.keys.thrustLeft = true;
}

// The nearest object other than `goal` that lies across the straight way to it, if any.
const Obj *inTheWay(const InGame &world, const Obj &goal, Vec way, double reach)
{
  const Ship &ship = *world.ship;
  const Obj *nearest = nullptr;
  double nearestAlong = std::min(reach, lookAhead);

  for (const std::shared_ptr<Obj> &o : world.objects)
  {
    if (o.get() == &goal)
      continue;
    const Vec to = between(ship.position, o->position);
    const double along = to.x * way.x + to.y * way.y;
    const double across = std::abs(to.x * way.y - to.y * way.x);
    if (along > 0 && along < nearestAlong && across < 0.5 * (o->size + ship.size) + clearance)
    {
      nearest = o.get();
      nearestAlong = along;
    }
  }
  return nearest;
}

// `wanted`, less whatever part of it would close on something, on a course that meets it,
// faster than the ship could still stop before they touch.
Vec keepClear(const InGame &world, Vec wanted)
{
  const Ship &ship = *world.ship;
  for (const std::shared_ptr<Obj> &o : world.objects)
  {
    const Vec to = between(ship.position, o->position);
    const double dist = length(to);
    const Vec rel{wanted.x - o->velocity.x, wanted.y - o->velocity.y};
    const double speed = length(rel);
    if (dist <= 0 || speed <= 0)
      continue;
    const double closing = (rel.x * to.x + rel.y * to.y) / dist;
    const double miss = std::abs(to.x * rel.y - to.y * rel.x) / speed;
    const double contact = 0.5 * (o->size + ship.size);
    if (closing <= 0 || miss >= contact + margin)
      continue;
    const double gap = std::max(0.0, dist - contact - margin);
    const double allowed = std::sqrt(2 * brakingShare * thrustRate(ship) * gap);
    if (closing > allowed)
    {
      wanted.x -= (closing - allowed) * to.x / dist;
      wanted.y -= (closing - allowed) * to.y / dist;
    }
  }
  return wanted;
}

// The velocity that takes the ship to `stop` units from `goal` and keeps it there: along the
// way at the speed from which it can still brake in time, round whatever lies across the way.
Vec approach(const InGame &world, const Obj &goal, double stop)
{
  const Ship &ship = *world.ship;
  const Vec to = between(ship.position, goal.position);
  const double dist = std::max(length(to), 1e-9);
  const double left = dist - stop;
  const double speed = std::copysign(
      std::min(cruise, std::sqrt(2 * brakingShare * thrustRate(ship) * std::abs(left))), left);
  Vec way{to.x / dist, to.y / dist};

  if (const Obj *block = inTheWay(world, goal, way, left))
  {
    // Aim beside it: on the side the ship already drifts to, else on the side the way already
    // passes, so that the choice holds from one tick to the next.
    const Vec at = between(ship.position, block->position);
    const Vec across{way.y, -way.x};
    const double lean = (ship.velocity.x - block->velocity.x) * across.x +
                        (ship.velocity.y - block->velocity.y) * across.y;
    const double offLine = at.x * across.x + at.y * across.y;
    const double side = std::abs(lean) > 0.5 ? std::copysign(1.0, lean) : offLine >= 0 ? -1.0 : 1.0;
    const double off = 0.5 * (block->size + ship.size) + 2 * clearance;
    const Vec aside{at.x + side * across.x * off, at.y + side * across.y * off};
    const double d = std::max(length(aside), 1e-9);
    way = {aside.x / d, aside.y / d};
  }
  return keepClear(world, {goal.velocity.x + speed * way.x, goal.velocity.y + speed * way.y});
}

double bearing(const Ship &ship, const Obj &o)
{
  const Vec to = between(ship.position, o.position);
  return std::atan2(to.y, to.x);
}

} // namespace

Autopilot::Autopilot(Plan p) : plan(p) {}

double Autopilot::deliveryDistance(const Obj &planet)
{
  return planet.size + InGame::deliveryBand / 2;
}

void Autopilot::attack(const std::shared_ptr<Obj> &rock, int weapon)
{
  prey = rock;
  preyWeapon = weapon;
  attackTicks = 0;
}

bool Autopilot::attacking() const
{
  return !prey.expired();
}

Autopilot::Move Autopilot::decide(const InGame &world)
{
  ++ticks;
  if (plan.gameSeconds > 0 && ticks * Obj::tickSeconds >= plan.gameSeconds)
    return dive(world);
  if (const std::shared_ptr<Obj> rock = prey.lock())
  {
    if (rock->health > 0 && ++attackTicks < attackPatience)
      return engage(world, *rock);
    prey.reset();
  }
  return deliver(world);
}

bool Autopilot::backToNavigation(const InGame &world, Move &move)
{
  if (world.navMode && world.pendingNav)
    return true;
  // A switch already asked for runs its curtain by itself.
  if (world.planTimer <= 0 && world.pendingNav == world.navMode)
    move.button = "GoNav";
  return false;
}

Autopilot::Move Autopilot::deliver(const InGame &world)
{
  Move move;
  if (!backToNavigation(world, move) || !world.target)
    return move;
  const Ship &ship = *world.ship;
  const Obj &planet = *world.target;
  const double stop = deliveryDistance(planet);

  steer(ship, bearing(ship, planet), move);
  match(ship, approach(world, planet, stop), move);
  const double dist = length(between(ship.position, planet.position));
  const double drift = length(between(planet.velocity, ship.velocity));
  if (std::abs(dist - stop) < InGame::deliveryBand / 4 && drift < 1.0)
  {
    move.button = "SendPackage";
    if (plan.huntRocks)
      lookForRock(world);
  }
  return move;
}

void Autopilot::lookForRock(const InGame &world)
{
  const Ship &ship = *world.ship;
  std::shared_ptr<Obj> nearest;
  double nearestDist = huntRange;

  for (const std::shared_ptr<Obj> &o : world.objects)
  {
    if (std::find(world.planets.begin(), world.planets.end(), o) != world.planets.end())
      continue;
    const double d = length(between(ship.position, o->position));
    if (d < nearestDist)
    {
      nearest = o;
      nearestDist = d;
    }
  }
  if (!nearest || ship.weapons.empty())
    return;
  attack(nearest, attacksDone++ % static_cast<int>(ship.weapons.size()));
}

Autopilot::Move Autopilot::dive(const InGame &world)
{
  Move move;
  if (!backToNavigation(world, move) || !world.target)
    return move;
  const Ship &ship = *world.ship;
  const double heading = bearing(ship, *world.target);

  steer(ship, heading, move);
  // Faster than the ship can go: every thruster that helps stays on.
  match(ship, {2 * Obj::maxVelocity * std::cos(heading), 2 * Obj::maxVelocity * std::sin(heading)},
        move);
  return move;
}

Autopilot::Move Autopilot::engage(const InGame &world, const Obj &rock)
{
  Move move;
  const Ship &ship = *world.ship;
  if (preyWeapon < 0 || static_cast<std::size_t>(preyWeapon) >= ship.weapons.size())
  {
    prey.reset();
    return move;
  }
  const Weapon &gun = *ship.weapons[static_cast<std::size_t>(preyWeapon)];
  const double middle = 0.5 * (gun.angleMaxLeft + gun.angleMaxRight);
  const double dist = length(between(ship.position, rock.position));
  const bool inRange = dist >= nearestFire && dist <= farthestFire;
  // Once firing, a rock the hits pushed a little out of that range is still worth a shot.
  const bool inReach = dist >= 0.5 * nearestFire && dist <= 1.5 * farthestFire;

  if (world.navMode)
  {
    // Close in, stop, and face the rock with the turret's middle; then go to the weapon view.
    if (world.planTimer > 0)
      return move;
    steer(ship, bearing(ship, rock) - middle, move);
    if (inRange)
      match(ship, {rock.velocity.x, rock.velocity.y}, move);
    else
      match(ship, approach(world, rock, 0.5 * (nearestFire + farthestFire)), move);
    const bool still = length(between(rock.velocity, ship.velocity)) < 0.3;
    const bool facing = std::abs(wrap(bearing(ship, rock) - middle - ship.angle)) <
                        0.25 * (gun.angleMaxLeft - gun.angleMaxRight);
    if (inRange && still && facing && ship.angularVelocity == 0)
      move = Move{{}, "GoWeapon"};
    return move;
  }
  if (world.planTimer > 0)
    return move;
  if (world.currentWeapon != preyWeapon)
  {
    move.button = world.currentWeapon < preyWeapon ? "NextWeapon" : "PrevWeapon";
    return move;
  }

  // Aim where the rock will be when the shot gets there.
  const double flight = dist / gun.launchForce;
  const Vec lead{rock.position.x + (rock.velocity.x - ship.velocity.x) * flight - ship.position.x,
                 rock.position.y + (rock.velocity.y - ship.velocity.y) * flight - ship.position.y};
  const double aim = wrap(std::atan2(lead.y, lead.x) - ship.angle);
  if (aim > gun.angleMaxLeft || aim < gun.angleMaxRight || !inReach)
  {
    // Out of the turret's reach: turn the ship again from the navigation view.
    backToNavigation(world, move);
    return move;
  }
  const double error = aim - gun.angle;
  const double step = gun.turnSpeed * Obj::tickSeconds;
  if (error > step / 2)
    move.keys.turnRight = true;
  else if (error < -step / 2)
    move.keys.turnLeft = true;
  // Fire while the shot's line still crosses the rock's middle half.
  const double onTarget = std::atan2(0.25 * rock.size, dist);
  const bool ready = gun.cooldown == gun.maxCooldown && gun.power.charge <= ship.batteryA.charge;
  if (std::abs(error) < onTarget && ready)
    move.button = "tiiiire";
  return move;
}

} // namespace orb
