// The Lisp dialect: lists of lists and atoms. An atom is a value of the value readers when
// one stands alone up to a delimiter, otherwise a raw word: "5F68FEEE" stays a word instead
// of the number 5 followed by the word F68FEEE.
#include <string>

#include "config/eval/Expression.hpp"
#include "config/read/Dialect.hpp"
#include "config/read/DialectReaders.hpp"
#include "config/read/Directive.hpp"
#include "config/read/FormatValues.hpp"
#include "config/read/Lexer.hpp"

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

// What ends an atom: blanks, parentheses, a comment, a string.
bool isDelimiter(char c)
{
  return isSpace(c) || c == '(' || c == ')' || c == ';' || c == '"';
}

// separators -> {blank | ";" line}
void skipLisp(std::string_view code, std::size_t &pos)
{
  for (;;)
  {
    while (pos < code.size() && isSpace(code[pos]))
      ++pos;
    if (pos >= code.size() || code[pos] != ';')
      return;
    while (pos < code.size() && code[pos] != '\n' && code[pos] != '\r')
      ++pos;
  }
}

class LispReader
{
 public:
  LispReader(std::string_view code, const char *file) : in(code, readingFile(file)) {}

  // file -> list-inside [")" ...]
  void readFile(SmallConf &root)
  {
    root.kind = SmallConf::kScope;
    listInside(root);
  }

 private:
  Cursor in;

  void skip() { skipLisp(in.code, in.pos); }

  // list-inside -> {"(" list-inside ")" | directive | atom}
  void listInside(SmallConf &list)
  {
    for (;;)
    {
      skip();
      if (in.atEnd() || in.at(')'))
        return;
      // Between two items nothing before the cursor is looked at again.
      in.doneBefore();
      if (in.at('('))
      {
        nested(dialect::newElement(in, list));
        continue;
      }
      if (in.at('@'))
      {
        const text::Read read = readDirective(in.code, in.pos, list, *list.root(), skipLisp,
                                              kTernary, false, in.file().c_str());
        if (read == text::kError)
          in.fail(kDirectiveFailed); // reported by the directive or expression reader
        if (read == text::kDone)
          continue;
      }
      atom(dialect::newElement(in, list));
    }
  }

  void nested(SmallConf &list)
  {
    Nesting nesting(in);
    const unsigned opened = in.line();
    ++in.pos; // "("
    list.kind = SmallConf::kArray;
    listInside(list);
    if (!in.eat(')'))
      in.fail(kLispListNotClosed, {.token = {}, .opened = opened});
  }

  // atom -> string | value before a delimiter | raw word
  void atom(SmallConf &node)
  {
    std::size_t p = in.pos;
    const text::Read read = readValue(in.code, p, node);
    if (read == text::kError)
      in.fail(kBadString);
    const bool quoted = in.at('"') || in.ahead("@\"");
    if (read == text::kDone && (quoted || p >= in.code.size() || isDelimiter(in.code[p])))
    {
      widenInteger(node, false);
      in.pos = p;
      return;
    }
    const std::size_t start = in.pos;
    while (!in.atEnd() && !isDelimiter(in.code[in.pos]))
      ++in.pos;
    if (in.pos == start) // a string never closed
      in.fail(kLispValueExpected);
    if (in.pos - start > text::kMaxRaw)
      in.fail(kRawTooLong);
    node.SetString(in.code.substr(start, in.pos - start), true);
  }
};

} // namespace

bool readLisp(std::string_view code, const char *file, SmallConf &root)
{
  return dialect::run(code, root, [&] { LispReader(code, file).readFile(root); });
}

} // namespace orb::config
