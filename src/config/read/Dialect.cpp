// Shared pieces of the Lua, Lisp and XML readers.
#include "config/read/Dialect.hpp"

#include <algorithm>
#include <cerrno>
#include <new>
#include <utility>

#include "config/read/FormatValues.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"

namespace orb::config::dialect
{

namespace
{

// A node the tree could not make: past the bound on elements (E2BIG), or out of memory.
SmallConf &made(Cursor &cursor, SmallConf *node)
{
  if (node == nullptr)
    cursor.fail(errno == E2BIG ? SyntaxError::kArrayTooLong : SyntaxError::kMemoryExhausted);
  cursor.stamp(*node);
  return *node;
}

} // namespace

SmallConf &child(Cursor &cursor, SmallConf &scope, std::string_view name)
{
  return made(cursor, scope.child(name, true));
}

SmallConf &newElement(Cursor &cursor, SmallConf &array)
{
  return made(cursor, appendElement(array));
}

void reportRead(bool ok, std::string_view code, SmallConf &root)
{
  // A report line holds less than kShownAtMost characters: more of the text is never shown,
  // and a loaded text may be given back beyond its first page.
  constexpr std::size_t kShownAtMost = 1024;
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p",
             static_cast<int>(std::min(code.size(), kShownAtMost)), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
}

std::size_t expressionEnd(std::string_view code, std::size_t pos, std::string_view opens,
                          std::string_view closes, EndsAt endsAt)
{
  unsigned nested = 0;
  for (std::size_t p = pos; p < code.size(); ++p)
  {
    const char c = code[p];
    if (endsAt(code, p, nested))
      return p;
    if (c == '"')
    {
      for (++p; p < code.size() && code[p] != '"'; ++p)
        if (code[p] == '\\')
          ++p;
      if (p >= code.size())
        return code.size();
    }
    else if (opens.find(c) != std::string_view::npos)
    {
      ++nested;
    }
    else if (closes.find(c) != std::string_view::npos && nested > 0)
    {
      --nested;
    }
  }
  return code.size();
}

} // namespace orb::config::dialect
