// A tree written in another format, for conversions between them. What a format cannot hold
// (an INI nested three deep, a CSV with named children, a JSON value that has children too) is
// never dropped: the conversion fails and names it.
#pragma once

#include <string>

#include "config/tree/SmallConf.hpp"

namespace orb::config
{

// The tree as a text of format (a BC_ index: Rivode, INI, JSON, Lua, Lisp, CSV or XML). False,
// with why naming the first node the format cannot hold, when there is one.
bool convertTree(SmallConf &root, int format, std::string &out, std::string &why);

// The first path whose value differs between the trees (numbers compared as numbers, other
// values as text), or that one of them lacks; "" when every path reads the same.
std::string firstDifference(SmallConf &a, SmallConf &b);

} // namespace orb::config
