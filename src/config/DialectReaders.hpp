// Readers of the Lua and Lisp dialects (formats 6 and 9). Each reads its own syntax into the same trees as the Rivode reader,
// values and expressions read by the Rivode value readers, directives wherever a value
// may stand. On a syntax error errno is 10001, a report names the file and line, and the
// nodes read so far stay in root.
#pragma once

#include <string_view>

#include "config/SmallConf.hpp"

namespace orb::config
{

// A Lua table literal: "{" fields "}"; lists are written "[" items "]".
bool readLua(std::string_view code, const char *file, SmallConf &root);

// Lisp lists: the whole text is the inside of a list.
bool readLisp(std::string_view code, const char *file, SmallConf &root);

} // namespace orb::config
