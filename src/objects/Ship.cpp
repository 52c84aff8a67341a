#include "objects/Ship.hpp"

#include <algorithm>
#include <cmath>

namespace orb
{
namespace
{

// The generator's output is counted per second; a tick charges for this long.
constexpr double chargeSeconds = 0.016;

} // namespace

Ship::Ship(const ShipConf &conf, int id)
    : MoveObj(conf, id), passiveRadarRange(conf.passiveRadarRange), radarRange(conf.radarRange),
      radarCooldownMax(conf.radarCooldownMax), pingSpeed(conf.pingSpeed),
      radarAccuracy(conf.radarAccuracy)
{
  generator.loadConf(conf.generator);
  batteryA.loadConf(conf.batteryA);
  batteryB.loadConf(conf.batteryB);
  weapons.reserve(conf.weaponPaths.size());
  for (const std::string &path : conf.weaponPaths)
  {
    WeaponConf weaponConf;

    weaponConf.LoadConfFile(path);
    weapons.push_back(std::make_shared<Weapon>(weaponConf, -1));
  }
}

void Ship::loop()
{
  MoveObj::loop();
  charge();
  for (const std::shared_ptr<Weapon> &weapon : weapons)
    weapon->loop();
}

// The generator fills battery A up to its own capacity; once A is exactly full it fills B.
void Ship::charge()
{
  const double share = generator.percent / 100.0;
  const double rate = generator.charge * share * chargeSeconds;
  const double limit = std::trunc(static_cast<double>(generator.capacity) * share);
  const bool fullA =
      batteryA.charge == static_cast<double>(batteryA.capacity) * (batteryA.percent / 100.0);
  energy &battery = fullA ? batteryB : batteryA;

  if (battery.percent != 0 && battery.type == EnergyKind::Battery)
    battery.charge = std::min(battery.charge + rate, limit);
}

} // namespace orb
