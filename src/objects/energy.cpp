/*
 * Copies an energy record's charge, capacity and type into a store.
 */
#include "objects/energy.hpp"

namespace orb
{

void energy::loadConf(energyConf conf)
{
  charge = conf.charge;
  capacity = conf.capacity;
  type = conf.type;
}

} // namespace orb
