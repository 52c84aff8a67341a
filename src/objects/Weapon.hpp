// A turret on the ship. Its angle is relative to the ship's heading.
#pragma once

#include <string>

#include "objects/Obj.hpp"
#include "objects/energy.hpp"

namespace orb
{

class Weapon : public Obj
{
 public:
  // Ready to fire at once, aimed at the middle of its turning range.
  Weapon(const WeaponConf &conf, int id);

  // Counts the cooldown back up to maxCooldown; a weapon neither moves nor heats.
  void loop() override;

  // charge is the energy one shot costs.
  energy power;
  // angleMaxLeft bounds the angle from above, angleMaxRight from below.
  double angleMaxLeft;
  double angleMaxRight;
  // Radians per second.
  double turnSpeed;
  // Path of the projectile definition.
  std::string proj;
  // Seconds between shots.
  double maxCooldown;
  double launchForce;
  // Seconds since the last shot, up to maxCooldown; it may pass it by less than one tick.
  double cooldown;
};

} // namespace orb
