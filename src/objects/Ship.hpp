// The player's ship: energy devices, radar settings and weapons.
#pragma once

#include <memory>
#include <vector>

#include "objects/Obj.hpp"
#include "objects/Weapon.hpp"
#include "objects/energy.hpp"

namespace orb
{

class Ship : public MoveObj
{
 public:
  // Builds one weapon (id -1) per path of the definition, in order, each loaded from its file;
  // a weapon whose file failed is still built from what its definition held.
  Ship(const ShipConf &conf, int id);

  // MoveObj's tick, then the generator charges the batteries, then the weapons tick.
  void loop() override;

  energy batteryA;
  energy batteryB;
  energy generator;
  double passiveRadarRange;
  double radarRange;
  double radarCooldownMax;
  // Seconds since the last radar ring.
  double radarCooldown = 0.0;
  // World units per tick.
  double pingSpeed;
  // Pings per ring; -1 for no active radar.
  int radarAccuracy;
  std::vector<std::shared_ptr<Weapon>> weapons;

 private:
  void charge();
};

} // namespace orb
