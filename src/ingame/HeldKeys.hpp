// The keys one tick reads. The shell fills the record from the keyboard each frame, the
// scripted player and the tests fill their own, so the world never looks at a device.
#pragma once

namespace orb
{

struct HeldKeys
{
  // Thrusters pushing along the heading, against it, and across it to either side.
  bool thrustAhead = false;
  bool thrustBack = false;
  bool thrustLeft = false;
  bool thrustRight = false;
  // Spin towards smaller angles and towards larger ones; in the weapon view they turn the
  // turret instead of the ship.
  bool turnLeft = false;
  bool turnRight = false;
  // Counters the ship's spin.
  bool stopTurn = false;
  // Radar scale.
  bool zoomIn = false;
  bool zoomOut = false;

  bool operator==(const HeldKeys &) const = default;
};

} // namespace orb
