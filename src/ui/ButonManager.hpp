// The one registry of every button and label of the program, addressed by group name and
// own name. It hit-tests mouse presses, remembers the pressed button until the release, and
// draws its buttons and labels into a canvas.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "canvas/Bpixelarray.hpp"
#include "canvas/Pos.hpp"
#include "ui/Groupe.hpp"

namespace orb
{

class ButonManager
{
 public:
  ButonManager() = default;

  // Registers a button, or replaces the one of that name in place (its order is kept).
  // The group is created on first use; its hit box grows with square every time.
  int add(std::string groupe, std::string id, bool visible, t_bunny_accurate_area square,
          uint32_t colorOutside, uint32_t colorBack, std::shared_ptr<Bpixelarray> sprit,
          std::shared_ptr<Bpixelarray> spritClick, std::shared_ptr<Bpixelarray> spritHover,
          std::string comande);
  // Registers a label, or replaces the one of that name in place.
  int add(std::string groupe, std::string id, Pos position, AcuPos box, bool visible,
          std::string text, std::shared_ptr<Bpixelarray> &font);

  // Whole group: 0, or 1 when no group has that name.
  int show(std::string groupe);
  int hide(std::string groupe);
  // The button and the label named id in groupe, whichever exist; always 0.
  int show(std::string groupe, std::string id);
  int hide(std::string groupe, std::string id);
  void showAll();
  void hideAll();

  // The command word of the first visible button under the mouse (earliest group first,
  // then earliest button), recorded as the pressed one; empty when nothing is hit, in which
  // case a former pressed button stays pressed.
  std::string checkClick(Pos mouse);
  void unClick();

  // Draws the visible buttons of every group (both names empty), or one named button even
  // when hidden, or one whole group; then every visible label of every group.
  void print(Bpixelarray &target, Pos mouse, std::string groupe, std::string id);

  // Changes a label's text, its font (when given with a picture), its position (when x is
  // not negative) and its scale (when box.x is not negative).
  void updateLabbel(std::string groupe, std::string id, std::string text, Pos position,
                    std::shared_ptr<Bpixelarray> font, AcuPos box);
  // Replaces a button's idle picture, with a trace on standard output.
  void changePx(std::string groupe, std::string id, std::shared_ptr<Bpixelarray> &canvas);
  void pop(std::string groupe);
  // Removes the button and the label named id from groupe, with a trace.
  void pop(std::string groupe, std::string id);
  // Writes the whole registry to standard output.
  void printTerminal();

  std::string clickedGroupe;
  std::string clickedButon;
  std::vector<std::string> groupeNames;
  std::map<std::string, Groupe> groupes;

 private:
  Groupe &groupeFor(const std::string &name);
  Groupe *find(const std::string &name);
  void setVisible(const std::string &groupe, const std::string &id, bool visible);
};

} // namespace orb
