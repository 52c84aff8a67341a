#include "objects/Conf.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <variant>

#include "kit/log.h"

namespace orb
{
namespace
{

// The system's error printer would name the library's own error numbers "Unknown error":
// the same line, with the text the kit gives every number it knows.
void printError(const char *message)
{
  std::fprintf(stderr, "%s: %s\n", message, bunny_strerror(errno));
}

// Each field is read straight into its member: a getter that fails leaves the member as it was.
bool get(t_bunny_configuration *c, int &out, const char *key)
{
  return bunny_configuration_getf_int(c, &out, "%s", key);
}

bool get(t_bunny_configuration *c, double &out, const char *key)
{
  return bunny_configuration_getf_double(c, &out, "%s", key);
}

bool get(t_bunny_configuration *c, bool &out, const char *key)
{
  return bunny_configuration_getf_bool(c, &out, "%s", key);
}

bool get(t_bunny_configuration *c, std::string &out, const char *key)
{
  const char *text = nullptr;

  if (!bunny_configuration_getf_string(c, &text, "%s", key))
    return false;
  out = text;
  return true;
}

template <class Rec>
struct Field
{
  const char *key;
  std::variant<int Rec::*, double Rec::*, bool Rec::*, std::string Rec::*> member;
  const char *message;
};

// Reads the fields in table order; the first missing key prints its message and stops.
template <class Rec, std::size_t N>
int readFields(t_bunny_configuration *c, Rec &rec, const Field<Rec> (&fields)[N])
{
  for (const Field<Rec> &f : fields)
  {
    bool ok = std::visit([&](auto member) { return get(c, rec.*member, f.key); }, f.member);
    if (!ok)
    {
      printError(f.message);
      return -1;
    }
  }
  return 1;
}

// A file that cannot be read is tried 11 times in all before the load gives up.
template <class Loader>
int loadFile(const std::string &path, Loader &&loadConf)
{
  Bconf conf(path);

  for (int tries = 0; conf() && tries < 10; ++tries)
    if (!conf.retry(path))
      break;
  if (conf())
  {
    printError("Object::LoadConf : failed to open conf");
    return -1;
  }
  return loadConf(conf);
}

const Field<ObjConf> objFields[] = {
    {"Obj.type", &ObjConf::type, "Object::LoadConf : failed to get type"},
    {"Obj.name", &ObjConf::name, "Object::LoadConf : failed to get name"},
    {"Obj.size", &ObjConf::size, "Object::LoadConf : failed to get size"},
    {"Obj.mass", &ObjConf::mass, "Object::LoadConf : failed to get mass"},
    {"Obj.noColide", &ObjConf::noColide, "Object::LoadConf : failed to get noColide"},
    {"Obj.isDetectable", &ObjConf::isDetectable, "Object::LoadConf : failed to get isDetectable"},
    {"Health.maxHealth", &ObjConf::maxHealth, "Object::LoadConf : failed to get maxHealth"},
    {"Health.maxTemp", &ObjConf::maxTemp, "Object::LoadConf : failed to get maxTemp"},
    {"Health.Armor", &ObjConf::Armor, "Object::LoadConf : failed to get Armor"},
    {"Health.ArmorQuality", &ObjConf::ArmorQuality,
     "Object::LoadConf : failed to get ArmorQuality"},
    {"Obj.texPath", &ObjConf::texPath, "Object::LoadConf : failed to get texPath"},
};

const Field<ProjConf> projFields[] = {
    {"Proj.projType", &ProjConf::projType, "Projectile::LoadConf : failed to get projType"},
    {"Proj.multiplier", &ProjConf::multiplier, "Projectile::LoadConf : failed to get multiplier"},
    {"Proj.explosive_damage", &ProjConf::explosive_damage,
     "Projectile::LoadConf : failed to get explosive damage"},
    {"Proj.temp_damage", &ProjConf::temp_damage,
     "Projectile::LoadConf : failed to get temp damage"},
    {"Proj.emp_damage", &ProjConf::emp_damage, "Projectile::LoadConf : failed to get emp damage"},
    {"Proj.void_damage", &ProjConf::void_damage,
     "Projectile::LoadConf : failed to get void damage"},
};

const Field<WeaponConf> weaponFields[] = {
    {"Weapon.angleMaxLeft", &WeaponConf::angleMaxLeft,
     "Weapon::LoadConf : failed to get angle max left"},
    {"Weapon.angleMaxRight", &WeaponConf::angleMaxRight,
     "Weapon::LoadConf : failed to get angle max right"},
    {"Weapon.turnSpeed", &WeaponConf::turnSpeed, "Weapon::LoadConf : failed to get turn speed"},
    {"Weapon.maxCooldown", &WeaponConf::maxCooldown,
     "Weapon::LoadConf : failed to get max Cooldown"},
    {"Weapon.launchForce", &WeaponConf::launchForce,
     "Weapon::LoadConf : failed to get launch force"},
};

const Field<ShipConf> shipFields[] = {
    {"Ship.passiveRadarRange", &ShipConf::passiveRadarRange,
     "Ship::LoadConf : failed to get passive Radar Range"},
    {"Ship.radarCooldownMax", &ShipConf::radarCooldownMax,
     "Ship::LoadConf : failed to get radar Cooldown Max"},
    {"Ship.radarRange", &ShipConf::radarRange, "Ship::LoadConf : failed to get radar Range"},
    {"Ship.pingSpeed", &ShipConf::pingSpeed, "Ship::LoadConf : failed to get ping Speed"},
    {"Ship.radarAccuracy", &ShipConf::radarAccuracy,
     "Ship::LoadConf : failed to get radar Accuracy"},
};

} // namespace

int energyConf::LoadConfFile(const std::string &path)
{
  return loadFile(path, [this](Bconf &conf) { return LoadConf(conf); });
}

int energyConf::LoadConf(Bconf &conf)
{
  t_bunny_configuration *c = conf.Get();
  int readCapacity = 0;

  if (!get(c, charge, "energy.charge"))
  {
    printError("Object::LoadConf : failed to get charge");
    return -1;
  }
  if (!get(c, readCapacity, "energy.capacity"))
  {
    printError("Object::LoadConf : failed to get capacity");
    return -1;
  }
  capacity = readCapacity;
  if (!get(c, type, "energy.type"))
  {
    printError("Object::LoadConf : failed to get type");
    return -1;
  }
  return 1;
}

int ObjConf::LoadConfFile(const std::string &path)
{
  return loadFile(path, [this](Bconf &conf) { return LoadConf(conf); });
}

int ObjConf::LoadConf(Bconf &conf)
{
  return readFields(conf.Get(), *this, objFields);
}

int ProjConf::LoadConf(Bconf &conf)
{
  if (ObjConf::LoadConf(conf) != 1)
    return -1;
  return readFields(conf.Get(), *this, projFields);
}

int WeaponConf::LoadConf(Bconf &conf)
{
  t_bunny_configuration *c = conf.Get();
  int charge = 0;

  if (ObjConf::LoadConf(conf) != 1)
    return -1;
  if (!get(c, proj, "Weapon.proj"))
  {
    printError("Weapon::LoadConf : failed to get projectile");
    return -1;
  }
  std::cout << "ship weapon load proj " << proj << std::endl;
  if (!get(c, charge, "Weapon.charge"))
  {
    printError("Weapon::LoadConf : failed to get energy");
    return -1;
  }
  power.charge = charge;
  power.capacity = 0;
  power.type = 1;
  return readFields(c, *this, weaponFields);
}

int ShipConf::LoadConf(Bconf &conf)
{
  t_bunny_configuration *c = conf.Get();

  if (ObjConf::LoadConf(conf) != 1)
    return -1;
  batteryA.LoadConfFile("res/energy/testBattery.dab");
  batteryB.LoadConfFile("res/energy/testBattery.dab");
  generator.LoadConfFile("res/energy/testGenerator.dab");
  if (readFields(c, *this, shipFields) != 1)
    return -1;
  // Every ping of a ring is an object of its own: a ring the world cannot hold is cut down to
  // the largest one, and the load reports the failure once the weapons are read.
  const bool ringTooLarge = radarAccuracy > maxRadarAccuracy;
  if (ringTooLarge)
  {
    radarAccuracy = maxRadarAccuracy;
    errno = E2BIG;
    printError("Ship::LoadConf : radar Accuracy too high");
  }
  std::cout << "ship weapon load start " << std::endl;
  // The count is asked again before every entry, as the list may be computed.
  for (int i = 0; i < bunny_configuration_casesf(c, "Ship.weapon"); ++i)
  {
    const char *path = nullptr;

    if (i == maxWeapons)
    {
      errno = E2BIG;
      printError("Ship::LoadConf : too many weapons");
      return -1;
    }
    if (!bunny_configuration_getf_string(c, &path, "Ship.weapon[%d]", i))
    {
      printError("Object::LoadConf : failed to get name");
      return -1;
    }
    weaponPaths.emplace_back(path);
    std::cout << "ship weapon load one weapon " << std::endl;
  }
  return ringTooLarge ? -1 : 1;
}

} // namespace orb
