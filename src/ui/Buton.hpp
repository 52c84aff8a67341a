// A clickable rectangle of a screen, with its three pictures and the command word a click on
// it yields. Buttons live in groups held by the button manager, which alone creates them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "canvas/Bpixelarray.hpp"

namespace orb
{

class Buton
{
 public:
  Buton();
  Buton(std::string groupe, std::string id, bool visible, t_bunny_accurate_area square,
        uint32_t colorOutside, uint32_t colorBack, std::shared_ptr<Bpixelarray> sprit,
        std::shared_ptr<Bpixelarray> spritClick, std::shared_ptr<Bpixelarray> spritHover,
        std::string comande);

  // The button's text dump followed by s.
  std::string operator<<(std::string s) const;

  std::string groupe;
  std::string id;
  bool visible;
  t_bunny_accurate_area square;
  uint32_t colorOutside;
  uint32_t colorBack;
  std::shared_ptr<Bpixelarray> sprit;
  std::shared_ptr<Bpixelarray> spritClick;
  std::shared_ptr<Bpixelarray> spritHover;
  std::string comande;
};

} // namespace orb
