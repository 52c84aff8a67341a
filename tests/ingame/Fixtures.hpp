// A world built from the game's own data files, with the sounds under the test's control. Nothing here needs a display.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "audio/Audio.hpp"
#include "canvas/Bpixelarray.hpp"
#include "ingame/InGame.hpp"
#include "ingame/Score.hpp"
#include "objects/Proj.hpp"
#include "objects/Ship.hpp"
#include "objects/Weapon.hpp"
#include "ui/ButonManager.hpp"
#include "../objects/Fixtures.hpp"

namespace orb::test
{

// One sound library for the suite: loading every file again for each test would dominate.
inline std::shared_ptr<Audio> sharedAudio()
{
  static const std::shared_ptr<Audio> audio = []
  {
    std::shared_ptr<Audio> loaded;
    captureStdout([&] { loaded = std::make_shared<Audio>(); });
    return loaded;
  }();
  return audio;
}

inline void silence(Audio &audio)
{
  for (const auto &[name, sound] : audio.effectSounds())
    bunny_sound_stop(sound);
}

// The effects playing now.
inline std::set<std::string> playing(const Audio &audio)
{
  std::set<std::string> names;
  for (const auto &[name, sound] : audio.effectSounds())
    if (bunny_sound_status(sound) == BSS_PLAYING)
      names.insert(name);
  return names;
}

// The thruster that pushes along the heading, alone.
inline constexpr HeldKeys ahead{.thrustAhead = true};

inline std::unique_ptr<InGame> buildWorld(unsigned seed, std::shared_ptr<Audio> audio)
{
  std::unique_ptr<InGame> world;
  std::srand(seed);
  captureStdout([&] { world = std::make_unique<InGame>(std::move(audio)); });
  return world;
}

class WorldTest : public testing::Test
{
 protected:
  void SetUp() override
  {
    world = buildWorld(1, audio);
    silence(*audio);
  }
  void TearDown() override { silence(*audio); }

  // Only the ship is left, at rest at the origin with its active radar off: a bench for one
  // experiment at a time.
  void emptyWorld()
  {
    world->objects.clear();
    world->projectiles.clear();
    world->ship->radarAccuracy = -1;
  }

  std::shared_ptr<Obj> place(const ObjConf &conf, double x, double y)
  {
    auto obj = std::make_shared<Obj>(conf, 1000 + static_cast<int>(world->objects.size()));
    obj->position = {x, y, 0};
    world->objects.push_back(obj);
    return obj;
  }

  // Runs whole ticks with these keys held; returns what they printed.
  std::string ticks(int n, const HeldKeys &keys = {})
  {
    return captureStdout(
        [&]
        {
          for (int i = 0; i < n; ++i)
            world->loop(keys);
        });
  }

  // What an action played.
  template <class F>
  std::set<std::string> sounds(F &&f)
  {
    silence(*audio);
    f();
    return playing(*audio);
  }

  std::shared_ptr<Audio> audio = sharedAudio();
  std::unique_ptr<InGame> world;
};

} // namespace orb::test
