// One line of text drawn with the font picture: a caption of a button or a fixed text of a
// screen. The box given at creation only decides the scale; the text is drawn from its
// top-left corner, one glyph cell per byte.
#pragma once

#include <memory>
#include <string>

#include "canvas/Bpixelarray.hpp"
#include "canvas/Pos.hpp"

namespace orb
{

class Labbel
{
 public:
  // Glyphs one drawing can hold: longer texts are replaced by tooBigText when drawn.
  static constexpr std::size_t maxGlyphs = 200;
  static constexpr const char *tooBigText = "text is too big";
  // The font picture is one row of this many glyph cells.
  static constexpr int fontCells = 127;

  Labbel();
  Labbel(std::string groupe, std::string id, Pos position, AcuPos box, bool visible,
         std::string text, std::shared_ptr<Bpixelarray> &font);

  // Recomputes scale so that a text that fits the box (x wide, y high) covers it exactly.
  // Leaves scale as it is when the cells cannot be measured (no font picture) or the text
  // is empty: there is no finite scale for zero glyphs, and nothing is drawn for them.
  void usableSize(AcuPos box);
  // Draws the text into target when visible; a text over maxGlyphs bytes is replaced, for
  // good, by tooBigText first.
  void draw(Bpixelarray &target);
  // The label's text dump followed by s.
  std::string operator<<(std::string s) const;

  std::string groupe;
  std::string id;
  AcuPos pos;
  AcuPos scale;
  bool visible;
  std::string text;
  std::shared_ptr<Bpixelarray> font;
};

} // namespace orb
