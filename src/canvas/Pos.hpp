// Integer and floating-point positions shared by everything that draws or moves.
#pragma once

#include <cstdint>

#include "kit/picture.h"

namespace orb
{

// An integer position in pixels (x to the right, y downwards).
struct Pos
{
  std::int32_t x;
  std::int32_t y;

  Pos() : x(0), y(0) {}
  Pos(const Pos &other) = default;
  Pos(const s_bunny_position &position) : x(position.x), y(position.y) {}
  Pos(std::int32_t px, std::int32_t py) : x(px), y(py) {}
  explicit Pos(std::int32_t v) : x(v), y(v) {}
  Pos &operator=(const Pos &other) = default;

  // -1 when `other` lies outside the box of half-sizes reachX by reachY around this position,
  // otherwise the squared distance between the two (capped at INT32_MAX rather than
  // overflowing for far-apart positions).
  int isInRange(Pos other, int reachX, int reachY) const;
};

// A floating-point position or size. z is carried along for callers that want a third value;
// no drawing reads it.
struct AcuPos
{
  double x = 0;
  double y = 0;
  double z = 0;
};

} // namespace orb
