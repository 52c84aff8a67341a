// The sound library: names from file stems, announcements, playing by name, the music fallback.

#include "audio/Audio.hpp"
#include "mixer.hpp"
#include "wav.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
using orb::Audio;
using orb::test::writeTone;

namespace
{

// Each test gets fresh music and effects directories under a root named after the test and the
// process, removed before and after, and the Audio it loads announces into announced instead of
// standard output.
class AudioTest : public testing::Test
{
 protected:
  AudioTest()
  {
    // Clears anything left by an earlier run with the same name.
    fs::remove_all(root);
    fs::create_directories(music);
    fs::create_directories(effects);
  }
  ~AudioTest() override { fs::remove_all(root); }

  // Each call builds a new library from the directories as they stand at that moment.
  Audio load() { return Audio(music, effects, announced); }

  // The announced lines, in any order (the file system decides the order).
  std::multiset<std::string> lines() const
  {
    std::multiset<std::string> out;
    std::istringstream in(announced.str());
    for (std::string line; std::getline(in, line);)
      out.insert(line);
    return out;
  }

  // The process id keeps concurrent runs of the same test apart, e.g. orb-audio-MusicFallback-4242
  // for one of them.
  static fs::path scratch()
  {
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    return fs::temp_directory_path() /
           (std::string("orb-audio-") + info->name() + "-" + std::to_string(::getpid()));
  }

  // Declared before music and effects because both are initialised from it, and members are
  // initialised in declaration order.
  fs::path root = scratch();
  fs::path music = root / "music";
  fs::path effects = root / "effects";
  std::ostringstream announced;
};

template <typename Map>
std::set<std::string> names(const Map &sounds)
{
  std::set<std::string> out;
  for (const auto &entry : sounds)
    out.insert(entry.first);
  return out;
}

// A name missing from the library reads as stopped.
t_bunny_sound_status status(const Audio &audio, const std::string &name)
{
  auto found = audio.effectSounds().find(name);
  return found == audio.effectSounds().end() ? BSS_STOPPED : bunny_sound_status(found->second);
}

// ---------------------------------------------------------------- loading

TEST_F(AudioTest, NamesAreFileStemsAndEachFileIsAnnouncedQuoted)
{
  struct Case
  {
    const char *file;
    const char *name;
    const char *line;
  };
  // The name drops only the last extension ("archive.tar.wav" gives "archive.tar"), a leading dot
  // is not treated as an extension, and quotes and backslashes are escaped in the announcement.
  const Case cases[] = {
      {"shipMove.wav", "shipMove", R"(audio construct load audio "shipMove")"},
      {"tankShot.ogg", "tankShot", R"(audio construct load audio "tankShot")"},
      {"tolvane space boss.wav", "tolvane space boss",
       R"(audio construct load audio "tolvane space boss")"},
      {"archive.tar.wav", "archive.tar", R"(audio construct load audio "archive.tar")"},
      {".hidden", ".hidden", R"(audio construct load audio ".hidden")"},
      {"noext", "noext", R"(audio construct load audio "noext")"},
      {R"(say "hi".wav)", R"(say "hi")", R"(audio construct load audio "say \"hi\"")"},
      {R"(back\slash.wav)", R"(back\slash)", R"(audio construct load audio "back\\slash")"},
  };
  std::set<std::string> expectedNames;
  std::multiset<std::string> expectedLines;
  for (const Case &c : cases)
  {
    // The loader goes by the content, so any extension holds a sound.
    writeTone(effects / c.file, 0.05);
    expectedNames.insert(c.name);
    expectedLines.insert(c.line);
  }
  // Music is named by stem as well, so "theme.music" is filed as "theme".
  writeTone(music / "theme.music", 0.05);
  expectedLines.insert(R"(audio construct load music "theme")");

  Audio audio = load();
  EXPECT_EQ(names(audio.effectSounds()), expectedNames);
  EXPECT_EQ(names(audio.musicSounds()), std::set<std::string>{"theme"});
  for (const auto &[name, effect] : audio.effectSounds())
    EXPECT_NE(effect, nullptr) << name;
  EXPECT_NE(audio.musicSounds().at("theme"), nullptr);
  // Compared as multisets because the order of directory listing is not fixed.
  EXPECT_EQ(lines(), expectedLines);
}

TEST_F(AudioTest, LaterListedFileOfOneStemWins)
{
  writeTone(effects / "boom.wav", 0.1);
  writeTone(effects / "boom.ogg", 0.3);
  // Lists the directory the same way the loader is expected to, so the expected winner follows the
  // file system's order rather than a fixed one.
  std::vector<fs::path> listed;
  for (const auto &entry : fs::directory_iterator(effects))
    listed.push_back(entry.path());
  ASSERT_EQ(listed.size(), 2u);
  const double laterLength = listed[1].extension() == ".wav" ? 0.1 : 0.3;

  Audio audio = load();
  ASSERT_EQ(names(audio.effectSounds()), std::set<std::string>{"boom"});
  EXPECT_NEAR(bunny_sound_duration(audio.effectSounds().at("boom")), laterLength, 1e-3);
  // Both files are announced, though only one sound is kept.
  EXPECT_EQ(lines(), (std::multiset<std::string>{R"(audio construct load audio "boom")",
                                                 R"(audio construct load audio "boom")"}));
}

TEST_F(AudioTest, UnloadableEntriesAreAnnouncedAndFiledEmpty)
{
  // A text file, a subdirectory and a fake ogg are each filed under their stem with a null sound.
  // The wav inside drafts is not loaded, since no "nested" entry appears.
  std::ofstream(effects / "readme.txt") << "these are the game's effects\n";
  fs::create_directory(effects / "drafts");
  writeTone(effects / "drafts" / "nested.wav", 0.05);
  std::ofstream(music / "broken.ogg") << "OggS but not really";

  Audio audio = load();
  EXPECT_EQ(names(audio.effectSounds()), (std::set<std::string>{"drafts", "readme"}));
  EXPECT_EQ(audio.effectSounds().at("readme"), nullptr);
  EXPECT_EQ(audio.effectSounds().at("drafts"), nullptr);
  EXPECT_EQ(audio.musicSounds().at("broken"), nullptr);
  // One announcement each for readme, drafts and broken.
  EXPECT_EQ(lines().size(), 3u);
  // Playing, looping or stopping a null entry must leave the library usable, and a null music is
  // never made the playing one.
  audio.SFX_player_loop("readme", true);
  audio.SFX_player("readme");
  audio.SFX_player_stop("drafts");
  audio.music_player("broken");
  EXPECT_EQ(audio.playingMusic(), nullptr);
}

TEST_F(AudioTest, MissingDirectoriesGiveAnEmptyLibrary)
{
  // Directories that do not exist neither throw nor announce anything.
  Audio audio(root / "no-music", root / "no-effects", announced);
  EXPECT_TRUE(audio.effectSounds().empty());
  EXPECT_TRUE(audio.musicSounds().empty());
  EXPECT_EQ(announced.str(), "");
  audio.SFX_player("button");
  audio.music_player("og");
  EXPECT_EQ(audio.playingMusic(), nullptr);
}

// Past the bound, only names the game never plays are left out, wherever the file system
// lists the game's own, and the files left out are named on standard error.
TEST_F(AudioTest, CrowdedDirectoriesKeepEverySoundTheGamePlays)
{
  const std::size_t musicOthers = 5;
  // Together with the five music extras, this gives 35 unplayed files more than the bound allows.
  const std::size_t effectOthers = Audio::maxOtherSounds + 30;
  for (std::size_t i = 0; i < musicOthers; ++i)
    std::ofstream(music / ("track" + std::to_string(i) + ".txt")) << i;
  for (std::size_t i = 0; i < effectOthers; ++i)
    std::ofstream(effects / ("note" + std::to_string(i) + ".txt")) << i;
  // The game's own effects are written after the clutter, so they may be listed last.
  for (std::string_view name : Audio::playedEffects)
    writeTone(effects / (std::string(name) + ".wav"), 0.01);
  writeTone(music / "og.ogg", 0.01);

  testing::internal::CaptureStderr();
  Audio audio = load();
  const std::string errors = testing::internal::GetCapturedStderr();
  for (std::string_view name : Audio::playedEffects)
  {
    ASSERT_EQ(audio.effectSounds().count(std::string(name)), 1u) << name;
    EXPECT_NE(audio.effectSounds().at(std::string(name)), nullptr) << name;
  }
  ASSERT_EQ(audio.musicSounds().count("og"), 1u);
  EXPECT_NE(audio.musicSounds().at("og"), nullptr);
  // Kept sounds are the bound's worth of other files, every played effect and the fallback music
  // "og".
  const std::size_t filed = Audio::maxOtherSounds + Audio::playedEffects.size() + 1;
  EXPECT_EQ(audio.effectSounds().size() + audio.musicSounds().size(), filed);
  EXPECT_EQ(lines().size(), filed);

  // Here 5 + (maxOtherSounds + 30) - maxOtherSounds = 35 files are left out.
  const std::size_t left = musicOthers + effectOthers - Audio::maxOtherSounds;
  // The message must begin with the count and the effects directory and then quote a left-out name
  // starting with "note".
  const std::string start = "audio: " + std::to_string(left) + " files of " + effects.string() +
                            " not loaded, past 200 sounds besides the game's own: \"note";
  EXPECT_EQ(errors.rfind(start, 0), 0u) << errors;
  // With 35 left out, the tail reads " and 25 more", so exactly ten names are quoted before it.
  const std::string end = " and " + std::to_string(left - 10) + " more\n";
  ASSERT_GE(errors.size(), end.size());
  EXPECT_EQ(errors.substr(errors.size() - end.size()), end) << errors;
  // The whole report is a single line.
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
}

// ---------------------------------------------------------------- effects

TEST_F(AudioTest, UnknownNamesDoNothing)
{
  writeTone(effects / "button.wav", 0.5);
  Audio audio = load();
  // Lookup is exact: a different case or a leading space names no sound.
  audio.SFX_player_loop("Button", true);
  audio.SFX_player("Button");
  audio.SFX_player(" button");
  audio.SFX_player_stop("nothing");
  EXPECT_EQ(status(audio, "button"), BSS_STOPPED);
  audio.SFX_player("button");
  EXPECT_EQ(status(audio, "button"), BSS_PLAYING);
  audio.SFX_player_stop("button");
  EXPECT_EQ(status(audio, "button"), BSS_STOPPED);
}

// A looped effect keeps playing over several of its lengths until stopped; the same effect
// played once ends by itself. How far the mixer has got is told by a witness five times as
// long, played once just after the looped effect: an effect that did not loop ends first.
TEST_F(AudioTest, LoopedEffectPlaysUntilStopped)
{
  // The witness, button, lasts 0.2 s, five times the 0.04 s effect.
  writeTone(effects / "shipMove.wav", 0.04);
  writeTone(effects / "button.wav", 0.2);
  Audio audio = load();

  audio.SFX_player_loop("shipMove", true);
  audio.SFX_player("shipMove");
  audio.SFX_player("button");
  ASSERT_TRUE(orb::test::playsOut(audio.effectSounds().at("button")));
  EXPECT_EQ(status(audio, "shipMove"), BSS_PLAYING) << "the looped effect ended by itself";
  audio.SFX_player_stop("shipMove");
  EXPECT_EQ(status(audio, "shipMove"), BSS_STOPPED);

  // With the loop flag cleared, the same file ends on its own, so the flag alone made the
  // difference above.
  audio.SFX_player_loop("shipMove", false);
  audio.SFX_player("shipMove");
  EXPECT_TRUE(orb::test::playsOut(audio.effectSounds().at("shipMove")))
      << "the effect played once never ended";
}

// The music effect goes with the musics; every other effect with the effects; a volume out of
// range is brought into it.
TEST_F(AudioTest, VolumesGoToMusicsAndEffectsApart)
{
  writeTone(music / "calm.wav", 0.2);
  writeTone(effects / "button.wav", 0.2);
  // This file lies among the effects, yet its volume must follow the music volume.
  writeTone(effects / (std::string(Audio::musicEffect) + ".wav"), 0.2);
  Audio audio = load();
  const auto volume = [&](const t_bunny_sound *sound) { return bunny_sound_get_volume(sound); };
  const t_bunny_sound *calm = audio.musicSounds().at("calm");
  const t_bunny_sound *button = audio.effectSounds().at("button");
  const t_bunny_sound *score = audio.effectSounds().at(std::string(Audio::musicEffect));
  // Before any setVolumes call, a sound reads 100.
  EXPECT_DOUBLE_EQ(volume(button), 100.0) << "untouched sounds play at their recorded level";
  struct Case
  {
    double music, effects, expectedMusic, expectedEffects;
  };
  // The last case shows clamping: 250 becomes 100 and -5 becomes 0.
  for (Case c : {Case{30, 70, 30, 70}, Case{0, 100, 0, 100}, Case{250, -5, 100, 0}})
  {
    audio.setVolumes(c.music, c.effects);
    EXPECT_NEAR(volume(calm), c.expectedMusic, 0.01) << c.music;
    EXPECT_NEAR(volume(score), c.expectedMusic, 0.01) << c.music;
    EXPECT_NEAR(volume(button), c.expectedEffects, 0.01) << c.effects;
  }
}

// ---------------------------------------------------------------- music

TEST_F(AudioTest, SecondMusicStopsTheFirst)
{
  writeTone(music / "calm.wav", 0.5);
  writeTone(music / "battle.wav", 0.5);
  Audio audio = load();
  const t_bunny_music *calm = audio.musicSounds().at("calm");
  const t_bunny_music *battle = audio.musicSounds().at("battle");

  audio.music_player("calm");
  EXPECT_EQ(audio.playingMusic(), calm);
  EXPECT_EQ(bunny_sound_status(calm), BSS_PLAYING);
  // Starting a second music must stop the first and make the new one the playing one.
  audio.music_player("battle");
  EXPECT_EQ(audio.playingMusic(), battle);
  EXPECT_EQ(bunny_sound_status(calm), BSS_STOPPED);
  EXPECT_EQ(bunny_sound_status(battle), BSS_PLAYING);
  audio.stop_music();
  EXPECT_EQ(audio.playingMusic(), nullptr);
  EXPECT_EQ(bunny_sound_status(battle), BSS_STOPPED);
}

// The fallback is the file "og.ogg", which is filed under its stem "og".
TEST_F(AudioTest, MusicFallback)
{
  struct Case
  {
    const char *what;
    std::vector<const char *> files;
    const char *asked;
    const char *expected; // null: no music afterwards
  };
  // Each case asks for "theme" first and then for asked. Where "theme" is missing, that first
  // request already falls back to "og" or to none.
  const Case cases[] = {
      {"named music", {"og.ogg", "theme.wav"}, "theme", "theme"},
      {"unknown name falls back", {"og.ogg", "theme.wav"}, "missing", "og"},
      {"unloadable music falls back", {"og.ogg", "broken.txt"}, "broken", "og"},
      {"no fallback", {"theme.wav"}, "missing", nullptr},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    // The music directory is rebuilt for each case, and a new library is loaded from it.
    fs::remove_all(music);
    fs::create_directories(music);
    for (const char *file : c.files)
    {
      if (fs::path(file).extension() == ".txt")
        std::ofstream(music / file) << "not music";
      else
        writeTone(music / file, 0.2);
    }
    Audio audio = load();
    audio.music_player("theme");
    const t_bunny_music *before = audio.playingMusic();
    audio.music_player(c.asked);
    if (c.expected == nullptr)
      EXPECT_EQ(audio.playingMusic(), nullptr);
    else
    {
      ASSERT_NE(audio.playingMusic(), nullptr);
      EXPECT_EQ(audio.playingMusic(), audio.musicSounds().at(c.expected));
      EXPECT_EQ(bunny_sound_status(audio.playingMusic()), BSS_PLAYING);
    }
    // A music that was replaced or dropped must have stopped; when the same music is asked for
    // again, nothing is checked.
    if (before != nullptr && before != audio.playingMusic())
    {
      EXPECT_EQ(bunny_sound_status(before), BSS_STOPPED);
    }
  }
}

} // namespace
