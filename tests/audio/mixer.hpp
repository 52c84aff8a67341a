// mixer.hpp: waiting on the sound mixer instead of the clock. The mixer runs on a thread of its
// own and falls behind on a loaded machine; how far it has got shows in sounds that end.
#pragma once

#include <chrono>
#include <thread>

#include "kit/sound.h"

namespace orb::test
{

// Waits for a sound played once to stop by itself. False when it still plays after a minute,
// which the short tones of the tests never take however loaded the machine.
inline bool playsOut(const t_bunny_sound *sound)
{
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (bunny_sound_status(sound) == BSS_PLAYING)
  {
    if (std::chrono::steady_clock::now() > deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

} // namespace orb::test
