// The keys of the definition records, one row each: the value read there, the message a failed
// read prints, the values the game behaves with, and what file the value names. LoadConf reads
// by these rows and `orbconf check --game` checks data files against the same rows, so a key
// the game reads is never one the checker does not know.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <variant>

#include "objects/Conf.hpp"

namespace orb::keys
{

enum class ReadAs : std::uint8_t
{
  Int,
  Double,
  Bool,
  String,
};

// What a string value names: a file that must be there and load as such.
enum class Names : std::uint8_t
{
  Nothing,
  Picture,
  Projectile,
};

// The values the game behaves with: low < value (open) or low <= value, and value <= high.
struct Range
{
  double low = -std::numeric_limits<double>::infinity();
  bool open = false;
  double high = std::numeric_limits<double>::infinity();
};

inline constexpr Range anyValue{};
inline constexpr Range aboveZero{0.0, true};
inline constexpr Range notNegative{0.0, false};

// One key of record Rec, read straight into member when it has one; a row without member is
// read by hand in LoadConf (into a temporary), with the row's key and message.
template <class Rec>
struct Field
{
  using Member =
      std::variant<std::monostate, int Rec::*, double Rec::*, bool Rec::*, std::string Rec::*,
                   std::int64_t Rec::*, ObjKind Rec::*, ProjKind Rec::*, EnergyKind Rec::*>;

  const char *key;
  ReadAs as;
  Member member;
  const char *message;
  Range range = anyValue;
  Names names = Names::Nothing;

  // A member of another kind than the row reads does not compile.
  consteval Field(const char *key, ReadAs as, Member member, const char *message,
                  Range range = anyValue, Names names = Names::Nothing)
      : key(key), as(as), member(member), message(message), range(range), names(names)
  {
    const ReadAs byMember[] = {as,           ReadAs::Int,    ReadAs::Double,
                               ReadAs::Bool, ReadAs::String, ReadAs::Int,
                               ReadAs::Int,  ReadAs::Int,    ReadAs::Int};
    if (byMember[member.index()] != as)
      throw "the member's type is not what the row reads";
  }
};

using enum ReadAs;

inline constexpr Field<ObjConf> objFields[] = {
    {"Obj.type", Int, &ObjConf::type, "Object::LoadConf : failed to get type"},
    {"Obj.name", String, &ObjConf::name, "Object::LoadConf : failed to get name"},
    {"Obj.size", Double, &ObjConf::size, "Object::LoadConf : failed to get size", aboveZero},
    {"Obj.mass", Double, &ObjConf::mass, "Object::LoadConf : failed to get mass", aboveZero},
    {"Obj.noColide", Bool, &ObjConf::noColide, "Object::LoadConf : failed to get noColide"},
    {"Obj.isDetectable", Bool, &ObjConf::isDetectable,
     "Object::LoadConf : failed to get isDetectable"},
    {"Health.maxHealth", Int, &ObjConf::maxHealth, "Object::LoadConf : failed to get maxHealth",
     aboveZero},
    {"Health.maxTemp", Int, &ObjConf::maxTemp, "Object::LoadConf : failed to get maxTemp",
     notNegative},
    {"Health.Armor", Int, &ObjConf::Armor, "Object::LoadConf : failed to get Armor"},
    {"Health.ArmorQuality", Int, &ObjConf::ArmorQuality,
     "Object::LoadConf : failed to get ArmorQuality", notNegative},
    {"Obj.texPath", String, &ObjConf::texPath, "Object::LoadConf : failed to get texPath",
     anyValue, Names::Picture},
};

inline constexpr Field<ProjConf> projFields[] = {
    // Kinds 0 to 3.
    {"Proj.projType", Int, &ProjConf::projType, "Projectile::LoadConf : failed to get projType",
     {0.0, false, 3.0}},
    {"Proj.multiplier", Int, &ProjConf::multiplier,
     "Projectile::LoadConf : failed to get multiplier", notNegative},
    {"Proj.explosive_damage", Int, &ProjConf::explosive_damage,
     "Projectile::LoadConf : failed to get explosive damage", notNegative},
    {"Proj.temp_damage", Int, &ProjConf::temp_damage,
     "Projectile::LoadConf : failed to get temp damage", notNegative},
    {"Proj.emp_damage", Int, &ProjConf::emp_damage,
     "Projectile::LoadConf : failed to get emp damage", notNegative},
    {"Proj.void_damage", Int, &ProjConf::void_damage,
     "Projectile::LoadConf : failed to get void damage", notNegative},
};

// Read in this order: the projectile and the charge first, then the table's others.
inline constexpr Field<WeaponConf> weaponFields[] = {
    {"Weapon.proj", String, &WeaponConf::proj, "Weapon::LoadConf : failed to get projectile",
     anyValue, Names::Projectile},
    {"Weapon.charge", Int, std::monostate{}, "Weapon::LoadConf : failed to get energy",
     notNegative},
    {"Weapon.angleMaxLeft", Double, &WeaponConf::angleMaxLeft,
     "Weapon::LoadConf : failed to get angle max left"},
    {"Weapon.angleMaxRight", Double, &WeaponConf::angleMaxRight,
     "Weapon::LoadConf : failed to get angle max right"},
    {"Weapon.turnSpeed", Double, &WeaponConf::turnSpeed,
     "Weapon::LoadConf : failed to get turn speed", notNegative},
    {"Weapon.maxCooldown", Double, &WeaponConf::maxCooldown,
     "Weapon::LoadConf : failed to get max Cooldown", notNegative},
    {"Weapon.launchForce", Double, &WeaponConf::launchForce,
     "Weapon::LoadConf : failed to get launch force", notNegative},
};

inline constexpr Field<ShipConf> shipFields[] = {
    {"Ship.passiveRadarRange", Double, &ShipConf::passiveRadarRange,
     "Ship::LoadConf : failed to get passive Radar Range", notNegative},
    {"Ship.radarCooldownMax", Double, &ShipConf::radarCooldownMax,
     "Ship::LoadConf : failed to get radar Cooldown Max", notNegative},
    {"Ship.radarRange", Double, &ShipConf::radarRange, "Ship::LoadConf : failed to get radar Range",
     notNegative},
    {"Ship.pingSpeed", Double, &ShipConf::pingSpeed, "Ship::LoadConf : failed to get ping Speed",
     aboveZero},
    {"Ship.radarAccuracy", Int, &ShipConf::radarAccuracy,
     "Ship::LoadConf : failed to get radar Accuracy",
     {1.0, false, static_cast<double>(ShipConf::maxRadarAccuracy)}},
};

// The ship's list of weapon files, each a weapon definition.
inline constexpr const char *shipWeapons = "Ship.weapon";
inline constexpr const char *shipWeaponMessage = "Object::LoadConf : failed to get name";

// The ship's energy devices, loaded from these files whatever the ship file says.
inline constexpr const char *energyFiles[] = {"res/energy/testBattery.dab",
                                              "res/energy/testBattery.dab",
                                              "res/energy/testGenerator.dab"};

inline constexpr Field<energyConf> energyFields[] = {
    {"energy.charge", Double, &energyConf::charge, "Object::LoadConf : failed to get charge",
     notNegative},
    {"energy.capacity", Int, &energyConf::capacity, "Object::LoadConf : failed to get capacity",
     notNegative},
    {"energy.type", Int, &energyConf::type, "Object::LoadConf : failed to get type"},
};

// The definition files the world is built from, besides the ship's weapons and their
// projectiles and the energy files.
inline constexpr const char *shipFile = "res/ships/testShip.dab";
inline constexpr const char *pingFile = "res/ping.dab";       // a projectile
inline constexpr const char *baliseFile = "res/balise.dab";   // an object
inline constexpr const char *rockFile = "res/rock.dab";       // an object
inline constexpr const char *planetFiles[] = {"res/planet.dab", "res/planet1.dab", "res/planet2.dab",
                                              "res/planet3.dab", "res/planetf.dab"};

} // namespace orb::keys
