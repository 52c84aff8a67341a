#include "ingame/Instruments.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "canvas/Bpixelarray.hpp"
#include "ingame/InGame.hpp"
#include "ingame/Texts.hpp"
#include "objects/Obj.hpp"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"
#include "objects/Weapon.hpp"

namespace orb
{
namespace
{

constexpr unsigned int white = 0xFFFFFFFF;
constexpr unsigned int hub = 0xFFDFD3C9;
constexpr unsigned int healthBack = 0xFF14145A;
using gaugeColour::beyond;
using gaugeColour::inBand;
using gaugeColour::reloading;
using gaugeColour::tooNear;
using gaugeColour::warning;

// Marks stand on a thing at least this wide, however small it is drawn.
constexpr double markedSide = 40.0;

// Gauge faces are painted from -2.2 to +2.2 radians about the upright.
constexpr double sweep = 2.2;

// The navigation panel's gauges and slots, where the overlay paints them.
const AcuPos speedDial{432, 572, 0};
const AcuPos spinDial{530, 572, 0};
const AcuPos batteryDial{628, 572, 0};
constexpr double flightNeedle = 28;
constexpr double slotRow = 622;
const AcuPos closingDial{1060, 640, 0};
const AcuPos hullDial{1180, 640, 0};
constexpr double approachNeedle = 33;
// The approach gauges' values stand under their faces, clear of the needles.
constexpr double approachReadout = 54;
// The delivery band's ruler: too near on the left, the band in the middle, far on the right.
constexpr double rulerLeft = 990;
constexpr double rulerTop = 512;
constexpr double rulerBottom = 534;
constexpr double bandLeft = 1090;
constexpr double bandRight = 1160;
constexpr double rulerRight = 1260;
// Beyond the band the ruler counts distances up to this far past its far edge.
constexpr double rulerReach = 20000;
const AcuPos bandSlot{1125, 558, 0};
// The weapon panel's reload bar and battery gauge.
constexpr double reloadLeft = 80;
constexpr double reloadTop = 668;
constexpr double reloadWidth = 160;
constexpr double reloadHeight = 18;
const AcuPos weaponBatteryDial{300, 680, 0};
constexpr double weaponNeedle = 24;
// Its value stands to its right, clear of the needle.
const AcuPos weaponBatteryValue{362, 662, 0};
// The current weapon's name, in the free stretch of panel right of the battery gauge.
const AcuPos weaponName{480, 620, 0};

double clamp01(double x)
{
  return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
}

std::string whole(double x)
{
  return std::to_string(std::lround(std::isfinite(x) ? x : 0.0));
}

// A needle from the hub at `fraction` of the sweep (0 empty, 0.5 upright, 1 full).
void needle(Bpixelarray &c, AcuPos centre, double length, double fraction, unsigned int paint)
{
  const double a = -sweep + 2 * sweep * clamp01(fraction);
  const double dx = std::sin(a);
  const double dy = -std::cos(a);
  const double nx = -dy * 1.5;
  const double ny = dx * 1.5;
  const AcuPos tip{centre.x + dx * length, centre.y + dy * length, 0};
  c.rectangle({AcuPos{centre.x + nx, centre.y + ny, 0}, AcuPos{tip.x + nx, tip.y + ny, 0},
               AcuPos{tip.x - nx, tip.y - ny, 0}, AcuPos{centre.x - nx, centre.y - ny, 0}},
              paint);
  c.rectangle(AcuPos{centre.x - 3, centre.y - 3, 0}, AcuPos{6, 6, 0}, hub);
}

// A signed value on a centred gauge: upright at 0, the ends at -full and +full.
double centred(double value, double full)
{
  return 0.5 + 0.5 * std::clamp(value / full, -1.0, 1.0);
}

double batteryShare(const energy &battery)
{
  return clamp01(battery.charge / (static_cast<double>(battery.capacity) * battery.percent / 100.0));
}

// Speed toward the target, world units per tick; negative when moving away.
double closingSpeed(const InGame &world)
{
  const double dx = world.target->position.x - world.ship->position.x;
  const double dy = world.target->position.y - world.ship->position.y;
  const double d = std::hypot(dx, dy);
  if (d <= 0)
    return 0;
  return (world.ship->velocity.x * dx + world.ship->velocity.y * dy) / d;
}

// Whether thrusting backwards from now on, with half a second to react, would stop the ship
// short of the middle of the band no more: the cue to brake.
bool mustBrake(const InGame &world, const BandReading &band)
{
  const double closing = closingSpeed(world);
  const double thrust = InGame::thrustForce / world.ship->mass;
  if (closing <= 0 || !(thrust > 0) || band.inside())
    return false;
  const double toMiddle = band.distance - (band.nearEdge + band.farEdge) / 2;
  const double stopping = closing * closing / (2 * thrust) + closing * 30;
  return toMiddle > 0 && stopping >= toMiddle;
}

// A short word on where the ship stands against the band.
std::string bandStatus(const BandReading &band, bool brake)
{
  if (band.inside())
    return "IN BAND - DELIVER";
  if (band.distance <= band.nearEdge)
    return "TOO NEAR " + whole(band.nearEdge - band.distance) + " m";
  return whole(band.distance - band.farEdge) + " m TO BAND" + (brake ? " BRAKE" : "");
}

double rulerColumn(const BandReading &band)
{
  if (band.inside())
    return bandLeft +
           (bandRight - bandLeft) * (band.distance - band.nearEdge) / (band.farEdge - band.nearEdge);
  if (band.distance <= band.nearEdge)
    return bandLeft - (bandLeft - rulerLeft) * clamp01(1 - band.distance / band.nearEdge);
  // Beyond the band, tens of metres count as much as kilometres further out.
  const double past = std::log10(1 + (band.distance - band.farEdge) / 100);
  return bandRight + (rulerRight - bandRight) * clamp01(past / std::log10(1 + rulerReach / 100));
}

// The delivery band's ruler and its word, and the closing speed.
void approachGauges(Bpixelarray &c, Texts &texts, const InGame &world)
{
  const double perSecond = 1 / Obj::tickSeconds;
  const BandReading band = world.bandReading();
  const bool brake = mustBrake(world, band);
  c.rectangle(AcuPos{rulerLeft, rulerTop, 0}, AcuPos{bandLeft - rulerLeft, rulerBottom - rulerTop, 0},
              tooNear);
  c.rectangle(AcuPos{bandLeft, rulerTop, 0}, AcuPos{bandRight - bandLeft, rulerBottom - rulerTop, 0},
              inBand);
  c.rectangle(AcuPos{bandRight, rulerTop, 0},
              AcuPos{rulerRight - bandRight, rulerBottom - rulerTop, 0}, beyond);
  const double marker = rulerColumn(band);
  c.rectangle(AcuPos{marker - 2, rulerTop - 4, 0}, AcuPos{4, rulerBottom - rulerTop + 8, 0}, white);
  texts.add(bandStatus(band, brake), bandSlot);

  const double closing = closingSpeed(world) * perSecond;
  const double top = Obj::maxVelocity * perSecond;
  // A square-root scale: the slow speeds of the last approach take most of the sweep.
  const double sign = closing < 0 ? -1 : 1;
  needle(c, closingDial, approachNeedle, centred(sign * std::sqrt(std::abs(closing) / top), 1),
         brake ? warning : white);
  texts.add(whole(closing), AcuPos{closingDial.x, closingDial.y + approachReadout, 0});
}

} // namespace


double shotSide(double distance)
{
  return std::clamp(9000 / distance, 20.0, 48.0);
}

void HitMarks::watch(const std::vector<std::shared_ptr<Obj>> &objects)
{
  if (!burst)
  {
    burst = std::make_shared<Bpixelarray>();
    burst->Init(burstPath);
  }
  ++frame;
  for (const auto &obj : objects)
  {
    auto [entry, added] = marks.try_emplace(obj->id);
    Mark &mark = entry->second;
    if (!added && obj->health < mark.health)
    {
      mark.flash = flashFrames;
      mark.shown = healthFrames;
    }
    else
    {
      mark.flash = std::max(mark.flash - 1, 0);
      mark.shown = std::max(mark.shown - 1, 0);
    }
    mark.position = obj->position;
    mark.size = obj->size;
    mark.type = obj->type;
    mark.health = obj->health;
    mark.maxHealth = obj->maxHealth;
    mark.seen = frame;
  }
  for (auto it = marks.begin(); it != marks.end();)
  {
    Mark &mark = it->second;
    if (mark.seen == frame)
    {
      ++it;
      continue;
    }
    // Gone since the last frame: destroyed. A burst where it stood, no health to show.
    if (mark.seen + 1 == frame)
    {
      mark.flash = flashFrames;
      mark.shown = 0;
    }
    else
      mark.flash = std::max(mark.flash - 1, 0);
    if (mark.flash == 0)
      it = marks.erase(it);
    else
      ++it;
  }
}

void HitMarks::draw(Bpixelarray &c, const DisplayInfo &view) const
{
  Texts texts;
  for (const auto &[id, mark] : marks)
  {
    if (mark.flash == 0 && mark.shown == 0)
      continue;
    const double d = std::hypot(mark.position.x - view.centre.x, mark.position.y - view.centre.y);
    const bool inView = d > panoramaNearest && d <= view.range;
    const double apparent = panoramaSide(mark.size, mark.type, d);
    const PanoramaSpot spot = panoramaPlace(mark.position, std::max(apparent, markedSide), view);
    const double middle = spot.corner.x + spot.side / 2;
    if (inView && mark.flash > 0)
    {
      const double side = spot.side * 1.3;
      c.preparedTex(*burst, AcuPos{middle - side / 2, view.horizon - side / 2, 0},
                    AcuPos{side, side, 0}, 0.0f);
    }
    if (inView && mark.shown > 0 && mark.seen == frame && mark.maxHealth > 0)
    {
      const double share = clamp01(static_cast<double>(mark.health) / mark.maxHealth);
      const double top = spot.corner.y - 10;
      c.rectangle(AcuPos{middle - 30, top, 0}, AcuPos{60, 6, 0}, healthBack);
      c.rectangle(AcuPos{middle - 30, top, 0}, AcuPos{60 * share, 6, 0}, inBand);
      texts.add(std::to_string(std::max(mark.health, 0)) + "/" + std::to_string(mark.maxHealth),
                AcuPos{middle, top - 10, 0});
    }
  }
  c.displayTex();
  c.flushShapes();
  texts.draw(c, view.font);
}

void drawNavigationInstruments(Bpixelarray &c, const InGame &world)
{
  const Ship &ship = *world.ship;
  const double perSecond = 1 / Obj::tickSeconds;
  Texts texts;

  const double speed = std::hypot(ship.velocity.x, ship.velocity.y) * perSecond;
  needle(c, speedDial, flightNeedle, speed / (Obj::maxVelocity * perSecond), white);
  texts.add(whole(speed), AcuPos{speedDial.x, slotRow, 0});

  // Degrees per second; turning left (key A) counts down.
  const double spin = ship.angularVelocity * perSecond * 180 / std::numbers::pi;
  needle(c, spinDial, flightNeedle, centred(spin, 180), white);
  texts.add(std::abs(spin) < 0.5 ? "0" : (spin < 0 ? "L " : "R ") + whole(std::abs(spin)),
            AcuPos{spinDial.x, slotRow, 0});

  const double battery = batteryShare(ship.batteryA);
  needle(c, batteryDial, flightNeedle, battery, white);
  texts.add(whole(100 * battery) + " %", AcuPos{batteryDial.x, slotRow, 0});

  const double hull = ship.maxHealth > 0 ? clamp01(double(ship.health) / ship.maxHealth) : 0;
  needle(c, hullDial, approachNeedle, hull, hull < 0.25 ? warning : white);
  texts.add(whole(100 * hull) + " %", AcuPos{hullDial.x, hullDial.y + approachReadout, 0});

  // Without a target there is no band to approach.
  if (world.target)
    approachGauges(c, texts, world);
  c.flushShapes();
  texts.draw(c, world.font);
}

void drawWeaponInstruments(Bpixelarray &c, const InGame &world)
{
  const std::shared_ptr<Weapon> weapon = world.weapon();
  const energy &battery = world.ship->batteryA;
  Texts texts;
  if (weapon)
  {
    texts.add(weapon->name, weaponName);
    const bool ready = weapon->cooldown == weapon->maxCooldown;
    const double share = weapon->maxCooldown > 0 ? clamp01(weapon->cooldown / weapon->maxCooldown) : 1;
    const bool paid = weapon->power.charge <= battery.charge;
    c.rectangle(AcuPos{reloadLeft, reloadTop, 0}, AcuPos{reloadWidth * share, reloadHeight, 0},
                !paid ? warning : ready ? inBand : reloading);
    std::string state = !paid ? "NO POWER" : ready ? "READY" : "";
    if (state.empty())
    {
      const double left = weapon->maxCooldown - weapon->cooldown;
      state = std::to_string(std::lround(10 * left) / 10) + "." +
              std::to_string(std::lround(10 * left) % 10) + " s";
    }
    texts.add(state, AcuPos{reloadLeft + reloadWidth / 2, reloadTop + reloadHeight / 2 + 1, 0});
  }
  const double share = batteryShare(battery);
  needle(c, weaponBatteryDial, weaponNeedle, share, share < 0.25 ? warning : white);
  texts.add(whole(100 * share) + "%", weaponBatteryValue);
  c.flushShapes();
  texts.draw(c, world.font);
}

void drawBandTag(Bpixelarray &c, const InGame &world, const DisplayInfo &view)
{
  if (world.balises.empty() || !world.target)
    return;
  const std::optional<PanoramaSpot> spot = panoramaSpot(*world.balises.front(), view);
  if (!spot)
    return;
  const BandReading band = world.bandReading();
  const std::string status = bandStatus(band, mustBrake(world, band));
  const std::string edges = "band " + whole(band.nearEdge) + "-" + whole(band.farEdge) + " m";
  const double width = static_cast<double>(std::max(status.size(), edges.size()) * 10 + 16);
  const double middle = spot->corner.x + spot->side / 2;
  const double top = spot->corner.y + spot->side + 6;
  const unsigned int plate = band.inside() ? inBand
                             : band.distance <= band.nearEdge ? tooNear
                                                              : beyond;
  c.rectangle(AcuPos{middle - width / 2, top, 0}, AcuPos{width, 40, 0}, plate);
  c.flushShapes();
  Texts texts;
  texts.add(status, AcuPos{middle, top + 12, 0});
  texts.add(edges, AcuPos{middle, top + 29, 0});
  texts.draw(c, world.font);
}

} // namespace orb
