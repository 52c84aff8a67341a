// Definition records read from small data files: key order, missing keys, the weapon list and
// the retries of a missing file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "Fixtures.hpp"
#include "base/log.h"
#include "objects/Conf.hpp"

namespace orb
{
namespace
{

using Keys = std::vector<std::pair<std::string, std::string>>; // "Scope.field", value text

// A scratch directory for the files of one test, removed afterwards.
class DataFiles : public testing::Test
{
 protected:
  // `mkdtemp` rewrites the XXXXXX in place, so `pattern` then names the created directory; the
  // assertion stops the test if none could be made.
  void SetUp() override
  {
    char pattern[] = "/tmp/orb-objects-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }

  // Removes each file recorded by `writeText`, then the directory. `rmdir` only succeeds on an
  // empty directory, so a file created any other way keeps it.
  void TearDown() override
  {
    for (const std::string &path : written)
      std::remove(path.c_str());
    rmdir(dir.c_str());
  }

  // Writes the keys as data-language scopes, in the order the scopes first appear.
  std::string write(const std::string &name, const Keys &keys)
  {
    // `scopes` remembers first-appearance order, because `bodies` is a sorted map and cannot.
    std::vector<std::string> scopes;
    std::map<std::string, std::string> bodies;
    for (const auto &[key, value] : keys)
    {
      // "Obj.type" gives scope "Obj" and field "type", written as the line "  type = 2" inside
      // "[Obj ... ]".
      std::string scope = key.substr(0, key.find('.'));
      if (!bodies.contains(scope))
        scopes.push_back(scope);
      // Keys of one scope are gathered into one block even when other scopes come between them.
      // With `objKeys`, `Obj.texPath` joins the Obj block after `isDetectable`, and the Health
      // block follows.
      bodies[scope] += "  " + key.substr(key.find('.') + 1) + " = " + value + "\n";
    }
    std::string text;
    for (const std::string &scope : scopes)
      text += "[" + scope + "\n" + bodies[scope] + "]\n";
    return writeText(name, text);
  }

  std::string writeText(const std::string &name, const std::string &text)
  {
    // Writing the same name twice overwrites the file and records it twice; the second
    // `std::remove` just fails.
    std::string path = dir + "/" + name;
    std::ofstream(path) << text;
    written.push_back(path);
    return path;
  }

  std::string dir;
  std::vector<std::string> written;
};

// Every key an `ObjConf` reads, in the order it reads them. String values carry their quotes
// because the data language needs them; type 2 reads as `ObjKind::Planet`.
const Keys objKeys = {
    {"Obj.type", "2"},
    {"Obj.name", "\"earth\""},
    {"Obj.size", "150.5"},
    {"Obj.mass", "12.25"},
    {"Obj.noColide", "true"},
    {"Obj.isDetectable", "true"},
    {"Health.maxHealth", "900"},
    {"Health.maxTemp", "80"},
    {"Health.Armor", "30"},
    {"Health.ArmorQuality", "75"},
    {"Obj.texPath", "\"res/sprite/planet.png\""},
};

// Expected as every report line after the second, at most once in the whole process.
const std::string hint =
    "orbconf check --game names every problem of the game's data with its file and line";

std::vector<std::string> linesOf(const std::string &text)
{
  std::vector<std::string> lines;
  std::istringstream in(text);
  // `getline` splits on newlines, so a trailing newline adds no empty last entry.
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The number of the first line of the file that starts with start, as text.
std::string lineOf(const std::string &path, const std::string &start)
{
  std::ifstream in(path);
  // Counts from 1. "none" is returned when no line matches, which makes the comparing expectation
  // fail visibly.
  int number = 1;
  for (std::string line; std::getline(in, line); ++number)
    if (line.starts_with(start))
      return std::to_string(number);
  return "none";
}

// Both helpers take `keys` by value, so the shared constant lists stay unchanged; `without` needs
// `index` < size.
Keys with(Keys keys, const Keys &more)
{
  keys.insert(keys.end(), more.begin(), more.end());
  return keys;
}

Keys without(Keys keys, std::size_t index)
{
  keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(index));
  return keys;
}

// Member values in the order their keys are read, for comparing what a load changed.
std::vector<std::string> describe(const ObjConf &c)
{
  auto s = [](auto v)
  {
    std::ostringstream o;
    o << v;
    return o.str();
  };
  // Same order as `objKeys`, so entry i lines up with missing key i in
  // `MissingObjectKeyStopsThereAndKeepsEarlierValues`.
  return {s(static_cast<int>(c.type)),
          c.name,
          s(c.size),
          s(c.mass),
          s(c.noColide),
          s(c.isDetectable),
          s(c.maxHealth),
          s(c.maxTemp),
          s(c.Armor),
          s(c.ArmorQuality),
          c.texPath};
}

// Values no test file contains (-7, "old"), so a field a failed load left alone is recognisable.
ObjConf sentinelObj()
{
  ObjConf c;
  c.type = ObjKind{-7};
  c.name = "old";
  c.size = -7.5;
  c.mass = -7.5;
  c.noColide = false;
  c.isDetectable = false;
  c.maxHealth = c.maxTemp = c.Armor = c.ArmorQuality = -7;
  c.texPath = "old.png";
  return c;
}

TEST_F(DataFiles, ObjectReadsEveryKey)
{
  ObjConf c;
  std::string err =
      test::captureStderr([&] { EXPECT_EQ(c.LoadConfFile(write("a.dab", objKeys)), 1); });
  EXPECT_EQ(err, "");
  EXPECT_EQ(c.type, ObjKind::Planet);
  EXPECT_EQ(c.name, "earth");
  EXPECT_EQ(c.size, 150.5);
  EXPECT_EQ(c.mass, 12.25);
  EXPECT_TRUE(c.noColide);
  EXPECT_TRUE(c.isDetectable);
  EXPECT_EQ(c.maxHealth, 900);
  EXPECT_EQ(c.maxTemp, 80);
  EXPECT_EQ(c.Armor, 30);
  EXPECT_EQ(c.ArmorQuality, 75);
  EXPECT_EQ(c.texPath, "res/sprite/planet.png");
}

TEST_F(DataFiles, MissingObjectKeyStopsThereAndKeepsEarlierValues)
{
  // The field words the error message uses, in `objKeys` order; Health fields are named without
  // their scope.
  const char *messages[] = {"type",     "name",         "size",      "mass",
                            "noColide", "isDetectable", "maxHealth", "maxTemp",
                            "Armor",    "ArmorQuality", "texPath"};
  ObjConf full;
  test::captureStderr([&] { full.LoadConfFile(write("full.dab", objKeys)); });
  const std::vector<std::string> loaded = describe(full);
  const std::vector<std::string> old = describe(sentinelObj());

  // Counted over all iterations, since the hint may come in any one of them.
  std::size_t hints = 0; // the hint to check the whole data comes once per process at most
  for (std::size_t missing = 0; missing < objKeys.size(); ++missing)
  {
    ObjConf c = sentinelObj();
    std::string path =
        write("missing" + std::to_string(missing) + ".dab", without(objKeys, missing));
    int result = 0;
    std::string err = test::captureStderr([&] { result = c.LoadConfFile(path); });

    EXPECT_EQ(result, -1) << objKeys[missing].first;
    EXPECT_EQ(
        err.rfind(std::string("Object::LoadConf : failed to get ") + messages[missing] + ": ", 0),
        0u)
        << err;
    const std::string &key = objKeys[missing].first;
    const std::vector<std::string> lines = linesOf(err);
    ASSERT_GE(lines.size(), 2u) << err;
    EXPECT_EQ(lines[1], path + ":" + lineOf(path, "[" + key.substr(0, key.find('.'))) + ": " +
                            key + " is missing");
    for (std::size_t more = 2; more < lines.size(); ++more, ++hints)
      EXPECT_EQ(lines[more], hint);
    // The load stops at the first missing key. For `missing` = 2 (size), type and name come from
    // the full load and size onward keep the sentinel values.
    std::vector<std::string> expected(loaded.begin(), loaded.begin() + static_cast<long>(missing));
    expected.insert(expected.end(), old.begin() + static_cast<long>(missing), old.end());
    EXPECT_EQ(describe(c), expected) << objKeys[missing].first;
  }
  EXPECT_LE(hints, 1u);
}

TEST_F(DataFiles, WrongKindOfValueCountsAsMissing)
{
  // A bare word is an address to a field that does not exist, not a string.
  Keys keys = objKeys;
  // Unquoted.
  keys[1].second = "earth";
  ObjConf c;
  std::string err =
      test::captureStderr([&] { EXPECT_EQ(c.LoadConfFile(write("a.dab", keys)), -1); });
  EXPECT_NE(err.find("Object::LoadConf : failed to get name"), std::string::npos);
  // type is read before name and kept; size, after it, keeps the default 0.0.
  EXPECT_EQ(c.type, ObjKind::Planet);
  EXPECT_EQ(c.size, 0.0);
}

TEST_F(DataFiles, FailureLinesNameTheLibraryErrorsInWords)
{
  struct Case
  {
    const char *why;
    Keys keys;
    const char *line;
    const char *problem; // after the file and the line
  };
  Keys quotedHealth = objKeys;
  // A quoted string where `maxHealth` expects an integer.
  quotedHealth[6].second = "\"lots\"";
  const Case cases[] = {
      {"missing", without(objKeys, 0),
       "Object::LoadConf : failed to get type: Cannot find requested element\n",
       ":1: Obj.type is missing"},
      {"string read as an integer", quotedHealth,
       "Object::LoadConf : failed to get maxHealth: Type mismatch\n",
       ":11: Health.maxHealth is the string \"lots\", an integer is read here"},
  };
  for (const Case &c : cases)
  {
    ObjConf conf;
    std::string path = write(std::string(c.why) + ".dab", c.keys);
    std::string err = test::captureStderr([&] { conf.LoadConfFile(path); });
    const std::vector<std::string> lines = linesOf(err);
    EXPECT_EQ(err.substr(0, err.find('\n') + 1), c.line) << c.why;
    ASSERT_GE(lines.size(), 2u) << err;
    EXPECT_EQ(lines[1], path + c.problem) << c.why;
  }
}

const Keys projKeys = {
    {"Proj.projType", "2"},    {"Proj.multiplier", "3"}, {"Proj.explosive_damage", "4"},
    {"Proj.temp_damage", "5"}, {"Proj.emp_damage", "6"}, {"Proj.void_damage", "7"},
};

TEST_F(DataFiles, MissingProjectileKeyStopsThere)
{
  // Message words for each projectile key, in `projKeys` order.
  const char *messages[] = {"projType",    "multiplier", "explosive damage",
                            "temp damage", "emp damage", "void damage"};
  for (std::size_t missing = 0; missing < projKeys.size(); ++missing)
  {
    ProjConf c;
    c.projType = ProjKind{-1};
    c.multiplier = c.explosive_damage = c.temp_damage = c.emp_damage = c.void_damage = -1;
    // A full object part plus all projectile keys but one, so the failure always lies in the
    // projectile part.
    std::string path =
        write("p" + std::to_string(missing) + ".dab", with(objKeys, without(projKeys, missing)));
    std::string err = test::captureStderr([&] { EXPECT_EQ(c.LoadConfFile(path), -1); });

    EXPECT_EQ(
        err.rfind(std::string("Projectile::LoadConf : failed to get ") + messages[missing], 0), 0u)
        << err;
    const int values[] = {static_cast<int>(c.projType),
                          c.multiplier,
                          c.explosive_damage,
                          c.temp_damage,
                          c.emp_damage,
                          c.void_damage};
    // `projKeys` values are 2 to 7 in order, so a loaded field i holds i + 2. For `missing` = 3:
    // 2, 3, 4, then -1 for the rest.
    for (std::size_t i = 0; i < projKeys.size(); ++i)
      EXPECT_EQ(values[i], i < missing ? static_cast<int>(i) + 2 : -1) << missing << " " << i;
  }
}

TEST_F(DataFiles, ProjectileWithoutItsObjectPartReadsNothingMore)
{
  ProjConf c;
  c.multiplier = 9;
  std::string err = test::captureStderr(
      [&] { EXPECT_EQ(c.LoadConfFile(write("p.dab", with(without(objKeys, 3), projKeys))), -1); });
  EXPECT_EQ(err.rfind("Object::LoadConf : failed to get mass", 0), 0u) << err;
  EXPECT_EQ(c.multiplier, 9);
}

const Keys weaponKeys = {
    {"Weapon.proj", "\"res/proj/x.dab\""}, {"Weapon.charge", "40"},
    {"Weapon.angleMaxLeft", "0.5"},        {"Weapon.angleMaxRight", "-0.25"},
    {"Weapon.turnSpeed", "1.5"},           {"Weapon.maxCooldown", "0.75"},
    {"Weapon.launchForce", "30.0"},
};

TEST_F(DataFiles, WeaponChargeBecomesItsOwnEnergyRecord)
{
  WeaponConf c;
  std::string path = write("w.dab", with(objKeys, weaponKeys));
  std::string out = test::captureStdout([&] { EXPECT_EQ(c.LoadConfFile(path), 1); });
  // The projectile path is echoed on standard output once it is read.
  EXPECT_EQ(out, "ship weapon load proj res/proj/x.dab\n");
  EXPECT_EQ(c.power.charge, 40.0);
  // The charge becomes its own energy record: capacity 0 and type `ShotCost`.
  EXPECT_EQ(c.power.capacity, 0);
  EXPECT_EQ(c.power.type, EnergyKind::ShotCost);
  EXPECT_EQ(c.proj, "res/proj/x.dab");
  EXPECT_EQ(c.angleMaxLeft, 0.5);
  EXPECT_EQ(c.angleMaxRight, -0.25);
  EXPECT_EQ(c.turnSpeed, 1.5);
  EXPECT_EQ(c.maxCooldown, 0.75);
  EXPECT_EQ(c.launchForce, 30.0);
}

TEST_F(DataFiles, MissingWeaponKeyStopsThere)
{
  const char *messages[] = {"projectile", "energy",       "angle max left", "angle max right",
                            "turn speed", "max Cooldown", "launch force"};
  for (std::size_t missing = 0; missing < weaponKeys.size(); ++missing)
  {
    WeaponConf c;
    c.launchForce = -1;
    std::string path =
        write("w" + std::to_string(missing) + ".dab", with(objKeys, without(weaponKeys, missing)));
    std::string err;
    std::string out = test::captureStdout(
        [&] { err = test::captureStderr([&] { EXPECT_EQ(c.LoadConfFile(path), -1); }); });

    EXPECT_EQ(err.rfind(std::string("Weapon::LoadConf : failed to get ") + messages[missing], 0),
              0u)
        << err;
    // The output line only appears once the projectile is read, so it is absent exactly when proj
    // is the missing key.
    EXPECT_EQ(out.empty(), missing == 0) << out;
    // charge is the second key; it is set only when proj and charge are both present (`missing` >
    // 1).
    EXPECT_EQ(c.power.charge, missing > 1 ? 40.0 : 0.0);
    // launchForce is last, so it is either the missing key or never reached; it stays -1 in every
    // run.
    EXPECT_EQ(c.launchForce, -1);
  }
}

const Keys shipKeys = {
    {"Ship.passiveRadarRange", "1200.0"}, {"Ship.radarCooldownMax", "1.5"},
    {"Ship.radarRange", "3000.0"},        {"Ship.pingSpeed", "60.0"},
    {"Ship.radarAccuracy", "36"},
};

TEST_F(DataFiles, ShipKeepsItsWeaponPathsInOrder)
{
  struct Case
  {
    std::string weapons; // value of Ship.weapon, or empty for no such key
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"\"a.dab\", \"b.dab\", \"c.dab\"", {"a.dab", "b.dab", "c.dab"}},
      {"", {}},
      // A list of one entry is a plain value: no elements, so no weapon.
      {"\"a.dab\"", {}},
  };
  for (const Case &c : cases)
  {
    Keys keys = with(objKeys, shipKeys);
    if (!c.weapons.empty())
      keys.push_back({"Ship.weapon", c.weapons});
    ShipConf ship;
    std::string path = write("ship.dab", keys);
    std::string out = test::captureStdout([&] { EXPECT_EQ(ship.LoadConfFile(path), 1); });
    EXPECT_EQ(ship.weaponPaths, c.expected) << c.weapons;
    // The start line comes even with no weapons, then one line per path kept.
    std::string expectedOut = "ship weapon load start \n";
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      expectedOut += "ship weapon load one weapon \n";
    EXPECT_EQ(out, expectedOut);
  }
}

TEST_F(DataFiles, ShipReadsItsRadarAndTheEnergyFiles)
{
  ShipConf ship;
  std::string path = write("ship.dab", with(objKeys, shipKeys));
  test::captureStdout([&] { EXPECT_EQ(ship.LoadConfFile(path), 1); });
  EXPECT_EQ(ship.passiveRadarRange, 1200.0);
  EXPECT_EQ(ship.radarCooldownMax, 1.5);
  EXPECT_EQ(ship.radarRange, 3000.0);
  EXPECT_EQ(ship.pingSpeed, 60.0);
  EXPECT_EQ(ship.radarAccuracy, 36);

  // Read from paths relative to the working directory, so the test needs `res/energy` there; the
  // ship's records must equal what these files give.
  energyConf battery, generator;
  ASSERT_EQ(battery.LoadConfFile("res/energy/testBattery.dab"), 1);
  ASSERT_EQ(generator.LoadConfFile("res/energy/testGenerator.dab"), 1);
  EXPECT_EQ(ship.batteryA.charge, battery.charge);
  EXPECT_EQ(ship.batteryB.capacity, battery.capacity);
  EXPECT_EQ(ship.generator.type, generator.type);
  EXPECT_EQ(ship.generator.charge, generator.charge);
}

TEST_F(DataFiles, MissingShipKeyStopsBeforeTheWeapons)
{
  const char *messages[] = {"passive Radar Range", "radar Cooldown Max", "radar Range",
                            "ping Speed", "radar Accuracy"};
  for (std::size_t missing = 0; missing < shipKeys.size(); ++missing)
  {
    ShipConf ship;
    Keys keys = with(objKeys, without(shipKeys, missing));
    // A two-entry weapon list is present, yet nothing is printed and no path is kept: radar keys
    // are read before the weapons.
    keys.push_back({"Ship.weapon", "\"a.dab\", \"b.dab\""});
    std::string path = write("s" + std::to_string(missing) + ".dab", keys);
    std::string err;
    std::string out = test::captureStdout(
        [&] { err = test::captureStderr([&] { EXPECT_EQ(ship.LoadConfFile(path), -1); }); });
    EXPECT_EQ(err.rfind(std::string("Ship::LoadConf : failed to get ") + messages[missing], 0), 0u)
        << err;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(ship.weaponPaths.empty());
  }
}

TEST_F(DataFiles, UnreadableWeaponEntryKeepsThePathsBeforeIt)
{
  ShipConf ship;
  std::string path = write("ship.dab", with(objKeys, shipKeys));
  // The second entry is a scope, which holds no path.
  std::ofstream(path, std::ios::app) << "[Ship\n  {weapon \"a.dab\", [e b = 1], \"c.dab\"}\n]\n";
  std::string err;
  test::captureStdout(
      [&] { err = test::captureStderr([&] { EXPECT_EQ(ship.LoadConfFile(path), -1); }); });
  EXPECT_EQ(err.rfind("Object::LoadConf : failed to get name", 0), 0u) << err;
  // Only the path before the unreadable entry is kept, and the whole load reports failure.
  EXPECT_EQ(ship.weaponPaths, std::vector<std::string>{"a.dab"});
}

TEST_F(DataFiles, WeaponListIsBounded)
{
  // A ship of a thousand turrets is a modder's right; only a list past 1,024 fails.
  for (int count : {1024, 1025})
  {
    std::string list;
    for (int i = 0; i < count; ++i)
      list += (i ? ", \"w" : "\"w") + std::to_string(i) + ".dab\"";
    ShipConf ship;
    Keys keys = with(objKeys, shipKeys);
    keys.push_back({"Ship.weapon", list});
    std::string path = write("ship" + std::to_string(count) + ".dab", keys);
    std::string err;
    int result = 0;
    test::captureStdout([&]
                        { err = test::captureStderr([&] { result = ship.LoadConfFile(path); }); });
    const bool fits = count <= 1024;
    EXPECT_EQ(result, fits ? 1 : -1) << count;
    EXPECT_EQ(err.rfind("Ship::LoadConf : too many weapons", 0), fits ? std::string::npos : 0u)
        << count << ": " << err;
    // In both cases 1024 paths are kept, ending with `w1023.dab`: the longer list is cut at the
    // bound, not emptied.
    ASSERT_EQ(ship.weaponPaths.size(), 1024u) << count;
    EXPECT_EQ(ship.weaponPaths.back(), "w1023.dab");
  }
}

TEST_F(DataFiles, EnergyReadsItsThreeKeysInOrder)
{
  const Keys keys = {{"energy.charge", "55.5"}, {"energy.capacity", "120"}, {"energy.type", "2"}};
  const char *messages[] = {"charge", "capacity", "type"};
  energyConf full;
  EXPECT_EQ(full.LoadConfFile(write("e.dab", keys)), 1);
  EXPECT_EQ(full.charge, 55.5);
  EXPECT_EQ(full.capacity, 120);
  EXPECT_EQ(full.type, EnergyKind::Battery);
  for (std::size_t missing = 0; missing < keys.size(); ++missing)
  {
    // Aggregate order: charge, capacity, type, each set to a value no test file holds.
    energyConf c{-1.0, -1, EnergyKind{-1}};
    std::string path = write("e" + std::to_string(missing) + ".dab", without(keys, missing));
    std::string err = test::captureStderr([&] { EXPECT_EQ(c.LoadConfFile(path), -1); });
    // Energy failures carry the `Object::LoadConf` prefix.
    EXPECT_EQ(err.rfind(std::string("Object::LoadConf : failed to get ") + messages[missing], 0),
              0u)
        << err;
    // Keys are read charge, capacity, type: charge stays loaded when `missing` > 0, capacity when
    // `missing` > 1, and type, last, is never set in a failing run.
    EXPECT_EQ(c.charge, missing > 0 ? 55.5 : -1.0);
    EXPECT_EQ(c.capacity, missing > 1 ? 120 : -1);
    EXPECT_EQ(c.type, EnergyKind{-1});
  }
}

TEST_F(DataFiles, HandleTellsWhetherItHoldsATreeAndLoadsAgainOnRetry)
{
  const std::string missing = dir + "/later.dab";
  Bconf conf(missing);
  // `operator()` is true when no tree is held, and `retry` returns true when the load failed.
  EXPECT_TRUE(conf());
  EXPECT_EQ(conf.Get(), nullptr);
  EXPECT_TRUE(conf.retry(missing));

  writeText("later.dab", "[Obj\n  type = 4\n]\n");
  // false: the file now exists and the tree is loaded.
  EXPECT_FALSE(conf.retry(missing));
  ASSERT_NE(conf.Get(), nullptr);
  int type = 0;
  EXPECT_TRUE(bunny_configuration_getf_int(conf.Get(), &type, "Obj.type"));
  EXPECT_EQ(type, 4);
  // A retry that fails drops the tree it held.
  std::remove(missing.c_str());
  EXPECT_TRUE(conf.retry(missing));
  EXPECT_TRUE(conf());

  // Adopts a tree parsed from text. Loading an `ObjConf` from it fails later on, but type 6, read
  // first, is kept as `ObjKind::Ghost`.
  Bconf adopted(bunny_read_configuration(BC_DABSIC, "[Obj\n  type = 6\n]\n", nullptr));
  ASSERT_FALSE(adopted());
  ObjConf c;
  test::captureStderr([&] { EXPECT_EQ(c.LoadConf(adopted), -1); });
  EXPECT_EQ(c.type, ObjKind::Ghost);
}

// Counts the report lines about one file on one of the configuration library's channels.
class Channel
{
 public:
  // Points one library channel at a temporary file, remembering the descriptor it had.
  Channel(void (*set)(int), int (*get)()) : file(std::tmpfile()), set(set), previous(get())
  {
    set(fileno(file));
    bunny_set_log_filter("");
  }
  // Restores the previous descriptor before closing the file, so the library is never left writing
  // to a closed descriptor.
  ~Channel()
  {
    set(previous);
    std::fclose(file);
  }
  // Flushes, rewinds and reads the whole file, then counts occurrences, overlapping ones too
  // (search resumes at `at + 1`). The file is never truncated, so counts add up over the channel's
  // life.
  int count(const std::string &what)
  {
    std::fflush(file);
    std::string text;
    char buffer[4096];
    std::rewind(file);
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
      text.append(buffer, n);
    int found = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++found;
    return found;
  }

 private:
  std::FILE *file;
  void (*set)(int);
  int previous;
};

TEST_F(DataFiles, MissingFileIsTriedElevenTimesAndLeavesTheDefinitionAlone)
{
  const std::string path = dir + "/nowhere.dab";
  Channel channel(bunny_set_error_descriptor, bunny_get_error_descriptor);
  ObjConf c = sentinelObj();
  std::string err = test::captureStderr([&] { EXPECT_EQ(c.LoadConfFile(path), -1); });
  EXPECT_EQ(err.rfind("Object::LoadConf : failed to open conf: ", 0), 0u) << err;
  const std::vector<std::string> lines = linesOf(err);
  ASSERT_GE(lines.size(), 2u) << err;
  EXPECT_EQ(lines[1], path + ":1: does not load: No such file or directory");
  // Eleven error-channel lines naming the file: one per attempt.
  EXPECT_EQ(channel.count(path + " file"), 11);
  EXPECT_EQ(describe(c), describe(sentinelObj()));

  energyConf e{-1.0, -1, EnergyKind{-1}};
  err = test::captureStderr([&] { EXPECT_EQ(e.LoadConfFile(path), -1); });
  EXPECT_EQ(err.rfind("Object::LoadConf : failed to open conf: ", 0), 0u) << err;
  // 22: the eleven new attempts added to the first eleven on the same channel.
  EXPECT_EQ(channel.count(path + " file"), 22);
  EXPECT_EQ(e.charge, -1.0);
}

TEST_F(DataFiles, FileWithASyntaxErrorIsNamedWithItsLine)
{
  const std::string path = writeText("broken.dab", "[Obj\n  type = 1\n  size = 14.0.5\n]\n");
  ObjConf c = sentinelObj();
  const std::string err = test::captureStderr([&] { EXPECT_EQ(c.LoadConfFile(path), -1); });
  const std::vector<std::string> lines = linesOf(err);
  ASSERT_GE(lines.size(), 2u) << err;
  EXPECT_EQ(lines[0], "Object::LoadConf : failed to open conf: Syntax error encountered");
  EXPECT_EQ(lines[1].rfind(path + ":3: syntax error: ", 0), 0u) << err;
  EXPECT_EQ(describe(c), describe(sentinelObj()));
}

TEST_F(DataFiles, FileThatLoadsIsReadOnce)
{
  Channel errors(bunny_set_error_descriptor, bunny_get_error_descriptor);
  Channel log(bunny_set_log_descriptor, bunny_get_log_descriptor);
  ObjConf c;
  std::string path = write("once.dab", objKeys);
  EXPECT_EQ(c.LoadConfFile(path), 1);
  EXPECT_EQ(errors.count(path + " file"), 0);
  // A file that loads leaves no error line about itself and exactly one log line: it was read
  // once.
  EXPECT_EQ(log.count(path + " file"), 1);
}

} // namespace
} // namespace orb
