#include "ui/Dump.hpp"

#include <cstdio>

namespace orb
{

std::string dumpDouble(double value)
{
  // "%f" of the largest double needs 316 bytes; measure first instead of guessing a size.
  int length = std::snprintf(nullptr, 0, "%f", value);
  std::string text(static_cast<std::size_t>(length), '\0');
  std::snprintf(text.data(), text.size() + 1, "%f", value);
  return text;
}

} // namespace orb
