#include "objects/Health.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>

#include "objects/Proj.hpp"
#include "base/saturate.h"

namespace orb
{
namespace
{

// The heat timer never holds the temperature for more than five seconds.
constexpr std::int64_t maxHeatTimer = 300;

} // namespace

Health::Health(const HealthConf &conf)
    : maxHealth(conf.maxHealth), maxTemp(conf.maxTemp), Armor(conf.Armor),
      ArmorQuality(conf.ArmorQuality), health(conf.maxHealth), temperature(conf.maxTemp),
      heatTimer(0)
{
}

void Health::loop()
{
  if (heatTimer > 0)
    --heatTimer;
  else
    temperature = saturateToInt(static_cast<std::int64_t>(temperature) - 1);
  if (temperature < 0)
    temperature = 0;
}

int Health::shred() const
{
  if (temperature <= maxTemp)
    return 1;
  return saturateToInt((static_cast<std::int64_t>(temperature) - maxTemp) / 100 + 1);
}

void Health::takeDamage(ImpactData impact)
{
  int factor = shred();

  std::cout << "health takeDamage impactData.force " << impact.force << " shred " << factor << "\n";
  std::cout << "health takeDamage before " << health << "\n";
  const double left = health - factor * impact.force;

  // An impact that measures nothing (NaN) does no harm.
  if (!std::isnan(left))
    health = saturateToInt(left);
  std::cout << "health takeDamage after " << health << std::endl;
}

int Health::takeDamage(const std::shared_ptr<Proj> &proj)
{
  // Everything is summed in 64 bits and saturated into the int members, so no data file or
  // impact can make the arithmetic wrap.
  const std::int64_t kinetic = static_cast<std::int64_t>(proj->kinetic) * proj->multiplier;
  const int factor = shred();

  if (Armor < 0)
  {
    // Penetration. With nothing to divide by (no kinetic energy against no effective armour)
    // nothing gets through.
    const std::int64_t divisor = kinetic + static_cast<std::int64_t>(Armor) * (ArmorQuality / 100);
    const std::int64_t through = divisor == 0 ? 0 : kinetic / divisor;
    const int bonus = proj->projType == ProjKind::HeavyShell ? ArmorQuality / 50 : ArmorQuality;

    Armor = saturateToInt(Armor - (static_cast<double>(through) * factor + bonus));
    if (proj->temp_damage > 0)
    {
      heatTimer = saturateToInt(std::min<std::int64_t>(
          static_cast<std::int64_t>(heatTimer) + 5 * static_cast<std::int64_t>(proj->temp_damage),
          maxHeatTimer));
      Armor = saturateToInt(static_cast<std::int64_t>(Armor) - proj->temp_damage);
    }
  }
  if (Armor < 0)
  {
    // The deficit of armour goes through to the hull.
    health = saturateToInt(static_cast<std::int64_t>(health) - proj->explosive_damage + Armor -
                           proj->void_damage);
    Armor = 0;
  }
  else if (Armor == 0)
    health = saturateToInt(static_cast<std::int64_t>(health) - proj->explosive_damage -
                           proj->void_damage);
  else
  {
    Armor = saturateToInt(static_cast<std::int64_t>(Armor) -
                          2 * static_cast<std::int64_t>(proj->explosive_damage));
    health = saturateToInt(static_cast<std::int64_t>(health) - proj->void_damage);
    if (Armor < 0)
      Armor = 0;
  }
  return proj->emp_damage;
}

} // namespace orb
