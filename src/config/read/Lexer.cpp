// Names, addresses and constant values.
#include "config/read/Lexer.hpp"

#include <cstdio>
#include <string>

#include "config/configuration.h"
#include "base/saturate.h"

namespace orb::config
{

using text::isNameChar;
using text::kAbsent;
using text::kDone;
using text::kError;

// On kDone alone are pos and name updated; every other result leaves both as they were, since the
// scan runs on the copy p. The length limit counts the bytes of the field, and its message is
// printed whatever quiet says.
text::Read getFieldName(std::string_view code, std::size_t &pos, std::string_view &name, bool quiet)
{
  std::size_t p = pos;
  std::string_view found;
  if (!text::readField(code, p, found))
  {
    if (!quiet)
      std::fprintf(stderr, "A name was expected. (Line %u)\n", text::whichLine(code, pos));
    return kAbsent;
  }
  if (found.size() > kMaxFieldName)
  {
    std::fprintf(stderr, "The name is too long. Max is %zu. (Line %u)\n", kMaxFieldName,
                 text::whichLine(code, pos));
    return kError;
  }
  name = found;
  pos = p;
  return kDone;
}

namespace
{

bool at(std::string_view code, std::size_t pos, char c)
{
  return pos < code.size() && code[pos] == c;
}

bool nameCharAt(std::string_view code, std::size_t pos)
{
  return pos < code.size() && isNameChar(static_cast<unsigned char>(code[pos]));
}

std::size_t addressEnd(std::string_view code, std::size_t pos, unsigned depth);

// "[" integer or nested address "]"; returns pos unchanged when there is none.
std::size_t indexEnd(std::string_view code, std::size_t pos, unsigned depth)
{
  // At kMaxDepth, or with no "[" here, pos comes back unchanged, so the caller's address stops
  // before this bracket.
  if (!at(code, pos, '[') || depth >= kMaxDepth)
    return pos;
  std::size_t p = pos + 1;
  // A leading sign or digit makes this an integer index, scanned on as name characters; a bare
  // sign such as "[-]" is no index.
  if (at(code, p, '+') || at(code, p, '-') || (p < code.size() && text::isDigit(code[p])))
  {
    if (at(code, p, '+') || at(code, p, '-'))
      ++p;
    const std::size_t digits = p;
    while (nameCharAt(code, p))
      ++p;
    if (p == digits)
      return pos;
  }
  else
  {
    // Anything else must be a nested address one level deeper; an empty one means there is no
    // index here.
    const std::size_t inner = addressEnd(code, p, depth + 1);
    if (inner == p)
      return pos;
    p = inner;
  }
  // Without the closing "]" the whole index is rejected and nothing of it is consumed.
  return at(code, p, ']') ? p + 1 : pos;
}

// One component: "#" or "@" marks, a name, then indexes.
std::size_t componentEnd(std::string_view code, std::size_t pos, unsigned depth)
{
  std::size_t p = pos;
  while (at(code, p, '#') || at(code, p, '@'))
    ++p;
  while (nameCharAt(code, p))
    ++p;
  // Indexes repeat while indexEnd still advances, so "a[1][b]" is one component.
  for (std::size_t next; (next = indexEnd(code, p, depth)) != p;)
    p = next;
  return p;
}

bool componentStarts(std::string_view code, std::size_t pos)
{
  return nameCharAt(code, pos) || at(code, pos, '#') || at(code, pos, '@') || at(code, pos, '[');
}

std::size_t addressEnd(std::string_view code, std::size_t pos, unsigned depth)
{
  std::size_t p = pos;
  const std::string_view rest = code.substr(pos);
  // The three prefixes are tried in turn; "[#" with no "]" after its name makes the whole address
  // empty.
  if (rest.starts_with("[]"))
  {
    p += 2;
  }
  else if (rest.starts_with("[.]"))
  {
    p += 3;
  }
  else if (rest.starts_with("[#"))
  {
    std::size_t q = p + 2;
    while (nameCharAt(code, q))
      ++q;
    if (!at(code, q, ']'))
      return pos;
    p = q + 1;
  }
  // A point after a prefix that no component follows: with "]" next, the address ends just after
  // the point ("[].]" gives "[]."); otherwise it ends before the point.
  if (p != pos && at(code, p, '.') && !componentStarts(code, p + 1))
    return at(code, p + 1, ']') ? p + 1 : p;
  if (p != pos && at(code, p, '.'))
    ++p;
  for (;;)
  {
    const std::size_t end = componentEnd(code, p, depth);
    // An empty component ends the address where it stands, so a trailing separator is never taken
    // without something after it.
    if (end == p)
      return p;
    p = end;
    // "->" is consumed only when a component can start after it; otherwise the address ends before
    // the arrow.
    if (code.substr(p).starts_with("->") && componentStarts(code, p + 2))
    {
      p += 2;
    }
    else if (at(code, p, '.') && at(code, p + 1, ']'))
    {
      return p + 1;
    }
    else if (at(code, p, '.') && componentStarts(code, p + 1))
    {
      ++p;
    }
    else
    {
      return p;
    }
  }
}

// The cache is filled here, so the number is not parsed again from value_text, which keeps the
// spelling as written.
void storeNumber(SmallConf &node, std::string_view written, int type, double real)
{
  node.value_text = written;
  node.value_type = static_cast<std::uint8_t>(type);
  node.real_cache = real;
  node.real_cached = true;
  node.has_value = true;
  node.is_reference = false;
}

void storeString(SmallConf &node, std::string &&value)
{
  node.value_text = std::move(value);
  node.value_type = SmallConf::kString;
  // A string has no real value, so a cache left by an earlier number is dropped.
  node.real_cached = false;
  node.has_value = true;
  node.is_reference = false;
}

} // namespace

std::string_view readAddress(std::string_view code, std::size_t &pos)
{
  const std::size_t start = pos;
  pos = addressEnd(code, pos, 0);
  return code.substr(start, pos - start);
}

text::Read readValue(std::string_view code, std::size_t &pos, SmallConf &node)
{
  const std::size_t start = pos;
  double real = 0;
  int integer = 0;
  // The real reader is tried before the integer reader, so any text it accepts is stored as kReal.
  if (text::readDouble(code, pos, real))
  {
    storeNumber(node, code.substr(start, pos - start), SmallConf::kReal, real);
    return kDone;
  }
  if (text::readInteger(code, pos, integer))
  {
    storeNumber(node, code.substr(start, pos - start), SmallConf::kInteger, integer);
    return kDone;
  }
  std::string value;
  // An "@" string is a path: it is resolved into a 1024-byte buffer and kept as written when
  // resolution fails or it holds a NUL byte. pos moves only on success.
  if (at(code, pos, '@') && at(code, pos + 1, '"'))
  {
    std::size_t p = pos + 1;
    const text::Read read = text::readString(code, p, value);
    if (read != kDone)
      return read;
    char found[1024];
    if (value.find('\0') == std::string::npos &&
        bunny_configuration_resolve_path(value.c_str(), found, sizeof(found)))
      value = found;
    storeString(node, std::move(value));
    pos = p;
    return kDone;
  }
  const text::Read read = text::readString(code, pos, value);
  if (read != kAbsent)
  {
    if (read == kDone)
      storeString(node, std::move(value));
    return read;
  }
  // The words are stored as the integers 1 and 0, with "1" and "0" as their text instead of the
  // word.
  for (const auto &[word, truth] : {std::pair{"true", 1}, std::pair{"false", 0}})
    if (text::readWord(code, pos, word))
    {
      storeNumber(node, truth ? "1" : "0", SmallConf::kInteger, truth);
      return kDone;
    }
  return kAbsent;
}

} // namespace orb::config

// Null pointers and a negative index are refused, and so is a failing whitespace hook. The value
// is read from code + *i, and *i grows by the consumed length only on success; on failure it keeps
// whatever the hook left.
extern "C" bool bunny_read_value(const char *code, ssize_t *i, t_bunny_configuration *config)
{
  if (code == nullptr || i == nullptr || *i < 0 || config == nullptr ||
      (gl_bunny_read_whitespace != nullptr && !gl_bunny_read_whitespace(code, i)))
    return false;
  const std::string_view rest(code + *i);
  std::size_t pos = 0;
  if (orb::config::readValue(rest, pos, *orb::config::asNode(config)) != orb::text::kDone)
    return false;
  *i += static_cast<ssize_t>(pos);
  return true;
}
