/*
 * Implements a group's hit box, its whole-group visibility switch and its text dump, plus the free
 * functions that pick and draw a button's picture. grouPrint walks butonNames and hands each
 * visible button to drawButon. drawButon chooses the pressed, hover or idle picture and falls back
 * to a colour rectangle when that canvas has no picture. isHovered tests the exact rectangle,
 * without the truncation that click tests apply.
 */
#include "ui/Groupe.hpp"

#include "ui/Dump.hpp"

namespace orb
{

// Example: starting from this box, update with x 20, y 30, w 100, h 40 sets min to (20, 30) and
// max to (120, 70).
Groupe::Groupe() : hitBoxMin{10000000000.0, 10000000000.0, 10000000000.0}, hitBoxMax{0, 0, 0} {}

void Groupe::update(t_bunny_accurate_area area)
{
  if (hitBoxMin.x > area.x)
    hitBoxMin.x = area.x;
  if (hitBoxMin.y > area.y)
    hitBoxMin.y = area.y;
  if (area.x + area.w > hitBoxMax.x)
    hitBoxMax.x = area.x + area.w;
  if (area.y + area.h > hitBoxMax.y)
    hitBoxMax.y = area.y + area.h;
}

void Groupe::showAll()
{
  // Names come from the group's own lists, so each lookup finds an existing entry.
  for (const std::string &name : butonNames)
    butons[name].visible = true;
  for (const std::string &name : labbelNames)
    labbels[name].visible = true;
}

void Groupe::hideAll()
{
  for (const std::string &name : butonNames)
    butons[name].visible = false;
  for (const std::string &name : labbelNames)
    labbels[name].visible = false;
}

std::string Groupe::operator<<(std::string s) const
{
  std::string out = "___---------___\nhit box: " + dumpDouble(hitBoxMin.x) + ", " +
                    dumpDouble(hitBoxMin.y) + " / " + dumpDouble(hitBoxMax.x) + ", " +
                    dumpDouble(hitBoxMax.y) + "\nstart buton\n";
  for (const std::string &name : butonNames)
    out += butons.at(name) << "";
  out += "end Buton\nstart Labbel";
  for (const std::string &name : labbelNames)
    out += labbels.at(name) << "";
  out += "---__________---\n";
  return out + s;
}

bool isHovered(const Buton &b, Pos mouse)
{
  double mx = mouse.x;
  double my = mouse.y;
  const t_bunny_accurate_area &r = b.square;
  // Example: x 10.7 and w 5.6 make the hover span 10.7 to 16.3, while a click hits only from 10 to
  // 15.
  return r.x <= mx && mx <= r.x + r.w && r.y <= my && my <= r.y + r.h;
}

void drawButon(Bpixelarray &target, Pos mouse, const Buton &b, const std::string &pressedGroupe,
               const std::string &pressedButon)
{
  const std::shared_ptr<Bpixelarray> *chosen = &b.sprit;
  // Both names are compared because the same id may exist in several groups.
  if (b.id == pressedButon && b.groupe == pressedGroupe)
    chosen = &b.spritClick;
  else if (isHovered(b, mouse))
    chosen = &b.spritHover;

  AcuPos at{b.square.x, b.square.y, 0};
  AcuPos size{b.square.w, b.square.h, 0};
  // An empty pointer and a canvas without a picture both end up as the rectangle.
  if (*chosen && (*chosen)->GetClip() != nullptr)
    target.Blit(**chosen, at, size);
  else
    target.rectangle(at, size, b.colorBack, b.colorOutside);
}

void grouPrint(Bpixelarray &target, Pos mouse, Groupe groupe, std::string pressedGroupe,
               std::string pressedButon)
{
  for (const std::string &name : groupe.butonNames)
  {
    const Buton &b = groupe.butons.at(name);
    if (b.visible)
      drawButon(target, mouse, b, pressedGroupe, pressedButon);
  }
}

} // namespace orb
