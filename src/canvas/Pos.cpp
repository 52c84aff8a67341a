#include "canvas/Pos.hpp"

#include <limits>

namespace orb
{

int Pos::isInRange(Pos other, int reachX, int reachY) const
{
  // 64-bit throughout: the difference of two far-apart positions, and its square, do not fit
  // in 32 bits.
  std::int64_t dx = std::int64_t(other.x) - x;
  std::int64_t dy = std::int64_t(other.y) - y;
  if (dx < -std::int64_t(reachX) || dx > reachX || dy < -std::int64_t(reachY) || dy > reachY)
    return -1;
  std::int64_t squared = dx * dx + dy * dy;
  return squared > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max()
                                                   : static_cast<int>(squared);
}

} // namespace orb
