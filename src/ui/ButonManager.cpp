/*
 * Keeps buttons and labels in named groups, each held both in a map for lookup and in a name
 * vector that fixes the order; add and pop keep the two in step. checkClick walks the groups in
 * registration order and skips any group whose hit box, widened by a margin, misses the mouse. It
 * records the first visible button hit as the pressed one until unClick clears it. print draws
 * buttons through the Groupe drawing functions, flushes the rectangles queued for buttons without
 * a picture, and then draws every label so that text lands on top. Lookups by an unknown name do
 * nothing; the whole-group show and hide also return 1.
 */
#include "ui/ButonManager.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace orb
{

namespace
{

// Removes every copy of name from the order list; a name that is absent leaves the list unchanged.
void eraseName(std::vector<std::string> &names, const std::string &name)
{
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

// Edges are rounded toward zero as whole pixels, kept in doubles so that no rectangle, however
// far out, needs a conversion to int. A rectangle with a NaN edge is never hit.
bool isHit(const Buton &b, Pos mouse)
{
  const t_bunny_accurate_area &r = b.square;
  // Example: x 10.7 and w 5.6 give bx 10 and right trunc(15.6) = 15, so mouse x 15 hits and x 16
  // misses; a negative edge such as -2.5 truncates up to -2.
  double bx = std::trunc(r.x);
  double by = std::trunc(r.y);
  double right = std::trunc(bx + r.w);
  double bottom = std::trunc(by + r.h);
  double mx = mouse.x;
  double my = mouse.y;
  return b.visible && bx <= mx && mx <= right && by <= my && my <= bottom;
}

// The button test rounds its edges toward zero, which moves an edge by less than a pixel per
// rounding (two roundings on the far edges); the margin keeps every hit inside the box.
bool outsideHitBox(const Groupe &g, Pos mouse)
{
  // Example: a hit box with min.x 20 still tests a mouse at x 17, since 17 is not below 16, but
  // skips the whole group for a mouse at x 15.
  constexpr double margin = 4;
  double mx = mouse.x;
  double my = mouse.y;
  return mx < g.hitBoxMin.x - margin || mx > g.hitBoxMax.x + margin ||
         my < g.hitBoxMin.y - margin || my > g.hitBoxMax.y + margin;
}

// Buttons without picture were queued as rectangles; they land over the pictured ones. A
// canvas without picture keeps its queue, but the buttons' rectangles go all the same.
void flushShapes(Bpixelarray &target)
{
  target.flushShapes();
  target.shapeQueue.length = 0;
}

} // namespace

// The only place a group is created, so each name enters groupeNames once and always together with
// its map entry.
Groupe &ButonManager::groupeFor(const std::string &name)
{
  auto found = groupes.find(name);
  if (found != groupes.end())
    return found->second;
  groupeNames.push_back(name);
  return groupes[name];
}

Groupe *ButonManager::find(const std::string &name)
{
  auto found = groupes.find(name);
  return found == groupes.end() ? nullptr : &found->second;
}

int ButonManager::add(std::string groupe, std::string id, bool visible,
                      t_bunny_accurate_area square, uint32_t colorOutside, uint32_t colorBack,
                      std::shared_ptr<Bpixelarray> sprit, std::shared_ptr<Bpixelarray> spritClick,
                      std::shared_ptr<Bpixelarray> spritHover, std::string comande)
{
  // The hit box grows even when an existing button is replaced, so the old rectangle's extent
  // stays in it.
  Groupe &g = groupeFor(groupe);
  g.update(square);
  // Presence is checked before the assignment below, because that assignment would create the key
  // and the name would never be listed.
  if (g.butons.find(id) == g.butons.end())
    g.butonNames.push_back(id);
  g.butons[id] = Buton(groupe, id, visible, square, colorOutside, colorBack, std::move(sprit),
                       std::move(spritClick), std::move(spritHover), std::move(comande));
  return 0;
}

int ButonManager::add(std::string groupe, std::string id, Pos position, AcuPos box, bool visible,
                      std::string text, std::shared_ptr<Bpixelarray> &font)
{
  Groupe &g = groupeFor(groupe);
  if (g.labbels.find(id) == g.labbels.end())
    g.labbelNames.push_back(id);
  // The Labbel constructor computes the label's scale from box right away.
  g.labbels[id] = Labbel(groupe, id, position, box, visible, std::move(text), font);
  return 0;
}

int ButonManager::show(std::string groupe)
{
  Groupe *g = find(groupe);
  if (g == nullptr)
    return 1;
  g->showAll();
  return 0;
}

int ButonManager::hide(std::string groupe)
{
  Groupe *g = find(groupe);
  if (g == nullptr)
    return 1;
  g->hideAll();
  return 0;
}

void ButonManager::setVisible(const std::string &groupe, const std::string &id, bool visible)
{
  Groupe *g = find(groupe);
  if (g == nullptr)
    return;
  auto b = g->butons.find(id);
  if (b != g->butons.end())
    b->second.visible = visible;
  auto l = g->labbels.find(id);
  if (l != g->labbels.end())
    l->second.visible = visible;
}

int ButonManager::show(std::string groupe, std::string id)
{
  setVisible(groupe, id, true);
  return 0;
}

int ButonManager::hide(std::string groupe, std::string id)
{
  setVisible(groupe, id, false);
  return 0;
}

void ButonManager::showAll()
{
  // operator[] is used on names taken from groupeNames, and each of those has an entry, so no
  // empty group is created.
  for (const std::string &name : groupeNames)
    groupes[name].showAll();
}

void ButonManager::hideAll()
{
  for (const std::string &name : groupeNames)
    groupes[name].hideAll();
}

std::string ButonManager::checkClick(Pos mouse)
{
  // Groups registered earlier win over later ones when their buttons overlap.
  for (const std::string &groupName : groupeNames)
  {
    const Groupe &g = groupes[groupName];
    if (outsideHitBox(g, mouse))
      continue;
    for (const std::string &butonName : g.butonNames)
    {
      const Buton &b = g.butons.at(butonName);
      if (isHit(b, mouse))
      {
        clickedGroupe = groupName;
        clickedButon = butonName;
        return b.comande;
      }
    }
  }
  // clickedGroupe and clickedButon are left untouched here.
  return "";
}

void ButonManager::unClick()
{
  clickedGroupe.clear();
  clickedButon.clear();
}

void ButonManager::print(Bpixelarray &target, Pos mouse, std::string groupe, std::string id)
{
  if (groupe.empty() && id.empty())
  {
    for (const std::string &name : groupeNames)
      grouPrint(target, mouse, groupes[name], clickedGroupe, clickedButon);
  }
  else if (Groupe *g = find(groupe))
  {
    // Reached when groupe or id is not empty. An id that names no button of the group draws the
    // whole group instead, and an unknown group draws no button at all.
    auto b = g->butons.find(id);
    if (b != g->butons.end())
      drawButon(target, mouse, b->second, clickedGroupe, clickedButon);
    else
      grouPrint(target, mouse, *g, clickedGroupe, clickedButon);
  }
  // Runs before the labels are drawn, so that queued rectangles cannot cover a caption.
  flushShapes(target);
  for (const std::string &groupName : groupeNames)
  {
    Groupe &g = groupes[groupName];
    for (const std::string &labbelName : g.labbelNames)
      g.labbels[labbelName].draw(target);
  }
}

void ButonManager::updateLabbel(std::string groupe, std::string id, std::string text, Pos position,
                                std::shared_ptr<Bpixelarray> font, AcuPos box)
{
  Groupe *g = find(groupe);
  if (g == nullptr)
    return;
  auto found = g->labbels.find(id);
  if (found == g->labbels.end())
    return;
  Labbel &l = found->second;
  // The text and the font are updated before usableSize below, so the new scale is measured on the
  // new text and cells.
  if (l.text != text)
    l.text = std::move(text);
  if (font && font->GetClip() != nullptr)
    l.font = std::move(font);
  // The y coordinate is taken along with x even when it is negative.
  if (position.x >= 0)
    l.pos = AcuPos{static_cast<double>(position.x), static_cast<double>(position.y), 0};
  // A negative box.x keeps the current scale, even though the text may have changed length.
  if (box.x < 0)
    return;
  l.usableSize(box);
}

void ButonManager::changePx(std::string groupe, std::string id,
                            std::shared_ptr<Bpixelarray> &canvas)
{
  Groupe *g = find(groupe);
  if (g == nullptr)
    return;
  auto found = g->butons.find(id);
  if (found == g->butons.end())
    return;
  Buton &b = found->second;
  b.sprit = canvas;
  // In the trace, -1, -1 stands for an empty pointer, and "px" or "nul" tells whether the canvas
  // holds a picture.
  Pos now = b.sprit ? b.sprit->GetSize() : Pos(-1, -1);
  Pos given = canvas ? canvas->GetSize() : Pos(-1, -1);
  bool hasPicture = canvas && canvas->GetClip() != nullptr;
  std::cout << "_-BM CP-_" << groupe << ", " << id << "\n"
            << now.x << ", " << now.y << " | " << given.x << ", " << given.y << ". "
            << (hasPicture ? "px" : "nul") << "\n-_______-\n"
            << std::flush;
}

void ButonManager::pop(std::string groupe)
{
  // The name is dropped from the order only when the map really held the group.
  if (groupes.erase(groupe) != 0)
    eraseName(groupeNames, groupe);
}

void ButonManager::pop(std::string groupe, std::string id)
{
  Groupe *g = find(groupe);
  if (g == nullptr)
    return;
  if (g->butons.erase(id) != 0)
    eraseName(g->butonNames, id);
  std::cout << std::string(120, '-') << "\n";
  if (g->labbels.erase(id) != 0)
  {
    std::cout << "g " << groupe << " i " << id << "\n";
    eraseName(g->labbelNames, id);
  }
}

void ButonManager::printTerminal()
{
  std::cout << "\n\nSTART OF THE DORUDEDA LOG\n" << std::flush;
  for (const std::string &name : groupeNames)
    std::cout << "Groupe: " << name << ": \n" << (groupes[name] << "");
  std::cout << "\nEND OF THE DORUDEDA LOG\n\n" << std::flush;
}

} // namespace orb
