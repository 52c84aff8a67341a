// Definition records: what a data file under res/ says about one kind of object.
// Each LoadConf reads its keys in a fixed order and stops at the first one missing, printing
// that key's message on standard error; what was read before stays, the rest keeps its old
// value. Records are plain values, copied freely.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "objects/Bconf.hpp"
#include "objects/Kinds.hpp"

namespace orb
{

// One energy store or source: "energy.charge", "energy.capacity", "energy.type".
struct energyConf
{
  double charge = 0.0;
  std::int64_t capacity = 0;
  EnergyKind type = EnergyKind::None;

  // Loads the file (tried up to 11 times), then reads it. 1 loaded, -1 failed.
  int LoadConfFile(const std::string &path);
  int LoadConf(Bconf &conf);
};

struct HealthConf
{
  int maxHealth = 0;
  int maxTemp = 0;
  int Armor = 0;
  int ArmorQuality = 0;
};

// What every object has: the "Obj" and "Health" scopes.
class ObjConf : public HealthConf
{
 public:
  virtual ~ObjConf() = default;

  // Loads the file (tried up to 11 times), then reads it through the virtual LoadConf, so a
  // derived record reads its own kind. 1 loaded, -1 failed.
  int LoadConfFile(const std::string &path);
  virtual int LoadConf(Bconf &conf);

  ObjKind type{};
  std::string name;
  double size = 0.0;
  double mass = 0.0;
  bool noColide = false;
  bool isDetectable = false;
  std::string texPath;
};

// A shot or a radar ping: the "Proj" scope.
class ProjConf : public ObjConf
{
 public:
  int LoadConf(Bconf &conf) override;

  ProjKind projType{};
  int multiplier = 0;
  int explosive_damage = 0;
  int temp_damage = 0;
  int emp_damage = 0;
  int void_damage = 0;
};

// A turret: the "Weapon" scope. Its own energy record holds the cost of one shot.
class WeaponConf : public ObjConf
{
 public:
  int LoadConf(Bconf &conf) override;

  energyConf power;
  double angleMaxLeft = 0.0;
  double angleMaxRight = 0.0;
  double turnSpeed = 0.0;
  std::string proj;
  double maxCooldown = 0.0;
  double launchForce = 0.0;
};

// The player's ship: the "Ship" scope, its energy devices and the paths of its weapons.
class ShipConf : public ObjConf
{
 public:
  // A bound far above any real ship, so that only a runaway (say, computed) "Ship.weapon"
  // list fails the load, after keeping the first ones.
  static constexpr int maxWeapons = 1024;
  // Pings in one radar ring, half a degree apart; a larger radarAccuracy is cut down to it
  // and fails the load.
  static constexpr int maxRadarAccuracy = 720;

  int LoadConf(Bconf &conf) override;

  energyConf batteryA;
  energyConf batteryB;
  energyConf generator;
  double passiveRadarRange = 0.0;
  double radarCooldownMax = 0.0;
  double radarRange = 0.0;
  double pingSpeed = 0.0;
  int radarAccuracy = 0;
  std::vector<std::string> weaponPaths;
};

} // namespace orb
