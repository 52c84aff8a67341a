// The kit's sounds: loading failures, status and length, and the choice of OpenAL backend.

#include "kit/sound.h"
#include "mixer.hpp"
#include "wav.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace
{

// Gives each test a directory of its own, named after the running test and the process id, so
// concurrent runs do not share files; everything under it goes when the object is destroyed.
class TempDir
{
 public:
  TempDir()
  {
    // current_test_info is set only while a test runs, so a TempDir must be built inside a test
    // body.
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    path = fs::temp_directory_path() /
           (std::string("orb-sound-") + info->name() + "-" + std::to_string(::getpid()));
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  fs::path path;
};

// ---------------------------------------------------------------- loading

TEST(SoundLoad, FailuresAreNullWithTheReason)
{
  TempDir dir;
  // Readable text with no sound header, which both loaders must refuse with EINVAL.
  std::ofstream(dir.path / "notes.txt") << "not a sound at all\n";
  // A directory whose name ends in .wav, so the name alone cannot pass it; opening it must give
  // EISDIR.
  fs::create_directory(dir.path / "folder.wav");
  struct Case
  {
    const char *what;
    std::optional<fs::path> file;
    int error;
  };
  const Case cases[] = {
      {"missing file", dir.path / "missing.wav", ENOENT},
      {"directory", dir.path / "folder.wav", EISDIR},
      {"text file", dir.path / "notes.txt", EINVAL},
      {"no path", std::nullopt, EINVAL},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    const char *file = c.file ? c.file->c_str() : nullptr;
    // Reset before every call, so an errno left by the previous loader cannot satisfy the check;
    // music and effect must report the same reason.
    errno = 0;
    EXPECT_EQ(bunny_load_effect(file), nullptr);
    EXPECT_EQ(errno, c.error);
    errno = 0;
    EXPECT_EQ(bunny_load_music(file), nullptr);
    EXPECT_EQ(errno, c.error);
  }
}

TEST(SoundLoad, EffectLongerThanTheLimitIsRefused)
{
  TempDir dir;
  const fs::path big = dir.path / "long.wav";
  const auto count = static_cast<std::uint32_t>(BUNNY_MAX_EFFECT_SAMPLES + 1);
  {
    // The stream closes at the end of this block, so the header is on disk before file_size reads
    // it.
    std::ofstream out(big, std::ios::binary);
    orb::test::writeWavHeader(out, 44100, count);
  }
  // A sparse file: silence that costs no disk.
  fs::resize_file(big, fs::file_size(big) + 2 * std::uintmax_t{count});
  // The header is 44 bytes and each 16-bit sample takes 2, so after the resize the file holds
  // exactly the data the header announces and only the length is at fault.
  errno = 0;
  EXPECT_EQ(bunny_load_effect(big.c_str()), nullptr);
  EXPECT_EQ(errno, EFBIG);
}

TEST(SoundLoad, LengthAndStatusOfBothKinds)
{
  TempDir dir;
  // At the default 8000 Hz, 0.25 s rounds to 2000 samples, and 2000 / 8000 gives back the 0.25 s
  // checked below.
  orb::test::writeTone(dir.path / "tone.wav", 0.25);
  t_bunny_sound *sounds[] = {bunny_load_music((dir.path / "tone.wav").c_str()),
                             bunny_load_effect((dir.path / "tone.wav").c_str())};
  for (t_bunny_sound *sound : sounds)
  {
    ASSERT_NE(sound, nullptr);
    EXPECT_NEAR(bunny_sound_duration(sound), 0.25, 1e-3);
    EXPECT_EQ(bunny_sound_status(sound), BSS_STOPPED);
    // Looping keeps the sound from ending by itself between play and the status check, however
    // slow the machine.
    bunny_sound_loop(sound, true);
    bunny_sound_play(sound);
    EXPECT_EQ(bunny_sound_status(sound), BSS_PLAYING);
    bunny_sound_stop(sound);
    EXPECT_EQ(bunny_sound_status(sound), BSS_STOPPED);
    bunny_delete_sound(sound);
  }
}

TEST(SoundLoad, NullSoundIsIgnored)
{
  // Every call must accept a null sound without effect; a null sound reads as stopped with a
  // length of zero.
  bunny_sound_loop(nullptr, true);
  bunny_sound_play(nullptr);
  bunny_sound_stop(nullptr);
  bunny_delete_sound(nullptr);
  EXPECT_EQ(bunny_sound_status(nullptr), BSS_STOPPED);
  EXPECT_EQ(bunny_sound_duration(nullptr), 0.0);
}

// Without a sound card OpenAL's default backends used to flood standard error from the
// mixing thread while a music played; whatever the machine, playing must stay quiet. The
// effect playing out shows that the mixer ran over its whole length, the music looping.
TEST(SoundLoad, PlayingWritesNothingOnStandardError)
{
  TempDir dir;
  // The music is the shorter tone: only its looping can keep it playing until the longer effect
  // has run out.
  orb::test::writeTone(dir.path / "tone.wav", 0.05);
  orb::test::writeTone(dir.path / "long.wav", 0.25);
  testing::internal::CaptureStderr();
  t_bunny_music *music = bunny_load_music((dir.path / "tone.wav").c_str());
  t_bunny_effect *effect = bunny_load_effect((dir.path / "long.wav").c_str());
  bunny_sound_loop(music, true);
  bunny_sound_play(music);
  bunny_sound_play(effect);
  const bool ended = orb::test::playsOut(effect);
  const bool looping = bunny_sound_status(music) == BSS_PLAYING;
  // The sounds are deleted while capture still runs, so teardown output counts too; the results
  // kept in ended and looping are checked after.
  bunny_delete_sound(music);
  bunny_delete_sound(effect);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(ended) << "the effect never played out";
  EXPECT_TRUE(looping) << "the music stopped while the effect played";
}

// ---------------------------------------------------------------- backend choice

TEST(SoundBackend, CardListings)
{
  // A line counts as a card only when an index of one or more digits is followed by a bracketed
  // name; continuation lines, the banner, an empty listing, a lone index or a name without index
  // mean no card.
  struct Case
  {
    const char *listing;
    bool card;
  };
  const Case cases[] = {
      {" 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
       "                      HDA Intel PCH at 0xf7f10000 irq 33\n",
       true},
      {"--- no soundcards ---\n", false},
      {"", false},
      {" 0 [NVidia         ]: HDA-Intel - HDA NVidia\n 1 [Headset        ]: USB-Audio\n", true},
      {"12 [Loopback       ]: Loopback - Loopback", true},
      {"   HDA Intel PCH at 0xf7f10000 irq 33\n", false},
      {"0 x\n 7\n [PCH]\n", false},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.listing);
    EXPECT_EQ(orb::kit::soundCardListed(c.listing), c.card);
  }
}

// Saves the variables the backend choice reads and puts them back afterwards.
class Environment
{
 public:
  // Variables unset here stay empty optionals, so the destructor unsets them again; one set to an
  // empty string is restored as set.
  Environment()
  {
    for (auto &[name, value] : saved)
      if (const char *v = std::getenv(name))
        value = v;
  }
  ~Environment()
  {
    for (auto &[name, value] : saved)
      value ? setenv(name, value->c_str(), 1) : unsetenv(name);
  }
  static void set(const char *name, const char *value)
  {
    value ? setenv(name, value, 1) : unsetenv(name);
  }

 private:
  std::pair<const char *, std::optional<std::string>> saved[3] = {
      {"ALSOFT_DRIVERS", {}}, {"PULSE_SERVER", {}}, {"XDG_RUNTIME_DIR", {}}};
};

// ALSOFT_DRIVERS must become null only with no card listed or no listing file, no PULSE_SERVER and
// no pulse/native under XDG_RUNTIME_DIR; a value the user set, even empty, is left alone.
TEST(SoundBackend, NullBackendOnlyWhenNothingCanPlay)
{
  TempDir dir;
  const fs::path withCard = dir.path / "cards-one";
  const fs::path noCard = dir.path / "cards-none";
  std::ofstream(withCard) << " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n";
  std::ofstream(noCard) << "--- no soundcards ---\n";
  const fs::path runtime = dir.path / "runtime";
  fs::create_directories(runtime / "pulse");
  // A one-byte file where the sound server socket would be; its presence alone must keep the
  // variable unset.
  std::ofstream(runtime / "pulse" / "native").put('\0');
  const fs::path emptyRuntime = dir.path / "empty-runtime";
  fs::create_directories(emptyRuntime);

  struct Case
  {
    const char *what;
    fs::path cards;
    const char *userDrivers;
    const char *pulseServer;
    fs::path runtimeDir;
    const char *expected;
  };
  const Case cases[] = {
      {"no card", noCard, nullptr, nullptr, emptyRuntime, "null"},
      {"no listing at all", dir.path / "absent", nullptr, nullptr, emptyRuntime, "null"},
      {"a card", withCard, nullptr, nullptr, emptyRuntime, nullptr},
      {"user's choice kept", noCard, "alsa", nullptr, emptyRuntime, "alsa"},
      {"user's empty choice kept", noCard, "", nullptr, emptyRuntime, ""},
      {"sound server named", noCard, nullptr, "tcp:studio", emptyRuntime, nullptr},
      {"sound server socket", noCard, nullptr, nullptr, runtime, nullptr},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.what);
    // Built per case, so its destructor restores the real variables at the end of each iteration,
    // also when an ASSERT leaves the test early.
    Environment keep;
    Environment::set("ALSOFT_DRIVERS", c.userDrivers);
    Environment::set("PULSE_SERVER", c.pulseServer);
    Environment::set("XDG_RUNTIME_DIR", c.runtimeDir.c_str());
    orb::kit::chooseAudioBackend(c.cards);
    const char *drivers = std::getenv("ALSOFT_DRIVERS");
    if (c.expected == nullptr)
      EXPECT_EQ(drivers, nullptr);
    else
    {
      // ASSERT rather than EXPECT, so EXPECT_STREQ is never handed a null pointer.
      ASSERT_NE(drivers, nullptr);
      EXPECT_STREQ(drivers, c.expected);
    }
  }
}

} // namespace
