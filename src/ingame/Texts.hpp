// One-line texts of a frame gathered into one kit call, drawn as drawText would draw them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "canvas/Bpixelarray.hpp"

namespace orb
{

// The glyph quads of many short texts, each centred on its point as drawText centres it at
// scale 1, handed to the kit in one call: a frame writes some fifty of them, and one call
// blends the glyphs in the same order, so the pixels are the same.
class Texts
{
 public:
  void add(const std::string &words, AcuPos centre)
  {
    double x = centre.x - static_cast<double>(words.size() * 10) / 2;
    double y = centre.y - 16.0 / 2;
    for (char c : words)
    {
      int code = static_cast<signed char>(c);
      quads.push_back({{x, y}, {10 * code, 0}, white});
      quads.push_back({{x + 10, y}, {10 * code + 10, 0}, white});
      quads.push_back({{x + 10, y + 14}, {10 * code + 10, 14}, white});
      quads.push_back({{x, y + 14}, {10 * code, 14}, white});
      x += 10;
    }
  }

  void draw(Bpixelarray &canvas, const std::shared_ptr<Bpixelarray> &font)
  {
    if (font)
      canvas.drawQuads(*font, quads);
    quads.clear();
  }

 private:
  static constexpr t_bunny_color white = 0xFFFFFFFF;
  std::vector<t_bunny_vertex> quads;
};

} // namespace orb
