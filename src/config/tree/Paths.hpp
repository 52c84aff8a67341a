// Resolution of textual paths ("Ship.weapon[2]", "[].a->b", "@x", "[#scope].field", "_.y")
// against an ordered list of context nodes.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "config/tree/SmallConf.hpp"

namespace orb::config
{

inline constexpr std::size_t kMaxPathLength = 4096; // built paths, terminator included
inline constexpr std::size_t kMaxNameLength = 4094; // one component of a path

// The node a path names, or null with errno 10006 (10002 for indirections or dereferences
// that loop, and for paths of more than kMaxDepth names and indexes: tooLong, when given,
// tells that case). Missing nodes are created when processState().createMode is on. contexts
// must not be empty. Each failing lookup step writes a failure report.
SmallConf *resolvePath(std::string_view path, std::span<SmallConf *const> contexts,
                       bool *tooLong = nullptr);

} // namespace orb::config
