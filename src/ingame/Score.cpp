#include "ingame/Score.hpp"

#include <cstdint>

#include "base/saturate.h"

namespace orb
{

void Score::scoring(int score_index)
{
  // Summed in 64 bits and saturated, so no length of game can make the counters wrap.
  if (score_index == destroyed || score_index == destroyedBig)
  {
    combo = saturateToInt(static_cast<std::int64_t>(combo) + 1);
    points = saturateToInt(static_cast<std::int64_t>(points) + score_index +
                           10 * static_cast<std::int64_t>(combo));
  }
  else if (score_index == missedDelivery)
    points = saturateToInt(static_cast<std::int64_t>(points) - missedDelivery);
  else
    points = saturateToInt(static_cast<std::int64_t>(points) + score_index);
}

} // namespace orb
