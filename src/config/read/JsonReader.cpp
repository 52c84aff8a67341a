// The JSON dialect: objects and arrays whose scalars are the data language's values and
// expressions, "//" and "/*" comments, and directives where a field or a value may stand.
// Strings are read with JSON's escapes ("\u4e2d" is one character, not its low byte) and
// integers beyond the tree's int are kept as reals, so that a JSON text within the dialect
// gives the values its writer meant. Grammar functions on a cursor, in the order of the
// grammar; a syntax error throws SyntaxFailure once reported, and readJson catches it.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "config/eval/Expression.hpp"
#include "config/read/Cursor.hpp"
#include "config/read/Directive.hpp"
#include "config/read/ExpressionReader.hpp"
#include "config/read/FormatReaders.hpp"
#include "config/read/FormatValues.hpp"
#include "config/read/RivodeReader.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "base/saturate.h"

namespace orb::config
{

using enum Family;

namespace
{

using text::kAbsent;
using text::kDone;
using text::kError;

using enum SyntaxError;

constexpr std::size_t kMaxKey = 122;

bool isBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// separators -> {blank | "//" ... line end | "/*" ... "*/"}
void skipJson(std::string_view code, std::size_t &pos)
{
  for (;;)
  {
    while (pos < code.size() && isBlank(code[pos]))
      ++pos;
    if (pos + 1 >= code.size() || code[pos] != '/')
      return;
    if (code[pos + 1] == '/')
    {
      const std::size_t end = code.find_first_of("\r\n", pos);
      pos = end == std::string_view::npos ? code.size() : end;
    }
    else if (code[pos + 1] == '*')
    {
      const std::size_t end = code.find("*/", pos + 2);
      pos = end == std::string_view::npos ? code.size() : end + 2;
    }
    else
    {
      return;
    }
  }
}

// Whether the data language's string reader gives the same text for this literal: no
// escape it reads otherwise ("\u", "\/") and no malformed UTF-8 sequence.
bool sameInDataLanguage(std::string_view literal)
{
  for (std::size_t p = 1; p + 1 < literal.size(); ++p)
    if (literal[p] == '\\' && (literal[p + 1] == 'u' || literal[p + 1] == '/'))
      return false;
    else if (literal[p] == '\\')
      ++p;
  return wellFormedSequences(literal);
}

void skip(Cursor &r)
{
  skipJson(r.code, r.pos);
}

// Whether a scalar that ends at p is a whole value: followed by "," "}" "]" or the end.
bool delimited(const Cursor &r, std::size_t p)
{
  skipJson(r.code, p);
  return p >= r.code.size() || r.code[p] == ',' || r.code[p] == '}' || r.code[p] == ']';
}

SmallConf &made(Cursor &r, SmallConf *node)
{
  if (node == nullptr)
    r.fail(errno == E2BIG ? kArrayTooLong : kMemoryExhausted);
  r.stamp(*node);
  return *node;
}

bool hex4(const Cursor &r, std::size_t p, std::uint32_t &point)
{
  if (p + 4 > r.code.size())
    return false;
  point = 0;
  for (std::size_t k = 0; k < 4; ++k)
  {
    const int digit = digitValue(r.code[p + k]);
    if (digit >= 16)
      return false;
    point = point * 16 + static_cast<std::uint32_t>(digit);
  }
  return true;
}

text::Read badEscape(Cursor &r, std::size_t p)
{
  std::fprintf(stderr, "Unknown escaped character. (Line %u)\n", r.lineAt(p));
  return kError;
}

// string -> '"' {character | escape} '"'
// From p ('"' there) into out; kAbsent when never closed, kError after the message of a
// malformed escape (a lone surrogate included).
text::Read string(Cursor &r, std::size_t &p, std::string &out)
{
  const std::string_view code = r.code;
  out.clear();
  ++p;
  for (;;)
  {
    const std::size_t run = p;
    while (p < code.size() && code[p] != '"' && code[p] != '\\')
      ++p;
    out.append(code.substr(run, p - run));
    if (p >= code.size())
      return kAbsent;
    if (code[p++] == '"')
      return kDone;
    if (p >= code.size())
      return kAbsent;
    static constexpr std::string_view plain = "\"\\/bfnrt";
    static constexpr std::string_view meant = "\"\\/\b\f\n\r\t";
    const std::size_t k = plain.find(code[p]);
    if (k != std::string_view::npos)
    {
      out += meant[k];
      ++p;
      continue;
    }
    std::uint32_t point = 0;
    if (code[p] != 'u' || !hex4(r, p + 1, point))
      return badEscape(r, p);
    p += 5;
    if (point >= 0xD800 && point <= 0xDBFF)
    {
      std::uint32_t low = 0;
      if (p + 1 >= code.size() || code[p] != '\\' || code[p + 1] != 'u' || !hex4(r, p + 2, low) ||
          low < 0xDC00 || low > 0xDFFF)
        return badEscape(r, p);
      point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
      p += 6;
    }
    else if (point >= 0xDC00 && point <= 0xDFFF)
    {
      return badEscape(r, p);
    }
    appendUtf8(out, point);
  }
}

void object(Cursor &r, SmallConf &node);
void array(Cursor &r, SmallConf &node);
void value(Cursor &r, SmallConf &node, bool asElement);

// text -> separators (object | array); false when the text starts with neither
bool text(Cursor &r, SmallConf &root)
{
  skip(r);
  if (r.at('{'))
    object(r, root);
  else if (r.at('['))
    array(r, root);
  else
    return false;
  return true;
}

text::Read directive(Cursor &r, SmallConf &node, bool asElement)
{
  const text::Read read = readDirective(r.code, r.pos, node, *node.root(), skipJson, kTernary,
                                        false, r.file().c_str(), asElement);
  if (read == kError)
    throw SyntaxFailure{kDirectiveFailed, r.line()};
  return read;
}

// field -> directive | key [":" value]
void field(Cursor &r, SmallConf &node)
{
  if (r.at('@') && directive(r, node, false) == kDone)
    return;
  std::string key;
  if (!r.at('"') || string(r, r.pos, key) != kDone || key.size() > kMaxKey)
    r.fail(kJsonKeyExpected);
  SmallConf &child = made(r, node.child(key, true));
  skip(r);
  if (r.eat(':'))
    value(r, child, false);
}

// object -> "{" ["}" | field {"," field} "}"]
void object(Cursor &r, SmallConf &node)
{
  Nesting nesting(r);
  const unsigned opened = r.line();
  ++r.pos;
  node.kind = SmallConf::kScope;
  skip(r);
  if (r.eat('}'))
    return;
  for (;;)
  {
    skip(r);
    r.doneBefore();
    field(r, node);
    skip(r);
    if (r.eat(','))
      continue;
    r.expect('}', kJsonScopeNotClosed, {.token = {}, .opened = opened});
    return;
  }
}

// array -> "[" ["]" | value {"," value} "]"]
void array(Cursor &r, SmallConf &node)
{
  Nesting nesting(r);
  const unsigned opened = r.line();
  ++r.pos;
  node.kind = SmallConf::kArray;
  if (processState().justPushed > 0)
    --processState().justPushed;
  else
    clearElements(node);
  skip(r);
  if (r.eat(']'))
    return;
  for (;;)
  {
    skip(r);
    r.doneBefore();
    value(r, made(r, appendElement(node)), true);
    skip(r);
    if (r.eat(','))
      continue;
    r.expect(']', kJsonArrayNotClosed, {.token = {}, .opened = opened});
    return;
  }
}

// A JSON string alone as the value; false when an operator follows it, which makes it the
// start of an expression of the data language.
bool quoted(Cursor &r, SmallConf &node)
{
  std::size_t p = r.pos;
  std::string text;
  const text::Read read = string(r, p, text);
  if (read == kError)
    r.fail(kValueExpected);
  if (read == kDone && delimited(r, p))
  {
    storeText(node, text, SmallConf::kString);
    r.pos = p;
    return true;
  }
  if (read == kDone && !sameInDataLanguage(r.code.substr(r.pos, p - r.pos)))
    r.fail(kValueExpected);
  return false;
}

// number -> ["-"] digits ["." digits] [("e" | "E") ["+" | "-"] digits]
// A JSON number alone as the value; false otherwise.
bool number(Cursor &r, SmallConf &node)
{
  const std::string_view code = r.code;
  std::size_t p = r.pos + (code[r.pos] == '-');
  auto digits = [&]
  {
    const std::size_t from = p;
    while (p < code.size() && text::isDigit(code[p]))
      ++p;
    return p > from;
  };
  if (!digits())
    return false;
  bool real = false;
  if (p + 1 < code.size() && code[p] == '.' && text::isDigit(code[p + 1]))
  {
    ++p;
    digits();
    real = true;
  }
  if (p < code.size() && (code[p] | 0x20) == 'e')
  {
    std::size_t q = p + 1;
    if (q < code.size() && (code[q] == '+' || code[q] == '-'))
      ++q;
    if (q < code.size() && text::isDigit(code[q]))
    {
      p = q;
      digits();
      real = true;
    }
  }
  if (!delimited(r, p))
    return false;
  const std::string_view written = code.substr(r.pos, p - r.pos);
  if (real)
  {
    std::size_t q = r.pos;
    double value = 0;
    if (!text::readDouble(code, q, value) || q != p)
      return false;
    storeNumber(node, written, SmallConf::kReal, value);
  }
  else
  {
    long double wide = 0;
    bool bitPattern = false;
    wideInteger(written, wide, bitPattern);
    const std::string_view magnitude = written.substr(written[0] == '-');
    if (magnitude.size() > 1 && magnitude[0] == '0')
      return false; // a leading zero: the data language's octal, read as an expression
    if (wide >= INT32_MIN && wide <= INT32_MAX)
    {
      const int value = static_cast<int>(wide);
      storeNumber(node, written, SmallConf::kInteger, value);
    }
    else
    {
      const double value = static_cast<double>(wide);
      storeNumber(node, written, SmallConf::kReal, value);
    }
  }
  r.pos = p;
  return true;
}

// "true", "false" or "null" alone as the value; false otherwise.
bool word(Cursor &r, SmallConf &node)
{
  for (const auto &[spelling, truth] :
       {std::pair{"true", 1}, std::pair{"false", 0}, std::pair{"null", -1}})
  {
    std::size_t p = r.pos;
    if (!text::readWord(r.code, p, spelling) || !delimited(r, p))
      continue;
    if (truth >= 0)
    {
      storeNumber(node, truth ? "1" : "0", SmallConf::kInteger, truth);
    }
    else
    {
      // An address, looked up when read, as the expression reader stores one.
      ExpressionPtr leaf = makeExpression(kLeaf);
      leaf->file = r.file();
      leaf->line = r.line();
      leaf->value.SetString(spelling, true);
      leaf->value.is_reference = true;
      node.value_text.clear();
      node.has_value = false;
      node.real_cached = false;
      node.is_reference = false;
      node.setExpression(std::move(leaf));
    }
    r.pos = p;
    return true;
  }
  return false;
}

void expression(Cursor &r, SmallConf &node)
{
  const text::Read read = readExpressionInto(r.code, r.pos, node, kTernary, r.file().c_str());
  if (read == kError)
    throw SyntaxFailure{kValueExpected, r.line()};
  if (read == kAbsent)
    r.fail(kValueExpected);
}

// value -> object | array | directive | string | number | "true" | "false" | "null"
//        | expression
// A scalar followed by an operator is the start of an expression instead.
void value(Cursor &r, SmallConf &node, bool asElement)
{
  skip(r);
  if (r.at('{'))
    return object(r, node);
  if (r.at('['))
    return array(r, node);
  if (r.at('@') && r.peek(1) != '"' && directive(r, node, asElement) == kDone)
    return;
  if (r.at('"') && quoted(r, node))
    return;
  if ((r.at('-') || text::isDigit(r.peek())) && number(r, node))
    return;
  if (word(r, node))
    return;
  expression(r, node);
}

} // namespace

bool readJson(std::string_view code, const char *file, SmallConf &root)
{
  bool ok = false;
  guardedRead(
      [&]
      {
        Cursor r(code, readingFile(file));
        ok = text(r, root);
        if (!ok)
          errno = kSyntaxError;
      });
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p", shownCode(code), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
  return ok;
}

} // namespace orb::config
