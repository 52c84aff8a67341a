// What the readers of the Lua, Lisp and XML dialects share besides the cursor: the nesting
// bound, nodes made or failing with a report, and the repairs of values that the Rivode
// value readers would read wrong in these formats.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "config/Cursor.hpp"
#include "config/ProcessState.hpp"
#include "config/SmallConf.hpp"

namespace orb::config::dialect
{

// One more level of lists, tables or markups for the guard's life, counted with the Rivode
// reader's levels across files that directives load inside each other.
class Nesting
{
 public:
  explicit Nesting(Cursor &cursor) : scope(processState().readerDepth)
  {
    if (scope.deeperThan(kMaxDepth))
      cursor.fail(SyntaxError::kTooDeep);
  }

 private:
  NestingScope scope;
};

// The name reports give a text: file, or the file being read.
std::string fileName(const char *file);

// A child or a new last element; a node the tree could not make fails the read.
SmallConf &child(Cursor &cursor, SmallConf &scope, std::string_view name);
SmallConf &newElement(Cursor &cursor, SmallConf &array);

// Deletes every element of node, last first.
void clearElements(SmallConf &node);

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
