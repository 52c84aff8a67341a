// Contacts between round things: push apart, share the impact by mass, stop pings, and remove
// what expired or was destroyed.
#include <cmath>
#include <iostream>

#include "ingame/InGame.hpp"
#include "ingame/Score.hpp"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"

namespace orb
{
namespace
{

bool isPing(const Proj &p)
{
  return p.projType == ProjKind::Ping;
}

// A ping that touched something stays where it is and lights the spot on the radar.
void stopPing(Proj &p)
{
  p.velocity = AcuPos{};
  p.visibility = 1.0;
  p.lifetime = InGame::stoppedPingLifetime;
  p.hit = true;
}

// Each side takes its own share as the force of the impact.
void share(Obj &first, Obj &second, const ImpactData &impact)
{
  first.takeDamage(ImpactData{impact.forceFirst, impact.forceFirst, impact.forceSecond});
  second.takeDamage(ImpactData{impact.forceSecond, impact.forceFirst, impact.forceSecond});
}

void printImpact(double force)
{
  std::cout << "ingame colideLoop impact force " << force << "\n";
}

} // namespace

ImpactData InGame::colideObj(const std::shared_ptr<Obj> &a, const std::shared_ptr<Obj> &b)
{
  return contact(*a, *b);
}

ImpactData InGame::contact(Obj &a, Obj &b)
{
  ImpactData impact;

  if (a.noColide || b.noColide)
    return impact;
  const double dx = a.position.x - b.position.x;
  const double dy = a.position.y - b.position.y;
  const double r = 0.5 * a.size + 0.5 * b.size;
  const double squared = dx * dx + dy * dy;

  // Most pairs are far apart: leave them before the square root, with a margin so that the
  // exact test below still decides every pair near the edge.
  if (squared > r * r * (1 + 1e-9))
    return impact;
  const double dist = std::sqrt(squared);
  if (dist == 0)
  {
    // No direction to push along: nudge the first one and let a later tick separate them.
    a.position.x += 10;
    a.position.y += 10;
    return impact;
  }
  if (dist >= r)
    return impact;

  const double px = (1 - dist / r) * dx;
  const double py = (1 - dist / r) * dy;
  const double m = a.mass + b.mass;

  impact.force = 0.5 * m * (px * px + py * py);
  if (a.type == ObjKind::Ghost || b.type == ObjKind::Ghost)
    impact.force = 1.0;
  if (m > 0)
  {
    // The lighter one moves more and takes the larger share.
    const double ka = b.mass / m;
    const double kb = a.mass / m;

    a.position.x += ka * px;
    a.position.y += ka * py;
    a.velocity.x += ka * px;
    a.velocity.y += ka * py;
    b.position.x -= kb * px;
    b.position.y -= kb * py;
    b.velocity.x -= kb * px;
    b.velocity.y -= kb * py;
    impact.forceFirst = impact.force * ka;
    impact.forceSecond = impact.force * kb;
  }
  else
  {
    b.position.x -= px;
    b.position.y -= py;
    b.velocity.x -= px;
    b.velocity.y -= py;
    impact.forceFirst = 0;
    impact.forceSecond = impact.force;
  }
  return impact;
}

void InGame::colideLoop()
{
  for (std::size_t i = 0; i < objects.size(); ++i)
    for (std::size_t j = i + 1; j < objects.size(); ++j)
    {
      const ImpactData impact = contact(*objects[i], *objects[j]);
      if (impact.force > 0)
        share(*objects[i], *objects[j], impact);
    }
  for (std::size_t i = 0; i < objects.size(); ++i)
  {
    const ImpactData impact = contact(*ship, *objects[i]);
    if (impact.force > 0)
    {
      printImpact(impact.force);
      share(*ship, *objects[i], impact);
    }
  }
}

void InGame::damageLoop()
{
  // Projectile against projectile. Two pings never meet, and a stopped ping is done.
  for (std::size_t i = 0; i < projectiles.size(); ++i)
    for (std::size_t j = i + 1; j < projectiles.size(); ++j)
    {
      Proj &p = *projectiles[i];
      Proj &q = *projectiles[j];
      if ((isPing(p) && isPing(q)) || (isPing(p) && p.hit) || (isPing(q) && q.hit))
        continue;
      const ImpactData impact = contact(p, q);
      if (impact.force <= 0)
        continue;
      // A ping stopped by a shot keeps its lifetime.
      Proj *ping = isPing(p) ? &p : isPing(q) ? &q : nullptr;
      if (ping)
      {
        ping->velocity = AcuPos{};
        if (!ping->hit)
        {
          ping->hit = true;
          ping->visibility = 1.0;
        }
      }
      else
        share(p, q, impact);
    }

  // Projectiles against objects.
  for (std::size_t i = 0; i < projectiles.size(); ++i)
    for (std::size_t j = 0; j < objects.size(); ++j)
    {
      Proj &p = *projectiles[i];
      if (isPing(p) && p.hit)
        break;
      const ImpactData impact = contact(p, *objects[j]);
      if (impact.force <= 0)
        continue;
      if (isPing(p))
        stopPing(p);
      else
      {
        printImpact(impact.force);
        share(p, *objects[j], impact);
      }
    }

  // Projectiles against the ship: its own pings pass through it, its own shots do not.
  for (std::size_t i = 0; i < projectiles.size(); ++i)
  {
    Proj &p = *projectiles[i];
    if (isPing(p))
    {
      if (p.owner == ship->id)
        continue;
      if (p.hit)
      {
        p.velocity = AcuPos{};
        continue;
      }
    }
    const ImpactData impact = contact(*ship, p);
    if (impact.force <= 0)
      continue;
    if (isPing(p))
      stopPing(p);
    else
      share(*ship, p, impact);
  }

  // Expired projectiles and faded pings go, each replaced by the last.
  for (std::size_t i = 0; i < projectiles.size();)
  {
    const Proj &p = *projectiles[i];
    if (p.lifetime <= 0 || (isPing(p) && p.hit && p.visibility <= 0))
    {
      projectiles[i] = std::move(projectiles.back());
      projectiles.pop_back();
    }
    else
      ++i;
  }

  // Destroyed objects explode and score; a planet stays a candidate target.
  for (std::size_t i = 0; i < objects.size();)
  {
    const Obj &o = *objects[i];
    if (o.health > 0 || o.type == ObjKind::Lasting)
    {
      ++i;
      continue;
    }
    objects[i] = std::move(objects.back());
    objects.pop_back();
    play("explosion");
    score->scoring(Score::destroyed);
  }
}

} // namespace orb
