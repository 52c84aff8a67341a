// The cockpit: the panorama of the world seen from the ship, the instruments of the current
// view, the heading tape, the score and the health, and the curtain of a view change.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "canvas/Bpixelarray.hpp"
#include "ingame/InGame.hpp"
#include "ingame/Score.hpp"
#include "ingame/Texts.hpp"
#include "kit/window.h"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"
#include "objects/Weapon.hpp"
#include "ui/ButonManager.hpp"

namespace orb
{
namespace
{

constexpr unsigned int black = 0xFF000000;
constexpr unsigned int white = 0xFFFFFFFF;
constexpr unsigned int green = 0xFF00FF00;
constexpr unsigned int yellow = 0xFF00FFFF;
constexpr unsigned int radarBacking = 0xF20C0805;

constexpr double pi = std::numbers::pi;

// The panorama: sprites centred on this row, a full turn of bearing over this many pixels
// (so the 1280-pixel window shows a quarter turn), nothing drawn beyond this distance.
constexpr double horizon = 250.0;
constexpr double panoramaWidth = 5120.0;
constexpr double panoramaRange = 10000.0;

// Where the score and the health are centred.
const AcuPos scoreAt{100, 70, 0};
const AcuPos healthAt{1000, 70, 0};

Pos mouse()
{
  return Pos(*bunny_get_mouse_position());
}

// --- cockpit overlays ----------------------------------------------------------------------

// A full-screen overlay is mostly a window onto the world: blending all of it costs a whole
// screen of fill for every frame, while only its frame shows. It is drawn as the quads of its
// cells that hold any visible pixel, found once per overlay picture; the result is the same
// pixels as blending the whole picture.
constexpr int cell = 16;

struct Run
{
  int x;
  int y;
  int width;
  int height;
};

struct OverlayCells
{
  t_bunny_picture *picture = nullptr;
  int width = 0;
  int height = 0;
  // Runs of visible cells, one rectangle each, in the overlay's pixels: x, y, width, height.
  std::vector<Run> runs;
};

std::vector<Run> visibleRuns(const Bpixelarray &overlay, int width, int height)
{
  std::vector<t_bunny_color> pixels(static_cast<std::size_t>(width) * height);
  if (!overlay.readPixels(pixels))
    return {{0, 0, width, height}};
  auto visible = [&](int cx, int cy)
  {
    int x1 = std::min(width, cx + cell);
    int y1 = std::min(height, cy + cell);
    for (int y = cy; y < y1; ++y)
      for (int x = cx; x < x1; ++x)
        if (pixels[static_cast<std::size_t>(y) * width + x] >> 24)
          return true;
    return false;
  };
  std::vector<Run> runs;
  for (int y = 0; y < height; y += cell)
  {
    int h = std::min(cell, height - y);
    for (int x = 0; x < width;)
    {
      if (!visible(x, y))
      {
        x += cell;
        continue;
      }
      int start = x;
      while (x < width && visible(x, y))
        x += cell;
      runs.push_back({start, y, std::min(x, width) - start, h});
    }
  }
  return runs;
}

// Cells are kept per overlay canvas for as long as that canvas lives; the weak pointers keep a
// new canvas from being taken for a released one that had the same address.
const OverlayCells &cellsOf(const std::shared_ptr<Bpixelarray> &overlay)
{
  static std::map<std::weak_ptr<Bpixelarray>, OverlayCells, std::owner_less<>> known;
  std::erase_if(known, [](const auto &entry) { return entry.first.expired(); });
  OverlayCells &cells = known[overlay];
  Pos size = overlay->GetSize();
  if (cells.picture != overlay->GetClip() || cells.width != size.x || cells.height != size.y)
    cells = {overlay->GetClip(), size.x, size.y, visibleRuns(*overlay, size.x, size.y)};
  return cells;
}

// The overlay stretched over the whole canvas, as Blit would draw it.
void blitOverlay(Bpixelarray &canvas, const std::shared_ptr<Bpixelarray> &overlay, Pos canvasSize)
{
  if (!overlay || !overlay->GetClip() || !canvas.GetClip())
    return;
  const OverlayCells &cells = cellsOf(overlay);
  if (cells.width <= 0 || cells.height <= 0)
    return;
  double sx = static_cast<double>(canvasSize.x) / cells.width;
  double sy = static_cast<double>(canvasSize.y) / cells.height;
  std::vector<t_bunny_vertex> quads;
  quads.reserve(cells.runs.size() * 4);
  for (const Run &r : cells.runs)
  {
    int x1 = r.x + r.width;
    int y1 = r.y + r.height;
    quads.push_back({{r.x * sx, r.y * sy}, {r.x, r.y}, white});
    quads.push_back({{x1 * sx, r.y * sy}, {x1, r.y}, white});
    quads.push_back({{x1 * sx, y1 * sy}, {x1, y1}, white});
    quads.push_back({{r.x * sx, y1 * sy}, {r.x, y1}, white});
  }
  canvas.drawQuads(*overlay, quads);
}

// The end of a segment from `from`, inside the area, toward `to`, cut where it leaves the
// area's last row or column.
AcuPos insideRadar(AcuPos from, AcuPos to, const RadarArea &area)
{
  const double lo[2] = {static_cast<double>(area.x), static_cast<double>(area.y)};
  const double hi[2] = {static_cast<double>(area.x + area.width - 1),
                        static_cast<double>(area.y + area.height - 1)};
  const double start[2] = {from.x, from.y};
  const double delta[2] = {to.x - from.x, to.y - from.y};
  double t = 1.0;
  for (int axis = 0; axis < 2; ++axis)
  {
    if (start[axis] + delta[axis] * t > hi[axis])
      t = (hi[axis] - start[axis]) / delta[axis];
    if (start[axis] + delta[axis] * t < lo[axis])
      t = (lo[axis] - start[axis]) / delta[axis];
  }
  return AcuPos{from.x + delta[0] * t, from.y + delta[1] * t, 0};
}

} // namespace

void InGame::drawWorld(Bpixelarray &c, const DisplayInfo &view) const
{
  // Far first, near last, so that what is nearer covers what is behind it. Sprites of one file
  // share a texture batch, and batches are drawn in the order they were opened: the queue is
  // drawn each time the next sprite comes from another file, or a farther sprite of a file met
  // earlier would land over a nearer one of another.
  struct Far
  {
    double distance;
    const Obj *thing;
    bool shot;
  };
  std::vector<Far> order;
  order.reserve(objects.size() + projectiles.size());
  auto distance = [&](const Obj &o)
  { return std::hypot(o.position.x - view.centre.x, o.position.y - view.centre.y); };
  for (const auto &obj : objects)
    order.push_back({distance(*obj), obj.get(), false});
  for (const auto &proj : projectiles)
    if (proj->type != ObjKind::Ghost)
      order.push_back({distance(*proj), proj.get(), proj->projType != ProjKind::Ping});
  std::stable_sort(order.begin(), order.end(),
                   [](const Far &a, const Far &b) { return a.distance > b.distance; });
  const std::string *lastFile = nullptr;
  for (const Far &far : order)
  {
    const Obj &o = *far.thing;
    if (!o.texture)
      continue;
    if (lastFile && *lastFile != o.texture->texPath)
      c.displayTex();
    lastFile = &o.texture->texPath;
    if (panoramaSpot(o, view))
      o.display(c, view);
    else if (far.shot && far.distance > panoramaNearest && far.distance <= view.range)
    {
      // A shot is far smaller than anything the panorama shows: it is drawn at a size a
      // player can follow, so that its flight and its hit can be seen.
      const PanoramaSpot spot = panoramaPlace(o.position, shotSide(far.distance), view);
      c.preparedTex(*o.texture, spot.corner, AcuPos{spot.side, spot.side, 0}, 0.0f);
    }
  }
  c.displayTex();
}

void InGame::display(Bpixelarray &c, ButonManager &buttons)
{
  hitMarks.watch(objects);
  drawCockpit(c, buttons);
  if (!checkTimer(buttons))
    rideau(c, planTimer);
}

void InGame::drawCockpit(Bpixelarray &c, ButonManager &buttons) const
{
  Pos size = c.GetSize();
  const double w = size.x;
  const double h = size.y;

  // The panorama, far to near; the marks of hits over it, the beacon over everything.
  DisplayInfo view{ship->position, viewAngle(), horizon, panoramaWidth, panoramaRange, font};
  drawWorld(c, view);
  hitMarks.draw(c, view);
  for (const auto &balise : balises)
    balise->display(c, view);
  c.displayTex();
  drawBandTag(c, *this, view);

  if (navMode)
  {
    // The radar's square is dark whatever fills the view behind it, so that its dots read
    // against a planet as well as against space.
    c.rectangle(AcuPos{static_cast<double>(radarArea.x), static_cast<double>(radarArea.y), 0},
                AcuPos{static_cast<double>(radarArea.width), static_cast<double>(radarArea.height), 0},
                radarBacking);
    c.flushShapes();
    DisplayRadarInfo radar{ship->position, ship->angle, zoom, radarArea};
    for (const auto &obj : objects)
      obj->displayRadar(c, radar);
    for (const auto &proj : projectiles)
      proj->displayRadar(c, radar);
    AcuPos centre{static_cast<double>(radarArea.x + radarArea.width / 2),
                  static_cast<double>(radarArea.y + radarArea.height / 2), 0};
    c.circle(centre, static_cast<int>(ship->size * zoom), 10, white);
    // The velocity needle turns with the ship: along the heading it points straight up.
    double turn = -pi / 2 - ship->angle;
    double vx = 200 * zoom * ship->velocity.x;
    double vy = 200 * zoom * ship->velocity.y;
    AcuPos tip{centre.x + vx * std::cos(turn) - vy * std::sin(turn),
               centre.y + vx * std::sin(turn) + vy * std::cos(turn), 0};
    c.setLine(centre, insideRadar(centre, tip, radarArea), yellow);
    c.flushLines();
    // The delivery button lies under the panel, the view-swap bar over it.
    buttons.print(c, mouse(), "inGame", "send");
    blitOverlay(c, navTab, size);
    drawNavigationInstruments(c, *this);
    buttons.print(c, mouse(), "inGame", "navigation");
  }
  else
  {
    const std::shared_ptr<const Weapon> current = weapon();
    if (current && current->texture)
      c.Blit(*current->texture, AcuPos{w / 2 - 0.5 * (w / 2), h / 2 - 0.65 * (h / 2), 0},
             AcuPos{w / 2, 1.3 * (h / 2), 0});
    blitOverlay(c, turretTab, size);
    drawWeaponInstruments(c, *this);
    // The weapon view's buttons stay clickable but are the panel's own drawing: only the
    // labels are drawn here.
    buttons.print(c, mouse(), "a", "");
  }

  displayScale(c);
  Texts texts;
  texts.add("Score = " + std::to_string(score->points), scoreAt);
  texts.add("Health : " + std::to_string(ship->health) + "/" + std::to_string(ship->maxHealth),
            healthAt);
  texts.draw(c, font);
}

void InGame::displayScale(Bpixelarray &c) const
{
  Pos size = c.GetSize();
  const double half = size.x / 2;
  const double heading = viewAngle();
  Texts numbers;
  for (int degree = 0; degree < 360; ++degree)
  {
    double r = degree * pi / 180 - heading;
    // Half the canvas width per 45 degrees either side of the heading.
    double x = half + half * std::atan2(std::sin(r), std::cos(r)) / (pi / 4);
    double length = degree % 20 == 0 ? 30 : degree % 10 == 0 ? 20 : 10;
    if (degree % 20 == 0)
      numbers.add(std::to_string(degree), AcuPos{x, 45, 0});
    c.rectangle(AcuPos{x, 0, 0}, AcuPos{2, length, 0}, green);
  }
  // The numbers go down before the ticks, which lie over them.
  numbers.draw(c, font);
  // The lubber line.
  c.rectangle(AcuPos{half, 0, 0}, AcuPos{2, 35, 0}, yellow);
  c.flushShapes();
}

void InGame::rideau(Bpixelarray &c, double t) const
{
  Pos size = c.GetSize();
  // The part still open: none once next to no time is left, all from three seconds left.
  const double f = t / 3 < 0.000001 ? 0 : std::min(t / 3, 1.0);
  const double half = size.x / 2;
  const int left = static_cast<int>(half * (1 - f));
  const int right = static_cast<int>(half + f * (size.x - half));
  for (int y = 0; y < size.y; ++y)
    c.setLine(AcuPos{0, static_cast<double>(y), 0}, AcuPos{left - 1.0, static_cast<double>(y), 0},
              black);
  for (int y = 0; y < size.y; ++y)
    c.setLine(AcuPos{static_cast<double>(right), static_cast<double>(y), 0},
              AcuPos{size.x - 1.0, static_cast<double>(y), 0}, black);
  c.flushLines();
}

} // namespace orb
