// Every thing of the game world: planets, rocks and beacons are plain objects; the ship, shots
// and pings move by forces (MoveObj); weapons ride on the ship.
#pragma once

#include <memory>
#include <string>

#include "canvas/Bpixelarray.hpp"
#include "canvas/Pos.hpp"
#include "objects/Conf.hpp"
#include "objects/Display.hpp"
#include "objects/Health.hpp"

namespace orb
{

class Obj : public Health
{
 public:
  // Durations count this much per tick (1/60 s).
  static constexpr double tickSeconds = 0.0167;
  // Radar brightness lost per tick.
  static constexpr double visibilityFade = 0.015;
  // No velocity component exceeds this, in world units per tick (there is no lower bound).
  static constexpr double maxVelocity = 50.0;

  // Copies the definition and loads the object's own canvas from its texPath (the fallback
  // picture when the file cannot be read). Stands at the origin, at rest.
  Obj(const ObjConf &conf, int id);

  // One tick: health, radar fade, velocity cap, then position and angle move.
  void loop() override;

  // Queues the object's sprite into the panorama of the target canvas (flushed by the caller
  // with displayTex); beacons are drawn at their own size at any distance and labelled with
  // their name and distance at once.
  virtual void display(Bpixelarray &target, const DisplayInfo &info) const;
  // Draws the object's blip on the radar at once, as a blue disc whose alpha is its visibility.
  void displayRadar(Bpixelarray &target, const DisplayRadarInfo &info) const;

  ObjKind type;
  std::string name;
  // Diameter in world units.
  double size;
  double mass;
  bool noColide;
  bool isDetectable;
  int id;
  AcuPos position;
  // Radians; radians per tick.
  double angle = 0.0;
  double angularVelocity = 0.0;
  // World units per tick.
  AcuPos velocity;
  bool hit = false;
  // Radar brightness, 0 to 1.
  double visibility = 0.0;
  std::shared_ptr<Bpixelarray> texture;
};

// An object pushed by a force every tick.
class MoveObj : public Obj
{
 public:
  MoveObj(const ObjConf &conf, int id);

  // Obj's tick, then the force accelerates the object (so it shows in the position one tick
  // later). A mass that would make the acceleration infinite or undefined (0, say) leaves the
  // velocity alone.
  void loop() override;

  // Applied every tick until someone changes it.
  AcuPos force;
};

} // namespace orb
