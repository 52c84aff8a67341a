// Health, temperature and armour of every object, and the damage rules.
#pragma once

#include <memory>

#include "objects/Conf.hpp"

namespace orb
{

class Proj;

// One party's view of an impact, as the collision test builds it: `force` is what this party
// takes; the two shares say how the whole impact was split between the pair.
struct ImpactData
{
  double force = 0.0;
  double forceFirst = 0.0;
  double forceSecond = 0.0;
};

class Health
{
 public:
  explicit Health(const HealthConf &conf);
  virtual ~Health() = default;

  // One tick: the heat timer holds the temperature, otherwise it falls by one, never below 0.
  virtual void loop();

  // Collision damage: health loses force times the shred factor (more when overheated).
  // Prints the impact and the health before and after on standard output. Health is not
  // clamped; the world decides what 0 or below means.
  void takeDamage(ImpactData impact);
  // Projectile damage through the armour; returns the projectile's EMP damage.
  int takeDamage(const std::shared_ptr<Proj> &proj);

  int maxHealth;
  int maxTemp;
  int Armor;
  int ArmorQuality;
  int health;
  int temperature;
  // Ticks during which the temperature does not fall.
  int heatTimer;

 private:
  // 1 up to maxTemp, then one more per 100 degrees above it.
  int shred() const;
};

} // namespace orb
