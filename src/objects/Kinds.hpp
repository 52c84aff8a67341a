// The kinds a definition file gives an object ("Obj.type"), a projectile ("Proj.projType") and an
// energy record ("energy.type"), and what the rules do with each. A file may hold any other
// number: it loads as it is and behaves as no kind named here.
#pragma once

namespace orb
{

enum class ObjKind : int
{
  // The ship and its turrets.
  Craft = 0,
  // Rocks, shots and pings.
  Body = 1,
  // Drawn four times larger than its distance alone would make it.
  Planet = 2,
  // Never removed, however low its health.
  Lasting = 4,
  // Drawn at its own size at any distance, with its name and distance.
  Beacon = 5,
  // Every contact is an impact of exactly 1.0; as a projectile, it is not drawn.
  Ghost = 6,
};

enum class ProjKind : int
{
  Shell = 1,
  // A hit wears the armour by a fiftieth of its quality, where other shots wear it by all of it.
  HeavyShell = 2,
  // A radar ping: it stops on the first thing it meets and lights it up.
  Ping = 3,
};

enum class EnergyKind : int
{
  None = 0,
  // The cost of a weapon's shot; a weapon fires only from a store of this kind.
  ShotCost = 1,
  // Charged by the generator.
  Battery = 2,
  Generator = 3,
};

} // namespace orb
