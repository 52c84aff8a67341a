#include "shell/CommandLine.hpp"

#include <charconv>
#include <string_view>

namespace orb
{

namespace
{

// Digits only: no sign, no blanks, no base prefix, and no value beyond 32 bits.
std::optional<unsigned int> number(std::string_view text)
{
  unsigned int value = 0;
  const char *end = text.data() + text.size();
  if (text.empty() || text.front() < '0' || text.front() > '9')
    return std::nullopt;
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

} // namespace

std::optional<unsigned int> seedFromCommandLine(int argc, const char *const *argv,
                                                unsigned int timeSeed)
{
  if (argc <= 1)
    return timeSeed;
  std::string_view first = argv[1];
  constexpr std::string_view option = "--seed";
  if (argc == 3 && first == option)
    return number(argv[2]);
  if (argc == 2 && first.size() > option.size() && first.starts_with(option) &&
      first[option.size()] == '=')
    return number(first.substr(option.size() + 1));
  return std::nullopt;
}

} // namespace orb
