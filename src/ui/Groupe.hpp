// The buttons and labels of one screen or panel, shown and hidden together, with the box
// around every button rectangle ever registered so that hit-testing can skip whole groups.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "canvas/Bpixelarray.hpp"
#include "canvas/Pos.hpp"
#include "ui/Buton.hpp"
#include "ui/Labbel.hpp"

namespace orb
{

class Groupe
{
 public:
  Groupe();

  // Grows the hit box to cover area; the box never shrinks.
  void update(t_bunny_accurate_area area);
  void showAll();
  void hideAll();
  // The group's text dump (its buttons, then its labels) followed by s.
  std::string operator<<(std::string s) const;

  AcuPos hitBoxMin;
  AcuPos hitBoxMax;
  // The name lists give the order of drawing, hit-testing and dumping; the maps give lookup.
  std::vector<std::string> labbelNames;
  std::map<std::string, Labbel> labbels;
  std::vector<std::string> butonNames;
  std::map<std::string, Buton> butons;
};

// True when the mouse lies on the button's rectangle, edges included.
bool isHovered(const Buton &b, Pos mouse);

// Draws one button whatever its visibility: the pressed picture when it is the pressed button,
// else the hover picture when the mouse is on it, else the idle picture. A picture canvas
// without picture makes it a colorBack rectangle queued in target's shape queue, drawn when
// the caller flushes that queue.
void drawButon(Bpixelarray &target, Pos mouse, const Buton &b, const std::string &pressedGroupe,
               const std::string &pressedButon);

// Draws the visible buttons of groupe in registration order.
void grouPrint(Bpixelarray &target, Pos mouse, Groupe groupe, std::string pressedGroupe,
               std::string pressedButon);

} // namespace orb
