// Shared pieces of the Lua, Lisp and XML readers.
#include "config/Dialect.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <utility>

#include "config/ProcessState.hpp"
#include "config/Report.hpp"

namespace orb::config::dialect
{

namespace
{

SmallConf &made(Cursor &cursor, SmallConf *node)
{
  // A node the tree could not make fails the read through the cursor, with the memory-exhausted
  // error.
  if (node == nullptr)
    cursor.fail(SyntaxError::kMemoryExhausted);
  return *node;
}

} // namespace

SmallConf &child(Cursor &cursor, SmallConf &scope, std::string_view name)
{
  return made(cursor, scope.child(name, true));
}

SmallConf &newElement(Cursor &cursor, SmallConf &array)
{
  // The index is the current element count, so the new element goes last.
  return made(cursor, array.element(static_cast<long>(array.elements.size()), true));
}

void reportRead(bool ok, std::string_view code, SmallConf &root)
{
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p",
             static_cast<int>(std::min<std::size_t>(code.size(), INT_MAX)), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
}

} // namespace orb::config::dialect
