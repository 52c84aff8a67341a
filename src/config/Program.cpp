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
#include "config/Expression.hpp"
#include "config/Lexer.hpp"
#include "config/Paths.hpp"
#include "config/Report.hpp"
#include "config/RivodeReader.hpp"
#include "kit/log.h"
#include "kit/native.h"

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
  std::unique_ptr<Statement> otherwise; // If and Else If: the Else or Else If part
  std::string file;
  unsigned line = 0;
};

using Body = std::vector<Statement>;

Holder cloneHolder(const Holder &holder)
{
  if (!holder)
    return nullptr;
  Holder copy(new SmallConf);
  copy->NoComputeAssign(*holder);
  copy->is_reference = holder->is_reference;
  if (holder->expression)
    copy->expression = cloneExpression(*holder->expression);
  return copy;
}

Statement cloneStatement(const Statement &source)
{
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
  unsigned running = 0;
};

void FunctionDeleter::operator()(Function *function) const noexcept
{
  delete function;
}

namespace
{

// ---- reading ------------------------------------------------------------------------------

struct Failure
{
};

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

// Words that end a body: the caller decides which of them it accepts.
constexpr std::string_view kClosers[] = {"Else",    "EndIf",     "EndWhile", "WEnd",
                                         "EndWith", "EndSelect", "Case",     "EndFor",
                                         "Next",    "AgainIf",   "Until"};

class Reader
{
 public:
  Reader(std::string_view code, std::size_t pos, const char *file, Function &function)
      : code(code), file(file                           ? file
                         : SmallConf::file_read.empty() ? ""
                                                        : SmallConf::file_read.back()),
        function(function), pos(pos)
  {
  }

  std::size_t position() const { return pos; }

  // body -> {declaration | statement}, up to "]", the end or a closing word
  void body(Body &statements)
  {
    for (;;)
    {
      skip();
      if (pos >= code.size() || at(']') || closer())
        return;
      if (declaration())
        continue;
      statements.push_back(statement());
    }
  }

  // prototype -> "(" [parameter {"," parameter}] ")" [type]
  void prototype(SmallConf &node)
  {
    ++pos; // "("
    SmallConf &list = made(node.child(".prototype", true));
    list.kind = SmallConf::kArray;
    while (list.elements.size() > 0)
      bury(*list.elements.back());
    skip();
    while (!at(')'))
    {
      parameter(list);
      skip();
      if (!eat(','))
        break;
      skip();
    }
    if (!eat(')'))
      syntax("The token ')' was expected to close the prototype on line %s:%u", file.c_str(),
             line());
    std::size_t p = pos;
    text::skipInline(code, p);
    const int type = typeWord(p, false);
    if (type >= 0)
    {
      pos = p;
      list.SetInt(type);
    }
  }

 private:
  std::string_view code;
  std::string file;
  Function &function;
  std::size_t pos;
  std::size_t linePos = 0;
  unsigned lineCount = 1;
  unsigned depth = 0; // statements being read, one inside the other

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

  void skip() { text::skipSeparators(code, pos); }
  bool at(char c) const { return pos < code.size() && code[pos] == c; }
  bool eat(char c)
  {
    if (!at(c))
      return false;
    ++pos;
    return true;
  }

  // A keyword without regard to case, as a whole word, after separators.
  bool word(std::string_view keyword)
  {
    std::size_t p = pos;
    text::skipSeparators(code, p);
    if (!text::readTextCase(code, p, keyword) ||
        (p < code.size() && text::isNameChar(static_cast<unsigned char>(code[p]))))
      return false;
    pos = p;
    return true;
  }

  bool closer()
  {
    const std::size_t saved = pos;
    for (std::string_view keyword : kClosers)
      if (word(keyword))
      {
        pos = saved;
        return true;
      }
    return false;
  }

  SmallConf &made(SmallConf *node)
  {
    if (node == nullptr)
    {
      errno = ENOMEM;
      ORB_REPORT(false, kLabelsSyntax, "Memory exhausted while processing line %s:%u", file.c_str(),
                 line());
      throw Failure{};
    }
    return *node;
  }

  // "string" 2, "real" 1, "integer" or "int" 0, "node" 3 (parameters only); -1 for none.
  int typeWord(std::size_t &p, bool withNode)
  {
    static constexpr std::pair<std::string_view, int> kTypes[] = {{"string", SmallConf::kString},
                                                                  {"real", SmallConf::kReal},
                                                                  {"integer", SmallConf::kInteger},
                                                                  {"int", SmallConf::kInteger},
                                                                  {"node", SmallConf::kRaw}};
    for (const auto &[name, type] : kTypes)
    {
      std::size_t q = p;
      if ((withNode || type != SmallConf::kRaw) && text::readTextCase(code, q, name) &&
          !(q < code.size() && text::isNameChar(static_cast<unsigned char>(code[q]))))
      {
        p = q;
        return type;
      }
    }
    return -1;
  }

  std::string_view name()
  {
    std::string_view found;
    if (getFieldName(code, pos, found) != text::kDone)
      syntax("A name was expected line %s:%u", file.c_str(), line());
    return found;
  }

  // parameter -> type name ["=" expression]
  void parameter(SmallConf &list)
  {
    const int type = typeWord(pos, true);
    if (type < 0)
      syntax("A parameter type was expected on line %s:%u", file.c_str(), line());
    skip();
    const std::string_view key = name();
    if (list.children.find(key) != nullptr)
      syntax("Variable name %.*s already taken on line %s:%u", static_cast<int>(key.size()),
             key.data(), file.c_str(), line());
    SmallConf &parameter = made(list.element(static_cast<long>(list.elements.size()), true));
    list.NameElement(&parameter, key);
    parameter.value_type = static_cast<std::uint8_t>(type);
    skip();
    if (at('=') && !(pos + 1 < code.size() && code[pos + 1] == '='))
    {
      ++pos;
      SmallConf &fallback = made(parameter.child(".default", true));
      expressionInto(fallback, kTernary, "A value was expected on line %s:%u");
    }
  }

  // An expression from family on into holder; message when nothing readable is there.
  void expressionInto(SmallConf &holder, int family, const char *message)
  {
    skip();
    const text::Read read = readExpressionInto(code, pos, holder, family, file.c_str());
    if (read == text::kError)
      throw Failure{};
    if (read == text::kAbsent)
      syntax(message, file.c_str(), line());
  }

  Holder expression(int family, const char *message)
  {
    Holder holder(new SmallConf);
    expressionInto(*holder, family, message);
    precompute(*holder);
    return holder;
  }

  // Constant chains are computed once, when the body is read; anything that fails here is
  // left for the run to report.
  static void precompute(SmallConf &holder)
  {
    if (!holder.expression)
      return;
    const int saved = bunny_get_error_descriptor();
    bunny_set_error_descriptor(-1);
    const int error = errno;
    computeExpression(holder, true, EvalContext{&holder, &holder, &holder, nullptr});
    errno = error;
    bunny_set_error_descriptor(saved);
  }

  Holder address(const char *message)
  {
    skip();
    const std::size_t start = pos;
    const std::string_view text = readAddress(code, pos);
    if (text.empty())
    {
      pos = start;
      syntax(message, file.c_str(), line());
    }
    Holder holder(new SmallConf);
    holder->expression = makeExpression(kLeaf);
    holder->expression->value.SetString(text, true);
    holder->expression->value.is_reference = true;
    holder->expression->file = file;
    holder->expression->line = line();
    return holder;
  }

  // declaration -> type name ["=" value [";"]]
  bool declaration()
  {
    std::size_t p = pos;
    const int type = typeWord(p, false);
    if (type < 0)
      return false;
    std::size_t q = p;
    text::skipInline(code, q);
    if (q >= code.size() || !text::isNameStart(static_cast<unsigned char>(code[q])))
    {
      if (type == SmallConf::kString && (q >= code.size() || code[q] != '('))
      {
        pos = q;
        syntax("Expected variable name after type 'string' on line %s:%u", file.c_str(), line());
      }
      if (q < code.size() && code[q] == '(')
        return false; // a cast
      pos = q;
      syntax("Expected variable name after type '%s' on line %s:%u",
             type == SmallConf::kReal ? "real" : "integer", file.c_str(), line());
    }
    pos = q;
    const std::string key(name());
    if (key.size() == 2 && (key[0] | 0x20) == 'i' && (key[1] | 0x20) == 's')
      syntax("Name %s is reserved as keyword on line %s:%u", key.c_str(), file.c_str(), line());
    SmallConf &variables = *function.variables;
    if (type == SmallConf::kString && variables.children.find(key) != nullptr)
      syntax("Variable name %s already taken on line %s:%u", key.c_str(), file.c_str(), line());
    SmallConf &variable = made(variables.child(key, true));
    variable.has_value = false;
    variable.real_cached = false;
    variable.value_type = static_cast<std::uint8_t>(type);
    std::size_t r = pos;
    text::skipInline(code, r);
    if (r >= code.size() || code[r] != '=' || (r + 1 < code.size() && code[r + 1] == '='))
      return true;
    pos = r + 1;
    text::skipInline(code, pos);
    SmallConf value;
    const text::Read read = readValue(code, pos, value);
    if (read == text::kError)
    {
      errno = kSyntaxError;
      throw Failure{};
    }
    if (read == text::kAbsent && type == SmallConf::kString)
    {
      std::string raw;
      if (text::readRaw(code, pos, ";", raw) == text::kDone)
      {
        while (!raw.empty() && (raw.back() == ' ' || raw.back() == '\t'))
          raw.pop_back();
        if (!raw.empty())
        {
          value.SetString(raw, true);
          eat(';');
        }
      }
    }
    if (!value.has_value)
      syntax("Expected value after '=' token in variable assignment on line %s:%u", file.c_str(),
             line());
    const bool fits = type == SmallConf::kString ? value.value_type >= SmallConf::kString
                                                 : value.value_type == type;
    if (!fits)
      syntax("The value of %s is not of its declared type on line %s:%u", key.c_str(), file.c_str(),
             line());
    variable.NoComputeAssign(value);
    if (variable.value_type == SmallConf::kRaw)
      variable.value_type = SmallConf::kString;
    return true;
  }

  Statement make(int kind, unsigned where)
  {
    Statement statement;
    statement.kind = kind;
    statement.file = file;
    statement.line = where;
    return statement;
  }

  void expectWord(std::initializer_list<std::string_view> words, const char *message)
  {
    for (std::string_view keyword : words)
      if (word(keyword))
        return;
    syntax(message, file.c_str(), line());
  }

  // statement -> if | while | for | do | repeat | select | with | return | leave | build
  //            | delete | break | brake | link | continue | print | instruction
  Statement statement()
  {
    skip();
    if (++depth > kMaxDepth)
      syntax("The nesting is too deep. Maximum is %u on line %s:%u", kMaxDepth, file.c_str(),
             line());
    struct Leave
    {
      unsigned &depth;
      ~Leave() { --depth; }
    } leave{depth};
    const unsigned where = line();
    if (word("If"))
      return ifStatement(kIf, where);
    if (word("While"))
    {
      Statement s = make(kWhile, where);
      s.first =
          expression(kTernary, "A value or expression was expected after 'while' on line %s:%u");
      body(s.body);
      expectWord({"EndWhile", "WEnd"}, "EndWhile or WEnd was expected on line %s:%u");
      return s;
    }
    if (word("For"))
      return forStatement(where);
    if (word("Do"))
    {
      Statement s = make(kDo, where);
      body(s.body);
      expectWord({"AgainIf"}, "AgainIf was expected on line %s:%u");
      s.first =
          expression(kTernary, "A value or expression was expected after 'againif' on line %s:%u");
      return s;
    }
    if (word("Repeat"))
    {
      Statement s = make(kRepeat, where);
      body(s.body);
      expectWord({"Until"}, "Until was expected on line %s:%u");
      s.first =
          expression(kTernary, "A value or expression was expected after 'until' on line %s:%u");
      return s;
    }
    if (word("Select"))
      return selectStatement(where);
    if (word("With"))
    {
      Statement s = make(kWith, where);
      s.first = address("An address was expected after 'with' on line %s:%u");
      body(s.body);
      expectWord({"EndWith"}, "The EndWith token was expected on line %s:%u");
      return s;
    }
    if (word("Return"))
    {
      Statement s = make(kReturn, where);
      std::size_t p = pos;
      text::skipInline(code, p);
      if (p < code.size() && code[p] != '\n' && code[p] != '\r' && code[p] != ']' && !closerAt(p))
        s.first = expression(kAssignment, "An expression or value was expected on line %s:%u");
      return s;
    }
    if (word("Leave"))
      return make(kReturn, where);
    if (word("Build"))
    {
      Statement s = make(kBuild, where);
      s.first = address("An address was expected after 'build' on line %s:%u");
      skip();
      if (eat(','))
        s.second =
            expression(kTernary, "A value or expression was expected after 'build' on line %s:%u");
      return s;
    }
    if (word("Delete"))
    {
      Statement s = make(kDelete, where);
      s.first = address("A value or expression was expected after 'delete' on line %s:%u");
      return s;
    }
    for (const auto &[keyword, kind] : {std::pair{"Break", kBreak}, std::pair{"Brake", kBrake},
                                        std::pair{"Link", kLink}, std::pair{"Continue", kContinue}})
      if (word(keyword))
        return make(kind, where);
    if (at('"') || at('$') || at('!') || (pos < code.size() && text::isDigit(code[pos])))
    {
      Statement s = make(at('!') ? kPrintError : kPrintOut, where);
      if (at('!') || at('$'))
        ++pos;
      do
        s.list.push_back(expression(kTernary, "An expression or value was expected on line %s:%u"));
      while (skip(), eat(','));
      return s;
    }
    Statement s = make(kInstruction, where);
    s.first = expression(kAssignment, "An expression or value was expected on line %s:%u");
    return s;
  }

  bool closerAt(std::size_t p)
  {
    const std::size_t saved = pos;
    pos = p;
    const bool found = closer();
    pos = saved;
    return found;
  }

  // if -> "If" condition ("Then" statement | body {"Else If" condition body} ["Else" body]
  //       "EndIf")
  Statement ifStatement(int kind, unsigned where)
  {
    Statement s = make(kind, where);
    s.first = expression(kTernary, "A value or expression was expected after 'if' on line %s:%u");
    if (kind == kIf && word("Then"))
    {
      skip();
      if (pos >= code.size() || at(']') || closer())
        syntax("A value or expression was expected after 'then' on line %s:%u", file.c_str(),
               line());
      s.body.push_back(statement());
      return s;
    }
    body(s.body);
    if (kind == kElseIf)
      return s;
    Statement *tail = &s;
    for (;;)
    {
      if (word("EndIf"))
        return s;
      if (!word("Else"))
        syntax("EndIf or Else/Else If was expected at the end of a If statement on line %s:%u",
               file.c_str(), line());
      const unsigned at = line();
      if (word("If"))
      {
        tail->otherwise = std::make_unique<Statement>(ifStatement(kElseIf, at));
        tail = tail->otherwise.get();
        continue;
      }
      tail->otherwise = std::make_unique<Statement>(make(kElse, at));
      body(tail->otherwise->body);
      expectWord({"EndIf"}, "The EndIf token was expected on line %s:%u");
      return s;
    }
  }

  // for -> "For" instruction ("To" | ",") condition ("Step" | ",") instruction body
  //        ("EndFor" | "Next")
  Statement forStatement(unsigned where)
  {
    Statement s = make(kFor, where);
    s.first = expression(kAssignment, "An expression or value was expected on line %s:%u");
    skip();
    if (!eat(','))
      expectWord({"To"}, "Expected 'to' or ',' after the 'for' first parameter on line %s:%u");
    s.second = expression(kLowLogic, "An expression or value was expected on line %s:%u");
    skip();
    if (!eat(','))
      expectWord({"Step"}, "Expected 'Step' or ',' after the 'for' second parameter on line %s:%u");
    s.third = expression(kAssignment, "An expression or value was expected on line %s:%u");
    body(s.body);
    expectWord({"EndFor", "Next"}, "EndFor or Next was expected on line %s:%u");
    return s;
  }

  // select -> "Select" value {"Case" value body} "EndSelect"
  Statement selectStatement(unsigned where)
  {
    Statement s = make(kSelect, where);
    s.first =
        expression(kTernary, "A value or expression was expected after 'select' on line %s:%u");
    for (;;)
    {
      skip();
      const unsigned at = line();
      if (word("EndSelect"))
        return s;
      if (!word("Case"))
        syntax("The EndSelect token was expected on line %s:%u", file.c_str(), line());
      Statement option = make(kCase, at);
      option.first =
          expression(kTernary, "A value or expression was expected after 'case' on line %s:%u");
      body(option.body);
      s.body.push_back(std::move(option));
    }
  }
};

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

// ---- running ------------------------------------------------------------------------------

struct Frame
{
  EvalContext context;
  SmallConf &result;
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
  if (!holder.GetInt(number))
    return false;
  value = number != 0;
  return true;
}

int loopCode(int code, bool &stop)
{
  stop = code == kFailed || code == kReturned || code == kBroken;
  return code == kBroken ? kGoOn : code;
}

void print(Statement &s, Frame &frame, std::FILE *stream)
{
  for (Holder &value : s.list)
  {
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
    is->NoComputeAssign(*s.first);
  }
  int code = kGoOn;
  for (Statement &option : s.body)
  {
    SmallConf &value = *option.first;
    bool matches = false;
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
    if (matches)
    {
      code = run(option.body, frame);
      break;
    }
  }
  if (local != nullptr)
  {
    SmallConf *is = local->children.find("is");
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
  if (count > BUNNY_NATIVE_MAX_PARAMETERS)
  {
    errno = kSyntaxError;
    ORB_REPORT(false, kLabelsSyntax,
               "Too many parameters for a bunny plugin function. Maximum is 4.");
    return kFailed;
  }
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
  if (level.tooDeep(s.file, s.line) || !spendStep(s.file, s.line))
    return kFailed;
  EvalContext &context = frame.context;
  bool holds = false;
  switch (s.kind)
  {
  case kInstruction:
    if (!compute(*s.first, context))
      return kFailed;
    frame.result.NoComputeAssign(*s.first);
    return kGoOn;
  case kIf:
  case kElseIf:
  {
    if (!truth(*s.first, context, holds))
      return kFailed;
    if (holds)
      return run(s.body, frame);
    if (s.otherwise && s.otherwise->kind == kElse)
      return run(s.otherwise->body, frame);
    return s.otherwise ? runStatement(*s.otherwise, frame) : kGoOn;
  }
  case kPrintOut:
  case kPrintError:
    print(s, frame, s.kind == kPrintOut ? stdout : stderr);
    return kGoOn;
  case kWhile:
    for (;;)
    {
      if (!truth(*s.first, context, holds))
        return kFailed;
      if (!holds)
        return kGoOn;
      bool stop;
      const int code = loopCode(run(s.body, frame), stop);
      if (stop)
        return code;
      if (!spendStep(s.file, s.line))
        return kFailed;
    }
  case kFor:
    if (!compute(*s.first, context))
      return kFailed;
    for (;;)
    {
      if (!truth(*s.second, context, holds))
        return kFailed;
      if (!holds)
        return kGoOn;
      bool stop;
      const int code = loopCode(run(s.body, frame), stop);
      if (stop)
        return code;
      if (!compute(*s.third, context) || !spendStep(s.file, s.line))
        return kFailed;
    }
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
      CreateModeOn create;
      SmallConf *contexts[] = {start, context.root};
      built = resolvePath(s.first->expression->value.value_text, contexts);
    }
    if (built == nullptr)
    {
      ORB_REPORT(false, kLabelsSyntax, "Cannot build %s on line %s:%u",
                 s.first->expression->value.value_text.c_str(), s.file.c_str(), s.line);
      return kFailed;
    }
    if (s.second &&
        (!compute(*s.second, context) || !copyValueTree(*built, *s.second, s.file, s.line)))
      return kFailed;
    return kGoOn;
  }
  case kDelete:
  {
    const int saved = bunny_get_error_descriptor();
    bunny_set_error_descriptor(-1);
    SmallConf *found = lookupOperand(*s.first->expression, true, context);
    bunny_set_error_descriptor(saved);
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
    if (code != kGoOn)
      return code;
  }
  return kGoOn;
}

class Running
{
 public:
  explicit Running(Function &function) : function(function) { ++function.running; }
  ~Running() { --function.running; }
  Running(const Running &) = delete;
  Running &operator=(const Running &) = delete;

 private:
  Function &function;
};

// The body a run at this level of recursion uses.
Body &bodyFor(Function &function)
{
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
  if (pos >= code.size() || code[pos] != '(')
    return text::kAbsent;
  Function unused;
  Reader reader(code, pos, file, unused);
  if (!guarded([&] { reader.prototype(node); }))
    return text::kError;
  pos = reader.position();
  return text::kDone;
}

text::Read readFunctionBody(std::string_view code, std::size_t &pos, const char *file,
                            SmallConf &node)
{
  FunctionPtr function(new Function);
  Reader reader(code, pos, file, *function);
  if (!guarded([&] { reader.body(function->body); }))
    return text::kError;
  pos = reader.position();
  if (pos < code.size() && code[pos] != ']')
  {
    ORB_REPORT_SYNTAX(kLabelsSyntax, "An expression or value was expected on line %s:%u",
                      file ? file : "", text::whichLine(code, pos));
    return text::kError;
  }
  node.function = std::move(function);
  return text::kDone;
}

bool readRivodeFunction(std::string_view code, const char *file, SmallConf &root)
{
  std::size_t pos = 0;
  text::skipSeparators(code, pos);
  bool ok = readPrototype(code, pos, file, root) != text::kError &&
            readFunctionBody(code, pos, file, root) == text::kDone;
  if (ok && pos < code.size())
  {
    ORB_REPORT_SYNTAX(kLabelsSyntax, "An expression or value was expected on line %s:%u",
                      file ? file : "", text::whichLine(code, pos));
    ok = false;
  }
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
  Body &body = bodyFor(function);
  Running running(function);
  std::unique_ptr<SmallConf> variables(new SmallConf);
  std::unique_ptr<SmallConf> value(new SmallConf);
  if (!copyValueTree(*variables, *function.variables, "", node.line))
    return false;
  Frame frame{EvalContext{context.root, variables.get(), context.outer, &parameters}, *value, node};
  if (run(body, frame) == kFailed)
    return false;
  return copyValueTree(result, *value, "", node.line);
}

bool executeFunction(SmallConf &node, SmallConf *parameters)
{
  std::unique_ptr<SmallConf> none;
  if (parameters == nullptr)
  {
    none.reset(new SmallConf);
    parameters = none.get();
  }
  SmallConf *function = node.resolved();
  if (function == nullptr || !function->function)
    return false;
  SmallConf result;
  return runFunction(*function, *parameters,
                     EvalContext{function->root(), function, function, parameters}, result) &&
         copyValueTree(node, result, "", node.line);
}

} // namespace orb::config
