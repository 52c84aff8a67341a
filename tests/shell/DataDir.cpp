// Where the game looks for its data: the directory a player names, next to the program, the
// installed data under its prefix, then the working directory.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "../kit/tga.hpp"
#include "config/configuration.h"
#include "objects/Conf.hpp"
#include "shell/DataDir.hpp"

namespace orb
{
namespace
{

namespace fs = std::filesystem;

// A scratch tree with a data directory in each place the game looks: named/, prefix/bin/ (next
// to the program), prefix/share/orb/ (the installed data) and work/.
class DataDir : public ::testing::Test
{
 protected:
  fs::path at(const std::string &place) const { return dir.path() / place; }

  void withData(const std::string &place)
  {
    fs::create_directories(at(place) / "res");
    std::ofstream(at(place) / "res" / "font.png") << "picture";
  }

  fs::path find(const char *named) const
  {
    return findDataDir({named, at("prefix/bin/orb"), "../share/orb", at("work")});
  }

  fixture::TempDir dir;
};

TEST_F(DataDir, FirstPlaceThatHoldsTheDataWins)
{
  struct Case
  {
    const char *what;
    std::vector<std::string> withData;
    const char *named;
    std::string expected; // empty: none
  };
  const std::string named = (dir.path() / "named").string();
  const Case cases[] = {
      {"named by the variable", {"named", "prefix/bin", "work"}, named.c_str(), "named"},
      {"named place without data hides the others", {"prefix/bin", "work"}, named.c_str(), ""},
      {"an empty variable counts as unset", {"work"}, "", "work"},
      {"next to the program", {"prefix/bin", "prefix/share/orb", "work"}, nullptr, "prefix/bin"},
      {"installed under the prefix", {"prefix/share/orb", "work"}, nullptr, "prefix/share/orb"},
      {"working directory last", {"work"}, nullptr, "work"},
      {"nowhere", {}, nullptr, ""},
  };
  for (const Case &c : cases)
  {
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    for (const std::string &place : c.withData)
      withData(place);
    // A res/ without the font is not the game's data.
    fs::create_directories(at("named/res"));
    fs::create_directories(at("prefix/bin/res"));
    const fs::path found = find(c.named);
    EXPECT_EQ(found, c.expected.empty() ? fs::path() : at(c.expected)) << c.what;
  }
}

// Restores the working directory and the variable that enterDataDir reads.
class Entered : public DataDir
{
 protected:
  ~Entered() override
  {
    bunny_configuration_set_sandbox(nullptr);
    fs::current_path(home);
    saved ? setenv(dataDirVariable, saved->c_str(), 1) : unsetenv(dataDirVariable);
  }
  fs::path home = fs::current_path();
  std::optional<std::string> saved = std::getenv(dataDirVariable)
                                         ? std::optional<std::string>(std::getenv(dataDirVariable))
                                         : std::nullopt;
};

TEST_F(Entered, TheDataDirectoryBecomesTheWorkingDirectory)
{
  withData("named");
  setenv(dataDirVariable, at("named").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(enterDataDir());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(fs::current_path(), fs::canonical(at("named")));
  EXPECT_TRUE(fs::is_regular_file("res/font.png"));
}

TEST_F(Entered, AMisnamedDirectoryIsOneLineOnStandardError)
{
  setenv(dataDirVariable, at("nothing here").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(enterDataDir());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "orb: ORB_DATA_DIR=" + at("nothing here").string() +
                     " is not a directory that holds res/font.png\n");
  EXPECT_EQ(fs::current_path(), home);
}

// Data files are what players download: once the game is in its data directory, its files
// include one another as before, and one that reaches out of it is refused at the first try,
// with the file it reached named.
TEST_F(Entered, DataFilesReadNothingOutsideTheDataDirectory)
{
  withData("named");
  fs::create_directories(at("named/res/ships"));
  std::ofstream(at("secret.txt")) << "a secret\n";
  std::ofstream(at("named/res/base.dab"))
      << "[Obj type = 1 name = \"rock\" size = 1.0 mass = 1.0 noColide = 0 isDetectable = 1\n"
         "  texPath = \"res/rock.png\"]\n"
         "[Health maxHealth = 10 maxTemp = 10 Armor = 0 ArmorQuality = 0]\n";
  std::ofstream(at("named/res/ships/good.dab")) << "@include \"../base.dab\"\n";
  std::ofstream(at("named/res/ships/mod.dab"))
      << "@include \"../base.dab\"\n[Obj [name @insert txt \"../../../secret.txt\" ]]\n";
  setenv(dataDirVariable, at("named").c_str(), 1);
  ASSERT_TRUE(enterDataDir());

  ObjConf good;
  testing::internal::CaptureStderr();
  EXPECT_EQ(good.LoadConfFile("res/ships/good.dab"), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(good.name, "rock");

  ObjConf mod;
  testing::internal::CaptureStderr();
  EXPECT_EQ(mod.LoadConfFile("res/ships/mod.dab"), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "The file res/ships/../../../secret.txt (" + fs::canonical(at("secret.txt")).string() +
                ") is outside the folder " + fs::canonical(at("named/res")).string() +
                " and is not read.\nObject::LoadConf : failed to open conf: Operation not "
                "permitted\n");
  EXPECT_EQ(mod.name, "");
}

} // namespace
} // namespace orb
