// The command line of orb: "--seed N" to replay the world of an earlier game, "--autoplay" to
// let the scripted player fly.
#pragma once

#include <optional>

namespace orb
{

// What orb writes on standard error, with exit status 2, for a command line it does not take.
inline constexpr const char *usageLine =
    "usage: orb [--seed N] [--autoplay[=MINUTES]]  (N from 0 to 4294967295)";

struct Options
{
  // The seed of the world generator.
  unsigned int seed = 0;
  // The scripted player plays: it starts a game from the menu, flies it, and starts the next
  // one when the game is over.
  bool autoplay = false;
  // Above 0, each game it plays ends after this many minutes: the pilot then dives into the
  // target planet.
  unsigned int autoplayMinutes = 0;
};

// The options of a command line: "--seed N" (or "--seed=N", a whole decimal number that fits in
// 32 unsigned bits; `timeSeed` without it) and "--autoplay" or "--autoplay=MINUTES", each at
// most once, in any order. Empty for anything else.
std::optional<Options> optionsFromCommandLine(int argc, const char *const *argv,
                                              unsigned int timeSeed);

} // namespace orb
