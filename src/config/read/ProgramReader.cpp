// The reader of Rivode programs: prototypes and function bodies compiled into statements.
// Grammar functions throw SyntaxFailure once the error is reported; the entry points catch
// it.
#include "config/read/ProgramReader.hpp"

#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/eval/Evaluate.hpp"
#include "config/eval/Expression.hpp"
#include "config/eval/Program.hpp"
#include "config/read/ExpressionReader.hpp"
#include "config/read/Lexer.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"

namespace orb::config
{

using enum Family;

namespace
{

using enum StatementKind;

// ---- reading ------------------------------------------------------------------------------

using enum SyntaxError;

// Words that end a body: the caller decides which of them it accepts.
constexpr std::string_view kClosers[] = {"Else",    "EndIf",     "EndWhile", "WEnd",
                                         "EndWith", "EndSelect", "Case",     "EndFor",
                                         "Next",    "AgainIf",   "Until"};

// A Cursor that also carries the Function whose variable table declarations fill, and the count of
// nested statements that statement() checks against kMaxDepth. Prototype readers pass a local
// Function they never use, since a prototype declares no variables.
struct Reader : Cursor
{
  Reader(std::string_view code, const char *file, std::size_t pos, Function &function)
      : Cursor(code, readingFile(file), pos), function(function)
  {
  }

  // Referenced, not owned: it is either the FunctionPtr target made in readFunctionBody or a local
  // of the caller, and it must outlive the reader.
  Function &function;
  unsigned depth = 0; // statements being read, one inside the other
};

// Declared ahead because statement() and the block statements it reads call statementList, which
// calls statement() in turn.
void statementList(Reader &r, Body &statements);

// A keyword without regard to case, as a whole word, after separators.
bool word(Reader &r, std::string_view keyword)
{
  // Matching runs on a copy, so a failed match leaves r.pos where it was. For example, on "EndIfX"
  // the text "EndIf" matches, but the "X" that follows is a name character, so the result is
  // false.
  std::size_t p = r.pos;
  text::skipSeparators(r.code, p);
  if (!text::readTextCase(r.code, p, keyword) ||
      (p < r.code.size() && text::isNameChar(static_cast<unsigned char>(r.code[p]))))
    return false;
  r.pos = p;
  return true;
}

// Tries every closing word at `at` and restores r.pos whether or not one matched. statementList
// and the Then and Return checks use it only to look ahead.
bool closerAt(Reader &r, std::size_t at)
{
  const std::size_t saved = r.pos;
  r.pos = at;
  bool found = false;
  for (std::string_view keyword : kClosers)
    if ((found = word(r, keyword)))
      break;
  r.pos = saved;
  return found;
}

// Consumes the first word of the list that matches. When none matches, r.fail reports kind and
// throws, so control never returns past it.
void expectWord(Reader &r, std::initializer_list<std::string_view> words, SyntaxError kind)
{
  for (std::string_view keyword : words)
    if (word(r, keyword))
      return;
  r.fail(kind);
}

// A null node from child or element creation is reported as memory exhausted.
SmallConf &made(Reader &r, SmallConf *node)
{
  if (node == nullptr)
    r.fail(kMemoryExhausted);
  return *node;
}

// "string" 2, "real" 1, "integer" or "int" 0, "node" 3 (parameters only); -1 for none.
int typeWord(const Reader &r, std::size_t &p, bool withNode)
{
  static constexpr std::pair<std::string_view, int> kTypes[] = {{"string", SmallConf::kString},
                                                                {"real", SmallConf::kReal},
                                                                {"integer", SmallConf::kInteger},
                                                                {"int", SmallConf::kInteger},
                                                                {"node", SmallConf::kRaw}};
  // Candidates are tried in table order, and p moves only on a whole-word match. The "node" entry
  // is passed over unless withNode is true, which only parameter() passes.
  for (const auto &[name, type] : kTypes)
  {
    std::size_t q = p;
    if ((withNode || type != SmallConf::kRaw) && text::readTextCase(r.code, q, name) &&
        !(q < r.code.size() && text::isNameChar(static_cast<unsigned char>(r.code[q]))))
    {
      p = q;
      return type;
    }
  }
  return -1;
}

std::string_view name(Reader &r)
{
  std::string_view found;
  // The name is a view into the code text, not a copy.
  if (getFieldName(r.code, r.pos, found) != text::kDone)
    r.fail(kNameExpected);
  return found;
}

// An expression from family on into holder; kind when nothing readable is there.
void expressionInto(Reader &r, SmallConf &holder, Family family, SyntaxError kind)
{
  r.skip();
  // On kError the expression reader has already reported, so SyntaxFailure is thrown directly
  // rather than reported a second time through r.fail. On kAbsent nothing has been reported yet,
  // so r.fail reports kind.
  const text::Read read = readExpressionInto(r.code, r.pos, holder, family, r.file().c_str());
  if (read == text::kError)
    throw SyntaxFailure{kind, r.line()};
  if (read == text::kAbsent)
    r.fail(kind);
}

// Constant chains are computed once, when the body is read; anything that fails here is
// left for the run to report.
void precompute(SmallConf &holder)
{
  if (!holder.expression())
    return;
  Quiet quiet;
  // errno is saved and restored so that a failed precompute leaves no trace that guarded() or the
  // caller could take for a read error. Reports are also kept under Quiet while the expression is
  // computed.
  const int error = errno;
  // The holder stands for every node of the context, since a constant chain refers to no other
  // node.
  computeExpression(holder, true, EvalContext{&holder, &holder, &holder, nullptr});
  errno = error;
}

Holder expression(Reader &r, Family family, SyntaxError kind)
{
  // A fresh node owned by the Holder, which the statement keeps after the read.
  Holder holder(new SmallConf);
  expressionInto(r, *holder, family, kind);
  precompute(*holder);
  return holder;
}

Holder address(Reader &r, SyntaxError kind)
{
  r.skip();
  // The address is kept as text in a reference leaf that records the reader's file and line. Empty
  // text means no address is there.
  const std::string_view text = readAddress(r.code, r.pos);
  if (text.empty())
    r.fail(kind);
  Holder holder(new SmallConf);
  holder->setExpression(makeExpression(kLeaf));
  holder->expression()->value.SetString(text, true);
  holder->expression()->value.is_reference = true;
  holder->expression()->file = r.file();
  holder->expression()->line = r.line();
  return holder;
}

// parameter -> type name ["=" expression]
void parameter(Reader &r, SmallConf &list)
{
  const int type = typeWord(r, r.pos, true);
  if (type < 0)
    r.fail(kParameterTypeExpected);
  r.skip();
  const std::string_view key = name(r);
  // Parameter names must be distinct within one prototype.
  if (list.children().find(key) != nullptr)
    r.fail(kNameTaken, {.token = key});
  // Each parameter is appended at index size(), so elements keep the order in which they are
  // written.
  SmallConf &parameter = made(r, list.element(static_cast<long>(list.elements().size()), true));
  list.NameElement(&parameter, key);
  parameter.value_type = static_cast<std::uint8_t>(type);
  r.skip();
  // Checking peek(1) keeps "==" from being taken as the start of a default.
  if (r.at('=') && r.peek(1) != '=')
  {
    ++r.pos;
    expressionInto(r, made(r, parameter.child(".default", true)), kTernary, kValueExpected);
  }
}

// prototype -> "(" [parameter {"," parameter}] ")" [type]
void prototype(Reader &r, SmallConf &node)
{
  ++r.pos; // "("
  // A prototype read again on the same node starts clean: the old parameters are buried from the
  // back until the list is empty.
  SmallConf &list = made(r, node.child(".prototype", true));
  list.kind = SmallConf::kArray;
  while (!list.elements().empty())
    bury(*list.elements().back());
  r.skip();
  // A trailing comma is accepted. In "(int a,)", the "," is eaten, then the loop sees ")" and
  // stops.
  while (!r.at(')'))
  {
    parameter(r, list);
    r.skip();
    if (!r.eat(','))
      break;
    r.skip();
  }
  r.expect(')', kPrototypeNotClosed);
  // The return type is looked for on the same line only, and on a copy, so a type word on the next
  // line is left in place. Passing false rules out "node" as a return type.
  std::size_t p = r.pos;
  text::skipInline(r.code, p);
  const int type = typeWord(r, p, false);
  if (type >= 0)
  {
    r.pos = p;
    list.SetInt(type);
  }
}

// declaration -> type name ["=" value [";"]]
bool declaration(Reader &r)
{
  std::size_t p = r.pos;
  const int type = typeWord(r, p, false);
  // Returning false lets statementList read a statement here instead.
  if (type < 0)
    return false;
  std::size_t q = p;
  text::skipInline(r.code, q);
  if (q < r.code.size() && r.code[q] == '(')
    return false; // a cast
  r.pos = q;
  // A missing name is reported with the type's word. String has its own error kind.
  if (q >= r.code.size() || !text::isNameStart(static_cast<unsigned char>(r.code[q])))
  {
    if (type == SmallConf::kString)
      r.fail(kStringNameExpected);
    r.fail(kVariableNameExpected, {.token = type == SmallConf::kReal ? "real" : "integer"});
  }
  const std::string key(name(r));
  // Rejects "is" in any letter case. OR-ing with 0x20 lowercases an ASCII letter, so 'I' (0x49)
  // becomes 'i' (0x69).
  if (key.size() == 2 && (key[0] | 0x20) == 'i' && (key[1] | 0x20) == 's')
    r.fail(kReservedName, {.token = key});
  SmallConf &variables = *r.function.variables;
  // Only string declarations refuse a name that is already in the variable table.
  if (type == SmallConf::kString && variables.children().find(key) != nullptr)
    r.fail(kNameTaken, {.token = key});
  SmallConf &variable = made(r, variables.child(key, true));
  // A declaration without an initializer leaves the variable without a value and without a cached
  // real.
  variable.has_value = false;
  variable.real_cached = false;
  variable.value_type = static_cast<std::uint8_t>(type);
  std::size_t after = r.pos;
  text::skipInline(r.code, after);
  // No "=" (or "==") after the name means a declaration without a value.
  if (after >= r.code.size() || r.code[after] != '=' ||
      (after + 1 < r.code.size() && r.code[after + 1] == '='))
    return true;
  r.pos = after + 1;
  r.skipInline();
  SmallConf value;
  const text::Read read = readValue(r.code, r.pos, value);
  if (read == text::kError)
    r.fail(kBadString);
  // For a string, when no value reader matches, the raw text up to ";" is taken. For example,
  // "hello world ;" yields "hello world" once the trailing blanks are trimmed, and the ";" is
  // eaten.
  if (read == text::kAbsent && type == SmallConf::kString)
  {
    std::string raw;
    if (text::readRaw(r.code, r.pos, ";", raw) == text::kDone)
    {
      while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t'))
        raw.pop_back();
      if (!raw.empty())
      {
        value.SetString(raw, true);
        r.eat(';');
      }
    }
  }
  if (!value.has_value)
    r.fail(kDeclaredValueExpected);
  // A string variable accepts any value_type from kString up. A number must match exactly, so 1.5
  // given to an integer fails.
  const bool fits = type == SmallConf::kString ? value.value_type >= SmallConf::kString
                                               : value.value_type == type;
  if (!fits)
    r.fail(kDeclaredTypeMismatch, {.token = key});
  variable.NoComputeAssign(value);
  // A raw value stored in a string variable is then typed as a string.
  if (variable.value_type == SmallConf::kRaw)
    variable.value_type = SmallConf::kString;
  return true;
}

Statement make(Reader &r, StatementKind kind, unsigned where)
{
  Statement statement;
  statement.kind = kind;
  statement.file = r.file();
  // `where` is the line on which the statement began, not the cursor's current line.
  statement.line = where;
  return statement;
}

Statement statement(Reader &r);

// if -> "If" condition ("Then" statement | body {"Else If" condition body} ["Else" body]
//       "EndIf")
Statement ifStatement(Reader &r, StatementKind kind, unsigned where)
{
  Statement s = make(r, kind, where);
  s.first = expression(r, kTernary, kIfValueExpected);
  // The one-line Then form exists only for a plain If. An Else If reads its body and returns,
  // leaving Else and EndIf to the loop of the If that owns it.
  if (kind == kIf && word(r, "Then"))
  {
    r.skip();
    // After Then, the end of text, a "]" or a closing word means no statement follows.
    if (r.atEnd() || r.at(']') || closerAt(r, r.pos))
      r.fail(kThenStatementExpected);
    s.body.push_back(statement(r));
    return s;
  }
  statementList(r, s.body);
  if (kind == kElseIf)
    return s;
  // Each Else If hangs on the previous branch's otherwise. "If a … Else If b … Else … EndIf" gives
  // s → ElseIf(b) → Else.
  Statement *tail = &s;
  for (;;)
  {
    if (word(r, "EndIf"))
      return s;
    if (!word(r, "Else"))
      r.fail(kEndIfOrElseExpected);
    const unsigned at = r.line();
    if (word(r, "If"))
    {
      tail->otherwise = std::make_unique<Statement>(ifStatement(r, kElseIf, at));
      tail = tail->otherwise.get();
      continue;
    }
    tail->otherwise = std::make_unique<Statement>(make(r, kElse, at));
    statementList(r, tail->otherwise->body);
    expectWord(r, {"EndIf"}, kEndIfExpected);
    return s;
  }
}

// for -> "For" instruction ("To" | ",") condition ("Step" | ",") instruction body
//        ("EndFor" | "Next")
Statement forStatement(Reader &r, unsigned where)
{
  Statement s = make(r, kFor, where);
  s.first = expression(r, kAssignment, kStatementExpected);
  r.skip();
  // A "," can stand for "To", and the second "," for "Step".
  if (!r.eat(','))
    expectWord(r, {"To"}, kForToExpected);
  s.second = expression(r, kLowLogic, kStatementExpected);
  r.skip();
  if (!r.eat(','))
    expectWord(r, {"Step"}, kForStepExpected);
  s.third = expression(r, kAssignment, kStatementExpected);
  statementList(r, s.body);
  expectWord(r, {"EndFor", "Next"}, kEndForExpected);
  return s;
}

// select -> "Select" value {"Case" value body} "EndSelect"
Statement selectStatement(Reader &r, unsigned where)
{
  Statement s = make(r, kSelect, where);
  s.first = expression(r, kTernary, kSelectValueExpected);
  for (;;)
  {
    r.skip();
    const unsigned at = r.line();
    if (word(r, "EndSelect"))
      return s;
    if (!word(r, "Case"))
      r.fail(kEndSelectExpected);
    Statement option = make(r, kCase, at);
    option.first = expression(r, kTernary, kCaseValueExpected);
    statementList(r, option.body);
    // Each Case becomes a kCase statement in the Select's body, holding its own value and body.
    s.body.push_back(std::move(option));
  }
}

// statement -> if | while | for | do | repeat | select | with | return | leave | build
//            | delete | break | brake | link | continue | print | instruction
Statement statement(Reader &r)
{
  r.skip();
  // Depth is raised for the lifetime of this statement, bounding the recursion through nested
  // bodies.
  NestingScope nesting(r.depth);
  if (nesting.deeperThan(kMaxDepth))
    r.fail(kTooDeep);
  const unsigned where = r.line();
  if (word(r, "If"))
    return ifStatement(r, kIf, where);
  if (word(r, "While"))
  {
    Statement s = make(r, kWhile, where);
    s.first = expression(r, kTernary, kWhileValueExpected);
    statementList(r, s.body);
    expectWord(r, {"EndWhile", "WEnd"}, kEndWhileExpected);
    return s;
  }
  if (word(r, "For"))
    return forStatement(r, where);
  if (word(r, "Do"))
  {
    Statement s = make(r, kDo, where);
    statementList(r, s.body);
    expectWord(r, {"AgainIf"}, kAgainIfExpected);
    s.first = expression(r, kTernary, kAgainIfValueExpected);
    return s;
  }
  if (word(r, "Repeat"))
  {
    Statement s = make(r, kRepeat, where);
    statementList(r, s.body);
    expectWord(r, {"Until"}, kUntilExpected);
    s.first = expression(r, kTernary, kUntilValueExpected);
    return s;
  }
  if (word(r, "Select"))
    return selectStatement(r, where);
  if (word(r, "With"))
  {
    Statement s = make(r, kWith, where);
    s.first = address(r, kWithAddressExpected);
    statementList(r, s.body);
    expectWord(r, {"EndWith"}, kEndWithExpected);
    return s;
  }
  if (word(r, "Return"))
  {
    Statement s = make(r, kReturn, where);
    std::size_t p = r.pos;
    text::skipInline(r.code, p);
    // A value is read only if something other than a line end, "]" or a closing word follows on
    // the same line, so a bare "Return" returns nothing.
    if (p < r.code.size() && r.code[p] != '\n' && r.code[p] != '\r' && r.code[p] != ']' &&
        !closerAt(r, p))
      s.first = expression(r, kAssignment, kStatementExpected);
    return s;
  }
  if (word(r, "Leave"))
    return make(r, kReturn, where);
  if (word(r, "Build"))
  {
    Statement s = make(r, kBuild, where);
    s.first = address(r, kBuildAddressExpected);
    r.skip();
    // An optional ", expression" follows the address.
    if (r.eat(','))
      s.second = expression(r, kTernary, kStatementExpected);
    return s;
  }
  if (word(r, "Delete"))
  {
    Statement s = make(r, kDelete, where);
    s.first = address(r, kDeleteAddressExpected);
    return s;
  }
  for (const auto &[keyword, kind] : {std::pair{"Break", kBreak}, std::pair{"Brake", kBrake},
                                      std::pair{"Link", kLink}, std::pair{"Continue", kContinue}})
    if (word(r, keyword))
      return make(r, kind, where);
  // Print statements: "!" selects kPrintError, and "$" or "!" is consumed. A quote or a digit
  // stays in place as the start of the first expression in the comma-separated list.
  if (r.at('"') || r.at('$') || r.at('!') || text::isDigit(static_cast<unsigned char>(r.peek())))
  {
    Statement s = make(r, r.at('!') ? kPrintError : kPrintOut, where);
    if (r.at('!') || r.at('$'))
      ++r.pos;
    do
      s.list.push_back(expression(r, kTernary, kStatementExpected));
    while (r.skip(), r.eat(','));
    return s;
  }
  // Anything else is read as an instruction expression.
  Statement s = make(r, kInstruction, where);
  s.first = expression(r, kAssignment, kStatementExpected);
  return s;
}

// body -> {declaration | statement}, up to "]", the end or a closing word
void statementList(Reader &r, Body &statements)
{
  for (;;)
  {
    r.skip();
    if (r.atEnd() || r.at(']') || closerAt(r, r.pos))
      return;
    // A declaration adds no statement; it only fills the function's variable table.
    if (declaration(r))
      continue;
    statements.push_back(statement(r));
  }
}

template <typename Body>
bool guarded(Body body)
{
  // CreateModeScope(true) covers the body. SyntaxFailure becomes errno kSyntaxError and bad_alloc
  // becomes ENOMEM, both returning false.
  CreateModeScope createMode(true);
  try
  {
    body();
    return true;
  }
  catch (const SyntaxFailure &)
  {
    errno = kSyntaxError;
    return false;
  }
  catch (const std::bad_alloc &)
  {
    errno = ENOMEM;
    return false;
  }
}

} // namespace

text::Read readPrototype(std::string_view code, std::size_t &pos, const char *file, SmallConf &node)
{
  // Without "(" the result is kAbsent and pos is unchanged; pos moves only after a successful
  // read.
  if (pos >= code.size() || code[pos] != '(')
    return text::kAbsent;
  Function unused;
  Reader reader(code, file, pos, unused);
  if (!guarded([&] { prototype(reader, node); }))
    return text::kError;
  pos = reader.pos;
  return text::kDone;
}

text::Read readFunctionBody(std::string_view code, std::size_t &pos, const char *file,
                            SmallConf &node)
{
  FunctionPtr function(new Function);
  Reader reader(code, file, pos, *function);
  const bool ok = guarded(
      [&]
      {
        // The body must stop at the end of the text or at a "]". A stray closing word such as
        // "EndIf" stops statementList and is reported here.
        statementList(reader, function->body);
        if (!reader.atEnd() && !reader.at(']'))
          reader.fail(kStatementExpected);
      });
  if (!ok)
    return text::kError;
  pos = reader.pos;
  // The function is attached only on success; otherwise the FunctionPtr frees it.
  node.setFunction(std::move(function));
  return text::kDone;
}

// Unguarded: a SyntaxFailure propagates to the entry point of the reader that owns the cursor.
void readPrototype(Cursor &cursor, SmallConf &node)
{
  Function unused;
  Reader reader(cursor.code, cursor.file().c_str(), cursor.pos, unused);
  prototype(reader, node);
  cursor.pos = reader.pos;
}

void readFunctionBody(Cursor &cursor, SmallConf &node)
{
  FunctionPtr function(new Function);
  Reader reader(cursor.code, cursor.file().c_str(), cursor.pos, *function);
  // A "]" that ends the body is left for the caller, as functionBlock expects.
  statementList(reader, function->body);
  cursor.pos = reader.pos;
  node.setFunction(std::move(function));
}

bool readRivodeFunction(std::string_view code, const char *file, SmallConf &root)
{
  std::size_t pos = 0;
  text::skipSeparators(code, pos);
  // A missing prototype (kAbsent) is accepted; only kError fails.
  bool ok = readPrototype(code, pos, file, root) != text::kError &&
            readFunctionBody(code, pos, file, root) == text::kDone;
  // Text left over after the body, such as a "]", is reported through guarded(), which also sets
  // errno, making ok false.
  if (ok && pos < code.size())
  {
    Function unused;
    Reader reader(code, file, pos, unused);
    ok = guarded([&] { reader.fail(kStatementExpected); });
  }
  // At most the first ten characters of the code appear in the report.
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p",
             static_cast<int>(std::min<std::size_t>(code.size(), 10)), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
  return ok;
}

} // namespace orb::config
