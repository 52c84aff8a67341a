// The JSON dialect: objects and arrays whose scalars are the data language's values and
// expressions, "//" and "/*" comments, and directives where a field or a value may stand.
// Strings are read with JSON's escapes ("\u4e2d" is one character, not its low byte) and
// integers beyond the tree's int are kept as reals, so that a JSON text within the dialect
// gives the values its writer meant. Grammar functions throw Failure once the error is
// reported; readJson catches it.
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "config/Directives.hpp"
#include "config/Expression.hpp"
#include "config/FormatReaders.hpp"
#include "config/FormatValues.hpp"
#include "config/Report.hpp"
#include "config/RivodeReader.hpp"

namespace orb::config
{

namespace
{

using text::kAbsent;
using text::kDone;
using text::kError;

// Carries no data: readJson catches it and returns false, so any message must be reported before
// the throw.
struct Failure
{
};

// Longest key that field accepts; a longer one gives the same "c-string key" error as a missing
// key.
constexpr std::size_t kMaxKey = 122;

// Only these four count as blanks; any other control character stops skipping and is left to the
// grammar.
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
    // A "/" that is the last character, or is followed by neither "/" nor "*", ends the skip and
    // stays for the caller.
    if (pos + 1 >= code.size() || code[pos] != '/')
      return;
    if (code[pos + 1] == '/')
    {
      // A line comment stops at the line break, not past it; the next pass of the loop skips the
      // break as a blank.
      const std::size_t end = code.find('\n', pos);
      pos = end == std::string_view::npos ? code.size() : end;
    }
    else if (code[pos + 1] == '*')
    {
      // An unclosed block comment runs to the end of the text.
      const std::size_t end = code.find("*/", pos + 2);
      pos = end == std::string_view::npos ? code.size() : end + 2;
    }
    else
    {
      return;
    }
  }
}

// "c | 0x20" lowercases ASCII letters, so 'C' (0x43) becomes 'c' (0x63) and gives 12; anything
// that is not a hex digit gives -1.
int hexDigit(char c)
{
  if (c >= '0' && c <= '9')
    return c - '0';
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
    return (c | 0x20) - 'a' + 10;
  return -1;
}

// Picks one to four UTF-8 bytes by range. For 0x4E2D, which is below 0x10000, the result is E4 B8
// AD. string() combines or rejects surrogates, so none reach this function.
void appendUtf8(std::string &out, std::uint32_t point)
{
  if (point < 0x80)
  {
    out += static_cast<char>(point);
  }
  else if (point < 0x800)
  {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  else if (point < 0x10000)
  {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
  else
  {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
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

// Reads one JSON text into a tree from pos onward. Each grammar function starts at the token it
// names and leaves pos after what it read.
class JsonReader
{
 public:
  // Without a file name, the last entry of SmallConf::file_read names the file in messages, or an
  // empty name when there is none.
  JsonReader(std::string_view code, const char *file)
      : code(code), file(file                           ? file
                         : SmallConf::file_read.empty() ? ""
                                                        : SmallConf::file_read.back())
  {
  }

  // text -> separators (object | array)
  bool readText(SmallConf &root)
  {
    // Any other first character returns false without a message; readJson then sets kSyntaxError.
    skip();
    if (at('{'))
      object(root);
    else if (at('['))
      array(root);
    else
      return false;
    return true;
  }

 private:
  std::string_view code;
  std::string file;
  std::size_t pos = 0;
  std::size_t linePos = 0;
  unsigned lineCount = 1;
  // Shared by the readers of files that directives nest inside each other.
  static inline unsigned depth = 0;

  // Counts object and array levels in the shared depth. When the limit is hit, syntax throws
  // before the increment; because the constructor did not finish, the destructor never runs, so
  // depth stays balanced. Copies are deleted so one level cannot be decremented twice.
  class Nesting
  {
   public:
    explicit Nesting(JsonReader &reader)
    {
      if (depth >= kMaxDepth)
        reader.syntax("The nesting is too deep. Maximum is %u on line %s:%u", kMaxDepth,
                      reader.file.c_str(), reader.line());
      ++depth;
    }
    ~Nesting() { --depth; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;
  };

  unsigned line()
  {
    const std::size_t end = std::min(pos, code.size());
    if (end < linePos)
    {
      linePos = 0;
      lineCount = 1;
    }
    for (std::size_t k = linePos; k < end; ++k)
      if (code[k] == '\n' || (code[k] == '\r' && (k + 1 >= code.size() || code[k + 1] != '\n')))
        ++lineCount;
    linePos = end;
    return lineCount;
  }

  // The message is cut at 1024 bytes, reported, and then Failure is thrown.
  [[noreturn]] void syntax(const char *format, ...) __attribute__((format(printf, 2, 3)))
  {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ORB_REPORT_SYNTAX(kLabelsSyntax, "%s", message);
    throw Failure{};
  }

  void skip() { skipJson(code, pos); }
  bool at(char c) const { return pos < code.size() && code[pos] == c; }
  bool eat(char c)
  {
    if (!at(c))
      return false;
    ++pos;
    return true;
  }

  // Whether a scalar that ends at p is a whole value: followed by "," "}" "]" or the end.
  bool delimited(std::size_t p) const
  {
    skipJson(code, p);
    return p >= code.size() || code[p] == ',' || code[p] == '}' || code[p] == ']';
  }

  // A null from appendElement with errno E2BIG means too many elements. Any other null is reported
  // as exhausted memory, with errno set to ENOMEM.
  SmallConf &made(SmallConf *node)
  {
    if (node == nullptr && errno == E2BIG)
      syntax("The array is too long. Maximum is %zu elements on line %s:%u", kMaxElementIndex + 1,
             file.c_str(), line());
    if (node == nullptr)
    {
      errno = ENOMEM;
      ORB_REPORT(false, kLabelsResourceSyntax, "Memory exhausted while processing line %s:%u",
                 file.c_str(), line());
      throw Failure{};
    }
    return *node;
  }

  // string -> '"' {character | escape} '"'; kAbsent when never closed, kError after the
  // message of a malformed escape (a lone surrogate included).
  text::Read string(std::size_t &p, std::string &out)
  {
    // p enters at the opening quote. Plain characters are appended in runs, and a backslash in the
    // last position gives kAbsent.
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
      // Each escape letter maps to the character at the same index in meant: 'n' at index 5 gives
      // '\n'.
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
      if (code[p] != 'u' || !hex4(p + 1, point))
        return badEscape(p);
      // Moves past the 'u' and its four digits.
      p += 5;
      if (point >= 0xD800 && point <= 0xDBFF)
      {
        std::uint32_t low = 0;
        if (p + 1 >= code.size() || code[p] != '\\' || code[p + 1] != 'u' || !hex4(p + 2, low) ||
            low < 0xDC00 || low > 0xDFFF)
          return badEscape(p);
        point = 0x10000 + ((point - 0xD800) << 10) + (low - 0xDC00);
        p += 6;
      }
      else if (point >= 0xDC00 && point <= 0xDFFF)
      {
        // A low surrogate without a high one before it is rejected.
        return badEscape(p);
      }
      appendUtf8(out, point);
    }
  }

  // Needs exactly four hex digits from p. point holds the value only when true is returned.
  bool hex4(std::size_t p, std::uint32_t &point) const
  {
    if (p + 4 > code.size())
      return false;
    point = 0;
    for (std::size_t k = 0; k < 4; ++k)
    {
      const int digit = hexDigit(code[p + k]);
      if (digit < 0)
        return false;
      point = point * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
  }

  // Prints to stderr with the line that text::whichLine finds, not through the report. The callers
  // turn kError into a syntax error.
  text::Read badEscape(std::size_t p)
  {
    std::fprintf(stderr, "Unknown escaped character. (Line %u)\n", text::whichLine(code, p));
    return kError;
  }

  // object -> "{" ["}" | field {"," field} "}"]
  void object(SmallConf &node)
  {
    Nesting nesting(*this);
    const unsigned opened = line();
    ++pos;
    node.kind = SmallConf::kScope;
    skip();
    // "{}" gives an empty scope. After a ",", field requires a key, so a trailing comma as in
    // {"a":1,} is an error.
    if (eat('}'))
      return;
    for (;;)
    {
      skip();
      field(node);
      skip();
      if (eat(','))
        continue;
      if (eat('}'))
        return;
      syntax("The '}' token was expected to close the scope opened on line %u, on line %s:%u",
             opened, file.c_str(), line());
    }
  }

  // field -> directive | key [":" value]
  void field(SmallConf &node)
  {
    // A directive that reads as kAbsent falls through to the key, where the '@' then fails the
    // quote test.
    if (at('@') && directive(node, false) == kDone)
      return;
    std::string key;
    if (!at('"') || string(pos, key) != kDone || key.size() > kMaxKey)
      syntax("A c-string key was expected on line %s:%u", file.c_str(), line());
    SmallConf &child = made(node.child(key, true));
    skip();
    // A key without ":" still creates its child, with no value.
    if (eat(':'))
      value(child, false);
  }

  // array -> "[" ["]" | value {"," value} "]"]
  void array(SmallConf &node)
  {
    Nesting nesting(*this);
    const unsigned opened = line();
    ++pos;
    node.kind = SmallConf::kArray;
    // While just_pushed is positive, one count is used up and the elements already in node are
    // kept. Otherwise they are removed from the last down, so the array replaces its earlier
    // contents.
    if (SmallConf::just_pushed > 0)
      --SmallConf::just_pushed;
    else
      while (!node.elements.empty())
        node.Remove(static_cast<unsigned>(node.elements.size() - 1));
    skip();
    if (eat(']'))
      return;
    for (;;)
    {
      skip();
      value(made(appendElement(node)), true);
      skip();
      if (eat(','))
        continue;
      if (eat(']'))
        return;
      syntax("The ']' token was expected to close the array opened on line %u, on line %s:%u",
             opened, file.c_str(), line());
    }
  }

  // kError is thrown without another message. kAbsent goes back to the caller, which tries its
  // other readings.
  text::Read directive(SmallConf &node, bool asElement)
  {
    const text::Read read = readDirective(code, pos, node, *node.root(), skipJson, kTernary, false,
                                          file.c_str(), asElement);
    if (read == kError)
      throw Failure{};
    return read;
  }

  // value -> object | array | directive | string | number | "true" | "false" | "null"
  //        | expression
  // A scalar followed by an operator is the start of an expression instead.
  void value(SmallConf &node, bool asElement)
  {
    // Each scalar reader returns false without moving pos when what it read is not a whole value,
    // so the expression reader starts at the same place. For "1 + 2", number stops at "+" and
    // expression reads all of it.
    skip();
    if (at('{'))
      return object(node);
    if (at('['))
      return array(node);
    // "@" followed by a quote is the "@" string form, left to the expression reader.
    if (at('@') && !(pos + 1 < code.size() && code[pos + 1] == '"') &&
        directive(node, asElement) == kDone)
      return;
    if (at('"') && quoted(node))
      return;
    if (pos < code.size() && (code[pos] == '-' || text::isDigit(code[pos])) && number(node))
      return;
    if (word(node))
      return;
    expression(node);
  }

  bool quoted(SmallConf &node)
  {
    std::size_t p = pos;
    std::string text;
    const text::Read read = string(p, text);
    if (read == kError)
      syntax("A value was expected on line %s:%u", file.c_str(), line());
    if (read == kDone && delimited(p))
    {
      storeText(node, text, SmallConf::kString);
      pos = p;
      return true;
    }
    if (read == kDone && !sameInDataLanguage(code.substr(pos, p - pos)))
      syntax("A value was expected on line %s:%u", file.c_str(), line());
    return false;
  }

  // number -> ["-"] digits ["." digits] [("e" | "E") ["+" | "-"] digits]
  bool number(SmallConf &node)
  {
    std::size_t p = pos + (code[pos] == '-');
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
    // A fraction needs a digit after the ".", so "1." is not consumed; delimited then fails at the
    // "." and the expression reader takes over.
    if (p + 1 < code.size() && code[p] == '.' && text::isDigit(code[p + 1]))
    {
      ++p;
      digits();
      real = true;
    }
    // The exponent is taken only when digits follow it, with or without a sign.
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
    if (!delimited(p))
      return false;
    const std::string_view written = code.substr(pos, p - pos);
    if (real)
    {
      std::size_t q = pos;
      double value = 0;
      // readDouble must end where the scan ended; otherwise the text goes to the expression
      // reader.
      if (!text::readDouble(code, q, value) || q != p)
        return false;
      storeNumber(node, written, SmallConf::kReal, value, saturatingInt(value));
    }
    else
    {
      long double wide = 0;
      bool bitPattern = false;
      wideInteger(written, wide, bitPattern);
      // The magnitude of "-0" is "0", one character, so it is kept, while "007" is rejected.
      const std::string_view magnitude = written.substr(written[0] == '-');
      if (magnitude.size() > 1 && magnitude[0] == '0')
        return false; // a leading zero: the data language's octal, read as an expression
      // Values inside int32 are stored as integers; 3000000000 becomes a kReal with value 3e9.
      if (wide >= INT32_MIN && wide <= INT32_MAX)
      {
        const int value = static_cast<int>(wide);
        storeNumber(node, written, SmallConf::kInteger, value, value);
      }
      else
      {
        const double value = static_cast<double>(wide);
        storeNumber(node, written, SmallConf::kReal, value, saturatingInt(value));
      }
    }
    pos = p;
    return true;
  }

  bool word(SmallConf &node)
  {
    for (const auto &[spelling, truth] :
         {std::pair{"true", 1}, std::pair{"false", 0}, std::pair{"null", -1}})
    {
      std::size_t p = pos;
      // The delimited check keeps "true" from being taken out of a longer text such as "true ||
      // x".
      if (!text::readWord(code, p, spelling) || !delimited(p))
        continue;
      if (truth >= 0)
      {
        // true and false are stored as the integers 1 and 0, with the texts "1" and "0".
        storeNumber(node, truth ? "1" : "0", SmallConf::kInteger, truth, truth);
      }
      else
      {
        // An address, looked up when read, as the expression reader stores one.
        ExpressionPtr leaf = makeExpression(kLeaf);
        leaf->file = file;
        leaf->line = line();
        leaf->value.SetString(spelling, true);
        leaf->value.is_reference = true;
        // The node's previous value is cleared, so only the leaf gives the value.
        node.value_text.clear();
        node.has_value = false;
        node.real_cached = false;
        node.is_reference = false;
        node.expression = std::move(leaf);
      }
      pos = p;
      return true;
    }
    return false;
  }

  void expression(SmallConf &node)
  {
    const text::Read read = readExpressionInto(code, pos, node, kTernary, file.c_str());
    if (read == kError)
      throw Failure{};
    // kError was already reported by the expression reader; only kAbsent needs a message here.
    if (read == kAbsent)
      syntax("A value was expected on line %s:%u", file.c_str(), line());
  }
};

} // namespace

bool readJson(std::string_view code, const char *file, SmallConf &root)
{
  // Create mode stays on for the whole read, including files that directives load.
  CreateModeOn createMode;
  bool ok = false;
  try
  {
    ok = JsonReader(code, file).readText(root);
    if (!ok)
      errno = kSyntaxError;
  }
  catch (const Failure &)
  {
  }
  catch (const std::bad_alloc &)
  {
    errno = ENOMEM;
  }
  // Reported on both outcomes; the result pointer is null on failure.
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p", shownCode(code), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
  return ok;
}

} // namespace orb::config
