// What the cockpit draws over its panels so that a player can fly, deliver and fight by eye:
// live gauges, the delivery band, the weapon's reload and the battery, hits on objects and
// shots in flight.
#pragma once

#include <memory>
#include <unordered_map>
#include <vector>

#include "canvas/Pos.hpp"
#include "objects/Display.hpp"
#include "objects/Kinds.hpp"

namespace orb
{

class Bpixelarray;
class InGame;
class Obj;

// The colours that tell a state at a glance, in the kit's colour words.
namespace gaugeColour
{
// The delivery band, and a weapon ready to fire.
inline constexpr unsigned int inBand = 0xFF46AA28;
// Nearer than the band.
inline constexpr unsigned int tooNear = 0xFF1E23AA;
// Beyond the band.
inline constexpr unsigned int beyond = 0xFF463428;
// A weapon reloading.
inline constexpr unsigned int reloading = 0xFF148CE6;
// Brake now, no power to fire, the hull or the battery low.
inline constexpr unsigned int warning = 0xFF2832EB;
} // namespace gaugeColour

// Marks on objects that were hit: a burst over the object for a few frames and its remaining
// health for a while longer; a burst where a destroyed object stood. Frames, not ticks, count
// the marks down: they are something to see, not a rule of the game.
class HitMarks
{
 public:
  static constexpr int flashFrames = 10;
  static constexpr int healthFrames = 120;
  static constexpr const char *burstPath = "res/sprite/burst.png";

  struct Mark
  {
    AcuPos position;
    double size = 0;
    ObjKind type{};
    int health = 0;
    int maxHealth = 0;
    int flash = 0;
    int shown = 0;
    // The frame that last saw the object in the world: an older one means it was destroyed.
    unsigned long seen = 0;
  };

  // Once per frame: compares every object's health with the last frame's: a loss starts its
  // marks, an object gone starts a burst where it stood; other marks count down a frame.
  // Marks of objects gone are dropped once shown, so the table never holds more than the world
  // plus the bursts of a few frames. The first one loads the burst's picture.
  void watch(const std::vector<std::shared_ptr<Obj>> &objects);
  // Draws the marks in the view, as the last watch left them: bursts as sprites, then health
  // bars and numbers.
  void draw(Bpixelarray &canvas, const DisplayInfo &view) const;

  std::unordered_map<int, Mark> marks;

 private:
  unsigned long frame = 0;
  std::shared_ptr<Bpixelarray> burst;
};

// The side, in pixels, a shot is drawn at in the panorama at `distance`: never smaller than a
// player can follow, shrinking as it flies off.
double shotSide(double distance);

// The flight gauges (speed, spin, battery) and the approach gauges (delivery band, closing
// speed, hull) of the navigation panel.
void drawNavigationInstruments(Bpixelarray &canvas, const InGame &world);
// The reload bar and the battery gauge of the weapon panel.
void drawWeaponInstruments(Bpixelarray &canvas, const InGame &world);
// Under the beacon: where the ship stands against the delivery band, on a plate that is green
// inside the band, red nearer than it and dark beyond it.
void drawBandTag(Bpixelarray &canvas, const InGame &world, const DisplayInfo &view);

} // namespace orb
