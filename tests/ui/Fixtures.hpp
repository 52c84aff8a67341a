// Small canvases shared by the ui suites.
#pragma once

#include <memory>

#include "canvas/Bpixelarray.hpp"

namespace orb::test
{

// A canvas with an empty picture of that size (no display needed until it is drawn).
inline std::shared_ptr<Bpixelarray> sizedCanvas(unsigned width, unsigned height)
{
  auto canvas = std::make_shared<Bpixelarray>();
  canvas->Init(width, height);
  return canvas;
}

// The font geometry of the game: 127 cells of 10 by 14 pixels.
inline std::shared_ptr<Bpixelarray> gameSizedFont()
{
  return sizedCanvas(1270, 14);
}

} // namespace orb::test
