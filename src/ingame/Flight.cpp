// Held keys to the ship's motion and the turret's aim, the radar zoom, and the view switch
// behind the curtain.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ingame/InGame.hpp"
#include "objects/Ship.hpp"
#include "objects/Weapon.hpp"
#include "ui/ButonManager.hpp"

namespace orb
{
namespace
{

// Binds one thruster to the held key that fires it, through a pointer to a HeldKeys member.
struct Thruster
{
  bool HeldKeys::*key;
  // Direction of the push, relative to the heading.
  double offset;
};

// Offsets are added to the ship's angle. At heading 0, thrustRight pushes along +y and thrustLeft
// along -y.
constexpr Thruster thrusters[] = {{&HeldKeys::thrustAhead, 0.0},
                                  {&HeldKeys::thrustBack, std::numbers::pi},
                                  {&HeldKeys::thrustLeft, -std::numbers::pi / 2},
                                  {&HeldKeys::thrustRight, std::numbers::pi / 2}};

} // namespace

void InGame::moveLoop(const HeldKeys &keys)
{
  ship_thrust(keys);
  // Each held tick scales the zoom by 1/0.9, so 0.05 becomes about 0.0556. With both keys held the
  // two steps cancel.
  if (keys.zoomIn)
    zoom = zoom / 0.9;
  if (keys.zoomOut)
    zoom = zoom * 0.9;
  // The clamp runs after both keys, so the zoom always ends within minZoom..maxZoom.
  if (zoom < minZoom)
    zoom = minZoom;
  else if (zoom > maxZoom)
    zoom = maxZoom;
}

void InGame::ship_thrust(const HeldKeys &keys)
{
  if (navMode)
  {
    bool active = false;

    // The force is rebuilt from zero each tick, so a released key stops pushing. Opposite keys sum
    // to no force.
    ship->force = AcuPos{};
    for (const Thruster &t : thrusters)
      if (keys.*t.key)
      {
        ship->force.x += thrustForce * std::cos(ship->angle + t.offset);
        ship->force.y += thrustForce * std::sin(ship->angle + t.offset);
        active = true;
      }
    if (keys.turnLeft)
    {
      // Dividing by mass makes a heavier ship gain spin more slowly.
      ship->angularVelocity -= turnStep / ship->mass;
      active = true;
    }
    if (keys.turnRight)
    {
      ship->angularVelocity += turnStep / ship->mass;
      active = true;
    }
    // The turn keys only add spin; this one counters it at the same rate, down to none.
    if (keys.stopTurn)
    {
      // With mass 10 the step is 0.01. A spin of 0.025 drops to 0.015, and a spin of 0.004 goes
      // straight to 0 instead of reversing.
      const double step = turnStep / ship->mass;
      ship->angularVelocity =
          std::abs(ship->angularVelocity) <= step
              ? 0.0
              : ship->angularVelocity - std::copysign(step, ship->angularVelocity);
      active = true;
    }
    // The loop starts and stops only when the activity changes, so it is not restarted on every
    // tick.
    if (active && !moveSoundOn)
    {
      playLoop("shipMove");
      moveSoundOn = true;
    }
    else if (!active && moveSoundOn)
    {
      stop("shipMove");
      moveSoundOn = false;
    }
    return;
  }

  // The weapon view leaves the ship's force and engine sound as the navigation view set them.
  const std::shared_ptr<Weapon> w = weapon();
  if (!w)
    return;
  const bool left = keys.turnLeft;
  const bool right = keys.turnRight;
  // turnSpeed is per second, and this converts it to one tick.
  const double step = w->turnSpeed * Obj::tickSeconds;

  // Each turn keeps the angle between angleMaxRight and angleMaxLeft.
  if (left)
    w->angle = std::max(w->angleMaxRight, std::min(w->angleMaxLeft, w->angle - step));
  if (right)
    w->angle = std::max(w->angleMaxRight, std::min(w->angleMaxLeft, w->angle + step));
  if ((left || right) && !turretSoundOn)
  {
    playLoop("turretTurn");
    turretSoundOn = true;
  }
  else if (!left && !right && turretSoundOn)
  {
    stop("turretTurn");
    play("airRelease");
    turretSoundOn = false;
  }
}

void InGame::changePlan(int kind, double duration)
{
  // The size is signed, so with no weapons weapons - 1 is -1 and nextWeapon is refused.
  const auto weapons = static_cast<std::int64_t>(ship->weapons.size());

  // A refused request, such as nextWeapon on the last weapon, returns before the curtain or sound
  // restarts.
  if (kind == switchView)
    pendingNav = !navMode;
  else if (kind == nextWeapon && currentWeapon < weapons - 1)
    pendingWeapon = currentWeapon + 1;
  else if (kind == previousWeapon && currentWeapon > 0)
    pendingWeapon = currentWeapon - 1;
  else
    return;
  planTimer = duration;
  play("startGame");
}

void InGame::updateTimer(double dt)
{
  if (planTimer > 0)
    planTimer = std::max(0.0, planTimer - dt);
}

bool InGame::checkTimer(ButonManager &buttons)
{
  if (planTimer > 0)
    return false;
  // Sounds and button groups change only on a real view change. A weapon change alone is just
  // copied below.
  if (pendingNav != navMode)
  {
    if (!pendingNav)
    {
      stop("commandRoom");
      playLoop("turretRoom");
      buttons.show("weapon");
      buttons.hide("inGame");
    }
    else
    {
      stop("turretRoom");
      playLoop("commandRoom");
      buttons.hide("weapon");
      buttons.show("inGame");
    }
  }
  navMode = pendingNav;
  currentWeapon = pendingWeapon;
  return true;
}

double InGame::viewAngle() const
{
  const std::shared_ptr<Weapon> w = weapon();

  // The weapon view without a weapon falls back to the ship's heading.
  return navMode || !w ? ship->angle : ship->angle + w->angle;
}

} // namespace orb
