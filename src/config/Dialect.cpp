// Shared pieces of the Lua, Lisp and XML readers.
#include "config/Dialect.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <utility>

#include "config/ProcessState.hpp"
#include "config/Report.hpp"
#include "kit/saturate.h"

namespace orb::config::dialect
{

namespace
{

int digitValue(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
    return (c | 0x20) - 'a' + 10;
  return 99;
}

SmallConf &made(Cursor &cursor, SmallConf *node)
{
  if (node == nullptr)
    cursor.fail(SyntaxError::kMemoryExhausted);
  return *node;
}

} // namespace

std::string fileName(const char *file)
{
  return file ? file : SmallConf::file_read.empty() ? "" : SmallConf::file_read.back();
}

SmallConf &child(Cursor &cursor, SmallConf &scope, std::string_view name)
{
  return made(cursor, scope.child(name, true));
}

SmallConf &newElement(Cursor &cursor, SmallConf &array)
{
  return made(cursor, array.element(static_cast<long>(array.elements.size()), true));
}

void moveValue(SmallConf &from, SmallConf &to)
{
  to.value_text = std::move(from.value_text);
  to.value_type = from.value_type;
  to.real_cache = from.real_cache;
  to.integer_cache = from.integer_cache;
  to.real_cached = from.real_cached;
  to.has_value = from.has_value;
  to.is_reference = from.is_reference;
  to.expression = std::move(from.expression);
  from.value_text.clear();
  from.has_value = false;
  from.real_cached = false;
  from.is_reference = false;
}

void clearElements(SmallConf &node)
{
  while (!node.elements.empty())
    node.Remove(static_cast<unsigned>(node.elements.size() - 1));
}

void widenInteger(SmallConf &node)
{
  if (!node.has_value || node.expression || node.value_type != SmallConf::kInteger)
    return;
  // The forms of the integer reader: 0b binary, 0c base 3, x or u hexadecimal, or a C
  // literal with an optional sign (0x hexadecimal, leading 0 octal).
  std::string_view text = node.value_text;
  bool negative = false;
  int base = 10;
  if (text.starts_with("0b") || text.starts_with("0c"))
  {
    base = text[1] == 'b' ? 2 : 3;
    text.remove_prefix(2);
  }
  else if (text.starts_with("x") || text.starts_with("u"))
  {
    base = 16;
    text.remove_prefix(1);
  }
  else
  {
    if (text.starts_with("+") || text.starts_with("-"))
    {
      negative = text[0] == '-';
      text.remove_prefix(1);
    }
    if (text.size() > 1 && text[0] == '0' && (text[1] | 0x20) == 'x')
    {
      base = 16;
      text.remove_prefix(2);
    }
    else if (text.starts_with("0"))
    {
      base = 8;
    }
  }
  double magnitude = 0;
  for (char c : text)
  {
    const int digit = digitValue(c);
    if (digit >= base)
      return; // not an integer literal of the value reader (true, false)
    magnitude = magnitude * base + digit;
  }
  const double value = negative ? -magnitude : magnitude;
  if (value >= INT_MIN && value <= INT_MAX)
    return;
  node.value_type = SmallConf::kReal;
  node.real_cache = value;
  node.integer_cache = saturateToInt(value);
  node.real_cached = true;
}

bool runGuarded(void (*body)(void *), void *context)
{
  CreateModeScope createMode(true);
  try
  {
    body(context);
    return true;
  }
  catch (const SyntaxFailure &)
  {
    return false;
  }
  catch (const std::bad_alloc &)
  {
    errno = ENOMEM;
    return false;
  }
}

void reportRead(bool ok, std::string_view code, SmallConf &root)
{
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p",
             static_cast<int>(std::min<std::size_t>(code.size(), INT_MAX)), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
}

} // namespace orb::config::dialect
