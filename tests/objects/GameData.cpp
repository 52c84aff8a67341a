// The game's own data files: every one loads, and their values are consistent with each other.
// How they play in the world is checked with the world's own rules, in the in-game suite.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fixtures.hpp"
#include "objects/Conf.hpp"
#include "objects/Obj.hpp"
#include "objects/Proj.hpp"

namespace orb
{
namespace
{

namespace fs = std::filesystem;

// The ship definition that the arsenal starts from. Its weaponPaths lead to the weapon files, and
// each weapon's proj field leads to the shell file that the weapon fires.
const char *const shipFile = "res/ships/testShip.dab";
const char *const rockFile = "res/rock.dab";
// These are the only planet files that FivePlanetsLookDifferent checks. Its expected count of 5
// distinct names and sprites must change if a file is added or removed here.
const char *const planetFiles[] = {"res/planet.dab", "res/planet1.dab", "res/planet2.dab",
                                   "res/planet3.dab", "res/planetf.dab"};

// Loads a Conf from path and expects LoadConfFile to return 1 and write nothing to standard error.
// Standard output is captured and dropped. A failed load is still returned as it stands, so the
// checks that follow report on its fields instead of stopping the test.
template <class Conf>
Conf load(const std::string &path)
{
  Conf conf;
  std::string err;
  test::captureStdout(
      [&] { err = test::captureStderr([&] { EXPECT_EQ(conf.LoadConfFile(path), 1) << path; }); });
  EXPECT_EQ(err, "") << path;
  return conf;
}

// Every data file under res/, loaded with the definition its folder holds.
TEST(GameData, EveryFileLoadsWithoutAMessage)
{
  int files = 0;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator("res"))
  {
    if (entry.path().extension() != ".dab")
      continue;
    const std::string path = entry.path().string();
    // The definition type is chosen by the name of the file's own folder, so res/ships/x.dab loads
    // as a ShipConf. res/ping.dab lies directly in res but is a projectile, so it is matched by
    // its full path string as the iterator builds it from res.
    const std::string folder = entry.path().parent_path().filename().string();
    ++files;
    if (folder == "ships")
      load<ShipConf>(path);
    else if (folder == "weapons")
      load<WeaponConf>(path);
    else if (folder == "proj" || path == "res/ping.dab")
      load<ProjConf>(path);
    else if (folder == "energy")
      load<energyConf>(path);
    else
      load<ObjConf>(path);
  }
  // A lower bound on .dab files found, so a res tree that lost most of its data fails here instead
  // of passing with few checks.
  EXPECT_GE(files, 11);
}

struct Arsenal
{
  // The two vectors run in step: shells[i] is the projectile that weapons[i] names in its proj
  // field.
  ShipConf ship;
  std::vector<WeaponConf> weapons;
  std::vector<ProjConf> shells;
};

Arsenal arsenal()
{
  Arsenal a;
  a.ship = load<ShipConf>(shipFile);
  for (const std::string &path : a.ship.weaponPaths)
  {
    a.weapons.push_back(load<WeaponConf>(path));
    a.shells.push_back(load<ProjConf>(a.weapons.back().proj));
  }
  return a;
}

TEST(GameData, EverySpriteExistsAndEveryMovingThingHasMass)
{
  Arsenal a = arsenal();
  // Asserted first so the test stops before the pairwise and per-weapon checks if the ship carries
  // fewer than three weapons.
  ASSERT_GE(a.weapons.size(), 3u);
  // Ships, projectiles and weapons are stored as ObjConf here, because only the fields they share
  // are checked.
  std::vector<ObjConf> all = {a.ship, load<ProjConf>("res/ping.dab"),
                              load<ObjConf>("res/balise.dab"), load<ObjConf>(rockFile)};
  for (const char *planet : planetFiles)
    all.push_back(load<ObjConf>(planet));
  all.insert(all.end(), a.weapons.begin(), a.weapons.end());
  all.insert(all.end(), a.shells.begin(), a.shells.end());
  for (const ObjConf &c : all)
  {
    // The sprite path is tested against the working directory, as the loaders see it.
    EXPECT_TRUE(fs::is_regular_file(c.texPath)) << c.name << ": " << c.texPath;
    EXPECT_GT(c.mass, 0.0) << c.name;
    EXPECT_GT(c.size, 0.0) << c.name;
    EXPECT_GT(c.maxHealth, 0) << c.name;
  }
}

TEST(GameData, FivePlanetsLookDifferent)
{
  std::set<std::string> names, sprites;
  for (const char *file : planetFiles)
  {
    ObjConf planet = load<ObjConf>(file);
    names.insert(planet.name);
    sprites.insert(planet.texPath);
    // Planets must collide. The beacon, in contrast, is expected to be noColide.
    EXPECT_FALSE(planet.noColide) << file;
  }
  EXPECT_EQ(names.size(), 5u);
  EXPECT_EQ(sprites.size(), 5u);
}

TEST(GameData, PingAndBeaconAreOfTheirKinds)
{
  ProjConf ping = load<ProjConf>("res/ping.dab");
  EXPECT_EQ(ping.projType, ProjKind::Ping);
  EXPECT_FALSE(ping.noColide);
  ObjConf beacon = load<ObjConf>("res/balise.dab");
  EXPECT_EQ(beacon.type, ObjKind::Beacon);
  // Drawn at its size in pixels, and only above 40.
  EXPECT_GT(beacon.size, 40.0);
  // A beacon larger than 64 pixels fails this bound.
  EXPECT_LE(beacon.size, 64.0);
  EXPECT_TRUE(beacon.noColide);
}

TEST(GameData, WeaponsDifferInFeel)
{
  Arsenal a = arsenal();
  for (std::size_t i = 0; i < a.weapons.size(); ++i)
    for (std::size_t j = i + 1; j < a.weapons.size(); ++j)
    {
      const WeaponConf &x = a.weapons[i], &y = a.weapons[j];
      // Each comparison adds 0 or 1, so differences counts the traits that differ, out of four;
      // the aim span is compared as left minus right. For example, equal charge and cooldown but a
      // different force and span give 2, which passes.
      int differences = (x.power.charge != y.power.charge) + (x.maxCooldown != y.maxCooldown) +
                        (x.launchForce != y.launchForce) +
                        (x.angleMaxLeft - x.angleMaxRight != y.angleMaxLeft - y.angleMaxRight);
      EXPECT_GE(differences, 2) << x.name << " and " << y.name;
      // No two weapons may share a shell file or a sprite, even when their numbers differ enough.
      EXPECT_NE(x.proj, y.proj);
      EXPECT_NE(x.texPath, y.texPath);
    }
  for (const WeaponConf &w : a.weapons)
  {
    // Left is the upper end of the aim range. Weapon construction aims at the midpoint of right
    // and left.
    EXPECT_GE(w.angleMaxLeft, w.angleMaxRight) << w.name;
    EXPECT_GE(w.power.charge, 1) << w.name << " would never fire";
    EXPECT_GT(w.maxCooldown, 0) << w.name;
    // Faster shells would be slowed unevenly by the speed cap.
    EXPECT_LE(w.launchForce, Obj::maxVelocity) << w.name;
  }
}

} // namespace
} // namespace orb
