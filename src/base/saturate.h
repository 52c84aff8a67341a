// Conversions that saturate instead of overflowing: values, damage and energy come from data
// files and impacts of any size, and an int must never wrap or take an undefined value from
// them. Shared by the configuration library and the game.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace orb
{

// The int nearest to v when v lies outside the int range, v truncated toward zero otherwise;
// NaN gives 0.
inline int saturateToInt(double v)
{
  if (std::isnan(v))
    return 0;
  if (v >= static_cast<double>(std::numeric_limits<int>::max()))
    return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min()))
    return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

inline int saturateToInt(std::int64_t v)
{
  if (v > std::numeric_limits<int>::max())
    return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min())
    return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

} // namespace orb
