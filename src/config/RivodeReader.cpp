// The Rivode reader: grammar functions on a cursor, in the order of the grammar, each under
// its rule. A syntax error throws SyntaxFailure from Cursor::fail once it is reported; the
// entry points catch it, so no exception leaves the reader.
#include "config/RivodeReader.hpp"

#include <cerrno>
#include <utility>

#include "config/DialectReaders.hpp"
#include "config/Directives.hpp"
#include "config/Expression.hpp"
#include "config/FormatReaders.hpp"
#include "config/FormatValues.hpp"
#include "config/Program.hpp"
#include "config/Lexer.hpp"
#include "config/ProcessState.hpp"
#include "config/Report.hpp"
#include "config/TextBlock.hpp"

namespace orb::config
{

namespace
{

using enum SyntaxError;
using text::kAbsent;
using text::kDone;
using text::kError;

// The cursor and what the expression grammar keeps between its levels.
struct Reader : Cursor
{
  Reader(std::string_view code, const char *file, std::size_t pos = 0)
      : Cursor(code, readingFile(file), pos)
  {
  }

  // Data values hold no assignments: expressions start at the ternary level.
  int minFamily = kTernary;
  // The operator found after the last operand, kept for the levels above it.
  std::size_t opFrom = std::string_view::npos;
  std::size_t opAt = 0;
  OperatorMatch op;
};

// ---- helpers ------------------------------------------------------------------------------

bool isBlank(char c)
{
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool closing(const Reader &r)
{
  return r.at(']') || r.at('}');
}

// "=" that is not "==".
bool ownValueAt(const Reader &r)
{
  return r.at('=') && r.peek(1) != '=';
}

void dropValue(SmallConf &node)
{
  node.value_text.clear();
  node.has_value = false;
  node.real_cached = false;
  node.is_reference = false;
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

// A node the tree could not make ends the read with a report on the current line: past the
// bound on elements (E2BIG), or out of memory.
SmallConf &made(Reader &r, SmallConf *node)
{
  if (node == nullptr)
    r.fail(errno == E2BIG ? kArrayTooLong : kMemoryExhausted);
  r.stamp(*node);
  return *node;
}

SmallConf &childOf(Reader &r, SmallConf &scope, std::string_view name)
{
  return made(r, scope.child(name, true));
}

SmallConf &newElement(Reader &r, SmallConf &array)
{
  return made(r, appendElement(array));
}

std::string_view requiredName(Reader &r)
{
  std::string_view name;
  if (getFieldName(r.code, r.pos, name) != kDone)
    r.fail(kNameExpected);
  return name;
}

// Gives an unnamed node (an array element) a name its array also knows it by.
void nameNode(Reader &r, SmallConf &node, std::string_view name)
{
  if (node.named || (node.parent && node.parent->Access(name)))
    r.fail(kAlreadyNamed);
  if (node.parent)
    node.parent->NameElement(&node, name);
  else
    node.name.assign(name);
  node.named = true;
}

// "[!", "{!", "<!": skipped up to the matching close, nesting counted.
void skipCommented(Reader &r, char open, char close)
{
  const unsigned opened = r.line();
  r.pos += 2;
  for (unsigned nested = 1; nested > 0; ++r.pos)
  {
    if (r.atEnd())
      r.failAt(kCommentNotClosed, opened, {.token = std::string_view(&close, 1)});
    if (r.code[r.pos] == open)
      ++nested;
    else if (r.code[r.pos] == close)
      --nested;
  }
}

void scopeInside(Reader &r, SmallConf &scope);
bool field(Reader &r, SmallConf &scope);
void fieldModifiers(Reader &r, SmallConf &node);
void functionPrototype(Reader &r, SmallConf &node);
void functionBlock(Reader &r, SmallConf &node);
void fieldValue(Reader &r, SmallConf &node);
void sequence(Reader &r, SmallConf &node);
void arrayValue(Reader &r, SmallConf &node);
void arrayInside(Reader &r, SmallConf &array);
void element(Reader &r, SmallConf &node);
void scopeElement(Reader &r, SmallConf &node);
void valueList(Reader &r, SmallConf &node);
text::Read directive(Reader &r, SmallConf &node, bool asElement = false);
void textBlock(Reader &r, SmallConf &node);
void textTokens(Reader &r, std::array<std::string, 3> &tokens, SyntaxError notClosed);
void textContent(Reader &r, SmallConf &node, std::string_view insertion,
                 std::string_view terminator, std::string_view lineMark);
void expressionInto(Reader &r, SmallConf &node, SyntaxError nothing);
ExpressionPtr expression(Reader &r, int family, SmallConf &constant);
ExpressionPtr climb(Reader &r, int family, ExpressionPtr first, SmallConf &constant);
ExpressionPtr operand(Reader &r, SmallConf &constant);
ExpressionPtr call(Reader &r, ExpressionPtr callee);

// ---- files --------------------------------------------------------------------------------

// file -> ["#!" line] scope-inside ["]" ...]
// A "]" with no scope to close ends the file there, the values before it kept; what follows
// it, unless blanks and comments, is told in a warning.
void file(Reader &r, SmallConf &root)
{
  root.file_root = true;
  if (r.ahead("#!"))
  {
    const std::size_t end = r.code.find_first_of("\r\n");
    r.pos = end == std::string_view::npos ? r.code.size() : end + 1;
  }
  scopeInside(r, root);
  const unsigned end = r.line();
  if (!r.eat(']'))
    return;
  r.skip();
  if (!r.atEnd())
    r.warnAt(kTextAfterEnd, end);
}

// sequence-file -> the whole text
void sequenceFile(Reader &r, SmallConf &node)
{
  node.sequence = std::make_unique<Sequence>();
  node.sequence->code.assign(r.code);
  node.sequence->line = 1;
}

// expression-file -> expression
void expressionFile(Reader &r, SmallConf &node)
{
  r.skip();
  expressionInto(r, node, kValueExpected);
  r.skip();
  if (!r.atEnd())
    r.fail(kEndOfScopeExpected);
}

// ---- scopes and fields --------------------------------------------------------------------

// scope-inside -> ["=" field-value] {field}
void scopeInside(Reader &r, SmallConf &scope)
{
  Nesting nesting(r);
  scope.kind = SmallConf::kScope;
  r.skip();
  if (ownValueAt(r))
  {
    ++r.pos;
    fieldValue(r, scope);
  }
  for (;;)
  {
    r.skip();
    if (r.atEnd() || r.at(']'))
      return;
    if (!field(r, scope))
      r.fail(kEndOfScopeExpected);
  }
}

// scope -> "[" name modifiers scope-inside "]"
void scopeField(Reader &r, SmallConf &scope)
{
  ++r.pos;
  r.skip();
  SmallConf &child = childOf(r, scope, requiredName(r));
  fieldModifiers(r, child);
  scopeInside(r, child);
  r.expect(']', kScopeNotClosed);
}

// array-field -> "{" name modifiers array-inside "}"
void arrayField(Reader &r, SmallConf &scope)
{
  ++r.pos;
  r.skip();
  SmallConf &child = childOf(r, scope, requiredName(r));
  fieldModifiers(r, child);
  arrayInside(r, child);
  r.skip();
  r.expect('}', kArrayFieldNotClosed);
}

// plain-field -> name modifiers ["=" field-value]; false when no name is there
bool plainField(Reader &r, SmallConf &scope)
{
  std::string_view name;
  const text::Read read = getFieldName(r.code, r.pos, name, true);
  if (read == kError)
    r.fail(kNameExpected);
  if (read == kAbsent)
    return false;
  SmallConf &child = childOf(r, scope, name);
  fieldModifiers(r, child);
  r.skip();
  if (ownValueAt(r))
  {
    ++r.pos;
    fieldValue(r, child);
  }
  return true;
}

// xml-element -> "<" markup, read by the XML reader into the child its name names
void xmlElement(Reader &r, SmallConf &scope)
{
  const std::size_t start = ++r.pos;
  SmallConf &child = childOf(r, scope, requiredName(r));
  r.pos = start;
  readXmlMarkup(r, child);
}

// field -> "[!"... | scope | "{!"... | array-field | "<!"... | "<" xml | directive
//        | plain-field
bool field(Reader &r, SmallConf &scope)
{
  if (r.ahead("[!"))
    skipCommented(r, '[', ']');
  else if (r.at('['))
    scopeField(r, scope);
  else if (r.ahead("{!"))
    skipCommented(r, '{', '}');
  else if (r.at('{'))
    arrayField(r, scope);
  else if (r.ahead("<!"))
    skipCommented(r, '<', '>');
  else if (r.at('<'))
    xmlElement(r, scope);
  else if (r.at('@'))
    return directive(r, scope) == kDone;
  else
    return plainField(r, scope);
  return true;
}

// modifiers -> {("const" | "solid" | "eternal") ["!"]}, on the line of the name
void fieldModifiers(Reader &r, SmallConf &node)
{
  r.skipInline();
  if (r.at('('))
    functionPrototype(r, node);
  node.const_state = node.solid_state = node.eternal_state = 0;
  for (;;)
  {
    r.skipInline();
    if (r.atEnd() || std::string_view("cCsSeE").find(r.peek()) == std::string_view::npos)
      return;
    std::uint8_t *state = nullptr;
    for (auto [word, target] :
         {std::pair{"const", &node.const_state}, std::pair{"solid", &node.solid_state},
          std::pair{"eternal", &node.eternal_state}})
    {
      std::size_t p = r.pos;
      if (text::readTextCase(r.code, p, word) &&
          !(p < r.code.size() && text::isNameChar(static_cast<unsigned char>(r.code[p]))))
      {
        r.pos = p;
        state = target;
        break;
      }
    }
    if (state == nullptr)
      return;
    *state = r.eat('!') ? 3 : 2;
  }
}

// prototype -> "(" parameters ")" [type]   (read by the program reader)
// A function's own fields hold no other function.
void functionPrototype(Reader &r, SmallConf &node)
{
  for (const SmallConf *up = node.parent; up != nullptr; up = up->parent)
    if (up->children.find(".prototype") != nullptr)
      r.fail(kFunctionInFunction, {.token = node.name, .other = up->name});
  readPrototype(r, node);
}

// function -> "[Function" body "]"   (the body read by the program reader)
void functionBlock(Reader &r, SmallConf &node)
{
  const unsigned opened = r.line();
  readFunctionBody(r, node);
  if (!r.eat(']'))
    r.failAt(kFunctionNotClosed, opened);
}

// csv -> "[CSV" content "]"; the rows start on the line after "[CSV" when it ends there
void csv(Reader &r, SmallConf &node)
{
  r.skipInline();
  r.eat('\r');
  r.eat('\n');
  if (readCsvContent(r.code, r.pos, node, r.file().c_str()) != kDone)
    throw SyntaxFailure{kCsvValueExpected, r.line()};
  r.expect(']', kCsvNotClosed);
}

// field-value -> sequence | function | csv | xml | array | text | directive | value-list
void fieldValue(Reader &r, SmallConf &node)
{
  r.skip();
  if (r.at('[') || r.at('<'))
  {
    if (r.eatWord("[Sequence"))
      return sequence(r, node);
    if (r.eatWord("[CSV"))
      return csv(r, node);
    if (r.eatWord("[Function"))
      return functionBlock(r, node);
    if (r.ahead("<xml>"))
      return readXmlSection(r, node);
    if (r.ahead("[Data") || r.ahead("[Array"))
      return arrayValue(r, node);
    if (r.eatWord("[Text"))
      return textBlock(r, node);
  }
  else if (r.at('{'))
  {
    return arrayValue(r, node);
  }
  else if (r.at('@') && directive(r, node) == kDone)
  {
    return;
  }
  valueList(r, node);
}

// sequence -> "[Sequence" ... "]", nested brackets counted, strings skipped
void sequence(Reader &r, SmallConf &node)
{
  const unsigned opened = r.line();
  const std::size_t start = r.pos;
  for (unsigned nested = 1; nested > 0; ++r.pos)
  {
    if (r.atEnd())
      r.fail(kSequenceNotClosed);
    const char c = r.code[r.pos];
    if (c == '"')
    {
      for (++r.pos; r.pos < r.code.size() && r.code[r.pos] != '"'; ++r.pos)
        r.pos += r.code[r.pos] == '\\';
    }
    else if (c == '[')
    {
      ++nested;
    }
    else if (c == ']')
    {
      --nested;
    }
  }
  replaceValue(node);
  node.sequence = std::make_unique<Sequence>();
  node.sequence->code.assign(r.code.substr(start, r.pos - 1 - start));
  node.sequence->line = opened;
}

// ---- arrays -------------------------------------------------------------------------------

// A word right after "{" names the array unless it is the first element itself.
bool arrayNameFollows(const Reader &r)
{
  std::size_t p = r.pos;
  std::string_view name;
  if (!text::readField(r.code, p, name) || name == "true" || name == "false")
    return false;
  text::skipSeparators(r.code, p);
  if (p >= r.code.size())
    return true;
  if (std::string_view(",}])([.").find(r.code[p]) != std::string_view::npos)
    return false;
  return matchOperator(r.code, p, kTernary).family == kLeaf;
}

// array -> ("{" [name] | "[Data" | "[Array") array-inside ("]" | "}")
void arrayValue(Reader &r, SmallConf &node)
{
  const unsigned opened = r.line();
  if (r.eat('{'))
  {
    r.skip();
    if (arrayNameFollows(r))
      nameNode(r, node, requiredName(r));
  }
  else if (!r.eatWord("[Data") && !r.eatWord("[Array"))
  {
    r.fail(kValueAfterEqualsExpected);
  }
  arrayInside(r, node);
  r.skip();
  if (!r.eat(']') && !r.eat('}'))
    r.fail(kArrayNotClosed, {.token = {}, .opened = opened});
}

// array-inside -> ["=" expression] [element {"," element}]
void arrayInside(Reader &r, SmallConf &array)
{
  Nesting nesting(r);
  const bool append = SmallConf::just_pushed > 0;
  if (!append)
    replaceValue(array);
  r.skip();
  if (ownValueAt(r))
  {
    ++r.pos;
    r.skip();
    expressionInto(r, array, kValueExpected);
    r.skip();
  }
  if (closing(r))
    return;
  array.kind = SmallConf::kArray;
  if (append)
    --SmallConf::just_pushed;
  for (;;)
  {
    r.skip();
    element(r, newElement(r, array));
    r.skip();
    if (!r.eat(','))
      return;
    r.skip();
    if (closing(r))
      return;
  }
}

// element -> sequence | function | xml | csv | array | scope-element | directive | expression
void element(Reader &r, SmallConf &node)
{
  if (r.at('[') || r.at('<'))
  {
    if (r.eatWord("[Sequence"))
      return sequence(r, node);
    if (r.eatWord("[CSV"))
      return csv(r, node);
    if (r.eatWord("[Function"))
      return functionBlock(r, node);
    if (r.ahead("<xml>"))
      return readXmlSection(r, node);
    if (r.ahead("[Data") || r.ahead("[Array"))
      return arrayValue(r, node);
    if (r.at('[') && !r.ahead("[]") && !r.ahead("[.]") && !r.ahead("[#"))
      return scopeElement(r, node);
  }
  else if (r.at('{'))
  {
    return arrayValue(r, node);
  }
  else if (r.at('@') && directive(r, node, true) == kDone)
  {
    return;
  }
  expressionInto(r, node, kValueExpected);
}

// scope-element -> "[" [name] scope-inside "]"; a name followed by "=" is a field
void scopeElement(Reader &r, SmallConf &node)
{
  const unsigned opened = r.line();
  ++r.pos;
  r.skip();
  std::size_t p = r.pos;
  std::string_view name;
  if (text::readField(r.code, p, name))
  {
    text::skipSeparators(r.code, p);
    const bool isField =
        p < r.code.size() && r.code[p] == '=' && !(p + 1 < r.code.size() && r.code[p + 1] == '=');
    if (!isField)
      nameNode(r, node, requiredName(r));
  }
  scopeInside(r, node);
  r.expect(']', kScopeElementNotClosed, {.token = {}, .opened = opened});
}

// value-list -> expression {"," expression}
void valueList(Reader &r, SmallConf &node)
{
  if (SmallConf::just_pushed > 0)
  {
    --SmallConf::just_pushed;
    do
    {
      r.skip();
      expressionInto(r, newElement(r, node), kValueAfterEqualsExpected);
      r.skip();
    } while (r.eat(','));
    return;
  }
  replaceValue(node);
  expressionInto(r, node, kValueAfterEqualsExpected);
  r.skip();
  if (!r.at(','))
    return;
  moveValue(node, newElement(r, node));
  node.kind = SmallConf::kArray;
  while (r.eat(','))
  {
    r.skip();
    expressionInto(r, newElement(r, node), kValueExpected);
    r.skip();
  }
}

// directive -> "@" word ...; kAbsent when the "@" starts no directive
text::Read directive(Reader &r, SmallConf &node, bool asElement)
{
  const text::Read read = readDirective(r.code, r.pos, node, *node.root(), text::skipSeparators,
                                        kTernary, false, r.file().c_str(), asElement);
  if (read == kError)
    r.fail(kDirectiveFailed);
  return read;
}

// ---- text blocks --------------------------------------------------------------------------

// The longest token of a text block's token list.
constexpr std::size_t kMaxTextToken = 128;
static_assert(kMaxTextToken == 128, "the report of a long token names the bound");

// text -> "[Text" [tokens] content
void textBlock(Reader &r, SmallConf &node)
{
  std::array<std::string, 3> tokens;
  r.skipInline();
  if (r.at('('))
    textTokens(r, tokens, kTextTokensNotClosed);
  r.skipInline();
  textContent(r, node, tokens[0] + "(", tokens[1] + "]", tokens[2]);
}

// tokens -> "(" [token {"," token}] ")"   (at most three tokens)
void textTokens(Reader &r, std::array<std::string, 3> &tokens, SyntaxError notClosed)
{
  ++r.pos; // "("
  for (std::size_t count = 0;; ++count)
  {
    const std::size_t start = r.pos;
    while (!r.atEnd() && !r.at(',') && !r.at(')'))
      ++r.pos;
    if (r.atEnd())
      r.fail(notClosed);
    if (count >= tokens.size())
      r.fail(kTooManyTextTokens);
    std::string_view token = r.code.substr(start, r.pos - start);
    while (!token.empty() && isBlank(token.front()))
      token.remove_prefix(1);
    while (!token.empty() && isBlank(token.back()))
      token.remove_suffix(1);
    if (token.empty())
      r.fail(kTextTokenEmpty);
    if (token.size() > kMaxTextToken)
      r.fail(kTextTokenTooLong);
    for (std::size_t k = 0; k < count; ++k)
      if (tokens[k] == token)
        r.fail(kTextTokensIdentical);
    tokens[count].assign(token);
    if (r.code[r.pos++] == ')')
      return;
  }
}

// content -> {piece | insertion value-list ")" | line-mark ...} terminator
void textContent(Reader &r, SmallConf &node, std::string_view insertion,
                 std::string_view terminator, std::string_view lineMark)
{
  replaceValue(node);
  node.text_block = true;
  node.kind = SmallConf::kArray;
  while (r.at('\n') || r.at('\v'))
    ++r.pos;
  std::size_t start = r.pos;
  // A piece is said to be written where it starts, though it ends lines later.
  unsigned startLine = r.line();
  auto flush = [&]
  {
    if (r.pos <= start)
      return;
    SmallConf &piece = newElement(r, node);
    piece.line = startLine;
    piece.SetString(r.code.substr(start, r.pos - start));
  };
  for (;;)
  {
    if (r.atEnd())
    {
      if (!terminator.empty())
        r.fail(kTextNotClosed, {.token = terminator});
      return flush();
    }
    if (!terminator.empty() && r.ahead(terminator))
    {
      flush();
      r.pos += terminator.size();
      return;
    }
    if (!insertion.empty() && r.ahead(insertion))
    {
      flush();
      r.pos += insertion.size();
      r.skip();
      valueList(r, newElement(r, node));
      r.skip();
      r.expect(')', kInsertionNotClosed);
      start = r.pos;
      startLine = r.line();
    }
    else if (!lineMark.empty() && r.ahead(lineMark))
    {
      flush();
      while (!r.atEnd() && !r.at('\n') && !r.at('\r'))
        ++r.pos;
      while (r.at('\n') || r.at('\r'))
        ++r.pos;
      start = r.pos;
      startLine = r.line();
    }
    else
    {
      ++r.pos;
    }
  }
}

// ---- expressions --------------------------------------------------------------------------

void storeExpression(SmallConf &node, ExpressionPtr expression)
{
  if (expression)
    dropValue(node);
  node.expression = std::move(expression);
}

// Whether an operand can begin here (the grammar's last resort, an address, needs a name, a
// mark, a bracket or a path prefix).
bool operandStarts(const Reader &r)
{
  if (r.atEnd())
    return false;
  const unsigned char c = static_cast<unsigned char>(r.peek());
  return text::isNameChar(c) ||
         std::string_view("(+-\"@#[").find(static_cast<char>(c)) != std::string_view::npos;
}

void expressionInto(Reader &r, SmallConf &node, SyntaxError nothing)
{
  if (!operandStarts(r))
    r.fail(nothing);
  storeExpression(node, expression(r, r.minFamily, node));
}

ExpressionPtr newNode(Reader &r, int family)
{
  ExpressionPtr expression = makeExpression(family);
  expression->file = r.file();
  expression->line = r.line();
  return expression;
}

// The operator after the operand just read, skipping separators; cached for the levels that
// ask again at the same place. A word operator followed by "=" is the name of the next field
// instead ("n = 3" after a value).
const OperatorMatch &nextOperator(Reader &r)
{
  if (r.opFrom != r.pos)
  {
    r.opFrom = r.pos;
    r.opAt = r.pos;
    text::skipSeparators(r.code, r.opAt);
    r.op = matchOperator(r.code, r.opAt, r.minFamily);
    if (r.op.family != kLeaf &&
        text::isNameChar(static_cast<unsigned char>(r.code[r.opAt + r.op.length - 1])))
    {
      std::size_t p = r.opAt + r.op.length;
      text::skipSeparators(r.code, p);
      if (p < r.code.size() && r.code[p] == '=' && !(p + 1 < r.code.size() && r.code[p + 1] == '='))
        r.op = OperatorMatch{};
    }
  }
  return r.op;
}

// expression -> operand {operator operand}, grouped by priority: a chain holds the operands
// joined by operators of one family; tighter families nest inside it. A lone constant lands
// in constant and no tree is made.
ExpressionPtr expression(Reader &r, int family, SmallConf &constant)
{
  ExpressionPtr first = operand(r, constant);
  return climb(r, family, std::move(first), constant);
}

// Extends first with the operators of families from family on.
ExpressionPtr climb(Reader &r, int family, ExpressionPtr first, SmallConf &constant)
{
  for (int found; (found = nextOperator(r).family) >= family;)
  {
    ExpressionPtr chain = newNode(r, found);
    if (!first)
    {
      first = newNode(r, kLeaf);
      moveValue(constant, first->value);
    }
    chain->operands.push_back(std::move(first));
    while (nextOperator(r).family == found)
    {
      const unsigned index = r.op.index;
      r.pos = r.opAt + r.op.length;
      r.skip();
      ExpressionPtr leaf = newNode(r, kLeaf);
      ExpressionPtr next = operand(r, leaf->value);
      if (nextOperator(r).family > found)
        next = climb(r, found + 1, std::move(next), leaf->value);
      if (!next)
        next = std::move(leaf);
      next->type = index;
      chain->operands.push_back(std::move(next));
    }
    first = std::move(chain);
  }
  return first;
}

// An address spelled as one of the words that only separate parts of a statement.
void refuseKeyword(Reader &r, std::string_view address, unsigned where)
{
  for (std::string_view keyword : {"then", "else", "in", "out"})
  {
    std::size_t p = 0;
    if (address.size() == keyword.size() && text::readTextCase(address, p, keyword))
      r.failAt(kKeywordAsValue, where, {.token = address});
  }
}

// operand -> "(" expression ")" | value | address ["(" arguments ")"]
ExpressionPtr operand(Reader &r, SmallConf &constant)
{
  Nesting nesting(r);
  if (r.eat('('))
  {
    r.skip();
    if (!operandStarts(r))
      r.fail(kValueExpected);
    ExpressionPtr inner = expression(r, r.minFamily, constant);
    r.skip();
    r.expect(')', kParenthesisMissing);
    return inner;
  }
  const text::Read value = readValue(r.code, r.pos, constant);
  if (value == kError)
    r.fail(kBadString);
  if (value == kDone)
  {
    constant.expression.reset();
    return nullptr;
  }
  const unsigned where = r.line();
  const std::string_view address = readAddress(r.code, r.pos);
  if (address.empty())
    r.failAt(kValueExpected, where);
  refuseKeyword(r, address, where);
  std::size_t p = r.pos;
  text::skipInline(r.code, p);
  ExpressionPtr leaf = newNode(r, kLeaf);
  leaf->value.SetString(address, true);
  leaf->value.is_reference = true;
  // "(" opens the arguments, unless it begins an operator such as "(==)".
  if (p < r.code.size() && r.code[p] == '(' &&
      matchOperator(r.code, p, r.minFamily).family == kLeaf)
  {
    r.pos = p + 1;
    return call(r, std::move(leaf));
  }
  return leaf;
}

// argument -> [name "="] expression
ExpressionPtr argument(Reader &r)
{
  ExpressionPtr argument = newNode(r, kLeaf);
  std::size_t q = r.pos;
  std::string_view label;
  if (text::readField(r.code, q, label))
  {
    text::skipSeparators(r.code, q);
    if (q < r.code.size() && r.code[q] == '=' && !(q + 1 < r.code.size() && r.code[q + 1] == '='))
    {
      r.pos = q + 1;
      r.skip();
    }
    else
    {
      label = {};
    }
  }
  if (!operandStarts(r))
    r.fail(kValueExpected);
  ExpressionPtr value = expression(r, r.minFamily, argument->value);
  if (value)
    argument = std::move(value);
  argument->label.assign(label);
  return argument;
}

// call -> address "(" [argument {"," argument}] ")"; a cast takes exactly one argument
ExpressionPtr call(Reader &r, ExpressionPtr callee)
{
  ExpressionPtr node = newNode(r, kCall);
  const std::string &name = callee->value.value_text;
  for (auto [word, cast] : {std::pair{"integer", kIntCast}, std::pair{"int", kIntCast},
                            std::pair{"real", kRealCast}, std::pair{"string", kStringCast}})
  {
    std::size_t p = 0;
    if (name.size() == std::string_view(word).size() && text::readTextCase(name, p, word))
      node->cast = cast;
  }
  node->value.NoComputeAssign(callee->value);
  node->value.is_reference = true;
  r.skip();
  while (!r.at(')'))
  {
    node->operands.push_back(argument(r));
    r.skip();
    if (!r.eat(','))
      break;
    r.skip();
  }
  if (!r.eat(')') || (node->cast != kNoCast && node->operands.size() != 1))
    r.fail(kCallNotClosed);
  return node;
}

// ---- entry points -------------------------------------------------------------------------

void reportRead(bool ok, std::string_view code, SmallConf &root)
{
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p",
             static_cast<int>(std::min<std::size_t>(code.size(), 10)), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
}

} // namespace

bool readRivode(std::string_view code, const char *name, SmallConf &root, SyntaxFailure &failure)
{
  Reader r(code, name);
  const bool ok = guardedRead([&] { file(r, root); }, &failure);
  reportRead(ok, code, root);
  return ok;
}

bool readRivode(std::string_view code, const char *name, SmallConf &root)
{
  SyntaxFailure failure;
  return readRivode(code, name, root, failure);
}

bool readRivodeSequence(std::string_view code, const char *name, SmallConf &root)
{
  Reader r(code, name);
  const bool ok = guardedRead([&] { sequenceFile(r, root); }, nullptr);
  reportRead(ok, code, root);
  return ok;
}

bool readRivodeExpression(std::string_view code, const char *name, SmallConf &root,
                          SyntaxFailure &failure)
{
  Reader r(code, name);
  const bool ok = guardedRead([&] { expressionFile(r, root); }, &failure);
  reportRead(ok, code, root);
  return ok;
}

bool readRivodeExpression(std::string_view code, const char *name, SmallConf &root)
{
  SyntaxFailure failure;
  return readRivodeExpression(code, name, root, failure);
}

bool readTextFile(std::string_view code, const char *name, SmallConf &root,
                  std::string_view insertion, std::string_view terminator,
                  std::string_view lineMark)
{
  const std::string mark = insertion.empty() ? std::string() : std::string(insertion) + "(";
  Reader r(code, name);
  const bool ok = guardedRead([&] { textContent(r, root, mark, terminator, lineMark); }, nullptr) &&
                  resolveTextBlock(root, EvalContext{root.root(), &root,
                                                     root.parent ? root.parent : &root, nullptr});
  reportRead(ok, code, root);
  return ok;
}

text::Read readExpressionInto(std::string_view code, std::size_t &pos, SmallConf &node, int family,
                              const char *name)
{
  Reader r(code, name, pos);
  bool found = false;
  const bool ok = guardedRead(
      [&]
      {
        r.skip();
        if (!operandStarts(r))
          return;
        r.minFamily = family;
        storeExpression(node, expression(r, family, node));
        found = true;
      },
      nullptr);
  if (!ok)
    return kError;
  if (found)
    pos = r.pos;
  return found ? kDone : kAbsent;
}

text::Read readTextTokens(std::string_view code, std::size_t &pos, const char *name,
                          std::array<std::string, 3> &tokens, SyntaxError notClosed)
{
  if (pos >= code.size() || code[pos] != '(')
    return kAbsent;
  Reader r(code, name, pos);
  if (!guardedRead([&] { textTokens(r, tokens, notClosed); }, nullptr))
    return kError;
  pos = r.pos;
  return kDone;
}

} // namespace orb::config
