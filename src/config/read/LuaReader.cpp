// The Lua dialect: one table literal whose fields are named, lists written in brackets.
// Strings follow Lua's own quoting and escapes (the Rivode string reader would take "\012"
// as octal and "\x41B" as one byte); other values are read by the Rivode value readers.
#include <cerrno>
#include <cstdint>
#include <string>

#include "config/eval/Expression.hpp"
#include "config/read/Dialect.hpp"
#include "config/read/DialectReaders.hpp"
#include "config/read/Directive.hpp"
#include "config/read/ExpressionReader.hpp"
#include "config/read/FormatValues.hpp"
#include "config/read/Lexer.hpp"
#include "config/read/RivodeReader.hpp"

namespace orb::config
{

using enum Family;

namespace
{

using enum SyntaxError;

bool isSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void toLineEnd(std::string_view code, std::size_t &pos)
{
  while (pos < code.size() && code[pos] != '\n' && code[pos] != '\r')
    ++pos;
}

// The "=" signs of a long bracket "[==[" at pos (just after "--"), or -1 when none opens.
long longBracketLevel(std::string_view code, std::size_t pos)
{
  if (pos >= code.size() || code[pos] != '[')
    return -1;
  std::size_t p = pos + 1;
  while (p < code.size() && code[p] == '=')
    ++p;
  return p < code.size() && code[p] == '[' ? static_cast<long>(p - pos - 1) : -1;
}

// separators -> {blank | "--[[" ... "]]" | "--" line | "#!" line at a line start}
void skipLua(std::string_view code, std::size_t &pos)
{
  for (;;)
  {
    while (pos < code.size() && isSpace(code[pos]))
      ++pos;
    const std::string_view rest = code.substr(pos);
    if (rest.starts_with("--"))
    {
      const long level = longBracketLevel(code, pos + 2);
      if (level < 0)
      {
        toLineEnd(code, pos);
        continue;
      }
      const std::string close = "]" + std::string(static_cast<std::size_t>(level), '=') + "]";
      const std::size_t end = code.find(close, pos + 4 + static_cast<std::size_t>(level));
      pos = end == std::string_view::npos ? code.size() : end + close.size();
      continue;
    }
    if (rest.starts_with("#!") && (pos == 0 || code[pos - 1] == '\n' || code[pos - 1] == '\r'))
    {
      toLineEnd(code, pos);
      continue;
    }
    return;
  }
}

class LuaReader
{
 public:
  LuaReader(std::string_view code, const char *file) : in(code, readingFile(file)) {}

  // file -> table
  void readFile(SmallConf &root)
  {
    root.kind = SmallConf::kScope;
    skip();
    if (!in.at('{'))
      in.fail(kNotATable);
    table(root);
    skip();
    if (!in.atEnd())
      in.fail(kEndOfScopeExpected);
  }

 private:
  Cursor in;

  void skip() { skipLua(in.code, in.pos); }

  // table -> "{" [field {"," field}] "}"
  void table(SmallConf &node)
  {
    Nesting nesting(in);
    const unsigned opened = in.line();
    ++in.pos; // "{"
    node.kind = SmallConf::kScope;
    skip();
    if (in.eat('}'))
      return;
    for (;;)
    {
      // Between two fields nothing before the cursor is looked at again.
      in.doneBefore();
      field(node);
      skip();
      if (!in.eat(','))
        break;
      skip();
    }
    if (!in.eat('}'))
      in.fail(kTableNotClosed, {.token = {}, .opened = opened});
  }

  // field -> directive | "[" (integer | string) "]" ["=" value] | name ["=" value]
  void field(SmallConf &table)
  {
    SmallConf *child = nullptr;
    if (in.at('@'))
    {
      const text::Read read =
          readDirective(in.code.substr(0, expressionEnd()), in.pos, table, *table.root(), skipLua,
                        kTernary, false, in.file().c_str());
      if (read == text::kError)
        in.fail(kDirectiveFailed); // reported by the directive or expression reader
      if (read == text::kDone)
        return;
    }
    if (in.eat('['))
    {
      skip();
      child = &dialect::child(in, table, bracketKey());
      skip();
      if (!in.eat(']'))
        in.fail(kKeyNotClosed);
    }
    else
    {
      std::string_view name;
      if (getFieldName(in.code, in.pos, name, true) != text::kDone)
        in.fail(kFieldExpected);
      child = &dialect::child(in, table, name);
    }
    skip();
    if (in.at('=') && !in.ahead("=="))
    {
      ++in.pos;
      skip();
      value(*child, false);
    }
  }

  // key -> integer (its digits as written) | string
  std::string bracketKey()
  {
    if (in.at('"') || in.at('\''))
      return string();
    const std::size_t start = in.pos;
    int ignored;
    if (!text::readInteger(in.code, in.pos, ignored))
      in.fail(kKeyExpected);
    return std::string(in.code.substr(start, in.pos - start));
  }

  // value -> table | array | directive | string | expression
  void value(SmallConf &node, bool asElement)
  {
    if (in.at('{'))
      return table(node);
    if (in.at('['))
      return array(node);
    if (in.at('@'))
    {
      const text::Read read =
          readDirective(in.code.substr(0, expressionEnd()), in.pos, node, *node.root(), skipLua,
                        kTernary, false, in.file().c_str(), asElement);
      if (read == text::kError)
        in.fail(kDirectiveFailed); // reported by the directive or expression reader
      if (read == text::kDone)
        return;
    }
    if (in.at('"') || in.at('\''))
    {
      node.setExpression(nullptr);
      node.SetString(string());
      return;
    }
    if (constant(node))
      return;
    const std::size_t end = expressionEnd();
    const text::Read read =
        readExpressionInto(in.code.substr(0, end), in.pos, node, kTernary, in.file().c_str());
    if (read == text::kError)
      in.fail(kDirectiveFailed); // reported by the directive or expression reader
    if (read == text::kAbsent)
      in.fail(kValueExpected);
    widenInteger(node, false);
  }

  // A value of the value readers standing alone before "," or a closing token.
  bool constant(SmallConf &node)
  {
    std::size_t p = in.pos;
    if (readValue(in.code, p, node) != text::kDone)
      return false;
    std::size_t after = p;
    skipLua(in.code, after);
    if (after < in.code.size() && in.code[after] != ',' && in.code[after] != '}' &&
        in.code[after] != ']')
      return false; // the expression reader reads it again, whole
    node.setExpression(nullptr);
    widenInteger(node, false);
    in.pos = p;
    return true;
  }

  // Where an expression (a value, a directive's file name) must stop: Lua's comments and
  // quotes mean nothing to the expression reader, which would take "--" for two minus
  // signs and "'" for a comment.
  std::size_t expressionEnd() const
  {
    return dialect::expressionEnd(
        in.code, in.pos, "([{", ")]}",
        [](std::string_view code, std::size_t p, unsigned nested)
        {
          const char c = code[p];
          return c == '\'' || (c == '-' && p + 1 < code.size() && code[p + 1] == '-') ||
                 (nested == 0 && (c == ')' || c == ']' || c == '}' || c == ','));
        });
  }

  // array -> "[" [item {"," item}] "]"; item -> value
  void array(SmallConf &node)
  {
    Nesting nesting(in);
    const unsigned opened = in.line();
    ++in.pos; // "["
    node.kind = SmallConf::kArray;
    if (processState().justPushed > 0)
      --processState().justPushed;
    else
      clearElements(node);
    skip();
    if (in.eat(']'))
      return;
    for (;;)
    {
      in.doneBefore();
      value(dialect::newElement(in, node), true);
      skip();
      if (!in.eat(','))
        break;
      skip();
    }
    if (!in.eat(']'))
      in.fail(kListNotClosed, {.token = {}, .opened = opened});
  }

  // string -> '"' {char | escape} '"' | "'" {char | escape} "'"
  std::string string()
  {
    const unsigned opened = in.line();
    const char quote = in.code[in.pos++];
    std::string out;
    for (;;)
    {
      if (in.atEnd() || in.at('\n') || in.at('\r'))
        in.fail(kStringNotClosed, {.token = {}, .opened = opened});
      if (out.size() >= text::kMaxString)
        in.fail(kStringTooLong);
      const char c = in.code[in.pos++];
      if (c == quote)
        return out;
      if (c != '\\')
      {
        out += c;
        continue;
      }
      escape(out);
    }
  }

  // escape -> "\" (one of abfnrtv\"' | line break | "z" blanks | "x" hex hex
  //           | 1 to 3 decimal digits | "u{" hex "}")
  void escape(std::string &out)
  {
    static constexpr std::string_view plain = "abfnrtv\\\"'";
    static constexpr std::string_view meant = "\a\b\f\n\r\t\v\\\"'";
    const char c = in.atEnd() ? '\0' : in.code[in.pos];
    const std::size_t k = in.atEnd() ? std::string_view::npos : plain.find(c);
    if (k != std::string_view::npos)
    {
      out += meant[k];
      ++in.pos;
      return;
    }
    if (c == '\n' || c == '\r')
    {
      ++in.pos;
      if (!in.atEnd() && (in.code[in.pos] == '\n' || in.code[in.pos] == '\r') &&
          in.code[in.pos] != c)
        ++in.pos;
      out += '\n';
      return;
    }
    if (c == 'z')
    {
      ++in.pos;
      while (!in.atEnd() && isSpace(in.code[in.pos]))
        ++in.pos;
      return;
    }
    if (c == 'x' && in.pos + 2 < in.code.size() && digitValue(in.code[in.pos + 1]) < 16 &&
        digitValue(in.code[in.pos + 2]) < 16)
    {
      out +=
          static_cast<char>(digitValue(in.code[in.pos + 1]) * 16 + digitValue(in.code[in.pos + 2]));
      in.pos += 3;
      return;
    }
    if (c >= '0' && c <= '9')
    {
      int byte = 0;
      for (int n = 0; n < 3 && !in.atEnd() && text::isDigit(in.code[in.pos]); ++n)
        byte = byte * 10 + (in.code[in.pos++] - '0');
      if (byte > 255)
        in.fail(kDecimalEscapeTooBig);
      out += static_cast<char>(byte);
      return;
    }
    if (c == 'u' && in.ahead("u{"))
    {
      in.pos += 2;
      std::uint32_t code = 0;
      std::size_t digits = 0;
      for (; !in.atEnd() && digitValue(in.code[in.pos]) < 16 && code <= 0x10FFFF; ++digits)
        code = code * 16 + static_cast<std::uint32_t>(digitValue(in.code[in.pos++]));
      if (digits == 0 || code > 0x10FFFF || !in.eat('}'))
        in.fail(kCharacterCodeExpected);
      appendUtf8(out, code);
      return;
    }
    in.fail(kUnknownEscape);
  }
};

} // namespace

bool readLua(std::string_view code, const char *file, SmallConf &root)
{
  return dialect::run(code, root, [&] { LuaReader(code, file).readFile(root); });
}

} // namespace orb::config
