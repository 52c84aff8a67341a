// The game's own sound set under res/audio: complete, loadable, levelled and seamless.

#include "audio/Audio.hpp"
#include "wav.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace
{

const fs::path audioRoot = fs::path(ORB_SOURCE_DIR) / "res" / "audio";

// The stems the load and loudness tests expect to find under effects, each matched by a .wav file
// there.
const char *const played[] = {
    "BigKaboom",    "airRelease", "button",     "commandRoom",        "deliver",
    "deliveryGood", "explosion",  "shipMove",   "tolvane space boss", "sonar",
    "startGame",    "tankShot",   "turretRoom", "turretTurn"};
const char *const looped[] = {"commandRoom", "turretRoom", "tolvane space boss", "shipMove",
                              "turretTurn"};

orb::test::Pcm effect(const std::string &name)
{
  const auto pcm = orb::test::readWav(audioRoot / "effects" / (name + ".wav"));
  // At least two samples are required so that the seam test has a distinct first and last sample
  // and at least one inner step.
  if (!pcm || pcm->samples.size() < 2)
    throw std::runtime_error(name + ".wav is not a 16-bit mono PCM sound");
  return *pcm;
}

TEST(SoundSet, EveryPlayedNameLoadsFromTheGameDirectories)
{
  // The Audio constructor announces each load on standard output, and the announcements are
  // checked below.
  testing::internal::CaptureStdout();
  orb::Audio audio;
  const std::string announced = testing::internal::GetCapturedStdout();
  for (const char *name : played)
  {
    SCOPED_TRACE(name);
    ASSERT_EQ(audio.effectSounds().count(name), 1u);
    EXPECT_NE(audio.effectSounds().at(name), nullptr);
    EXPECT_NE(announced.find("audio construct load audio \"" + std::string(name) + "\"\n"),
              std::string::npos);
  }
  EXPECT_NE(announced.find("audio construct load music \"og\"\n"), std::string::npos);
  // A name with no music of its own must fall back to "og".
  audio.music_player("the game plays no music of its own");
  ASSERT_NE(audio.playingMusic(), nullptr);
  EXPECT_EQ(audio.playingMusic(), audio.musicSounds().at("og"));
  audio.stop_music();
}

TEST(SoundSet, NoClippingAndEvenLoudness)
{
  std::map<std::string, double> rmsDb;
  for (const char *name : played)
  {
    SCOPED_TRACE(name);
    const orb::test::Pcm pcm = effect(name);
    double energy = 0.0;
    int peak = 0;
    for (std::int16_t s : pcm.samples)
    {
      // Squares are summed in double because summing int16 squares as int would overflow on any
      // sound of some length.
      energy += double(s) * s;
      peak = std::max(peak, std::abs(int(s)));
    }
    // A sample of either -32768 or 32767 fails this test.
    EXPECT_LT(peak, 32767) << "reaches full scale";
    // RMS level relative to full scale; a constant amplitude of 16384 gives about -6.02 dB.
    rmsDb[name] = 10.0 * std::log10(energy / pcm.samples.size() / (32768.0 * 32768.0));
  }
  const auto [quietest, loudest] = std::minmax_element(
      rmsDb.begin(), rmsDb.end(), [](auto &a, auto &b) { return a.second < b.second; });
  EXPECT_LE(loudest->second - quietest->second, 6.0)
      << loudest->first << " " << loudest->second << " dB against " << quietest->first << " "
      << quietest->second << " dB";
}

// Looping wraps the last sample onto the first: that step must look like any other.
TEST(SoundSet, LoopSeamsAreNoLargerThanInnerSteps)
{
  for (const char *name : looped)
  {
    SCOPED_TRACE(name);
    const auto &x = effect(name).samples;
    int inner = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
      inner = std::max(inner, std::abs(x[i] - x[i - 1]));
    // The seam from the last sample back to the first may be no larger than the biggest step
    // inside the sound.
    EXPECT_LE(std::abs(x.front() - x.back()), inner);
  }
}

TEST(SoundSet, StaysUnderFiveMegabytes)
{
  std::uintmax_t total = 0;
  for (const auto &entry : fs::recursive_directory_iterator(audioRoot))
    if (entry.is_regular_file())
      total += entry.file_size();
  // Counts every regular file under the audio root, subdirectories included.
  EXPECT_LT(total, 5'000'000u);
}

} // namespace
