// What the readers of the Lua, Lisp and XML dialects share besides the cursor: nodes made
// or failing with a report, and the read with its success or failure line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/Cursor.hpp"
#include "config/ProcessState.hpp"
#include "config/SmallConf.hpp"

namespace orb::config::dialect
{

// A child or a new last element; a node the tree could not make fails the read.
SmallConf &child(Cursor &cursor, SmallConf &scope, std::string_view name);
SmallConf &newElement(Cursor &cursor, SmallConf &array);

void reportRead(bool ok, std::string_view code, SmallConf &root);

// A whole read: guarded, then the reader's success or failure line.
template <typename Body>
bool run(std::string_view code, SmallConf &root, Body body)
{
  const bool ok = guardedRead(body);
  reportRead(ok, code, root);
  return ok;
}

} // namespace orb::config::dialect
