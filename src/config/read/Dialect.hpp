// What the readers of the Lua, Lisp and XML dialects share besides the cursor: nodes made
// or failing with a report, and the read with its success or failure line.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/read/Cursor.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::config::dialect
{

// A child or a new last element; a node the tree could not make fails the read.
SmallConf &child(Cursor &cursor, SmallConf &scope, std::string_view name);
SmallConf &newElement(Cursor &cursor, SmallConf &array);

void reportRead(bool ok, std::string_view code, SmallConf &root);

// Where an expression written inside another language must stop, looking from pos: double-
// quoted strings are skipped whole, the brackets in opens and closes are counted, and the
// first position where endsAt answers true (with the brackets open there) is the end. The
// end of the code when none is.
using EndsAt = bool (*)(std::string_view code, std::size_t pos, unsigned nested);
std::size_t expressionEnd(std::string_view code, std::size_t pos, std::string_view opens,
                          std::string_view closes, EndsAt endsAt);

// A whole read: guarded, then the reader's success or failure line.
template <typename Body>
bool run(std::string_view code, SmallConf &root, Body body)
{
  const bool ok = guardedRead(body);
  reportRead(ok, code, root);
  return ok;
}

} // namespace orb::config::dialect
