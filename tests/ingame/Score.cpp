// Points: destructions build a combo that deliveries do not break.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "ingame/Score.hpp"

namespace orb
{
namespace
{

// Each event worth 30 or 50 raises the combo and earns its value plus 10 times the new combo, so
// 30, 30, 30 gives 40 + 50 + 60. A 400 is added and a 200 is subtracted without touching the
// combo. A 7 counts as itself and starts no combo.
TEST(Score, Sequences)
{
  struct Case
  {
    std::vector<int> events;
    int points;
    int combo;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{30, 30, 30}, 40 + 50 + 60, 3},
      {{30, 400, 30, 200, 30}, 40 + 400 + 50 - 200 + 60, 3},
      {{50, 30}, 60 + 50, 2},
      {{200, 200}, -400, 0},
      {{30, 30, 30, 30, 400}, 40 + 50 + 60 + 70 + 400, 4},
      {{7}, 7, 0},
  };
  for (const Case &c : cases)
  {
    Score score;
    for (int e : c.events)
      score.scoring(e);
    EXPECT_EQ(score.points, c.points);
    EXPECT_EQ(score.combo, c.combo);
  }
}

// Near either limit of int the total stops at INT_MAX or INT_MIN instead of wrapping around.
TEST(Score, SaturatesInsteadOfWrapping)
{
  Score score;
  score.points = INT_MAX - 10;
  score.scoring(400);
  EXPECT_EQ(score.points, INT_MAX);
  score.points = INT_MIN + 10;
  score.scoring(200);
  EXPECT_EQ(score.points, INT_MIN);
}

} // namespace
} // namespace orb
