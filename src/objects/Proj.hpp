// A shot, or a radar ping.
#pragma once

#include "objects/Obj.hpp"

namespace orb
{

class Proj : public MoveObj
{
 public:
  // owner: the id of the object that fired it.
  Proj(const ProjConf &conf, int id, int owner);

  // MoveObj's tick, then the kinetic energy is measured and the lifetime runs down.
  void loop() override;

  ProjKind projType;
  int owner;
  // Seconds left; never below 0.
  double lifetime = 0.0;
  // |velocity| times mass, truncated and saturated.
  int kinetic = 0;
  int multiplier;
  int explosive_damage;
  int temp_damage;
  int emp_damage;
  int void_damage;
};

} // namespace orb
