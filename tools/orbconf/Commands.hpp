// The commands of orbconf that live in files of their own; each takes the arguments after its
// word and answers the exit status: 0 fine, 1 a problem found, 2 bad usage.
#pragma once

#include <vector>

namespace orbconf
{

inline constexpr int kUsage = 2;

// check --game [DIR]
int checkGame(const std::vector<const char *> &args);

// set FILE PATH VALUE, set --delete FILE PATH
int set(const std::vector<const char *> &args);

// convert FILE --to FORMAT
int convert(const std::vector<const char *> &args);

} // namespace orbconf
