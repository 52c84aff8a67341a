// The order of one tick, and deliveries to the planet under the beacon.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ingame/InGame.hpp"
#include "ingame/Score.hpp"
#include "objects/Obj.hpp"
#include "objects/Ship.hpp"

namespace orb
{

void InGame::loop(const HeldKeys &keys)
{
  actionLoop();
  moveLoop(keys);
  colideLoop();
  damageLoop();
}

void InGame::deliver()
{
  if (bandReading().inside())
  {
    score->scoring(Score::goodDelivery);
    play("deliveryGood");
  }
  else
    score->scoring(Score::missedDelivery);
  findNewPlanetToDeliver();
}

BandReading InGame::bandReading() const
{
  const double d =
      std::hypot(ship->position.x - target->position.x, ship->position.y - target->position.y);
  return BandReading{d, target->size, target->size + deliveryBand};
}

void InGame::findNewPlanetToDeliver()
{
  // Drawing until a different planet comes up would never end without one: keep the target.
  const bool another =
      std::any_of(planets.begin(), planets.end(),
                  [&](const std::shared_ptr<Obj> &p) { return p->id != target->id; });
  if (another)
  {
    std::size_t i;
    do
      i = static_cast<std::size_t>(std::rand()) % planets.size();
    while (planets[i]->id == target->id);
    target = planets[i];
  }
  if (!balises.empty())
  {
    balises.front()->name = target->name;
    balises.front()->position = target->position;
  }
}

} // namespace orb
