/*
 * Sizes and draws a label's text from a font picture laid out as one row of fontCells glyph cells;
 * the cell for byte c starts at c times the cell width. usableSize derives scale from the text's
 * width in cells against a box. draw turns each byte into one textured quad of four vertices sized
 * by that scale and sends them to the target in one drawQuads call. Both measure the cells through
 * fontCell, so neither does anything while the font has no picture.
 */
#include "ui/Labbel.hpp"

#include <cmath>

#include "ui/Dump.hpp"

namespace orb
{

namespace
{

// Cell width and height of the font picture, or false when the font has no picture.
bool fontCell(const Bpixelarray &font, int &gw, int &gh)
{
  if (font.GetClip() == nullptr)
    return false;
  Pos size = font.GetSize();
  // Integer division: a picture 1280 wide gives cells 10 wide, and the remainder is ignored.
  gw = size.x / Labbel::fontCells;
  gh = size.y;
  return true;
}

} // namespace

Labbel::Labbel()
    : groupe("Default"), id("Default"), pos{0, 0, 0}, scale{1, 1, 0}, visible(false),
      text("Default Constructor UwU"), font(std::make_shared<Bpixelarray>())
{
}

Labbel::Labbel(std::string groupe_, std::string id_, Pos position, AcuPos box, bool visible_,
               std::string text_, std::shared_ptr<Bpixelarray> &font_)
    : groupe(std::move(groupe_)), id(std::move(id_)),
      pos{static_cast<double>(position.x), static_cast<double>(position.y), 0}, scale{1, 1, 0},
      visible(visible_), text(std::move(text_)), font(font_)
{
  usableSize(box);
}

void Labbel::usableSize(AcuPos box)
{
  int cellW = 0;
  int cellH = 0;
  if (!font || !fontCell(*font, cellW, cellH))
    return;
  double gw = cellW;
  double gh = cellH;
  double tw = static_cast<double>(text.size()) * gw;
  if (tw == 0 || gh == 0)
    return;
  // Example with cells 10 by 20 and "PLAY" (tw 40): box 120 by 60 gives scale 3 by 3; box 120 by
  // 15 gives 3 by trunc(3) = 3; box 30 by 50 gives scale.y 2.5 and scale.x 2; box 30 by 10 gives 1
  // by 1.
  if (tw > box.x)
  {
    if (box.y >= gh)
    {
      scale.y = box.y / gh;
      scale.x = std::trunc(scale.y);
    }
    else
    {
      scale = AcuPos{1, 1, 0};
    }
  }
  else
  {
    scale.x = box.x / tw;
    scale.y = gh > box.y ? std::trunc(scale.x) : box.y / gh;
  }
}

void Labbel::draw(Bpixelarray &target)
{
  int gw = 0;
  int gh = 0;
  if (!visible || !font || !fontCell(*font, gw, gh))
    return;
  // The replacement runs before filling quads, whose capacity of 4 * maxGlyphs vertices the loop
  // below must not pass.
  if (text.size() > maxGlyphs)
    text = tooBigText;

  s_bunny_vertex_array<4 * maxGlyphs> quads;
  quads.length = 0;
  auto push = [&quads](double x, double y, int tx, int ty) {
    quads.vertex[quads.length++] = t_bunny_vertex{{x, y}, {tx, ty}, 0xFFFFFFFF};
  };
  double top = pos.y;
  double bottom = pos.y + gh * scale.y;
  double w = gw * scale.x;
  for (std::size_t i = 0; i < text.size(); ++i)
  {
    int c = static_cast<signed char>(text[i]);
    // Example: pos (100, 50), cells 10 by 20, scale 2: 'A' (65) spans x 100 to 120 and y 50 to 90,
    // textured from x 650 to 660; the next byte starts at x 120.
    double left = pos.x + (static_cast<double>(i) * gw) * scale.x;
    push(left, top, gw * c, 0);
    push(left + w, top, gw * (c + 1), 0);
    push(left + w, bottom, gw * (c + 1), gh);
    push(left, bottom, gw * c, gh);
  }
  target.drawQuads(*font, std::span(quads.vertex, quads.length));
}

std::string Labbel::operator<<(std::string s) const
{
  std::string out = "------------\n" + id;
  out += "\npos: " + dumpDouble(pos.x) + " | " + dumpDouble(pos.y);
  out += "\nsize: " + dumpDouble(scale.x) + " | " + dumpDouble(scale.y);
  out += std::string("\nprint") + (visible ? "1" : "0");
  out += "\ntext: " + text;
  // Without a picture, the dump shows NULL in place of the font size.
  if (font && font->GetClip() != nullptr)
  {
    Pos size = font->GetSize();
    out += std::to_string(size.x) + ", " + std::to_string(size.y) + "\n";
  }
  else
  {
    out += "NULL\n";
  }
  out += "------------\n";
  return out + s;
}

} // namespace orb
