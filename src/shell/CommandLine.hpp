// The command line of orb: nothing, or "--seed N" to replay the world of an earlier game.
#pragma once

#include <optional>

namespace orb
{

// What orb writes on standard error, with exit status 2, for a command line it does not take.
inline constexpr const char *usageLine = "usage: orb [--seed N]  (N from 0 to 4294967295)";

// The seed of the world: N of "--seed N" (or "--seed=N"), a whole decimal number that fits in
// 32 unsigned bits, or `timeSeed` when there are no arguments. Empty for anything else.
std::optional<unsigned int> seedFromCommandLine(int argc, const char *const *argv,
                                                unsigned int timeSeed);

} // namespace orb
