/*
 * Builds buttons and dumps them as text. The default constructor gives each of the three pictures
 * its own empty Bpixelarray, while the full constructor moves in the caller's, which can be shared
 * between buttons.
 */
#include "ui/Buton.hpp"

#include "ui/Dump.hpp"

namespace orb
{

Buton::Buton()
    : groupe("Default"), id("Default"), visible(true), square{0, 0, 0, 0}, colorOutside(0),
      colorBack(0), sprit(std::make_shared<Bpixelarray>()),
      spritClick(std::make_shared<Bpixelarray>()), spritHover(std::make_shared<Bpixelarray>()),
      comande("Default construtor UwU")
{
}

Buton::Buton(std::string groupe_, std::string id_, bool visible_, t_bunny_accurate_area square_,
             uint32_t colorOutside_, uint32_t colorBack_, std::shared_ptr<Bpixelarray> sprit_,
             std::shared_ptr<Bpixelarray> spritClick_, std::shared_ptr<Bpixelarray> spritHover_,
             std::string comande_)
    : groupe(std::move(groupe_)), id(std::move(id_)), visible(visible_), square(square_),
      colorOutside(colorOutside_), colorBack(colorBack_), sprit(std::move(sprit_)),
      spritClick(std::move(spritClick_)), spritHover(std::move(spritHover_)),
      comande(std::move(comande_))
{
}

// Returns text rather than writing to a stream: a dashed block with the id, visibility, rectangle,
// colours, picture size and command word, followed by s. The size is printed only when the picture
// has a clip; otherwise it reads NULL.
std::string Buton::operator<<(std::string s) const
{
  std::string out = "--------\nid: " + id;
  out += std::string("\nprint: ") + (visible ? "1" : "0");
  out += "\nsquare: " + dumpDouble(square.x) + ", " + dumpDouble(square.y) + " | " +
         dumpDouble(square.w) + ", " + dumpDouble(square.h);
  out += "\ncolor outside: " + std::to_string(colorOutside);
  out += "\ncolor back" + std::to_string(colorBack);
  out += "\nsprit: ";
  if (sprit && sprit->GetClip() != nullptr)
  {
    Pos size = sprit->GetSize();
    out += std::to_string(size.x) + ", " + std::to_string(size.y) + "\n";
  }
  else
  {
    out += "NULL\n";
  }
  out += "comande: \"" + comande + "\"\n--------\n";
  return out + s;
}

} // namespace orb
