// Lexical readers of the data language that know about nodes: names with their limits,
// addresses, and constant values. The character-level readers live in base/textread.h.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/tree/SmallConf.hpp"
#include "base/textread.h"

namespace orb::config
{

inline constexpr std::size_t kMaxFieldName = 64;

// A name where the grammar requires one. A missing name (kAbsent) or one longer than
// kMaxFieldName (kError) is told on standard error with its line, unless quiet is set for
// a missing one.
text::Read getFieldName(std::string_view code, std::size_t &pos, std::string_view &name,
                        bool quiet = false);

// The extent of an address: names (each optionally preceded by "#" or "@"), indexes in
// brackets (an integer or a nested address), the prefixes "[]", "[.]" and "[#name]",
// joined by "." or "->". A point directly followed by "]" ends it, point included.
// The text may be empty. Nesting deeper than kMaxDepth ends the address there.
std::string_view readAddress(std::string_view code, std::size_t &pos);

// A constant: real, integer, file path ("@" and a string), string, true or false. The
// node keeps the text as written (0x1F, 50%, 2.50) with its value in the caches.
// kError when a string was malformed (told on standard error).
text::Read readValue(std::string_view code, std::size_t &pos, SmallConf &node);

} // namespace orb::config
