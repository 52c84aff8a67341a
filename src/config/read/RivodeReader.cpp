// The Rivode reader: grammar functions on a cursor, in the order of the grammar, each under
// its rule. A syntax error throws SyntaxFailure from Cursor::fail once it is reported; the
// entry points catch it, so no exception leaves the reader.
#include "config/read/RivodeReader.hpp"

#include <cerrno>
#include <utility>

#include "config/eval/Expression.hpp"
#include "config/read/DialectReaders.hpp"
#include "config/read/Directive.hpp"
#include "config/read/ExpressionReader.hpp"
#include "config/read/FormatReaders.hpp"
#include "config/read/FormatValues.hpp"
#include "config/read/Lexer.hpp"
#include "config/read/ProgramReader.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "config/tree/TextBlock.hpp"

namespace orb::config
{

using enum Family;

namespace
{

using enum SyntaxError;
using text::kAbsent;
using text::kDone;
using text::kError;

// The Rivode grammar reads values with the expression grammar, on the same cursor.
using Reader = ExpressionCursor;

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

// A value written again, in any form, replaces all of the node's earlier one: its own
// value, its expression, its elements, and the text block or sequence it was. A mod
// overrides its base this way.
void replaceValue(SmallConf &node)
{
  dropValue(node);
  node.setExpression(nullptr);
  node.setSequence(nullptr);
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
  node.setSequence(std::make_unique<Sequence>());
  node.sequence()->code.assign(r.code);
  node.sequence()->line = 1;
}

// expression-file -> expression
void expressionFile(Reader &r, SmallConf &node)
{
  r.skip();
  readExpression(r, node, kValueExpected);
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
    // Between two fields nothing before the cursor is looked at again.
    r.doneBefore();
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
    static constexpr std::string_view kWords[] = {"const", "solid", "eternal"};
    std::size_t which = std::size(kWords);
    for (std::size_t i = 0; i < std::size(kWords); ++i)
    {
      std::size_t p = r.pos;
      if (text::readTextCase(r.code, p, kWords[i]) &&
          !(p < r.code.size() && text::isNameChar(static_cast<unsigned char>(r.code[p]))))
      {
        r.pos = p;
        which = i;
        break;
      }
    }
    if (which == std::size(kWords))
      return;
    const std::uint8_t state = r.eat('!') ? 3 : 2;
    if (which == 0)
      node.const_state = state;
    else if (which == 1)
      node.solid_state = state;
    else
      node.eternal_state = state;
  }
}

// prototype -> "(" parameters ")" [type]   (read by the program reader)
// A function's own fields hold no other function.
void functionPrototype(Reader &r, SmallConf &node)
{
  for (const SmallConf *up = node.parent; up != nullptr; up = up->parent)
    if (up->children().find(".prototype") != nullptr)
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
  node.setSequence(std::make_unique<Sequence>());
  node.sequence()->code.assign(r.code.substr(start, r.pos - 1 - start));
  node.sequence()->line = opened;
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
  const bool append = processState().justPushed > 0;
  if (!append)
    replaceValue(array);
  r.skip();
  if (ownValueAt(r))
  {
    ++r.pos;
    r.skip();
    readExpression(r, array, kValueExpected);
    r.skip();
  }
  if (closing(r))
    return;
  array.kind = SmallConf::kArray;
  if (append)
    --processState().justPushed;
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
  readExpression(r, node, kValueExpected);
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
  if (processState().justPushed > 0)
  {
    --processState().justPushed;
    do
    {
      r.skip();
      readExpression(r, newElement(r, node), kValueAfterEqualsExpected);
      r.skip();
    } while (r.eat(','));
    return;
  }
  replaceValue(node);
  readExpression(r, node, kValueAfterEqualsExpected);
  r.skip();
  if (!r.at(','))
    return;
  moveValue(node, newElement(r, node));
  node.kind = SmallConf::kArray;
  while (r.eat(','))
  {
    r.skip();
    readExpression(r, newElement(r, node), kValueExpected);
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
