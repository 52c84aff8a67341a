// Reading drawn pictures back for the display suite.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/Bpixelarray.hpp"

namespace orb::test
{

constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t red = 0xFF0000FF;
constexpr std::uint32_t green = 0xFF00FF00;
constexpr std::uint32_t blue = 0xFFFF0000;
constexpr std::uint32_t white = 0xFFFFFFFF;

// Every pixel of the canvas, row by row; empty when it cannot be read.
inline std::vector<std::uint32_t> pixelsOf(const Bpixelarray &canvas)
{
  Pos size = canvas.GetSize();
  if (size.x <= 0 || size.y <= 0)
    return {};
  std::vector<std::uint32_t> pixels(std::size_t(size.x) * std::size_t(size.y));
  if (!bunny_read_pixels(canvas.GetClip(), pixels.data(), pixels.size()))
    return {};
  return pixels;
}

inline std::uint32_t pixelAt(const Bpixelarray &canvas, int x, int y)
{
  std::vector<std::uint32_t> pixels = pixelsOf(canvas);
  Pos size = canvas.GetSize();
  if (pixels.empty() || x < 0 || y < 0 || x >= size.x || y >= size.y)
    return 0;
  return pixels[std::size_t(y) * std::size_t(size.x) + std::size_t(x)];
}

// A canvas of that size filled with one colour; drawing it needs the display.
inline std::shared_ptr<Bpixelarray> filled(unsigned width, unsigned height, std::uint32_t color)
{
  auto canvas = std::make_shared<Bpixelarray>();
  canvas->Init(width, height);
  canvas->Clear(color);
  return canvas;
}

// A black target; fails the calling test when nothing can be drawn (no display).
inline std::shared_ptr<Bpixelarray> blackTarget(unsigned width, unsigned height)
{
  auto target = filled(width, height, black);
  EXPECT_EQ(pixelAt(*target, 0, 0), black) << "drawing needs the virtual display";
  return target;
}

} // namespace orb::test
