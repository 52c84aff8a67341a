#include "objects/Weapon.hpp"

namespace orb
{

Weapon::Weapon(const WeaponConf &conf, int id)
    : Obj(conf, id), angleMaxLeft(conf.angleMaxLeft), angleMaxRight(conf.angleMaxRight),
      turnSpeed(conf.turnSpeed), proj(conf.proj), maxCooldown(conf.maxCooldown),
      launchForce(conf.launchForce), cooldown(conf.maxCooldown)
{
  power.loadConf(conf.power);
  angle = (angleMaxRight + angleMaxLeft) * 0.5;
}

void Weapon::loop()
{
  // The shooter fires only when cooldown equals maxCooldown exactly, hence the snap back.
  if (cooldown < maxCooldown)
    cooldown += tickSeconds;
  else
    cooldown = maxCooldown;
}

} // namespace orb
