// The Rivode reader. Grammar functions throw Failure once the error is reported; the entry
// points catch it, so no exception leaves the reader.
#include "config/RivodeReader.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <utility>

#include "config/Directives.hpp"
#include "config/Expression.hpp"
#include "config/Lexer.hpp"
#include "config/Report.hpp"
#include "config/TextBlock.hpp"

namespace orb::config
{

namespace
{

using text::kAbsent;
using text::kDone;
using text::kError;

struct Failure
{
};

constexpr std::size_t kMaxTextToken = 128;

class CreateModeOn
{
 public:
  CreateModeOn() : saved(SmallConf::create_mode) { SmallConf::create_mode = true; }
  ~CreateModeOn() { SmallConf::create_mode = saved; }
  CreateModeOn(const CreateModeOn &) = delete;
  CreateModeOn &operator=(const CreateModeOn &) = delete;

 private:
  bool saved;
};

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

void dropValue(SmallConf &node)
{
  node.value_text.clear();
  node.has_value = false;
  node.real_cached = false;
  node.is_reference = false;
}

void clearElements(SmallConf &node)
{
  while (!node.elements.empty())
    node.Remove(static_cast<unsigned>(node.elements.size() - 1));
}

// A value written again, in any form, replaces all of the node's earlier one: its own
// value, its expression, its elements, and the text block or sequence it was. A mod
// overrides its base this way.
void replaceValue(SmallConf &node)
{
  dropValue(node);
  node.expression.reset();
  node.sequence.reset();
  node.text_block = false;
  clearElements(node);
}

class Parser
{
 public:
  Parser(std::string_view code, const char *file)
      : code(code), file(file                           ? file
                         : SmallConf::file_read.empty() ? ""
                                                        : SmallConf::file_read.back())
  {
  }

  std::size_t pos = 0;

  // file -> ["#!" line] scope-inside
  // A "]" with no scope to close would end the file there and drop what follows without a
  // word: it is an error instead.
  void readFile(SmallConf &root)
  {
    root.file_root = true;
    if (code.starts_with("#!"))
    {
      const std::size_t end = code.find_first_of("\r\n");
      pos = end == std::string_view::npos ? code.size() : end + 1;
    }
    scopeInside(root);
    if (pos < code.size())
      syntax(kLabelsResourceSyntax, "An end of scope was expected on line %s:%u", file.c_str(),
             line());
  }

  // sequence-file -> the whole text
  void readSequenceFile(SmallConf &node)
  {
    node.sequence = std::make_unique<Sequence>();
    node.sequence->code.assign(code);
    node.sequence->line = 1;
  }

  // expression-file -> expression
  void readExpressionFile(SmallConf &node)
  {
    skip();
    expressionInto(node, "A value was expected on line %s:%u");
    skip();
    if (pos < code.size())
      syntax(kLabelsResourceSyntax, "An end of scope was expected on line %s:%u", file.c_str(),
             line());
  }

  void readTextFile(SmallConf &node, std::string_view insertion, std::string_view terminator,
                    std::string_view lineMark)
  {
    textContent(node, insertion, terminator, lineMark);
  }

  // Reads an expression; false when nothing readable is there.
  bool expressionAt(SmallConf &node, int family)
  {
    skip();
    if (!operandStarts())
      return false;
    minFamily = family;
    storeExpression(node, expression(family, node));
    return true;
  }

  // tokens -> "(" [token {"," token}] ")"   (at most three tokens)
  void textTokens(std::array<std::string, 3> &tokens, const char *closeMessage)
  {
    ++pos; // "("
    for (std::size_t count = 0;; ++count)
    {
      const std::size_t start = pos;
      while (pos < code.size() && code[pos] != ',' && code[pos] != ')')
        ++pos;
      if (pos >= code.size())
        syntax(kLabelsResourceSyntax, closeMessage, file.c_str(), line());
      if (count >= tokens.size())
        syntax(
            kLabelsResourceSyntax,
            "The token ')' was expected to close the text terminator specification on line %s:%u",
            file.c_str(), line());
      std::string_view token = code.substr(start, pos - start);
      while (!token.empty() && isBlank(token.front()))
        token.remove_prefix(1);
      while (!token.empty() && isBlank(token.back()))
        token.remove_suffix(1);
      if (token.empty())
        syntax(kLabelsResourceSyntax, "Configurable token for Text scope is empty on line %s:%u",
               file.c_str(), line());
      if (token.size() > kMaxTextToken)
        syntax(kLabelsResourceSyntax,
               "The configurable token for Text is too long.Maximum is %zu on line %s:%u",
               kMaxTextToken, file.c_str(), line());
      for (std::size_t k = 0; k < count; ++k)
        if (tokens[k] == token)
          syntax(kLabelsResourceSyntax,
                 "Configurable token in Text block specification cannot be identical on line %s:%u",
                 file.c_str(), line());
      tokens[count].assign(token);
      if (code[pos++] == ')')
        return;
    }
  }

 private:
  std::string_view code;
  std::string file;
  // Shared by the readers of files that directives nest inside each other, so that the
  // bound holds for the whole stack.
  static inline unsigned depth = 0;
  std::size_t linePos = 0;
  unsigned lineCount = 1;
  // The operator found after the last operand, kept for the levels above it.
  int minFamily = kTernary; // data values hold no assignments
  std::size_t opFrom = std::string_view::npos;
  std::size_t opAt = 0;
  OperatorMatch op;

  class Nesting
  {
   public:
    explicit Nesting(Parser &parser)
    {
      if (depth >= kMaxDepth)
        parser.syntax(kLabelsResourceSyntax, "The nesting is too deep. Maximum is %u on line %s:%u",
                      kMaxDepth, parser.file.c_str(), parser.line());
      ++depth;
    }
    ~Nesting() { --depth; }
    Nesting(const Nesting &) = delete;
    Nesting &operator=(const Nesting &) = delete;
  };

  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  // ---- helpers --------------------------------------------------------------------------

  unsigned line()
  {
    // Lines are asked for in increasing positions nearly always: count from the last one.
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

  [[noreturn]] void syntax(const char *labels, const char *format, ...)
      __attribute__((format(printf, 3, 4)))
  {
    char message[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    ORB_REPORT_SYNTAX(labels, "%s", message);
    throw Failure{};
  }

  // The standard-error messages of names and strings are already printed.
  [[noreturn]] void quietFailure()
  {
    errno = kSyntaxError;
    throw Failure{};
  }

  void skip()
  {
    // Most tokens follow each other without a separator: answer those without a call.
    if (pos < code.size())
    {
      const char c = code[pos];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\'' && c != '[')
        return;
    }
    text::skipSeparators(code, pos);
  }
  bool at(char c) const { return pos < code.size() && code[pos] == c; }
  bool ahead(std::string_view token) const { return code.substr(pos).starts_with(token); }
  bool eat(char c)
  {
    if (!at(c))
      return false;
    ++pos;
    return true;
  }
  bool eatWord(std::string_view word) { return text::readWord(code, pos, word); }
  bool closing() const { return at(']') || at('}'); }
  bool ownValueAt() const { return at('=') && !(pos + 1 < code.size() && code[pos + 1] == '='); }

  // A node the tree could not make ends the read with a report on the current line.
  SmallConf &made(SmallConf *node)
  {
    if (node == nullptr)
    {
      errno = ENOMEM;
      ORB_REPORT(false, kLabelsResourceSyntax, "Memory exhausted while processing line %s:%u",
                 file.c_str(), line());
      throw Failure{};
    }
    return *node;
  }

  SmallConf &childOf(SmallConf &scope, std::string_view name)
  {
    return made(scope.child(name, true));
  }

  SmallConf &newElement(SmallConf &array)
  {
    return made(array.element(static_cast<long>(array.elements.size()), true));
  }

  std::string_view requiredName()
  {
    std::string_view name;
    if (getFieldName(code, pos, name) != kDone)
      syntax(kLabelsSyntax, "A name was expected line %s:%u", file.c_str(), line());
    return name;
  }

  // Gives an unnamed node (an array element) a name its array also knows it by.
  void nameNode(SmallConf &node, std::string_view name)
  {
    if (node.named || (node.parent && node.parent->Access(name)))
      syntax(kLabelsResourceSyntax, "Setting a new name to an already named node on line %s:%u",
             file.c_str(), line());
    if (node.parent)
      node.parent->NameElement(&node, name);
    else
      node.name.assign(name);
    node.named = true;
  }

  // "[!", "{!", "<!": skipped up to the matching close, nesting counted.
  void skipCommented(char open, char close)
  {
    const unsigned opened = line();
    pos += 2;
    for (unsigned nested = 1; nested > 0; ++pos)
    {
      if (pos >= code.size())
        syntax(kLabelsResourceSyntax,
               "The token '%c' was expected to close the commentary scope opened on line %s:%u",
               close, file.c_str(), opened);
      if (code[pos] == open)
        ++nested;
      else if (code[pos] == close)
        --nested;
    }
  }

  // ---- scopes and fields ----------------------------------------------------------------

  // scope-inside -> ["=" field-value] {field}
  void scopeInside(SmallConf &scope)
  {
    Nesting nesting(*this);
    scope.kind = SmallConf::kScope;
    skip();
    if (ownValueAt())
    {
      ++pos;
      fieldValue(scope);
    }
    for (;;)
    {
      skip();
      if (pos >= code.size() || at(']'))
        return;
      if (!field(scope))
        syntax(kLabelsResourceSyntax, "An end of scope was expected on line %s:%u", file.c_str(),
               line());
    }
  }

  // field -> "[!"... | "[" scope | "{!"... | "{" array-field | "<!"... | "<" xml | directive
  //        | name [field-value]
  bool field(SmallConf &scope)
  {
    if (ahead("[!"))
    {
      skipCommented('[', ']');
    }
    else if (at('['))
    {
      ++pos;
      skip();
      SmallConf &child = childOf(scope, requiredName());
      fieldModifiers(child);
      scopeInside(child);
      if (!eat(']'))
        syntax(kLabelsResourceSyntax,
               "The token ']' was expected to close the dictionnary scope on line %s:%u",
               file.c_str(), line());
    }
    else if (ahead("{!"))
    {
      skipCommented('{', '}');
    }
    else if (at('{'))
    {
      ++pos;
      skip();
      SmallConf &child = childOf(scope, requiredName());
      fieldModifiers(child);
      arrayInside(child);
      skip();
      if (!eat('}'))
        syntax(kLabelsResourceSyntax,
               "The token '}' was expected to close the array scope on line %s:%u", file.c_str(),
               line());
    }
    else if (ahead("<!"))
    {
      skipCommented('<', '>');
    }
    else if (at('<'))
    {
      syntax(kLabelsResourceSyntax,
             "The token '>' was expected to close the XML element on line %s:%u", file.c_str(),
             line());
    }
    else if (at('@'))
    {
      return directive(scope) == kDone;
    }
    else
    {
      std::string_view name;
      const text::Read read = getFieldName(code, pos, name, true);
      if (read == kError)
        syntax(kLabelsSyntax, "A name was expected line %s:%u", file.c_str(), line());
      if (read == kAbsent)
        return false;
      SmallConf &child = childOf(scope, name);
      fieldModifiers(child);
      skip();
      if (ownValueAt())
      {
        ++pos;
        fieldValue(child);
      }
    }
    return true;
  }

  // modifiers -> {("const" | "solid" | "eternal") ["!"]}, on the line of the name
  void fieldModifiers(SmallConf &node)
  {
    text::skipInline(code, pos);
    if (at('('))
      syntax(kLabelsSyntax, "The token ')' was expected to close the prototype on line %s:%u",
             file.c_str(), line());
    node.const_state = node.solid_state = node.eternal_state = 0;
    for (;;)
    {
      text::skipInline(code, pos);
      if (pos >= code.size() ||
          std::string_view("cCsSeE").find(code[pos]) == std::string_view::npos)
        return;
      std::uint8_t *state = nullptr;
      for (auto [word, target] :
           {std::pair{"const", &node.const_state}, std::pair{"solid", &node.solid_state},
            std::pair{"eternal", &node.eternal_state}})
      {
        std::size_t p = pos;
        if (text::readTextCase(code, p, word) &&
            !(p < code.size() && text::isNameChar(static_cast<unsigned char>(code[p]))))
        {
          pos = p;
          state = target;
          break;
        }
      }
      if (state == nullptr)
        return;
      *state = eat('!') ? 3 : 2;
    }
  }

  // field-value -> sequence | function | csv | xml | array | text | directive | value-list
  void fieldValue(SmallConf &node)
  {
    skip();
    if (at('[') || at('<'))
    {
      if (eatWord("[Sequence"))
        return sequence(node);
      unsupportedBlock();
      if (ahead("[Data") || ahead("[Array"))
        return arrayValue(node);
      if (eatWord("[Text"))
        return textBlock(node);
    }
    else if (at('{'))
    {
      return arrayValue(node);
    }
    else if (at('@') && directive(node) == kDone)
    {
      return;
    }
    valueList(node);
  }

  // Blocks whose readers do not exist yet: each fails with the report of its own end.
  void unsupportedBlock()
  {
    const unsigned opened = line();
    if (ahead("<xml>"))
      syntax(kLabelsResourceSyntax,
             "The token '</xml>' was expected to close the XML scope on line %s:%u", file.c_str(),
             opened);
    std::size_t p = pos;
    if (text::readWord(code, p, "[Function"))
      syntax(kLabelsResourceSyntax,
             "The token ']' was expected to close the function scope on line %s:%u", file.c_str(),
             opened);
    if (text::readWord(code, p, "[CSV"))
      syntax(kLabelsResourceSyntax,
             "The token ']' was expected to close the CSV scope on line %s:%u", file.c_str(),
             opened);
  }

  // sequence -> "[Sequence" ... "]", nested brackets counted, strings skipped
  void sequence(SmallConf &node)
  {
    const unsigned opened = line();
    const std::size_t start = pos;
    for (unsigned nested = 1; nested > 0;)
    {
      if (pos >= code.size())
        syntax(kLabelsResourceSyntax,
               "The token ']' was expected to close the sequence scope on line %s:%u", file.c_str(),
               line());
      const char c = code[pos];
      if (c == '"')
      {
        for (++pos; pos < code.size() && code[pos] != '"'; ++pos)
          pos += code[pos] == '\\';
      }
      else if (c == '[')
      {
        ++nested;
      }
      else if (c == ']')
      {
        --nested;
      }
      ++pos;
    }
    replaceValue(node);
    node.sequence = std::make_unique<Sequence>();
    node.sequence->code.assign(code.substr(start, pos - 1 - start));
    node.sequence->line = opened;
  }

  // A word right after "{" names the array unless it is the first element itself.
  bool arrayNameFollows()
  {
    std::size_t p = pos;
    std::string_view name;
    if (!text::readField(code, p, name) || name == "true" || name == "false")
      return false;
    text::skipSeparators(code, p);
    if (p >= code.size())
      return true;
    if (std::string_view(",}])([.").find(code[p]) != std::string_view::npos)
      return false;
    return matchOperator(code, p, kTernary).family == kLeaf;
  }

  // array -> ("{" [name] | "[Data" | "[Array") array-inside ("]" | "}")
  void arrayValue(SmallConf &node)
  {
    const unsigned opened = line();
    if (eat('{'))
    {
      skip();
      if (arrayNameFollows())
        nameNode(node, requiredName());
    }
    else if (!eatWord("[Data") && !eatWord("[Array"))
    {
      syntax(kLabelsResourceSyntax,
             "A scope, value or directive was expected after '=' on line %s:%u", file.c_str(),
             line());
    }
    arrayInside(node);
    skip();
    if (!eat(']') && !eat('}'))
      syntax(kLabelsResourceSyntax,
             "The token ']' or '}' was expected to close the array scope opened on line %u, on "
             "line %s:%u",
             opened, file.c_str(), line());
  }

  // array-inside -> ["=" expression] [element {"," element}]
  void arrayInside(SmallConf &array)
  {
    Nesting nesting(*this);
    const bool append = SmallConf::just_pushed > 0;
    if (!append)
      replaceValue(array);
    skip();
    if (ownValueAt())
    {
      ++pos;
      skip();
      expressionInto(array, "A value was expected on line %s:%u");
      skip();
    }
    if (closing())
      return;
    array.kind = SmallConf::kArray;
    if (append)
      --SmallConf::just_pushed;
    for (;;)
    {
      skip();
      element(newElement(array));
      skip();
      if (!eat(','))
        return;
      skip();
      if (closing())
        return;
    }
  }

  // element -> sequence | function | xml | csv | array | scope-element | directive | expression
  void element(SmallConf &node)
  {
    if (at('[') || at('<'))
    {
      if (eatWord("[Sequence"))
        return sequence(node);
      unsupportedBlock();
      if (ahead("[Data") || ahead("[Array"))
        return arrayValue(node);
      if (at('[') && !ahead("[]") && !ahead("[.]") && !ahead("[#"))
        return scopeElement(node);
    }
    else if (at('{'))
    {
      return arrayValue(node);
    }
    else if (at('@') && directive(node, true) == kDone)
    {
      return;
    }
    expressionInto(node, "A value was expected on line %s:%u");
  }

  // scope-element -> "[" [name] scope-inside "]"; a name followed by "=" is a field
  void scopeElement(SmallConf &node)
  {
    const unsigned opened = line();
    ++pos;
    skip();
    std::size_t p = pos;
    std::string_view name;
    if (text::readField(code, p, name))
    {
      text::skipSeparators(code, p);
      const bool isField =
          p < code.size() && code[p] == '=' && !(p + 1 < code.size() && code[p + 1] == '=');
      if (!isField)
        nameNode(node, requiredName());
    }
    scopeInside(node);
    if (!eat(']'))
      syntax(kLabelsResourceSyntax,
             "The token ']' was expected to close the dictionnary scope opened on line %u, on line "
             "%s:%u",
             opened, file.c_str(), line());
  }

  // value-list -> expression {"," expression}
  void valueList(SmallConf &node)
  {
    const char *nothing = "A scope, value or directive was expected after '=' on line %s:%u";
    if (SmallConf::just_pushed > 0)
    {
      --SmallConf::just_pushed;
      do
      {
        skip();
        expressionInto(newElement(node), nothing);
        skip();
      } while (eat(','));
      return;
    }
    replaceValue(node);
    expressionInto(node, nothing);
    skip();
    if (!at(','))
      return;
    moveValue(node, newElement(node));
    node.kind = SmallConf::kArray;
    while (eat(','))
    {
      skip();
      expressionInto(newElement(node), "A value was expected on line %s:%u");
      skip();
    }
  }

  // directive -> "@" word ...; kAbsent when the "@" starts no directive
  text::Read directive(SmallConf &node, bool asElement = false)
  {
    const text::Read read = readDirective(code, pos, node, *node.root(), text::skipSeparators,
                                          kTernary, false, file.c_str(), asElement);
    if (read == kError)
      throw Failure{};
    return read;
  }

  // text -> "[Text" [tokens] content
  void textBlock(SmallConf &node)
  {
    std::array<std::string, 3> tokens;
    text::skipInline(code, pos);
    if (at('('))
      textTokens(tokens, "The token ')' was expected to close the text terminator specification "
                         "chars on line %s:%u");
    text::skipInline(code, pos);
    textContent(node, tokens[0] + "(", tokens[1] + "]", tokens[2]);
  }

  // content -> {piece | insertion "(" value-list ")" | line-mark ...} terminator
  void textContent(SmallConf &node, std::string_view insertion, std::string_view terminator,
                   std::string_view lineMark)
  {
    replaceValue(node);
    node.text_block = true;
    node.kind = SmallConf::kArray;
    while (at('\n') || at('\v'))
      ++pos;
    std::size_t start = pos;
    auto flush = [&]
    {
      if (pos > start)
        newElement(node).SetString(code.substr(start, pos - start));
    };
    for (;;)
    {
      if (pos >= code.size())
      {
        if (!terminator.empty())
          syntax(kLabelsResourceSyntax,
                 "The token '%.*s' was expected to close the text start on line %s:%u",
                 static_cast<int>(terminator.size()), terminator.data(), file.c_str(), line());
        flush();
        return;
      }
      if (!terminator.empty() && ahead(terminator))
      {
        flush();
        pos += terminator.size();
        return;
      }
      if (!insertion.empty() && ahead(insertion))
      {
        flush();
        pos += insertion.size();
        skip();
        valueList(newElement(node));
        skip();
        if (!eat(')'))
          syntax(kLabelsResourceSyntax,
                 "The token ')' was expected after the variable insertion token and its expression "
                 "on line %s:%u",
                 file.c_str(), line());
        start = pos;
      }
      else if (!lineMark.empty() && ahead(lineMark))
      {
        flush();
        while (pos < code.size() && code[pos] != '\n' && code[pos] != '\r')
          ++pos;
        while (at('\n') || at('\r'))
          ++pos;
        start = pos;
      }
      else
      {
        ++pos;
      }
    }
  }

  // ---- expressions ----------------------------------------------------------------------

  void storeExpression(SmallConf &node, ExpressionPtr expression)
  {
    if (expression)
      dropValue(node);
    node.expression = std::move(expression);
  }

  void expressionInto(SmallConf &node, const char *nothingMessage)
  {
    if (!operandStarts())
      syntax(kLabelsResourceSyntax, nothingMessage, file.c_str(), line());
    storeExpression(node, expression(minFamily, node));
  }

  // Whether an operand can begin here (the grammar's last resort, an address, needs a
  // name, a mark, a bracket or a path prefix).
  bool operandStarts() const
  {
    if (pos >= code.size())
      return false;
    const unsigned char c = static_cast<unsigned char>(code[pos]);
    return text::isNameChar(c) ||
           std::string_view("(+-\"@#[").find(static_cast<char>(c)) != std::string_view::npos;
  }

  ExpressionPtr newNode(int family)
  {
    ExpressionPtr expression = makeExpression(family);
    expression->file = file;
    expression->line = line();
    return expression;
  }

  // The operator after the operand just read, skipping separators; cached for the levels
  // that ask again at the same place. A word operator followed by "=" is the name of the
  // next field instead ("n = 3" after a value).
  const OperatorMatch &nextOperator()
  {
    if (opFrom != pos)
    {
      opFrom = pos;
      opAt = pos;
      text::skipSeparators(code, opAt);
      op = matchOperator(code, opAt, minFamily);
      if (op.family != kLeaf &&
          text::isNameChar(static_cast<unsigned char>(code[opAt + op.length - 1])))
      {
        std::size_t p = opAt + op.length;
        text::skipSeparators(code, p);
        if (p < code.size() && code[p] == '=' && !(p + 1 < code.size() && code[p + 1] == '='))
          op = OperatorMatch{};
      }
    }
    return op;
  }

  // expression -> operand {operator operand}, grouped by priority: a chain holds the
  // operands joined by operators of one family; tighter families nest inside it. A lone
  // constant lands in constant and no tree is made.
  ExpressionPtr expression(int family, SmallConf &constant)
  {
    ExpressionPtr first = operand(constant);
    return climb(family, std::move(first), constant);
  }

  // Extends first with the operators of families from family on.
  ExpressionPtr climb(int family, ExpressionPtr first, SmallConf &constant)
  {
    for (int found; (found = nextOperator().family) >= family;)
    {
      ExpressionPtr chain = newNode(found);
      if (!first)
      {
        first = newNode(kLeaf);
        moveValue(constant, first->value);
      }
      chain->operands.push_back(std::move(first));
      while (nextOperator().family == found)
      {
        const unsigned index = op.index;
        pos = opAt + op.length;
        skip();
        ExpressionPtr leaf = newNode(kLeaf);
        ExpressionPtr next = operand(leaf->value);
        if (nextOperator().family > found)
          next = climb(found + 1, std::move(next), leaf->value);
        if (!next)
          next = std::move(leaf);
        next->type = index;
        chain->operands.push_back(std::move(next));
      }
      first = std::move(chain);
    }
    return first;
  }

  // operand -> "(" expression ")" | value | address ["(" arguments ")"]
  ExpressionPtr operand(SmallConf &constant)
  {
    Nesting nesting(*this);
    if (eat('('))
    {
      skip();
      if (!operandStarts())
        syntax(kLabelsResourceSyntax, "A value was expected on line %s:%u", file.c_str(), line());
      ExpressionPtr inner = expression(minFamily, constant);
      skip();
      if (!eat(')'))
        syntax(kLabelsResourceSyntax, "Missing token ')' on line %s:%u", file.c_str(), line());
      return inner;
    }
    const text::Read value = readValue(code, pos, constant);
    if (value == kError)
      quietFailure();
    if (value == kDone)
    {
      constant.expression.reset();
      return nullptr;
    }
    const unsigned where = line();
    const std::string_view address = readAddress(code, pos);
    if (address.empty())
      syntax(kLabelsResourceSyntax, "A value was expected on line %s:%u", file.c_str(), where);
    for (std::string_view keyword : {"then", "else", "in", "out"})
    {
      std::size_t p = 0;
      if (address.size() == keyword.size() && text::readTextCase(address, p, keyword))
        syntax(kLabelsResourceSyntax,
               "A valid value was expected, found keyword '%.*s' on line %s:%u",
               static_cast<int>(address.size()), address.data(), file.c_str(), where);
    }
    std::size_t p = pos;
    text::skipInline(code, p);
    ExpressionPtr leaf = newNode(kLeaf);
    leaf->value.SetString(address, true);
    leaf->value.is_reference = true;
    // "(" opens the arguments, unless it begins an operator such as "(==)".
    if (p < code.size() && code[p] == '(' && matchOperator(code, p, minFamily).family == kLeaf)
    {
      pos = p + 1;
      return call(std::move(leaf));
    }
    return leaf;
  }

  // call -> address "(" [argument {"," argument}] ")"; argument -> [name "="] expression
  ExpressionPtr call(ExpressionPtr callee)
  {
    ExpressionPtr node = newNode(kCall);
    const std::string &name = callee->value.value_text;
    std::size_t p = 0;
    for (auto [word, cast] : {std::pair{"integer", kIntCast}, std::pair{"int", kIntCast},
                              std::pair{"real", kRealCast}, std::pair{"string", kStringCast}})
    {
      p = 0;
      if (name.size() == std::string_view(word).size() && text::readTextCase(name, p, word))
        node->cast = cast;
    }
    node->value.NoComputeAssign(callee->value);
    node->value.is_reference = true;
    skip();
    while (!at(')'))
    {
      ExpressionPtr argument = newNode(kLeaf);
      std::size_t q = pos;
      std::string_view label;
      if (text::readField(code, q, label))
      {
        text::skipSeparators(code, q);
        if (q < code.size() && code[q] == '=' && !(q + 1 < code.size() && code[q + 1] == '='))
        {
          pos = q + 1;
          skip();
        }
        else
        {
          label = {};
        }
      }
      if (!operandStarts())
        syntax(kLabelsResourceSyntax, "A value was expected on line %s:%u", file.c_str(), line());
      ExpressionPtr value = expression(minFamily, argument->value);
      if (value)
        argument = std::move(value);
      argument->label.assign(label);
      node->operands.push_back(std::move(argument));
      skip();
      if (!eat(','))
        break;
      skip();
    }
    if (!eat(')') || (node->cast != kNoCast && node->operands.size() != 1))
      syntax(kLabelsSyntax, "The token ')' was expected to close function call on line %s:%u",
             file.c_str(), line());
    return node;
  }
};

// Runs one entry point with create mode on, turning a reported failure into false.
template <typename Body>
bool guarded(Body body)
{
  CreateModeOn createMode;
  try
  {
    body();
    return true;
  }
  catch (const Failure &)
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
             static_cast<int>(std::min<std::size_t>(code.size(), 10)), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
}

} // namespace

bool readRivode(std::string_view code, const char *file, SmallConf &root)
{
  const bool ok = guarded([&] { Parser(code, file).readFile(root); });
  reportRead(ok, code, root);
  return ok;
}

bool readRivodeSequence(std::string_view code, const char *file, SmallConf &root)
{
  const bool ok = guarded([&] { Parser(code, file).readSequenceFile(root); });
  reportRead(ok, code, root);
  return ok;
}

bool readRivodeExpression(std::string_view code, const char *file, SmallConf &root)
{
  const bool ok = guarded([&] { Parser(code, file).readExpressionFile(root); });
  reportRead(ok, code, root);
  return ok;
}

bool readTextFile(std::string_view code, const char *file, SmallConf &root,
                  std::string_view insertion, std::string_view terminator,
                  std::string_view lineMark)
{
  const std::string mark = insertion.empty() ? std::string() : std::string(insertion) + "(";
  const bool ok =
      guarded([&] { Parser(code, file).readTextFile(root, mark, terminator, lineMark); }) &&
      resolveTextBlock(root,
                       EvalContext{root.root(), &root, root.parent ? root.parent : &root, nullptr});
  reportRead(ok, code, root);
  return ok;
}

text::Read readExpressionInto(std::string_view code, std::size_t &pos, SmallConf &node, int family,
                              const char *file)
{
  Parser parser(code, file);
  parser.pos = pos;
  bool found = false;
  if (!guarded([&] { found = parser.expressionAt(node, family); }))
    return kError;
  if (found)
    pos = parser.pos;
  return found ? kDone : kAbsent;
}

text::Read readTextTokens(std::string_view code, std::size_t &pos, const char *file,
                          std::array<std::string, 3> &tokens, const char *closeMessage)
{
  if (pos >= code.size() || code[pos] != '(')
    return kAbsent;
  Parser parser(code, file);
  parser.pos = pos;
  if (!guarded([&] { parser.textTokens(tokens, closeMessage); }))
    return kError;
  pos = parser.pos;
  return kDone;
}

} // namespace orb::config
