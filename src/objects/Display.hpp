// What the cockpit view tells every object when it asks it to draw itself.
#pragma once

#include <cstdint>
#include <memory>

#include "canvas/Bpixelarray.hpp"
#include "canvas/Pos.hpp"

namespace orb
{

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

} // namespace orb
