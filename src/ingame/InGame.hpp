// One game: the world (ship, rocks, planets, beacon, shots and pings), its per-tick rules and
// the state of the two cockpit views. Everything but display() runs without a window, so a
// world can be built, ticked and scored in a test; only drawing needs the display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ingame/HeldKeys.hpp"
#include "ingame/Instruments.hpp"
#include "objects/Conf.hpp"
#include "objects/Display.hpp"

namespace orb
{

class Audio;
class Bpixelarray;
class ButonManager;
class Obj;
class Proj;
class Score;
class Ship;
class Weapon;
struct ImpactData;

// Where the ship stands against the delivery band of the target: a delivery scores when the
// distance from the target's centre lies strictly between the two edges.
struct BandReading
{
  double distance;
  double nearEdge;
  double farEdge;
  bool inside() const { return nearEdge < distance && distance < farEdge; }
};

class InGame
{
 public:
  // The world is a square of this many units on a side, centred on the origin.
  static constexpr int worldSpan = 40000;
  static constexpr int rockCount = 100;
  static constexpr int planetCount = 10;
  // Radar scale bounds, canvas pixels per world unit.
  static constexpr double minZoom = 0.05;
  static constexpr double maxZoom = 0.5;
  // A delivery scores from farther than the target's size and nearer than size + this.
  static constexpr double deliveryBand = 150.0;
  // Seconds a shot flies; seconds a ping stays after it stopped on something.
  static constexpr double shotLifetime = 4.0;
  static constexpr double stoppedPingLifetime = 2.0;
  // Force of one thrust key; turn of one turn key, divided by the ship's mass.
  static constexpr double thrustForce = 10.0;
  static constexpr double turnStep = 0.1;
  // Kinds of changePlan.
  static constexpr int switchView = 0;
  static constexpr int nextWeapon = 1;
  static constexpr int previousWeapon = 2;

  // Builds the world from rand(): seed the C library generator first for a given world.
  // audio may be null (no sound at all).
  explicit InGame(std::shared_ptr<Audio> audio);
  // Releases the world; the game's sounds are the shell's to stop.
  ~InGame() = default;
  InGame(const InGame &) = delete;
  InGame &operator=(const InGame &) = delete;

  // One tick with these keys held: actionLoop, moveLoop, colideLoop, damageLoop.
  void loop(const HeldKeys &keys);
  // Every object, projectile and the ship advance; radar ring and passive radar; the curtain
  // timer; the beacon follows the target.
  void actionLoop();
  // Held keys to force, turn and turret aim (ship_thrust), then the zoom keys.
  void moveLoop(const HeldKeys &keys);
  // Object pairs, then the ship against every object.
  void colideLoop();
  // Projectile contacts, then removal of expired projectiles and destroyed objects.
  void damageLoop();

  // One frame of the game screen into canvas. Besides drawing, the frame is where the cockpit
  // remembers the hits it saw (hitMarks) and where a view change whose curtain has run out is
  // applied (checkTimer), which shows or hides the button groups of the views.
  void display(Bpixelarray &canvas, ButonManager &buttons);
  // The panorama's objects and shots, far to near.
  void drawWorld(Bpixelarray &canvas, const DisplayInfo &view) const;
  // The heading tape along the top edge.
  void displayScale(Bpixelarray &canvas) const;
  // The closing curtain with t seconds left.
  void rideau(Bpixelarray &canvas, double t) const;

  // The flight keys in the navigation view, the turret keys in the weapon view.
  void ship_thrust(const HeldKeys &keys);
  // Requests a view switch (switchView), the next or the previous weapon, taking effect when
  // the curtain of `duration` seconds has run out. Relative to the current state, not the
  // pending one; each request restarts the curtain.
  void changePlan(int kind, double duration);
  // Counts the curtain down by dt seconds, not below 0.
  void updateTimer(double dt);
  // True when no change is pending; applies one whose curtain has run out (sounds, and the
  // "inGame" or "weapon" group shown).
  bool checkTimer(ButonManager &buttons);
  // Fires the current weapon when it is ready and the battery can pay for the shot.
  void shoot();

  // Tests one pair, pushes it apart and measures the impact; force 0 when they do not touch.
  static ImpactData colideObj(const std::shared_ptr<Obj> &a, const std::shared_ptr<Obj> &b);

  // The send button: scores by the distance to the target, then draws a new one.
  void deliver();
  // A button's command word, as the shell hands on a click: "SendPackage" (the "deliver"
  // sound, then deliver), "tiiiire" (shoot), "GoWeapon" and "GoNav" (switch view),
  // "NextWeapon" and "PrevWeapon", the last three behind a curtain of `curtain` seconds.
  // Other words do nothing.
  void press(const std::string &word, double curtain);
  // Draws a target among the planets other than the current one; with no such planet the
  // target stays. The first beacon moves onto the target.
  void findNewPlanetToDeliver();

  // The ship's distance to the target and the edges of its delivery band.
  BandReading bandReading() const;

  // The weapon at currentWeapon, or null when the ship has no weapon there.
  std::shared_ptr<Weapon> weapon() const;
  // Heading the cockpit looks along: the ship's, plus the current weapon's in the weapon view.
  double viewAngle() const;

  // Last identifier handed out; each new object takes the next one.
  std::int32_t nextId = 0;
  RadarArea radarArea{0, 360, 360, 360};
  double zoom = minZoom;
  ProjConf pingConf;
  ObjConf baliseConf;
  std::shared_ptr<Obj> target;
  // Rocks, then planets; removal swaps with the last, so the order does not last.
  std::vector<std::shared_ptr<Obj>> objects;
  // Every planet ever made, also after it was destroyed: candidates for target.
  std::vector<std::shared_ptr<Obj>> planets;
  // The first one stands on target.
  std::vector<std::shared_ptr<Obj>> balises;
  std::vector<std::shared_ptr<Proj>> projectiles;
  std::shared_ptr<Ship> ship;
  std::shared_ptr<Score> score;
  std::shared_ptr<Bpixelarray> navTab;
  std::shared_ptr<Bpixelarray> turretTab;
  std::shared_ptr<Audio> audio;
  std::shared_ptr<Bpixelarray> font;
  // Seconds left before the requested view and weapon take effect.
  double planTimer = 0.0;
  // Requested and current view: true navigation, false weapon.
  bool pendingNav = true;
  bool navMode = true;
  std::int32_t pendingWeapon = 0;
  std::int32_t currentWeapon = 0;
  // The "turretTurn" and "shipMove" loops are playing.
  bool turretSoundOn = false;
  bool moveSoundOn = false;
  // What the cockpit remembers between frames to show hits.
  HitMarks hitMarks;

 private:
  // Everything display draws but the curtain, reading the world only.
  void drawCockpit(Bpixelarray &canvas, ButonManager &buttons) const;
  // The sound library may be absent (tests, a machine without sound files): then silence.
  void play(const char *name);
  void playLoop(const char *name);
  void stop(const char *name);

  // The next identifier; it stays at the largest one rather than wrap around.
  std::int32_t newId();
  void emitRadarRing();
  void passiveRadar();
  // colideObj on the objects themselves, for the loops that hold them already.
  static ImpactData contact(Obj &a, Obj &b);
};

} // namespace orb
