/*
 * Turns the program's arguments into Options and rejects the whole line at the first argument it
 * does not take. Seed and autoplay values are parsed by number, which accepts plain decimal digits
 * only.
 */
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
  // The leading-digit test rejects empty text, blanks and signs. from_chars must then reach the
  // end and stay in range, so "007" gives 7 and "12x" fails.
  if (text.empty() || text.front() < '0' || text.front() > '9')
    return std::nullopt;
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

// The value of "--name=VALUE" in `arg`, or empty when `arg` is not of that form.
std::optional<std::string_view> attached(std::string_view arg, std::string_view name)
{
  // "--seedling" is not "--seed" with a value, and "--seed=" yields an empty value that number
  // rejects.
  if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=')
    return arg.substr(name.size() + 1);
  return std::nullopt;
}

} // namespace

std::optional<Options> optionsFromCommandLine(int argc, const char *const *argv,
                                              unsigned int timeSeed)
{
  constexpr std::string_view seedOption = "--seed";
  constexpr std::string_view autoplayOption = "--autoplay";
  Options options;
  bool seedGiven = false;

  options.seed = timeSeed;
  for (int i = 1; i < argc; ++i)
  {
    const std::string_view arg = argv[i];
    std::optional<unsigned int> value;
    if (arg == seedOption || attached(arg, seedOption))
    {
      if (seedGiven)
        return std::nullopt;
      // The separate form consumes the next argument; at the end of the line there is none, and
      // the command line fails.
      if (arg == seedOption)
        value = ++i < argc ? number(argv[i]) : std::nullopt;
      else
        value = number(*attached(arg, seedOption));
      if (!value)
        return std::nullopt;
      options.seed = *value;
      seedGiven = true;
    }
    else if (arg == autoplayOption || attached(arg, autoplayOption))
    {
      if (options.autoplay)
        return std::nullopt;
      if (arg != autoplayOption)
      {
        value = number(*attached(arg, autoplayOption));
        // Minutes of 0 are rejected, while the bare form leaves autoplayMinutes at 0, so games are
        // not cut short.
        if (!value || *value == 0)
          return std::nullopt;
        options.autoplayMinutes = *value;
      }
      options.autoplay = true;
    }
    else
      return std::nullopt;
  }
  return options;
}

} // namespace orb
