// What the cockpit view tells every object when it asks it to draw itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "canvas/Pos.hpp"
#include "objects/Kinds.hpp"

namespace orb
{

class Bpixelarray;
class Obj;

// The panorama seen from the ship.
struct DisplayInfo
{
  AcuPos centre;  // the viewer's position, world units
  double angle;   // the viewer's heading, radians
  double horizon; // canvas row on which sprites are centred
  double width;   // canvas width that a full turn of bearing spans
  double range;   // farthest distance drawn
  std::shared_ptr<Bpixelarray> font;
};

// A rectangle of the canvas, in pixels.
struct RadarArea
{
  std::int32_t x;
  std::int32_t y;
  std::int32_t width;
  std::int32_t height;
};

// The radar square.
struct DisplayRadarInfo
{
  AcuPos centre; // world position at the middle of the radar
  double angle;  // heading that points up on the radar
  double zoom;   // canvas pixels per world unit
  RadarArea area;
};

// Nearer than this an object fills the view, and the panorama draws nothing of it.
inline constexpr double panoramaNearest = 50.0;

// Where an object's sprite lies in the panorama: its top-left corner and its side, in pixels.
struct PanoramaSpot
{
  AcuPos corner;
  double side;
};

// The spot of the object in the view, or nothing when the view does not draw it (too far, too
// near, too small). The one placement rule of the panorama: Obj::display draws there, and the
// cockpit puts its marks on objects (hits, shots) there.
std::optional<PanoramaSpot> panoramaSpot(const Obj &obj, const DisplayInfo &info);

// The side a thing of this size and kind is drawn at from this distance, before the panorama's
// size rules say whether it is drawn at all (beacons, drawn at their own size, aside).
double panoramaSide(double size, ObjKind type, double distance);

// The same placement without the size rules, for a thing at `position` drawn `side` pixels
// wide: the cockpit draws shots this way where their true size would be too small to see.
PanoramaSpot panoramaPlace(AcuPos position, double side, const DisplayInfo &info);

} // namespace orb
