// Where a node was written: the reader stamps every node it makes or writes again with the
// line and an index into one table of file names, so that a tree can answer "which file,
// which line" without any node carrying a name of its own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orb::config
{

// Index 0 stands for "nowhere known": text read from memory, and every name past the
// table's bound (a process reading more than this many distinct files loses their origins,
// never memory or correctness).
inline constexpr std::size_t kMaxOriginFiles = UINT16_MAX;

// The index of a file name, entered in the table on first use; 0 for the empty name.
std::uint16_t originIndex(const std::string &file);
// The name behind an index; the empty name for 0 or an index never handed out.
const std::string &originName(std::uint16_t index);

} // namespace orb::config
