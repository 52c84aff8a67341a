// The scripted player: each tick it looks at the world as a player reads the cockpit (where the
// beacon is, how fast the ship goes and spins, where a rock lies) and chooses the keys to hold
// and, now and then, a button to press. Tests play whole games with it, and `orb --autoplay`
// lets it fly the real program, so both see the same pilot.
#pragma once

#include <memory>
#include <string>

#include "ingame/HeldKeys.hpp"

namespace orb
{

class InGame;
class Obj;

class Autopilot
{
 public:
  // What the pilot does in one tick.
  struct Move
  {
    // The keys held during the tick, in place of a player's.
    HeldKeys keys;
    // The command word of the button pressed this tick (InGame::press), or empty.
    std::string button;
  };

  // How the pilot spends a game.
  struct Plan
  {
    // Between two deliveries, shoot the nearest rock when one is close, each time with the
    // next weapon.
    bool huntRocks = false;
    // Above 0: once a game has lasted this many seconds, dive into the target planet at full
    // thrust, which ends the game.
    double gameSeconds = 0;
  };

  // Flies one delivery after another.
  Autopilot() = default;
  explicit Autopilot(Plan plan);

  // Shoots `rock` with the weapon at index `weapon` until it is gone (or for as long as a player
  // would keep trying), then goes back to deliveries.
  void attack(const std::shared_ptr<Obj> &rock, int weapon);
  // True while an attack is under way.
  bool attacking() const;

  // The keys and button for the coming tick of `world`.
  Move decide(const InGame &world);

  // Distance from a planet's centre at which the pilot stops to deliver: the middle of the band.
  static double deliveryDistance(const Obj &planet);

  // The nearest distance and the farthest at which the pilot opens fire on a rock.
  static constexpr double nearestFire = 300.0;
  static constexpr double farthestFire = 800.0;

 private:
  Move deliver(const InGame &world);
  Move dive(const InGame &world);
  Move engage(const InGame &world, const Obj &rock);
  // Back to the navigation view when the weapon view is shown; true when already there.
  static bool backToNavigation(const InGame &world, Move &move);
  void lookForRock(const InGame &world);

  Plan plan;
  int ticks = 0;
  std::weak_ptr<Obj> prey;
  int preyWeapon = 0;
  int attackTicks = 0;
  int attacksDone = 0;
};

} // namespace orb
