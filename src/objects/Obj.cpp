#include "objects/Obj.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace orb
{
namespace
{

// Objects come and go all game long (a radar ring is 72 pings), and each one brings its own
// canvas: a block of many megabytes of which only a few pages are ever written. Allocated
// afresh every time, those written pages land at new places of the heap while the old ones
// stay resident, and the game's memory creeps up for as long as it runs. So the canvases of
// objects that went are kept, up to this many, for the next objects to load their pictures
// into.
constexpr std::size_t maxIdleCanvases = 256;

// Never destroyed: objects may outlive every other static at exit.
std::vector<Bpixelarray *> &idleCanvases()
{
  static auto *idle = new std::vector<Bpixelarray *>();
  return *idle;
}

struct KeepCanvas
{
  void operator()(Bpixelarray *canvas) const
  {
    std::vector<Bpixelarray *> &idle = idleCanvases();

    if (idle.size() >= maxIdleCanvases)
    {
      delete canvas;
      return;
    }
    // A sprite is only ever drawn from, but the next object must not inherit anything.
    canvas->texQueue.clear();
    canvas->texPath.clear();
    idle.push_back(canvas);
  }
};

std::shared_ptr<Bpixelarray> spriteCanvas()
{
  std::vector<Bpixelarray *> &idle = idleCanvases();

  if (idle.empty())
    return std::shared_ptr<Bpixelarray>(new Bpixelarray(), KeepCanvas{});
  Bpixelarray *canvas = idle.back();
  idle.pop_back();
  return std::shared_ptr<Bpixelarray>(canvas, KeepCanvas{});
}

} // namespace

Obj::Obj(const ObjConf &conf, int id)
    : Health(conf), type(conf.type), name(conf.name), size(conf.size), mass(conf.mass),
      noColide(conf.noColide), isDetectable(conf.isDetectable), id(id), texture(spriteCanvas())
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
