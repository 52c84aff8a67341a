// One energy store or source of the ship, or the cost of a weapon's shot.
#pragma once

#include <cstdint>

#include "objects/Conf.hpp"

namespace orb
{

struct energy
{
  // Stored energy; for a generator, its output per second.
  double charge = 100.0;
  std::int64_t capacity = 100;
  EnergyKind type = EnergyKind::None;
  // Share of capacity and output that is usable, in percent.
  std::int8_t percent = 100;

  // Copies charge, capacity and type; percent stays.
  void loadConf(energyConf conf);
};

} // namespace orb
