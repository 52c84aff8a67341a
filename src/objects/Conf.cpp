#include "objects/Conf.hpp"

#include <cerrno>
#include <cstdio>
#include <iostream>
#include <type_traits>
#include <variant>

#include "base/log.h"
#include "objects/KeyCheck.hpp"
#include "objects/Keys.hpp"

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

bool get(t_bunny_configuration *c, std::int64_t &out, const char *key)
{
  int read = 0;

  if (!get(c, read, key))
    return false;
  out = read;
  return true;
}

// A kind is read as the number the file holds, named by the rules or not.
template <class Kind>
  requires std::is_enum_v<Kind>
bool get(t_bunny_configuration *c, Kind &out, const char *key)
{
  int read = 0;

  if (!get(c, read, key))
    return false;
  out = static_cast<Kind>(read);
  return true;
}

template <class Rec>
bool readField(t_bunny_configuration *c, Rec &rec, const keys::Field<Rec> &f)
{
  return std::visit(
      [&](auto member)
      {
        if constexpr (std::is_same_v<decltype(member), std::monostate>)
          return false;
        else
          return get(c, rec.*member, f.key);
      },
      f.member);
}

// Reads the fields in table order from first on; the first missing key prints its message and
// stops.
template <class Rec, std::size_t N>
int readFields(t_bunny_configuration *c, Rec &rec, const keys::Field<Rec> (&fields)[N],
               std::size_t first = 0)
{
  for (std::size_t i = first; i < N; ++i)
    if (!readField(c, rec, fields[i]))
    {
      printError(fields[i].message);
      keys::explainFailure(c, fields[i].key, fields[i].as);
      return -1;
    }
  return 1;
}

// A file that cannot be read is tried 11 times in all before the load gives up; one that
// reaches outside the data folder (EPERM) is refused at once, as it would be every time.
template <class Loader>
int loadFile(const std::string &path, Loader &&loadConf)
{
  Bconf conf(path);

  for (int tries = 0; conf() && errno != EPERM && tries < 10; ++tries)
    if (!conf.retry(path))
      break;
  if (conf())
  {
    const int why = errno;
    printError("Object::LoadConf : failed to open conf");
    // Refused outside the data folder: the sandbox's own message said where and why.
    if (why != EPERM)
      keys::explainLoadFailure(path);
    return -1;
  }
  return loadConf(conf);
}

} // namespace

int energyConf::LoadConfFile(const std::string &path)
{
  return loadFile(path, [this](Bconf &conf) { return LoadConf(conf); });
}

int energyConf::LoadConf(Bconf &conf)
{
  return readFields(conf.Get(), *this, keys::energyFields);
}

int ObjConf::LoadConfFile(const std::string &path)
{
  return loadFile(path, [this](Bconf &conf) { return LoadConf(conf); });
}

int ObjConf::LoadConf(Bconf &conf)
{
  return readFields(conf.Get(), *this, keys::objFields);
}

int ProjConf::LoadConf(Bconf &conf)
{
  if (ObjConf::LoadConf(conf) != 1)
    return -1;
  return readFields(conf.Get(), *this, keys::projFields);
}

int WeaponConf::LoadConf(Bconf &conf)
{
  t_bunny_configuration *c = conf.Get();
  const keys::Field<WeaponConf> &projRow = keys::weaponFields[0];
  const keys::Field<WeaponConf> &chargeRow = keys::weaponFields[1];
  int charge = 0;

  if (ObjConf::LoadConf(conf) != 1)
    return -1;
  if (!readField(c, *this, projRow))
  {
    printError(projRow.message);
    keys::explainFailure(c, projRow.key, projRow.as);
    return -1;
  }
  std::cout << "ship weapon load proj " << proj << std::endl;
  if (!get(c, charge, chargeRow.key))
  {
    printError(chargeRow.message);
    keys::explainFailure(c, chargeRow.key, chargeRow.as);
    return -1;
  }
  power.charge = charge;
  power.capacity = 0;
  power.type = EnergyKind::ShotCost;
  return readFields(c, *this, keys::weaponFields, 2);
}

int ShipConf::LoadConf(Bconf &conf)
{
  t_bunny_configuration *c = conf.Get();

  if (ObjConf::LoadConf(conf) != 1)
    return -1;
  batteryA.LoadConfFile(keys::energyFiles[0]);
  batteryB.LoadConfFile(keys::energyFiles[1]);
  generator.LoadConfFile(keys::energyFiles[2]);
  if (readFields(c, *this, keys::shipFields) != 1)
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
  for (int i = 0; i < bunny_configuration_casesf(c, "%s", keys::shipWeapons); ++i)
  {
    const char *path = nullptr;

    if (i == maxWeapons)
    {
      errno = E2BIG;
      printError("Ship::LoadConf : too many weapons");
      return -1;
    }
    if (!bunny_configuration_getf_string(c, &path, "%s[%d]", keys::shipWeapons, i))
    {
      printError(keys::shipWeaponMessage);
      keys::explainFailure(c, std::string(keys::shipWeapons) + "[" + std::to_string(i) + "]",
                           keys::ReadAs::String);
      return -1;
    }
    weaponPaths.emplace_back(path);
    std::cout << "ship weapon load one weapon " << std::endl;
  }
  return ringTooLarge ? -1 : 1;
}

} // namespace orb
