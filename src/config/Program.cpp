// Rivode programs: the reader of prototypes and function bodies, and the runner of their
// statements. Grammar functions throw Failure once the error is reported; the entry points
// catch it.
#include "config/Program.hpp"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "config/Evaluate.hpp"
#include "config/Cursor.hpp"
#include "config/Expression.hpp"
#include "config/Lexer.hpp"
#include "config/Paths.hpp"
#include "config/ProcessState.hpp"
#include "config/Report.hpp"
#include "config/RivodeReader.hpp"
#include "base/native.h"

namespace orb::config
{

namespace
{

using Holder = std::unique_ptr<SmallConf>;

// ORDER: the statement kinds of the format.
enum Kind : int
{
  kInstruction,
  kIf,
  kElseIf,
  kElse,
  kPrintOut,
  kPrintError,
  kWhile,
  kFor,
  kRepeat,
  kDo,
  kBreak,
  kContinue,
  kReturn,
  // Read as its own word and run as nothing: runStatement answers kGoOn for it, where Break
  // answers kBroken.
  kBrake,
  kLink,
  kWith,
  kSelect,
  kBuild,
  kDelete,
  kCase, // one case of a Select, kept in its body
};

// What a statement run answers.
enum Code : int
{
  // kBroken and kContinued climb out of nested bodies until a loop's loopCode takes them;
  // runFunction counts every code but kFailed as success.
  kFailed = 0,
  kReturned = 1,
  kBroken = 2,
  kContinued = 3,
  kGoOn = 4,
};

struct Statement
{
  int kind = kInstruction;
  // The instruction, condition, loop start, value, or (With, Build, Delete) an address.
  Holder first;
  Holder second;                        // For: the condition; Build: the value
  Holder third;                         // For: the step
  std::vector<Holder> list;             // print values
  std::vector<Statement> body;          // Select: its cases
  // Else If parts chain: each kIf or kElseIf keeps the next Else If, or the final kElse whose body
  // holds its statements, in otherwise.
  std::unique_ptr<Statement> otherwise; // If and Else If: the Else or Else If part
  // File and line go into every run-time report and to spendStep and EvalLevel for the step and
  // depth checks.
  std::string file;
  unsigned line = 0;
};

using Body = std::vector<Statement>;

Holder cloneHolder(const Holder &holder)
{
  // A missing holder stays missing, so optional parts such as the value of a bare Return clone as
  // absent.
  if (!holder)
    return nullptr;
  Holder copy(new SmallConf);
  // The value is taken with NoComputeAssign, then is_reference and a cloned expression tree are
  // added, so the clone shares no expression node with the source.
  copy->NoComputeAssign(*holder);
  copy->is_reference = holder->is_reference;
  if (holder->expression)
    copy->expression = cloneExpression(*holder->expression);
  return copy;
}

Statement cloneStatement(const Statement &source)
{
  // Deep copy: nested bodies and the whole Else chain are cloned recursively, so a spare body
  // shares no Holder with the read one.
  Statement copy;
  copy.kind = source.kind;
  copy.first = cloneHolder(source.first);
  copy.second = cloneHolder(source.second);
  copy.third = cloneHolder(source.third);
  for (const Holder &value : source.list)
    copy.list.push_back(cloneHolder(value));
  for (const Statement &inner : source.body)
    copy.body.push_back(cloneStatement(inner));
  if (source.otherwise)
    copy.otherwise = std::make_unique<Statement>(cloneStatement(*source.otherwise));
  copy.file = source.file;
  copy.line = source.line;
  return copy;
}

} // namespace

struct Function
{
  Body body;
  // The declared variables with their declared values; each call starts from a copy.
  std::unique_ptr<SmallConf> variables{new SmallConf};
  // Copies of the body for calls made while the function runs (recursion), one per level,
  // so that the values a statement keeps are never shared between two runs.
  std::vector<std::unique_ptr<Body>> spare;
  // How many runs of this function are in progress; bodyFor reads it, zero picking body and n
  // picking spare[n-1].
  unsigned running = 0;
};

void FunctionDeleter::operator()(Function *function) const noexcept
{
  // Defined here, where Function is a complete type, since deleting it needs its definition.
  delete function;
}

namespace
{

// ---- reading ------------------------------------------------------------------------------

using enum SyntaxError;

// Words that end a body: the caller decides which of them it accepts.
constexpr std::string_view kClosers[] = {"Else",    "EndIf",     "EndWhile", "WEnd",
                                         "EndWith", "EndSelect", "Case",     "EndFor",
                                         "Next",    "AgainIf",   "Until"};

struct Reader : Cursor
{
  Reader(std::string_view code, const char *file, std::size_t pos, Function &function)
      : Cursor(code, readingFile(file), pos), function(function)
  {
  }

  // Declarations found while reading are stored into this function's variables.
  Function &function;
  // Counted by the NestingScope in statement and checked against kMaxDepth.
  unsigned depth = 0; // statements being read, one inside the other
};

void statementList(Reader &r, Body &statements);

// A keyword without regard to case, as a whole word, after separators.
bool word(Reader &r, std::string_view keyword)
{
  // Works on a copy so pos moves only on a match; the name-character test after the keyword keeps
  // "Ifx" or "EndIfs" from matching.
  std::size_t p = r.pos;
  text::skipSeparators(r.code, p);
  if (!text::readTextCase(r.code, p, keyword) ||
      (p < r.code.size() && text::isNameChar(static_cast<unsigned char>(r.code[p]))))
    return false;
  r.pos = p;
  return true;
}

bool closerAt(Reader &r, std::size_t at)
{
  // Only probes: pos is restored whether or not a closing word stands at at.
  const std::size_t saved = r.pos;
  r.pos = at;
  bool found = false;
  for (std::string_view keyword : kClosers)
    if ((found = word(r, keyword)))
      break;
  r.pos = saved;
  return found;
}

void expectWord(Reader &r, std::initializer_list<std::string_view> words, SyntaxError kind)
{
  // The first word of the list that matches is consumed; fail reports and throws, so nothing after
  // it runs.
  for (std::string_view keyword : words)
    if (word(r, keyword))
      return;
  r.fail(kind);
}

SmallConf &made(Reader &r, SmallConf *node)
{
  // child and element answer null when a node cannot be made; this turns that into
  // kMemoryExhausted.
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
  // Each name must end at a non-name character, so "int" does not match inside "integer" or
  // "intx"; node is offered only with withNode, for parameters. p moves only on a match.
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
  if (getFieldName(r.code, r.pos, found) != text::kDone)
    r.fail(kNameExpected);
  return found;
}

// An expression from family on into holder; kind when nothing readable is there.
void expressionInto(Reader &r, SmallConf &holder, int family, SyntaxError kind)
{
  r.skip();
  const text::Read read = readExpressionInto(r.code, r.pos, holder, family, r.file().c_str());
  // A kError is thrown directly with kind and the current line, not through fail; only kAbsent,
  // nothing readable at pos, goes through fail.
  if (read == text::kError)
    throw SyntaxFailure{kind, r.line()};
  if (read == text::kAbsent)
    r.fail(kind);
}

// Constant chains are computed once, when the body is read; anything that fails here is
// left for the run to report.
void precompute(SmallConf &holder)
{
  if (!holder.expression)
    return;
  // The holder itself stands in for root, local and outer, with no parameters; errno is saved and
  // restored around the attempt, so a failure here leaves nothing the reader would see.
  Quiet quiet;
  const int error = errno;
  computeExpression(holder, true, EvalContext{&holder, &holder, &holder, nullptr});
  errno = error;
}

Holder expression(Reader &r, int family, SyntaxError kind)
{
  Holder holder(new SmallConf);
  expressionInto(r, *holder, family, kind);
  precompute(*holder);
  return holder;
}

Holder address(Reader &r, SyntaxError kind)
{
  r.skip();
  const std::string_view text = readAddress(r.code, r.pos);
  if (text.empty())
    r.fail(kind);
  Holder holder(new SmallConf);
  // The address is kept as text in a leaf marked as a reference, with its file and line, so With
  // and Delete resolve it through lookupOperand at run time and Build reads its value_text.
  holder->expression = makeExpression(kLeaf);
  holder->expression->value.SetString(text, true);
  holder->expression->value.is_reference = true;
  holder->expression->file = r.file();
  holder->expression->line = r.line();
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
  // Parameter names must differ: a second parameter named a fails with kNameTaken.
  if (list.children.find(key) != nullptr)
    r.fail(kNameTaken, {.token = key});
  // Each parameter is appended at index elements.size() and then named, so the prototype keeps
  // declaration order, which link relies on when filling values[i].
  SmallConf &parameter = made(r, list.element(static_cast<long>(list.elements.size()), true));
  list.NameElement(&parameter, key);
  parameter.value_type = static_cast<std::uint8_t>(type);
  r.skip();
  // A single "=" starts a default, "==" does not; the default is read at ternary level into the
  // child ".default".
  if (r.at('=') && r.peek(1) != '=')
  {
    ++r.pos;
    expressionInto(r, made(r, parameter.child(".default", true)), kTernary, kValueExpected);
  }
}

// prototype -> "(" [parameter {"," parameter}] ")" [type]
void prototype(Reader &r, SmallConf &node)
{
  // The caller has checked that pos is at "(".
  ++r.pos; // "("
  SmallConf &list = made(r, node.child(".prototype", true));
  list.kind = SmallConf::kArray;
  // Parameters left from an earlier prototype of the same node are buried first, so a new read
  // replaces them.
  while (!list.elements.empty())
    bury(*list.elements.back());
  r.skip();
  // An empty list "()" is allowed; a parameter not followed by "," ends the list, and then ")"
  // must come.
  while (!r.at(')'))
  {
    parameter(r, list);
    r.skip();
    if (!r.eat(','))
      break;
    r.skip();
  }
  r.expect(')', kPrototypeNotClosed);
  std::size_t p = r.pos;
  // A return type counts only on the same line after ")"; it is kept as the list's integer value,
  // which link reads, integer being used when it is absent.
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
  // Every refusal before r.pos = q leaves pos untouched, so statement can read the same text
  // instead.
  if (type < 0)
    return false;
  std::size_t q = p;
  text::skipInline(r.code, q);
  // A type word followed by "(" is a cast such as int(x), read as an expression, not a
  // declaration.
  if (q < r.code.size() && r.code[q] == '(')
    return false; // a cast
  r.pos = q;
  if (q >= r.code.size() || !text::isNameStart(static_cast<unsigned char>(r.code[q])))
  {
    // fail throws, so the string case never reaches the second report.
    if (type == SmallConf::kString)
      r.fail(kStringNameExpected);
    r.fail(kVariableNameExpected, {.token = type == SmallConf::kReal ? "real" : "integer"});
  }
  const std::string key(name(r));
  // OR-ing 0x20 folds ASCII letter case, so "is", "IS" and "Is" are refused; select keeps the
  // selected value in a local named is.
  if (key.size() == 2 && (key[0] | 0x20) == 'i' && (key[1] | 0x20) == 's')
    r.fail(kReservedName, {.token = key});
  SmallConf &variables = *r.function.variables;
  // Only a string may not be declared twice; a repeated real or integer declaration reuses the
  // node and resets its type.
  if (type == SmallConf::kString && variables.children.find(key) != nullptr)
    r.fail(kNameTaken, {.token = key});
  SmallConf &variable = made(r, variables.child(key, true));
  // The old value is cleared, so a declaration without "=" leaves the variable with no value.
  variable.has_value = false;
  variable.real_cached = false;
  variable.value_type = static_cast<std::uint8_t>(type);
  std::size_t after = r.pos;
  text::skipInline(r.code, after);
  // Without a single "=" the declaration ends here.
  if (after >= r.code.size() || r.code[after] != '=' ||
      (after + 1 < r.code.size() && r.code[after + 1] == '='))
    return true;
  r.pos = after + 1;
  r.skipInline();
  SmallConf value;
  const text::Read read = readValue(r.code, r.pos, value);
  if (read == text::kError)
    r.fail(kBadString);
  // A string may also take unquoted text, read by readRaw up to ";", with trailing blanks and tabs
  // cut: string s = hello world ; stores "hello world". The ";" is eaten only in that case.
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
  // A string accepts any value type from kString up, raw included; other types must match exactly,
  // so a real declaration rejects a value read as an integer.
  const bool fits = type == SmallConf::kString ? value.value_type >= SmallConf::kString
                                               : value.value_type == type;
  if (!fits)
    r.fail(kDeclaredTypeMismatch, {.token = key});
  variable.NoComputeAssign(value);
  // A raw value is stored as a string so the variable's type stays one that declarations allow.
  if (variable.value_type == SmallConf::kRaw)
    variable.value_type = SmallConf::kString;
  return true;
}

Statement make(Reader &r, int kind, unsigned where)
{
  Statement statement;
  statement.kind = kind;
  statement.file = r.file();
  statement.line = where;
  return statement;
}

Statement statement(Reader &r);

// if -> "If" condition ("Then" statement | body {"Else If" condition body} ["Else" body]
//       "EndIf")
Statement ifStatement(Reader &r, int kind, unsigned where)
{
  Statement s = make(r, kind, where);
  s.first = expression(r, kTernary, kIfValueExpected);
  // The one-line Then form exists only for If: it takes exactly one statement and no EndIf.
  if (kind == kIf && word(r, "Then"))
  {
    r.skip();
    if (r.atEnd() || r.at(']') || closerAt(r, r.pos))
      r.fail(kThenStatementExpected);
    s.body.push_back(statement(r));
    return s;
  }
  statementList(r, s.body);
  // An Else If returns right after its body, leaving its Else or EndIf to the loop of the If that
  // started the chain.
  if (kind == kElseIf)
    return s;
  // tail walks the chain so each new part hangs off the last: If a ... Else If b ... Else ...
  // EndIf gives If, otherwise Else If, otherwise Else.
  Statement *tail = &s;
  for (;;)
  {
    if (word(r, "EndIf"))
      return s;
    if (!word(r, "Else"))
      r.fail(kEndIfOrElseExpected);
    // The part's line is the line of its Else.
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
  // Each separator may be a comma or the word: For a, b, c reads the same as For a To b Step c.
  if (!r.eat(','))
    expectWord(r, {"To"}, kForToExpected);
  // The condition is read at the kLowLogic level, unlike the start and step, which are read as
  // assignments.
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
    // The case's line is taken before Case is read, for reports about that case.
    const unsigned at = r.line();
    if (word(r, "EndSelect"))
      return s;
    if (!word(r, "Case"))
      r.fail(kEndSelectExpected);
    Statement option = make(r, kCase, at);
    option.first = expression(r, kTernary, kCaseValueExpected);
    statementList(r, option.body);
    // Cases keep their order; at run time the first match wins.
    s.body.push_back(std::move(option));
  }
}

// statement -> if | while | for | do | repeat | select | with | return | leave | build
//            | delete | break | brake | link | continue | print | instruction
Statement statement(Reader &r)
{
  r.skip();
  NestingScope nesting(r.depth);
  // NestingScope counts this statement in r.depth; past kMaxDepth the read fails with kTooDeep
  // instead of going deeper.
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
    if (p < r.code.size() && r.code[p] != '\n' && r.code[p] != '\r' && r.code[p] != ']' &&
        !closerAt(r, p))
      s.first = expression(r, kAssignment, kStatementExpected);
    return s;
  }
  // Leave is a Return without a value.
  if (word(r, "Leave"))
    return make(r, kReturn, where);
  if (word(r, "Build"))
  {
    Statement s = make(r, kBuild, where);
    s.first = address(r, kBuildAddressExpected);
    r.skip();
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
  // A print starts with a quote, "$", "!" or a digit; "!" sends it to standard error. "!" and "$"
  // are consumed, while a quote or digit begins the first value.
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
  Statement s = make(r, kInstruction, where);
  // Anything else is one expression read at assignment level.
  s.first = expression(r, kAssignment, kStatementExpected);
  return s;
}

// body -> {declaration | statement}, up to "]", the end or a closing word
void statementList(Reader &r, Body &statements)
{
  for (;;)
  {
    r.skip();
    // Closing words are left unread for the caller, which checks that the one it wants is there.
    if (r.atEnd() || r.at(']') || closerAt(r, r.pos))
      return;
    // Declarations make no statement: they go into the function's variables while reading.
    if (declaration(r))
      continue;
    statements.push_back(statement(r));
  }
}

template <typename Body>
bool guarded(Body body)
{
  // The whole read runs in create mode; a SyntaxFailure becomes errno kSyntaxError and bad_alloc
  // becomes ENOMEM, while any other exception passes through.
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

// ---- running ------------------------------------------------------------------------------

struct Frame
{
  EvalContext context;
  // Receives each instruction's value and a Return's value; runFunction copies it out at the end.
  SmallConf &result;
  // The function's node: link takes its name and its .prototype.
  SmallConf &function;
};

int run(Body &statements, Frame &frame);

bool compute(SmallConf &holder, const EvalContext &context)
{
  return computeExpression(holder, false, context);
}

// Reads a condition as an integer; false when it cannot be read.
bool truth(SmallConf &holder, const EvalContext &context, bool &value)
{
  int number;
  if (!compute(holder, context))
    return false;
  Settled settled(holder);
  // A condition that does not read as an integer counts as failure, not as false.
  if (!holder.GetInt(number))
    return false;
  value = number != 0;
  return true;
}

int loopCode(int code, bool &stop)
{
  // Break stops the loop yet answers kGoOn, so statements after the loop still run; Continue only
  // ends the turn, so a For step still runs; failure and Return stop and pass up.
  stop = code == kFailed || code == kReturned || code == kBroken;
  return code == kBroken ? kGoOn : code;
}

// A loop that tests its condition before each turn; step, when given, runs after each one.
int testFirst(Statement &s, Frame &frame, SmallConf &condition, SmallConf *step)
{
  for (;;)
  {
    bool holds = false;
    if (!truth(condition, frame.context, holds))
      return kFailed;
    if (!holds)
      return kGoOn;
    bool stop;
    const int code = loopCode(run(s.body, frame), stop);
    if (stop)
      return code;
    // spendStep is consulted after each turn, and a refusal fails the loop.
    if ((step && !compute(*step, frame.context)) || !spendStep(s.file, s.line))
      return kFailed;
  }
}

void print(Statement &s, Frame &frame, std::FILE *stream)
{
  for (Holder &value : s.list)
  {
    // A value that fails to compute or has none is skipped with no message; the others are written
    // with no separator between them.
    if (!compute(*value, frame.context) || !value->has_value)
      continue;
    Settled settled(*value);
    switch (value->value_type)
    {
    case SmallConf::kInteger:
    {
      int number = 0;
      value->GetInt(number);
      std::fprintf(stream, "%d", number);
      break;
    }
    case SmallConf::kReal:
    {
      double number = 0;
      value->GetDouble(number);
      std::fprintf(stream, "%g", number);
      break;
    }
    case SmallConf::kString:
      std::fputs(value->value_text.c_str(), stream);
      break;
    // Other value types print nothing; the line still ends with one newline, flushed at once.
    default:
      break;
    }
  }
  std::fputc('\n', stream);
  std::fflush(stream);
}

int select(Statement &s, Frame &frame)
{
  if (!compute(*s.first, frame.context))
    return kFailed;
  SmallConf *local = frame.context.local;
  std::unique_ptr<SmallConf> previous;
  if (local != nullptr)
  {
    if (SmallConf *old = local->children.find("is"))
    {
      previous.reset(new SmallConf);
      previous->NoComputeAssign(*old);
    }
    SmallConf *is = local->child("is", true);
    if (is == nullptr)
      return kFailed;
    // Without a local context no is is made.
    is->NoComputeAssign(*s.first);
  }
  int code = kGoOn;
  for (Statement &option : s.body)
  {
    SmallConf &value = *option.first;
    bool matches = false;
    // A case with no expression or a plain leaf is compared for equality with the selected value;
    // any other case is a condition tested as an integer.
    if (!value.expression || value.expression->family == kLeaf)
    {
      if (!compute(value, frame.context))
      {
        code = kFailed;
        break;
      }
      Settled left(value);
      Settled right(*s.first);
      matches = value == *s.first;
    }
    else if (!truth(value, frame.context, matches))
    {
      errno = kSyntaxError;
      ORB_REPORT(false, kLabelsSyntax,
                 "An integer or an expression returning an integer was expected as select case "
                 "statement on line %s:%u",
                 option.file.c_str(), option.line);
      code = kFailed;
      break;
    }
    // Only the first matching case runs; there is no fall-through.
    if (matches)
    {
      code = run(option.body, frame);
      break;
    }
  }
  if (local != nullptr)
  {
    SmallConf *is = local->children.find("is");
    // The saved is is put back, or the one made here is buried, even when the case's run failed.
    if (previous && is != nullptr)
      is->NoComputeAssign(*previous);
    else if (is != nullptr)
      bury(*is);
  }
  return code;
}

int link(Statement &s, Frame &frame)
{
  SmallConf &function = frame.function;
  SmallConf *prototype = function.children.find(".prototype");
  const std::size_t count = prototype == nullptr ? 0 : prototype->elements.size();
  // The native interface takes at most BUNNY_NATIVE_MAX_PARAMETERS values.
  if (count > BUNNY_NATIVE_MAX_PARAMETERS)
  {
    errno = kSyntaxError;
    ORB_REPORT(false, kLabelsSyntax,
               "Too many parameters for a bunny plugin function. Maximum is 4.");
    return kFailed;
  }
  // The native is looked up by the function node's name.
  t_bunny_native_function native = bunny_get_native(function.name.c_str());
  if (native == nullptr)
  {
    errno = kBadAddress;
    ORB_REPORT(false, kLabelsSyntax, "No native function %s is registered on line %s:%u",
               function.name.c_str(), s.file.c_str(), s.line);
    return kFailed;
  }
  t_bunny_native_value values[BUNNY_NATIVE_MAX_PARAMETERS] = {};
  for (std::size_t i = 0; i < count; ++i)
  {
    const SmallConf &declared = *prototype->elements[i];
    // Arguments are matched to declared parameters by name; one missing or not convertible fails
    // the call.
    SmallConf *given = frame.context.parameters == nullptr
                           ? nullptr
                           : frame.context.parameters->children.find(declared.name);
    bool ok = given != nullptr;
    switch (declared.value_type)
    {
    case SmallConf::kInteger:
      values[i].type = BNT_INTEGER;
      ok = ok && given->GetInt(values[i].value.integer);
      break;
    case SmallConf::kReal:
      values[i].type = BNT_REAL;
      ok = ok && given->GetDouble(values[i].value.real);
      break;
    // String and node parameters are both passed as strings.
    default:
      values[i].type = BNT_STRING;
      ok = ok && given->GetString(values[i].value.string);
      break;
    }
    if (!ok)
    {
      errno = kTypeMismatch;
      ORB_REPORT(false, kLabelsSyntax, "Parameter %s of %s cannot be passed on line %s:%u",
                 declared.name.c_str(), function.name.c_str(), s.file.c_str(), s.line);
      return kFailed;
    }
  }
  // The return type set by prototype picks the result type, integer when none was given.
  int returns = SmallConf::kInteger;
  if (prototype != nullptr && prototype->has_value)
    prototype->GetInt(returns);
  t_bunny_native_value result{};
  result.type = returns == SmallConf::kReal     ? BNT_REAL
                : returns == SmallConf::kString ? BNT_STRING
                                                : BNT_INTEGER;
  if (!native(count, values, &result))
  {
    errno = kBadAddress;
    ORB_REPORT(false, kLabelsSyntax, "Native function %s failed on line %s:%u",
               function.name.c_str(), s.file.c_str(), s.line);
    return kFailed;
  }
  if (result.type == BNT_REAL)
    frame.result.SetDouble(result.value.real);
  else if (result.type == BNT_STRING)
    frame.result.SetString(result.value.string ? result.value.string : "");
  else
    frame.result.SetInt(result.value.integer);
  return kGoOn;
}

int runStatement(Statement &s, Frame &frame)
{
  EvalLevel level;
  // Every statement checks the evaluation depth and spends one step, each If tested in an Else If
  // chain included.
  if (level.tooDeep(s.file, s.line) || !spendStep(s.file, s.line))
    return kFailed;
  EvalContext &context = frame.context;
  bool holds = false;
  switch (s.kind)
  {
  case kInstruction:
    if (!compute(*s.first, context))
      return kFailed;
    // The instruction's value becomes the frame's result, so a function without Return answers
    // with its last instruction's value.
    frame.result.NoComputeAssign(*s.first);
    return kGoOn;
  case kIf:
  case kElseIf:
  {
    if (!truth(*s.first, context, holds))
      return kFailed;
    if (holds)
      return run(s.body, frame);
    // An Else runs its body; an Else If is run as a statement of its own, testing its condition
    // and going on down the chain.
    if (s.otherwise && s.otherwise->kind == kElse)
      return run(s.otherwise->body, frame);
    return s.otherwise ? runStatement(*s.otherwise, frame) : kGoOn;
  }
  case kPrintOut:
  case kPrintError:
    print(s, frame, s.kind == kPrintOut ? stdout : stderr);
    return kGoOn;
  case kWhile:
    return testFirst(s, frame, *s.first, nullptr);
  case kFor:
    // The start runs once; testFirst then tests, runs the body and steps.
    if (!compute(*s.first, context))
      return kFailed;
    return testFirst(s, frame, *s.second, s.third.get());
  case kRepeat:
  case kDo:
    for (;;)
    {
      bool stop;
      const int code = loopCode(run(s.body, frame), stop);
      if (stop)
        return code;
      if (!truth(*s.first, context, holds))
        return kFailed;
      // Do repeats while its condition holds, Repeat until it holds; either way the body runs at
      // least once. For a Repeat whose condition is true at once, true != false, so it ends after
      // one turn.
      if (holds != (s.kind == kDo))
        return kGoOn;
      if (!spendStep(s.file, s.line))
        return kFailed;
    }
  case kBreak:
    return kBroken;
  case kContinue:
    return kContinued;
  case kReturn:
    // A bare Return keeps whatever result the frame already had; with a value, its whole tree is
    // copied into the result.
    if (s.first &&
        (!compute(*s.first, context) || !copyValueTree(frame.result, *s.first, s.file, s.line)))
      return kFailed;
    return kReturned;
  case kBrake:
    return kGoOn;
  case kLink:
    return link(s, frame);
  case kWith:
  {
    SmallConf *found = lookupOperand(*s.first->expression, false, context);
    if (found == nullptr)
      return kFailed;
    const EvalContext saved = context;
    // The found node becomes outer for the body only; the saved context is put back whatever code
    // the body answers.
    context.outer = found;
    const int code = run(s.body, frame);
    context = saved;
    return code;
  }
  case kSelect:
    return select(s, frame);
  case kBuild:
  {
    // From the local context; "[]" still names the root of the tree.
    SmallConf *start = context.local != nullptr ? context.local : context.outer;
    SmallConf *built = nullptr;
    {
      // Create mode lets resolvePath make missing nodes along the address; start is tried first,
      // then the root.
      CreateModeScope create(true);
      SmallConf *contexts[] = {start, context.root};
      built = resolvePath(s.first->expression->value.value_text, contexts);
    }
    if (built == nullptr)
    {
      ORB_REPORT(false, kLabelsSyntax, "Cannot build %s on line %s:%u",
                 s.first->expression->value.value_text.c_str(), s.file.c_str(), s.line);
      return kFailed;
    }
    // Without a value Build only makes the node.
    if (s.second &&
        (!compute(*s.second, context) || !copyValueTree(*built, *s.second, s.file, s.line)))
      return kFailed;
    return kGoOn;
  }
  case kDelete:
  {
    SmallConf *found = nullptr;
    {
      Quiet quiet;
      // Looked up quietly, so deleting something that is not there is no error and answers kGoOn.
      found = lookupOperand(*s.first->expression, true, context);
    }
    // Nothing is buried when the lookup gave back the address's own leaf value, or a node with no
    // parent such as the root.
    if (found != nullptr && found != &s.first->expression->value && found->parent != nullptr)
      bury(*found);
    return kGoOn;
  }
  default:
    return kGoOn;
  }
}

int run(Body &statements, Frame &frame)
{
  for (Statement &statement : statements)
  {
    const int code = runStatement(statement, frame);
    // The first code other than kGoOn ends the list and is passed up.
    if (code != kGoOn)
      return code;
  }
  return kGoOn;
}

// The body a run at this level of recursion uses.
Body &bodyFor(Function &function)
{
  // The outermost run uses the read body; a run at level n uses spare[n-1], and missing spare
  // bodies are cloned from body and kept for later calls: with running 2, spare[0] and spare[1]
  // are made if absent.
  if (function.running == 0)
    return function.body;
  const std::size_t level = function.running - 1;
  while (function.spare.size() <= level)
  {
    auto copy = std::make_unique<Body>();
    for (const Statement &statement : function.body)
      copy->push_back(cloneStatement(statement));
    function.spare.push_back(std::move(copy));
  }
  return *function.spare[level];
}

} // namespace

text::Read readPrototype(std::string_view code, std::size_t &pos, const char *file, SmallConf &node)
{
  // Without "(" nothing is read and pos stays; the Function is a throwaway, since a prototype
  // declares no variables.
  if (pos >= code.size() || code[pos] != '(')
    return text::kAbsent;
  Function unused;
  Reader reader(code, file, pos, unused);
  if (!guarded([&] { prototype(reader, node); }))
    return text::kError;
  // pos moves only after a successful read.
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
        statementList(reader, function->body);
        // A body must stop at the end or "]"; stopping at a stray closing word such as EndIf is an
        // error.
        if (!reader.atEnd() && !reader.at(']'))
          reader.fail(kStatementExpected);
      });
  if (!ok)
    return text::kError;
  pos = reader.pos;
  // The Function is attached only on success; on failure FunctionPtr deletes it.
  node.function = std::move(function);
  return text::kDone;
}

void readPrototype(Cursor &cursor, SmallConf &node)
{
  Function unused;
  Reader reader(cursor.code, cursor.file().c_str(), cursor.pos, unused);
  // No guard here: a failure throws on to the caller's own handler.
  prototype(reader, node);
  cursor.pos = reader.pos;
}

void readFunctionBody(Cursor &cursor, SmallConf &node)
{
  FunctionPtr function(new Function);
  Reader reader(cursor.code, cursor.file().c_str(), cursor.pos, *function);
  // The end check of the guarded version is left to the caller, and the function is attached right
  // away.
  statementList(reader, function->body);
  cursor.pos = reader.pos;
  node.function = std::move(function);
}

bool readRivodeFunction(std::string_view code, const char *file, SmallConf &root)
{
  std::size_t pos = 0;
  text::skipSeparators(code, pos);
  // The prototype is optional, kAbsent passing, but a body must be read.
  bool ok = readPrototype(code, pos, file, root) != text::kError &&
            readFunctionBody(code, pos, file, root) == text::kDone;
  if (ok && pos < code.size())
  {
    Function unused;
    Reader reader(code, file, pos, unused);
    // Leftover text is reported as kStatementExpected through guarded, which also sets errno and
    // makes ok false.
    ok = guarded([&] { reader.fail(kStatementExpected); });
  }
  // The report shows at most the first ten characters of the code.
  ORB_REPORT(ok, kLabelsResource, "%.*s code, %p config -> %p",
             static_cast<int>(std::min<std::size_t>(code.size(), 10)), code.data(),
             static_cast<void *>(&root), ok ? static_cast<void *>(&root) : nullptr);
  return ok;
}

bool runFunction(SmallConf &node, SmallConf &parameters, const EvalContext &context,
                 SmallConf &result)
{
  Function &function = *node.function;
  EvalLevel level;
  if (level.tooDeep("", node.line))
    return false;
  // The body is picked before running counts this call, so the outermost call gets the read body.
  Body &body = bodyFor(function);
  NestingScope running{function.running};
  std::unique_ptr<SmallConf> variables(new SmallConf);
  std::unique_ptr<SmallConf> value(new SmallConf);
  // Each call starts from a fresh copy of the declared variables, so values left by one call never
  // reach the next.
  if (!copyValueTree(*variables, *function.variables, "", node.line))
    return false;
  // The variables form the local context; root and outer come from the caller and parameters from
  // the call.
  Frame frame{EvalContext{context.root, variables.get(), context.outer, &parameters}, *value, node};
  // Only kFailed fails the call; Return, Break and Continue all let the result be copied out.
  if (run(body, frame) == kFailed)
    return false;
  return copyValueTree(result, *value, "", node.line);
}

bool executeFunction(SmallConf &node, SmallConf *parameters)
{
  std::unique_ptr<SmallConf> none;
  if (parameters == nullptr)
  {
    // A call without parameters gets an empty node so parameter lookups have a node to search.
    none.reset(new SmallConf);
    parameters = none.get();
  }
  SmallConf *function = node.resolved();
  // The node must resolve to one that holds a read function.
  if (function == nullptr || !function->function)
    return false;
  SmallConf result;
  // The function node serves as local and outer here, but runFunction replaces local with its
  // variables; the answer is then copied into the calling node.
  return runFunction(*function, *parameters,
                     EvalContext{function->root(), function, function, parameters}, result) &&
         copyValueTree(node, result, "", node.line);
}

} // namespace orb::config
