// What the game keeps for a player: settings and scores read back as written, defaults for
// missing or broken files, whole-file replacement, and where the files live.
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "Environment.hpp"
#include "shell/PlayerFiles.hpp"

namespace orb
{
namespace
{

namespace fs = std::filesystem;

// Writes the text unchanged in binary mode; if the file cannot be opened, nothing is written and
// no error is raised.
void writeFile(const fs::path &file, const std::string &text)
{
  std::ofstream(file, std::ios::binary) << text;
}

std::string readFile(const fs::path &file)
{
  std::ifstream in(file, std::ios::binary);
  // Reads the whole file; a file that cannot be opened gives an empty string.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names in the directory besides the expected file: leftovers of a write.
int entries(const fs::path &dir)
{
  // Counts every entry in the directory, subdirectories included, without descending into them.
  int n = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator(dir))
    ++n;
  return n;
}

class PlayerFiles : public ::testing::Test
{
 protected:
  fixture::TempDir dir;
  // Nothing creates these parents before the first test saves, so saveSettings, saveScores and
  // writeAtomically are expected to create missing directories themselves.
  fs::path settings = dir.path() / "config" / "orb" / "settings.dab";
  fs::path scores = dir.path() / "data" / "orb" / "scores.dab";
};

TEST_F(PlayerFiles, SettingsAndScoresReadBackAsWritten)
{
  // Covers both sound values and both ends of the volume range, 0 and 100.
  for (const Settings &s : {Settings{false, 0, 100}, Settings{true, 30, 70}, Settings{true, 100, 0}})
  {
    ASSERT_TRUE(saveSettings(settings, s));
    const Settings back = loadSettings(settings);
    EXPECT_EQ(back.sound, s.sound);
    EXPECT_EQ(back.musicVolume, s.musicVolume);
    EXPECT_EQ(back.effectsVolume, s.effectsVolume);
  }
  // Each of last and best appears present and absent, plus a negative last, so an absent value
  // must come back absent rather than as zero.
  for (const Scores &s : {Scores{-200, 1240}, Scores{std::nullopt, 90}, Scores{40, std::nullopt},
                          Scores{std::nullopt, std::nullopt}})
  {
    ASSERT_TRUE(saveScores(scores, s));
    const Scores back = loadScores(scores);
    EXPECT_EQ(back.last, s.last);
    EXPECT_EQ(back.best, s.best);
  }
}

TEST_F(PlayerFiles, MissingOrBrokenFilesMeanDefaultsAndNoBestScore)
{
  struct Case
  {
    const char *what;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"not the data language", "[Scores best = \n ]]] ("},
      {"words where numbers belong", "best = \"lots\"\nlast = \"some\"\nmusicVolume = \"loud\"\n"},
      {"a nul byte", std::string("best = 5\0last = 3", 17)},
      {"larger than any file the game writes",
       "best = 7\n' " + std::string(maxFileBytes, 'x') + "\n"},
  };
  for (const Case &c : cases)
  {
    fs::create_directories(scores.parent_path());
    fs::create_directories(settings.parent_path());
    // Both files get the same bad text, so each loader is checked against every case.
    writeFile(scores, c.text);
    writeFile(settings, c.text);
    const Scores got = loadScores(scores);
    EXPECT_FALSE(got.best) << c.what;
    EXPECT_FALSE(got.last) << c.what;
    const Settings s = loadSettings(settings);
    // The defaults are sound on and the volumes of a default-constructed Settings.
    EXPECT_TRUE(s.sound) << c.what;
    EXPECT_EQ(s.musicVolume, Settings{}.musicVolume) << c.what;
    EXPECT_EQ(s.effectsVolume, Settings{}.effectsVolume) << c.what;
  }
  fs::remove(scores);
  EXPECT_FALSE(loadScores(scores).best) << "missing";
  // The path is now a directory; loading must still fall back to no best score.
  fs::create_directories(scores);
  EXPECT_FALSE(loadScores(scores).best) << "a directory in its place";
  EXPECT_FALSE(loadScores(fs::path()).best) << "no place at all";
}

TEST_F(PlayerFiles, VolumesOutOfRangeAreBroughtIntoIt)
{
  fs::create_directories(settings.parent_path());
  // 250 is above the range and -5 below it; they must come back as 100 and 0, while sound = 0
  // still reads as off.
  writeFile(settings, "sound = 0\nmusicVolume = 250\neffectsVolume = -5\n");
  const Settings s = loadSettings(settings);
  EXPECT_FALSE(s.sound);
  EXPECT_EQ(s.musicVolume, 100);
  EXPECT_EQ(s.effectsVolume, 0);
}

TEST_F(PlayerFiles, WritesReplaceTheWholeFileOrLeaveItAlone)
{
  ASSERT_TRUE(writeAtomically(scores, "best = 1\n"));
  // The second write must replace the first completely, with nothing appended or left over.
  ASSERT_TRUE(writeAtomically(scores, "best = 22\n"));
  EXPECT_EQ(readFile(scores), "best = 22\n");
  EXPECT_EQ(entries(scores.parent_path()), 1) << "no temporary file is left behind";

  // A directory where the file should be: the rename fails, and the temporary file goes.
  const fs::path blocked = dir.path() / "blocked" / "scores.dab";
  // Creating blocked/inside makes blocked a non-empty directory, which the rename cannot replace.
  fs::create_directories(blocked / "inside");
  EXPECT_FALSE(writeAtomically(blocked, "best = 3\n"));
  EXPECT_TRUE(fs::is_directory(blocked));
  // Only the blocked directory is left in its parent, so the temporary file was removed after the
  // failure.
  EXPECT_EQ(entries(blocked.parent_path()), 1);

  // A plain file where its directory should be: nothing can be written, the file stays.
  writeFile(dir.path() / "plain", "keep");
  // The parent is a regular file, so no directory can be made there, and its content must survive
  // untouched.
  EXPECT_FALSE(saveScores(dir.path() / "plain" / "scores.dab", Scores{1, 1}));
  EXPECT_EQ(readFile(dir.path() / "plain"), "keep");
  EXPECT_FALSE(saveSettings(fs::path(), Settings{})) << "no place to keep it";
}

TEST(Scores, TheLastGameAlwaysTheBestOnlyWhenBeaten)
{
  Scores scores;
  struct Step
  {
    int points;
    int best;
  };
  // -200 becomes the best because there was none; 400 beats it; 120 leaves 400; an equal 400 keeps
  // it; 900 takes over.
  for (Step step : {Step{-200, -200}, Step{400, 400}, Step{120, 400}, Step{400, 400}, Step{900, 900}})
  {
    scores.record(step.points);
    EXPECT_EQ(scores.last, step.points);
    EXPECT_EQ(scores.best, step.best) << step.points;
  }
}

TEST(PlayerDir, TheVariableWhenAbsoluteElseUnderHome)
{
  struct Case
  {
    const char *variable;
    const char *home;
    const char *expected;
  };
  // An absolute variable is used with orb appended. An unset, empty or relative variable falls
  // back to home plus the given subpath. With no home, or a relative one, the result is empty.
  for (Case c : {Case{"/x/data", "/home/p", "/x/data/orb"}, Case{nullptr, "/home/p", "/home/p/.local/share/orb"},
                 Case{"", "/home/p", "/home/p/.local/share/orb"},
                 Case{"relative/data", "/home/p", "/home/p/.local/share/orb"},
                 Case{nullptr, nullptr, ""}, Case{nullptr, "not/absolute", ""}})
  {
    // Both variables are restored when they leave scope at the end of each pass, so no case leaks
    // into the next one or into the rest of the run.
    test::Variable data("XDG_DATA_HOME", c.variable);
    test::Variable home("HOME", c.home);
    EXPECT_EQ(playerDir("XDG_DATA_HOME", ".local/share"), fs::path(c.expected))
        << (c.variable ? c.variable : "(unset)") << " " << (c.home ? c.home : "(unset)");
    // scoresFile follows the same rule, so it is empty exactly when the expected directory is.
    EXPECT_EQ(scoresFile().empty(), *c.expected == '\0');
  }
  // With XDG_CONFIG_HOME absolute, the settings file is settings.dab in its orb subdirectory.
  test::Variable config("XDG_CONFIG_HOME", "/x/config");
  EXPECT_EQ(settingsFile(), fs::path("/x/config/orb/settings.dab"));
}

} // namespace
} // namespace orb
