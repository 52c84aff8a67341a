#include "objects/Obj.hpp"

#include <algorithm>
#include <cmath>

namespace orb
{

Obj::Obj(const ObjConf &conf, int id)
    : Health(conf), type(conf.type), name(conf.name), size(conf.size), mass(conf.mass),
      noColide(conf.noColide), isDetectable(conf.isDetectable), id(id),
      texture(std::make_shared<Bpixelarray>())
{
  texture->Init(conf.texPath);
}

void Obj::loop()
{
  Health::loop();
  visibility = std::max(visibility - visibilityFade, 0.0);
  // The position moves with the capped velocity.
  if (velocity.x > maxVelocity)
    velocity.x = maxVelocity;
  if (velocity.y > maxVelocity)
    velocity.y = maxVelocity;
  position.x += velocity.x;
  position.y += velocity.y;
  angle += angularVelocity;
}

MoveObj::MoveObj(const ObjConf &conf, int id) : Obj(conf, id) {}

void MoveObj::loop()
{
  Obj::loop();
  const double ax = force.x / mass;
  const double ay = force.y / mass;

  if (std::isfinite(ax) && std::isfinite(ay))
  {
    velocity.x += ax;
    velocity.y += ay;
  }
}

} // namespace orb
