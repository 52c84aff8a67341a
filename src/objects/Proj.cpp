/*
 * Builds a projectile from its definition and, on each tick, updates its kinetic figure and runs
 * its lifetime down.
 */
#include "objects/Proj.hpp"

#include <algorithm>
#include <cmath>

#include "base/saturate.h"

namespace orb
{

Proj::Proj(const ProjConf &conf, int id, int owner)
    : MoveObj(conf, id), projType(conf.projType), owner(owner), multiplier(conf.multiplier),
      explosive_damage(conf.explosive_damage), temp_damage(conf.temp_damage),
      emp_damage(conf.emp_damage), void_damage(conf.void_damage)
{
}

void Proj::loop()
{
  MoveObj::loop();
  // A velocity of (3, 4) with mass 2 gives 5 · 2 = 10.
  kinetic = saturateToInt(std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y) * mass);
  lifetime = std::max(lifetime - tickSeconds, 0.0);
}

} // namespace orb
