// Firing the current weapon, and the action step of every tick: motion, radar, curtain timer
// and beacon.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "ingame/InGame.hpp"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"
#include "objects/Weapon.hpp"

namespace orb
{

void InGame::shoot()
{
  // A ship without a weapon at currentWeapon has nothing to fire.
  const std::shared_ptr<Weapon> w = weapon();
  if (!w)
    return;
  if (w->cooldown != w->maxCooldown || w->power.type != EnergyKind::ShotCost ||
      w->power.percent == 0)
    return;
  energy &battery = ship->batteryA;
  if (w->power.charge > battery.charge)
    return;
  battery.charge = std::min(battery.charge - w->power.charge,
                            battery.percent / 100.0 * static_cast<double>(battery.capacity));
  // A shot that costs less than one unit of energy never leaves the gun.
  if (std::trunc(w->power.charge) == 0)
    return;
  w->cooldown = 0;
  if (w->proj.empty())
    return;
  play("tankShot");

  // Read at every shot, so an edited projectile file shows at once.
  ProjConf conf;
  conf.LoadConfFile(w->proj);
  const double f = w->angle + ship->angle;
  auto p = std::make_shared<Proj>(conf, newId(), ship->id);
  const double out = ship->size + p->size;

  p->lifetime = shotLifetime;
  p->position = ship->position;
  p->position.x += out * std::cos(f);
  p->position.y += out * std::sin(f);
  p->velocity = ship->velocity;
  p->velocity.x += std::cos(f) * w->launchForce;
  p->velocity.y += std::sin(f) * w->launchForce;
  projectiles.push_back(std::move(p));
}

void InGame::actionLoop()
{
  // Sizes are read anew: an object's tick never adds or removes one, but nothing here relies
  // on that.
  for (std::size_t i = 0; i < objects.size(); ++i)
    objects[i]->loop();
  for (std::size_t i = 0; i < projectiles.size(); ++i)
    projectiles[i]->loop();
  ship->loop();

  if (ship->radarCooldown < ship->radarCooldownMax)
    ship->radarCooldown += Obj::tickSeconds;
  else
    emitRadarRing();
  passiveRadar();
  updateTimer(Obj::tickSeconds);
  if (!balises.empty() && target)
    balises.front()->position = target->position;
}

void InGame::emitRadarRing()
{
  ship->radarCooldown = 0;
  const int n = ship->radarAccuracy;
  // Long enough for a ping to cover the radar range.
  const double life = ship->radarRange / (ship->pingSpeed / Obj::tickSeconds);

  if (n == -1)
    return;
  play("sonar");
  if (n <= 0)
    return;
  projectiles.reserve(projectiles.size() + static_cast<std::size_t>(n));
  // World angles: the ring does not turn with the ship.
  for (int k = 0; k < n; ++k)
  {
    const double a = k * 2 * std::numbers::pi / n;
    auto p = std::make_shared<Proj>(pingConf, newId(), ship->id);
    const double vx = ship->pingSpeed * std::cos(a);
    const double vy = ship->pingSpeed * std::sin(a);

    p->lifetime = life;
    p->position = ship->position;
    p->position.x += vx;
    p->position.y += vy;
    p->velocity = ship->velocity;
    p->velocity.x += vx;
    p->velocity.y += vy;
    projectiles.push_back(std::move(p));
  }
}

void InGame::passiveRadar()
{
  const double range = ship->passiveRadarRange;
  const auto light = [&](Obj &o)
  {
    const double d = std::hypot(ship->position.x - o.position.x, ship->position.y - o.position.y);
    if (d < range)
      o.visibility = std::min(1.0, 1.1 - d / range);
  };

  for (const std::shared_ptr<Obj> &o : objects)
    light(*o);
  // Pings show themselves; shots are lit like objects.
  for (const std::shared_ptr<Proj> &p : projectiles)
    if (p->projType != ProjKind::Ping)
      light(*p);
}

} // namespace orb
