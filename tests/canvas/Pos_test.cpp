/*
 * Checks Pos::isInRange, which gives the squared distance between two points when each axis
 * difference is within its reach and -1 otherwise, along with the constructors of Pos and AcuPos.
 */
#include <climits>

#include <gtest/gtest.h>

#include "canvas/Pos.hpp"

namespace
{

struct RangeCase
{
  orb::Pos from;
  orb::Pos other;
  int reachX;
  int reachY;
  int expected;
};

TEST(Pos, IsInRange)
{
  // From (10, 10) to (13, 14) the differences 3 and 4 fit a reach of 3 by 4 and give 9 + 16 = 25;
  // the result saturates at INT_MAX, as 46341 squared passes it while 46340 squared fits.
  const RangeCase cases[] = {
      {{10, 10}, {13, 14}, 3, 4, 25},
      {{10, 10}, {13, 14}, 2, 4, -1},
      {{10, 10}, {13, 14}, 3, 3, -1},
      {{10, 10}, {7, 6}, 3, 4, 25}, // the box is symmetric
      {{10, 10}, {7, 6}, 3, 3, -1},
      {{0, 0}, {0, 0}, 0, 0, 0},
      {{5, 5}, {5, 6}, 0, 1, 1},
      // Far apart: neither the difference nor its square may overflow.
      {{INT_MIN, 0}, {INT_MAX, 0}, INT_MAX, INT_MAX, -1},
      {{-60000, 0}, {60000, 0}, INT_MAX, INT_MAX, INT_MAX},
      {{0, 0}, {46341, 0}, INT_MAX, 0, INT_MAX},
      {{0, 0}, {46340, 0}, INT_MAX, 0, 46340 * 46340},
  };
  for (const RangeCase &c : cases)
    EXPECT_EQ(c.from.isInRange(c.other, c.reachX, c.reachY), c.expected)
        << "(" << c.from.x << ", " << c.from.y << ") to (" << c.other.x << ", " << c.other.y
        << ") reach " << c.reachX << ", " << c.reachY;
}

TEST(Pos, Constructors)
{
  s_bunny_position kit{-3, 7};
  orb::Pos fromKit(kit);
  EXPECT_EQ(fromKit.x, -3);
  EXPECT_EQ(fromKit.y, 7);
  orb::Pos same(4);
  EXPECT_EQ(same.x, 4);
  EXPECT_EQ(same.y, 4);
  orb::AcuPos two{1.5, 2.5};
  EXPECT_EQ(two.z, 0.0);
}

} // namespace
