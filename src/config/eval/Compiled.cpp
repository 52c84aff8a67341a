// The compiled form of Rivode functions and its runner. Each construct does what its walker
// counterpart (Program.cpp, Operators.cpp, Calls.cpp) does to the nodes it would use, on
// typed values: the same reads, conversions, errors, steps and nesting levels.
#include "config/eval/Compiled.hpp"

#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/eval/Computing.hpp"
#include "config/eval/Evaluate.hpp"
#include "config/eval/Expression.hpp"
#include "config/eval/Program.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config
{

using namespace computing;
using enum Family;

// ---- values ---------------------------------------------------------------------------------

namespace
{

// Declared variables and parameters one compiled function may hold.
constexpr std::size_t kMaxSlots = 256;

// A node's value without the node: its type stays when the value is dropped, as a node's
// does, so that a declared number without value still counts as 0 in "+=".
struct Value
{
  std::uint8_t type = SmallConf::kInteger;
  bool has = false;
  int integer = 0;
  double real = 0; // the number as a real (an integer's own value)
  // A string's text, or the text a number was read from (spelt), which the walker's copies
  // of the node keep: "0x10" stays "0x10".
  std::string text;
  bool spelt = false;
};

int typeOf(const Value &value)
{
  return value.has ? value.type : kNoValue;
}

void setInt(Value &value, int number)
{
  value.type = SmallConf::kInteger;
  value.has = true;
  value.integer = number;
  value.real = number;
  value.spelt = false;
}

void setReal(Value &value, double number)
{
  value.type = SmallConf::kReal;
  value.has = true;
  value.real = number;
  value.integer = saturateToInt(number);
  value.spelt = false;
}

void setText(Value &value, std::string_view text)
{
  value.type = SmallConf::kString;
  value.has = true;
  value.spelt = false;
  value.text.assign(text);
}

// As NoComputeAssign: a missing value only drops the target's.
void assign(Value &target, const Value &source)
{
  if (&target == &source)
    return;
  target.has = source.has;
  if (!source.has)
    return;
  target.type = source.type;
  target.integer = source.integer;
  target.real = source.real;
  target.spelt = source.spelt;
  if (source.type == SmallConf::kString || source.spelt)
    target.text = source.text;
}

std::string integerText(int number)
{
  char text[16];
  return std::string(text, std::to_chars(text, text + sizeof(text), number).ptr);
}

// GetDouble and GetInt on a node holding the value, errno included.
[[gnu::noinline]] bool readTextOrNothing(const Value &value, double &out)
{
  if (!value.has)
  {
    errno = kEmptyContainer;
    return false;
  }
  if (!numberPrefix(value.text, out))
  {
    errno = kTypeMismatch;
    return false;
  }
  return true;
}

inline bool readReal(const Value &value, double &out)
{
  if (value.has && value.type != SmallConf::kString)
  {
    out = value.real;
    return true;
  }
  return readTextOrNothing(value, out);
}

// A number's integer is always its real saturated: read at once.
bool readInt(const Value &value, int &out)
{
  if (value.has && value.type != SmallConf::kString)
  {
    out = value.integer;
    return true;
  }
  double real;
  if (!readReal(value, real))
    return false;
  out = saturateToInt(real);
  return true;
}

// A node's own value; its expression and parts are not looked at. Without spelling, a
// number's text is not kept (a conversion drops it).
bool plainValue(SmallConf &node, Value &out, bool spelling = true)
{
  if (node.link() != nullptr || node.value_type > SmallConf::kString)
    return false;
  out.type = node.value_type;
  out.has = node.has_value;
  if (!node.has_value)
    return true;
  if (node.value_type == SmallConf::kString)
  {
    setText(out, node.value_text);
    return true;
  }
  double number;
  // GetDouble's answer when nothing stands between the node and the number it cached.
  if (node.real_cached && node.bindings() == nullptr && !node.text_block && !node.expression() &&
      processState().getterDepth < 2 * kMaxDepth)
    number = node.real_cache;
  else if (!node.GetDouble(number))
    return false;
  out.real = number;
  out.integer = saturateToInt(number);
  out.spelt = spelling;
  if (spelling)
    out.text = node.value_text;
  return true;
}

// Whether a node holds nothing but a plain value, which reads as a number when it is one.
bool plainNode(SmallConf &node)
{
  double ignored;
  return !node.expression() && !node.text_block && !node.is_reference && node.link() == nullptr &&
         node.children().empty() && node.elements().empty() && !node.function() &&
         !node.sequence() && !node.bindings() && node.value_type <= SmallConf::kString &&
         (!node.has_value || node.value_type == SmallConf::kString || node.real_cached ||
          node.GetDouble(ignored));
}

// The value of a node that holds nothing but a plain value.
bool fromNode(SmallConf &node, Value &out)
{
  return plainNode(node) && plainValue(node, out);
}

// realValueText, with the text last written kept: a value computed again and again mostly
// comes out the same, and its spelling then costs a comparison. Bits compare, so that 0 and
// -0 keep their own texts.
std::string_view realText(double value)
{
  static std::uint64_t lastBits = std::bit_cast<std::uint64_t>(0.0);
  static std::string lastText = realValueText(0.0);
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
  if (bits != lastBits)
  {
    lastText = realValueText(value);
    lastBits = bits;
  }
  return lastText;
}

// The node the walker holds a value in: its value as its setters leave it, or as it was read
// when a number keeps its spelling.
void fill(const Value &value, SmallConf &node)
{
  node.has_value = value.has;
  if (!value.has)
    return;
  node.value_type = value.type;
  if (value.type == SmallConf::kString)
  {
    node.value_text = value.text;
    node.real_cached = false;
    return;
  }
  if (value.spelt)
  {
    node.value_text = value.text;
  }
  else if (value.type == SmallConf::kInteger)
  {
    char text[16];
    node.value_text.assign(text, std::to_chars(text, text + sizeof(text), value.integer).ptr);
  }
  else
  {
    node.value_text = realText(value.real);
  }
  node.real_cache = value.real;
  node.real_cached = true;
}

// Writes a value into a node as the walker's copy of its own value node would.
bool toNode(const Value &value, SmallConf &target, const std::string &file, unsigned line)
{
  SmallConf source;
  fill(value, source);
  return checkedCopy(target, source, true, true, file, line);
}

// Whether a copy into node (copyTree in Evaluate.cpp) leaves it as fill does: it has no
// children or elements to replace and no bindings to write through.
bool bare(const SmallConf &node)
{
  return node.children().empty() && node.elements().empty() && node.bindings() == nullptr;
}

// Whether a function node holds no visible node, which a copy into it would replace.
bool holdsOnlyHidden(const SmallConf &node)
{
  if (!node.elements().empty())
    return false;
  for (const SmallConf *child : node.children())
    if (!hidden(*child))
      return false;
  return true;
}

// toNode into a function node that holds no other visible node: the copy is then the value's
// alone.
void keep(const Value &value, SmallConf &node)
{
  static SmallConf source;
  fill(value, source);
  node.NoComputeAssign(source);
}

// A number given to a parameter takes its declared type (conform in Calls.cpp).
void conform(Value &slot, std::uint8_t declared)
{
  const int type = typeOf(slot);
  if (!slot.has || type == declared || declared == SmallConf::kRaw ||
      (type != SmallConf::kInteger && type != SmallConf::kReal))
    return;
  if (declared == SmallConf::kInteger)
    setInt(slot, saturateToInt(slot.real));
  else if (declared == SmallConf::kReal)
    setReal(slot, slot.real);
  else
    setText(slot, slot.spelt                    ? std::string(slot.text)
                  : type == SmallConf::kInteger ? integerText(slot.integer)
                                                : realValueText(slot.real));
}

// A number's value bound to a parameter of the declared type: plainValue, then conform, which
// drops the spelling of a number it converts.
void bindParameter(SmallConf &node, std::uint8_t declared, Value &slot)
{
  const bool converted = (node.value_type == SmallConf::kInteger ||
                          node.value_type == SmallConf::kReal) &&
                         node.value_type != declared &&
                         (declared == SmallConf::kInteger || declared == SmallConf::kReal);
  plainValue(node, slot, !converted);
  conform(slot, declared);
}

// ---- the compiled form ----------------------------------------------------------------------

enum class Op : std::uint8_t
{
  kConstant,
  kSlot,
  kChain, // an operator family other than the three below
  kTernary,
  kAssignment,
  kCall,
  kVariable, // in a node's expression: a name looked up in the tree at each computation
  kTreeCall, // in a node's expression: a call of a function looked up in the tree
};

struct Node
{
  Op op = Op::kConstant;
  Family family = kLeaf;
  unsigned type = 0;      // the operator before this operand in its chain
  bool changes = false;   // an assignment operator that changes its target
  std::uint32_t slot = 0; // kSlot: the slot; kCall: the call site
  Value constant;
  const Expression *at = nullptr;
  // kVariable: the leaf, whose lookup it shares with the walker, and the family of the
  // operator that reads it.
  Expression *variable = nullptr;
  Family reader = kLeaf;
  std::vector<Node> operands;
};

// What a statement's holder gives: a constant kept in it, or its expression computed.
struct Computed
{
  bool present = false;
  bool constant = false;
  Value value;
  const SmallConf *holder = nullptr;
  Node node;
};

struct Step
{
  StatementKind kind = StatementKind::kInstruction;
  const Statement *source = nullptr;
  Computed first;
  Computed second;
  Computed third;
  std::vector<Step> body;
  std::unique_ptr<Step> otherwise;
};

struct CallSite
{
  std::string name;
  std::size_t arguments = 0;
  RememberedLookup lookup;
  // What the site found in the run that last looked it up (see runEpoch).
  std::uint64_t epoch = 0;
  SmallConf *callee = nullptr;
  CompiledFunction *code = nullptr;
};

// Counts the compiled runs that began: a run checks every call it may make before it begins,
// and nothing it does adds or removes a node, so each call site finds, for the whole run,
// what it found for the check.
std::uint64_t runEpoch = 0;

} // namespace

struct CompiledFunction
{
  std::vector<Step> body;
  // Slots: the declared variables first (with their declared values), then the parameters
  // in the prototype's order.
  std::vector<Value> variables;
  std::vector<std::uint8_t> parameterTypes;
  std::vector<std::string> parameterNames;
  // The prototype as compiled: a call binds by these names and types.
  const SmallConf *prototype = nullptr;
  std::vector<const SmallConf *> prototypeEntries;
  // The node whose ".prototype" child was last found to be the one compiled, and the count of
  // named children changes then (ProcessState::scopeChanges): while it stands, the child is.
  const SmallConf *prototypeFoundIn = nullptr;
  std::uint64_t prototypeFoundAt = 0;
  // The function node last found to hold no visible node, and the count of named children
  // changes then: while it stands, the node still holds none but perhaps elements.
  const SmallConf *onlyHiddenIn = nullptr;
  std::uint64_t onlyHiddenAt = 0;
  // Nodes the walker's copy of the declared variables counts, and the copy's source name.
  std::size_t variableNodes = 1;
  std::string variablesName;
  std::vector<CallSite> calls;
  // What the last call made within the run in progress returned, which the function node
  // receives once the run ends (keepReturned).
  Value returned;
  SmallConf *returnedTo = nullptr;
  bool returnPending = false;
};

void CompiledDeleter::operator()(CompiledFunction *compiled) const noexcept
{
  delete compiled;
}

struct CompiledExpression
{
  Node top;
  // What a frame holds besides: a node's expression has no slots and makes no call.
  CompiledFunction none;
};

void CompiledExpressionDeleter::operator()(CompiledExpression *compiled) const noexcept
{
  delete compiled;
}

namespace
{

// ---- compiling --------------------------------------------------------------------------------

class Compiler
{
 public:
  Compiler(SmallConf &node, Function &function, CompiledFunction &out)
      : node(node), function(function), out(out)
  {
  }

  bool compile()
  {
    SmallConf &declared = *function.variables;
    if (!declared.elements().empty() || declared.children().size() > kMaxSlots)
      return false;
    for (SmallConf *variable : declared.children())
    {
      Value value;
      if (!fromNode(*variable, value))
        return false;
      names.emplace_back(variable->name, static_cast<std::uint32_t>(out.variables.size()));
      out.variables.push_back(std::move(value));
    }
    out.variableNodes = 1 + declared.children().size();
    out.variablesName = declared.name;
    SmallConf *prototype = node.children().find(".prototype");
    out.prototype = prototype;
    if (prototype != nullptr)
    {
      if (prototype->elements().size() > kMaxSlots)
        return false;
      for (SmallConf *parameter : prototype->elements())
      {
        out.prototypeEntries.push_back(parameter);
        out.parameterNames.push_back(parameter->name.str());
        out.parameterTypes.push_back(parameter->value_type);
        names.emplace_back(
            parameter->name,
            static_cast<std::uint32_t>(out.variables.size() + out.parameterNames.size() - 1));
      }
    }
    out.body.resize(function.body.size());
    for (std::size_t i = 0; i < function.body.size(); ++i)
      if (!statement(function.body[i], out.body[i]))
        return false;
    return true;
  }

 private:
  // The slot a plain name designates: a declared variable before a parameter.
  bool slotOf(std::string_view name, std::uint32_t &slot) const
  {
    for (const auto &[known, index] : names)
      if (known == name)
      {
        slot = index;
        return true;
      }
    return false;
  }

  static bool assigns(const Expression &e)
  {
    if (e.family == kAssignment)
      return true;
    for (const ExpressionPtr &operand : e.operands)
      if (assigns(*operand))
        return true;
    return false;
  }

  bool expression(Expression &e, Node &n)
  {
    n.at = &e;
    n.type = e.type;
    n.family = e.family;
    if (e.folded || (e.family == kLeaf && !e.value.is_reference))
    {
      n.op = Op::kConstant;
      return fromNode(e.value, n.constant);
    }
    if (e.family == kLeaf)
    {
      n.op = Op::kSlot;
      return plainName(e.value.value_text) && slotOf(e.value.value_text, n.slot);
    }
    if (e.family == kMembership || (e.operands.empty() && e.family != kCall))
      return false;
    n.operands.resize(e.operands.size());
    for (std::size_t i = 0; i < e.operands.size(); ++i)
      if (!expression(*e.operands[i], n.operands[i]))
        return false;
    switch (e.family)
    {
    case kCall:
    {
      const std::string_view name =
          e.callee.empty() ? std::string_view(e.value.value_text) : std::string_view(e.callee);
      std::uint32_t ignored;
      if (e.cast != Cast::kNoCast || !plainName(name) || builtinNamed(name) ||
          slotOf(name, ignored))
        return false;
      for (const ExpressionPtr &argument : e.operands)
        if (!argument->label.empty())
          return false;
      n.op = Op::kCall;
      n.slot = static_cast<std::uint32_t>(out.calls.size());
      out.calls.push_back(CallSite{std::string(name), e.operands.size(), {}});
      return true;
    }
    case kAssignment:
      n.op = Op::kAssignment;
      for (std::size_t i = 0; i + 1 < n.operands.size(); ++i)
        if (n.operands[i].op != Op::kSlot)
          return false;
      for (std::size_t i = 1; i < n.operands.size(); ++i)
      {
        if (n.operands[i].type == op::kAppendAssign) // adds an element to the tree: walker only
          return false;
        n.operands[i].changes = changes(n.operands[i].type);
      }
      return true;
    case kTernary:
    {
      const std::size_t count = e.operands.size();
      if (count < 3 || count % 2 == 0)
        return false;
      for (std::size_t i = 1; i < count; ++i)
        if (e.operands[i]->type != (i % 2 == 1 ? op::kThen : op::kElse))
          return false;
      n.op = Op::kTernary;
      return true;
    }
    case kTest:
      // The walker compares an operand's node after the later ones are computed: none may
      // change a variable in between.
      for (const ExpressionPtr &operand : e.operands)
        if (assigns(*operand))
          return false;
      break;
    default:
      break;
    }
    n.op = Op::kChain;
    return true;
  }

  bool computed(const Holder &holder, Computed &c)
  {
    if (!holder)
      return true;
    c.present = true;
    c.holder = holder.get();
    Expression *e = holder->expression();
    if (e == nullptr || e->folded)
    {
      // Without an expression, a holder without value fails the statement without a report.
      c.constant = true;
      return (e != nullptr || holder->has_value) && plainValue(*holder, c.value);
    }
    // A constant leaf left to the run leaves the holder as it was: too odd to copy.
    if (e->family == kLeaf && !e->value.is_reference)
      return false;
    return expression(*e, c.node);
  }

  bool statement(Statement &s, Step &step)
  {
    step.kind = s.kind;
    step.source = &s;
    switch (s.kind)
    {
    case StatementKind::kInstruction:
    case StatementKind::kIf:
    case StatementKind::kElseIf:
    case StatementKind::kWhile:
    case StatementKind::kRepeat:
    case StatementKind::kDo:
      if (!s.first)
        return false;
      break;
    case StatementKind::kFor:
      if (!s.first || !s.second)
        return false;
      break;
    case StatementKind::kElse:
    case StatementKind::kBreak:
    case StatementKind::kContinue:
    case StatementKind::kReturn:
    case StatementKind::kBrake:
      break;
    default:
      return false;
    }
    if (!computed(s.first, step.first) || !computed(s.second, step.second) ||
        !computed(s.third, step.third))
      return false;
    step.body.resize(s.body.size());
    for (std::size_t i = 0; i < s.body.size(); ++i)
      if (!statement(s.body[i], step.body[i]))
        return false;
    if (s.otherwise)
    {
      step.otherwise = std::make_unique<Step>();
      if (!statement(*s.otherwise, *step.otherwise))
        return false;
    }
    return true;
  }

  SmallConf &node;
  Function &function;
  CompiledFunction &out;
  std::vector<std::pair<std::string, std::uint32_t>> names;
};

// The compiled form of a function node, compiled at the first call; null when it does not
// compile.
CompiledFunction *compiledFor(SmallConf &node, Function &function)
{
  if (!function.compileTried)
  {
    function.compileTried = true;
    auto compiled = CompiledPtr(new CompiledFunction);
    if (Compiler(node, function, *compiled).compile())
      function.compiled = std::move(compiled);
  }
  return function.compiled.get();
}

// The families a node's expression compiles: their operands are all computed, in order,
// each read the one way its family reads them.
bool readsEveryOperand(Family family)
{
  switch (family)
  {
  case kLowLogic:
  case kHighLogic:
  case kLowBinary:
  case kHighBinary:
  case kShift:
  case kLowMath:
  case kHighMath:
  case kPower:
  case kConcatenation:
    return true;
  default:
    return false;
  }
}

// Whether the walker folds e into a constant at its first computation that succeeds: a call
// of a function never folds, whatever its arguments.
bool foldsLater(const Expression &e)
{
  if (e.family == kLeaf)
    return !e.value.is_reference;
  if (e.folded)
    return true;
  if (e.family == kCall && e.cast == Cast::kNoCast)
    return false;
  for (const ExpressionPtr &operand : e.operands)
    if (!foldsLater(*operand))
      return false;
  return true;
}

enum class Compiles
{
  kNo,
  kLater, // once the walker has folded its chains of constants, which then count no level
  kYes,
};

Compiles compileOperand(Expression &e, Node &n, Family reader)
{
  n.at = &e;
  n.type = e.type;
  n.family = e.family;
  n.reader = reader;
  if (e.folded || (e.family == kLeaf && !e.value.is_reference))
  {
    n.op = Op::kConstant;
    return fromNode(e.value, n.constant) ? Compiles::kYes : Compiles::kNo;
  }
  if (e.family == kLeaf)
  {
    n.op = Op::kVariable;
    n.variable = &e;
    return Compiles::kYes;
  }
  if (e.family == kCall)
  {
    // The call itself binds its arguments, as the walker's does: they need no compiled form.
    if (e.callee.empty())
      e.callee = e.value.value_text;
    if (e.cast != Cast::kNoCast || builtinNamed(e.callee))
      return Compiles::kNo;
    n.op = Op::kTreeCall;
    n.variable = &e;
    return Compiles::kYes;
  }
  if (!readsEveryOperand(e.family) || e.operands.empty())
    return Compiles::kNo;
  if (foldsLater(e))
    return Compiles::kLater;
  n.op = Op::kChain;
  n.operands.resize(e.operands.size());
  Compiles answer = Compiles::kYes;
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    const Compiles operand = compileOperand(*e.operands[i], n.operands[i], e.family);
    if (operand == Compiles::kNo)
      return Compiles::kNo;
    if (operand == Compiles::kLater)
      answer = Compiles::kLater;
  }
  return answer;
}

// The compiled form of a node's expression; null when it does not compile, or not yet.
CompiledExpression *compiledFor(Expression &expression)
{
  if (!expression.compileTried && expression.family != kLeaf)
  {
    auto compiled = CompiledExpressionPtr(new CompiledExpression);
    const Compiles answer = compileOperand(expression, compiled->top, kLeaf);
    expression.compileTried = answer != Compiles::kLater;
    if (answer == Compiles::kYes)
      expression.compiled = std::move(compiled);
  }
  return expression.compiled.get();
}

// ---- running --------------------------------------------------------------------------------

} // namespace

// Slots of the frames in progress, one list per frame: a frame keeps its list while inner
// calls take the next ones.
struct CompiledFrames
{
  std::vector<std::vector<Value>> frames;
  std::size_t used = 0;
  // The functions whose returned value waits for the run in progress to end.
  std::vector<CompiledFunction *> returnsPending;
};

void CompiledFramesDeleter::operator()(CompiledFrames *frames) const noexcept
{
  delete frames;
}

namespace
{

[[gnu::noinline]] CompiledFrames &firstFrames()
{
  std::unique_ptr<CompiledFrames, CompiledFramesDeleter> &frames = processState().compiledFrames;
  frames.reset(new CompiledFrames);
  return *frames;
}

inline CompiledFrames &frameStack(ProcessState &state = processState())
{
  CompiledFrames *frames = state.compiledFrames.get();
  return frames != nullptr ? *frames : firstFrames();
}

class FrameSlots
{
 public:
  explicit FrameSlots(std::size_t count, ProcessState &state = processState())
      : stack(frameStack(state))
  {
    if (stack.frames.size() <= stack.used)
      stack.frames.emplace_back();
    std::vector<Value> &list = stack.frames[stack.used++];
    if (list.size() < count)
      list.resize(count);
    slots = list.data();
  }
  ~FrameSlots() { --stack.used; }
  FrameSlots(const FrameSlots &) = delete;
  FrameSlots &operator=(const FrameSlots &) = delete;
  CompiledFrames &stack;
  Value *slots = nullptr;
};

struct Frame
{
  Value *slots;
  SmallConf &node;
  SmallConf *root;
  CompiledFunction &code;
  Value result;
  ProcessState &state = processState();
  // A node's expression: the contexts its variables are looked up in.
  const EvalContext *context = nullptr;
};

const Value *evaluateInner(const Node &n, Frame &frame, Value &out);
const Value *variable(const Node &n, Frame &frame, Value &out);
const Value *treeCall(const Node &n, Frame &frame, Value &out);

// The value a variable or constant node designates; null for the other nodes.
inline const Value *direct(const Node &n, const Frame &frame)
{
  if (n.op == Op::kConstant)
    return &n.constant;
  if (n.op == Op::kSlot)
    return &frame.slots[n.slot];
  return nullptr;
}

// A node's value: constants and slots at once, inner nodes computed into out (or into the
// value they designate).
inline const Value *evaluate(const Node &n, Frame &frame, Value &out)
{
  const Value *value = direct(n, frame);
  if (value != nullptr)
    return value;
  return n.op == Op::kVariable ? variable(n, frame, out) : evaluateInner(n, frame, out);
}

// spendStep on the run's process state.
inline bool spend(const Frame &frame, const std::string &file, unsigned line)
{
  return frame.state.budgetGiven == 0 || spendBudgetedStep(file, line);
}

// The file reports name for a function's own run.
const std::string kNoFile;

[[gnu::noinline]] bool reportTooDeep(const std::string &file, unsigned line)
{
  return !fail(kTooDeep, {.count = kMaxEvalDepth, .file = file.c_str(), .line = line});
}

// An EvalLevel opened within a compiled run: the run's own level is open, so this one is
// never the outermost and only counts, with the common answer inline.
class Level
{
 public:
  explicit Level(ProcessState &state) : depth(state.evalDepth) { ++depth; }
  ~Level() { --depth; }
  Level(const Level &) = delete;
  Level &operator=(const Level &) = delete;
  bool tooDeep(const std::string &file, unsigned line) const
  {
    return depth > kMaxEvalDepth && reportTooDeep(file, line);
  }

 private:
  unsigned &depth;
};

const Value *failed(Problem problem, const Expression &at, const ProblemDetail &detail = {})
{
  ProblemDetail full = detail;
  full.file = at.file;
  full.line = at.line;
  fail(problem, full);
  return nullptr;
}

// -1, 0 or 1, or 2 when the values do not compare (compareValues in NodeCopies.cpp).
int compare(const Value &a, const Value &b)
{
  if (!a.has || !b.has || a.type != b.type)
    return 2;
  switch (a.type)
  {
  case SmallConf::kInteger:
    return (a.integer > b.integer) - (a.integer < b.integer);
  case SmallConf::kReal:
    if (std::isnan(a.real) || std::isnan(b.real))
      return 2;
    return (a.real > b.real) - (a.real < b.real);
  default:
  {
    const int order = std::strcmp(a.text.c_str(), b.text.c_str());
    return (order > 0) - (order < 0);
  }
  }
}

bool pairHolds(unsigned op, const Value &a, const Value &b)
{
  const int order = compare(a, b);
  switch (op)
  {
  case op::kSameValue:
  case op::kEqual:
    return order == 0;
  case op::kNotSameValue:
  case op::kNotEqual:
    return order != 0;
  case op::kAtMost:
    return order != 1;
  case op::kAtLeast:
    return order != -1;
  case op::kLess:
    return order == -1 || order == 2;
  case op::kGreater:
    return order == 1 || order == 2;
  default:
    return true;
  }
}

const Value *chain(const Node &n, Frame &frame, Value &out)
{
  const Expression &e = *n.at;
  const std::size_t count = n.operands.size();
  Value buffer;
  switch (n.family)
  {
  case kLowLogic:
  case kHighLogic:
  {
    const Problem problem = n.family == kLowLogic ? kLowLogicType : kHighLogicType;
    bool truth = false;
    for (std::size_t i = 0; i < count; ++i)
    {
      const Node &operand = n.operands[i];
      const Value *value = evaluate(operand, frame, buffer);
      int number;
      if (value == nullptr)
        return nullptr;
      if (typeOf(*value) == SmallConf::kString || !readInt(*value, number))
        return failed(problem, e);
      const bool b = number != 0;
      truth = i == 0                    ? b
              : n.family == kHighLogic  ? truth && b
              : operand.type == op::kOr ? truth || b
                                        : truth != b;
    }
    setInt(out, truth ? 1 : 0);
    return &out;
  }
  case kTest:
  {
    if (count == 2)
    {
      const Value *left = evaluate(n.operands[0], frame, buffer);
      if (left == nullptr)
        return nullptr;
      Value other;
      const Value *right = evaluate(n.operands[1], frame, other);
      if (right == nullptr)
        return nullptr;
      setInt(out, pairHolds(n.operands[1].type, *left, *right) ? 1 : 0);
      return &out;
    }
    bool truth = true;
    const Value *previous = nullptr;
    Value other;
    Value *buffers[2] = {&buffer, &other};
    for (std::size_t i = 0; i < count; ++i)
    {
      const Value *value = evaluate(n.operands[i], frame, *buffers[i & 1]);
      if (value == nullptr)
        return nullptr;
      if (i > 0)
        truth = pairHolds(n.operands[i].type, *previous, *value) && truth;
      previous = value;
    }
    setInt(out, truth ? 1 : 0);
    return &out;
  }
  case kLowBinary:
  case kHighBinary:
  case kShift:
  {
    const Problem problem = n.family == kLowBinary    ? kLowBinaryType
                            : n.family == kHighBinary ? kHighBinaryType
                                                      : kShiftType;
    std::int32_t result = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
      const Node &operand = n.operands[i];
      const Value *value = evaluate(operand, frame, buffer);
      int b;
      if (value == nullptr)
        return nullptr;
      if (typeOf(*value) != SmallConf::kInteger || !readInt(*value, b))
        return failed(problem, e);
      const unsigned op = operand.type;
      if (i == 0)
        result = b;
      else if (n.family == kLowBinary)
        result = op == op::kBitOr ? result | b : op == op::kBitXor ? result ^ b : result;
      else if (n.family == kHighBinary)
        result = result & b;
      else
        result = op == op::kShiftLeft    ? shiftLeft(result, b)
                 : op == op::kShiftRight ? shiftRight(result, b)
                                         : result;
    }
    setInt(out, result);
    return &out;
  }
  case kLowMath:
  case kHighMath:
  case kPower:
  {
    const Problem problem = n.family == kLowMath    ? kLowMathType
                            : n.family == kHighMath ? kHighMathType
                                                    : kPowerType;
    bool real = false;
    bool zeroDivision = false;
    double result = 0;
    for (std::size_t i = 0; i < count; ++i)
    {
      const Node &operand = n.operands[i];
      const Value *value = evaluate(operand, frame, buffer);
      double b;
      if (value == nullptr)
        return nullptr;
      const int type = typeOf(*value);
      if (type == SmallConf::kString || !readReal(*value, b))
        return failed(problem, e);
      real = real || type == SmallConf::kReal;
      const unsigned op = operand.type;
      if (i == 0)
        result = b;
      else if (n.family == kLowMath)
        result = op == op::kAdd ? result + b : op == op::kSubtract ? result - b : result;
      else if (n.family == kHighMath)
        result = highMathStep(op, result, b, zeroDivision);
      else
        result = std::pow(result, b);
    }
    if (real)
      setReal(out, result);
    else if (zeroDivision)
      return failed(kDivisionByZero, e);
    else
      setInt(out, saturateToInt(result));
    return &out;
  }
  default: // concatenation
  {
    std::string text;
    for (const Node &operand : n.operands)
    {
      const Value *value = evaluate(operand, frame, buffer);
      if (value == nullptr)
        return nullptr;
      if (typeOf(*value) != SmallConf::kString)
        return failed(kConcatenationType, e);
      text += value->text.c_str();
      if (text.size() > text::kMaxString)
        return failed(kTextTooLong, e, {.count = text::kMaxString});
    }
    setText(out, text);
    return &out;
  }
  }
}

[[gnu::noinline]] const Value *ternary(const Node &n, Frame &frame, Value &out)
{
  const std::size_t count = n.operands.size();
  std::size_t chosen = count - 1;
  Value buffer;
  for (std::size_t i = 0; i + 1 < count; i += 2)
  {
    const Value *condition = evaluate(n.operands[i], frame, buffer);
    int truth;
    if (condition == nullptr)
      return nullptr;
    if (!readInt(*condition, truth))
      return failed(kTernaryTruth, *n.at);
    if (truth != 0)
    {
      chosen = i + 1;
      break;
    }
  }
  return evaluate(n.operands[chosen], frame, out);
}

bool unset(const Value &value)
{
  return !value.has && value.type <= SmallConf::kReal;
}

bool realTyped(const Value &value)
{
  return value.type == SmallConf::kReal;
}

bool numeric(const Value &value)
{
  const int type = typeOf(value);
  return type != SmallConf::kString && type != kNoValue;
}

// One assignment operator: target op= source (assignOne in Operators.cpp). Kept out of
// line, so that assignment() with its integer shortcut stays small enough to inline.
[[gnu::noinline]] bool assignOne(unsigned op, Value &target, const Value &source,
                                 const Expression &at)
{
  const auto refuse = [&](Problem problem)
  { return failed(problem, at, {.name = operatorName(kAssignment, op)}) != nullptr; };
  switch (op)
  {
  case op::kAssignValue: // copies a value only when there is one
    if (source.has)
      assign(target, source);
    return true;
  case op::kAssign:
  case op::kAssignChildren:
  case op::kAssignElements:
    assign(target, source);
    return true;
  case op::kConcatenateAssign:
  {
    if (typeOf(target) != SmallConf::kString || typeOf(source) != SmallConf::kString)
      return refuse(kAssignString);
    const std::size_t length = std::strlen(target.text.c_str());
    const char *added = source.text.c_str();
    if (length + std::strlen(added) > text::kMaxString)
      return failed(kTextTooLong, at, {.count = text::kMaxString}) != nullptr;
    target.text.resize(length);
    target.text += added;
    return true;
  }
  default: // the arithmetic ones
  {
    const Compound result = compound(op, target, source);
    if (result.kind == Compound::kRefused)
      return refuse(result.problem);
    if (result.kind == Compound::kInteger)
      setInt(target, result.integer);
    else if (result.real)
      setReal(target, result.number);
    else if (result.zeroDivision)
      return failed(kDivisionByZero, at) != nullptr;
    else
      setInt(target, saturateToInt(result.number));
    return true;
  }
  }
}

const Value *assignment(const Node &n, Frame &frame, Value &out)
{
  const std::size_t count = n.operands.size();
  const Value *source = evaluate(n.operands[count - 1], frame, out);
  if (source == nullptr)
    return nullptr;
  for (std::size_t i = count - 1; i-- > 0;)
  {
    const Node &operand = n.operands[i];
    Value &target = frame.slots[operand.slot];
    const Node &op = n.operands[i + 1];
    // Adding or taking an integer to an integer, as assignOne's general case does it.
    if ((op.type == op::kAddAssign || op.type == op::kSubtractAssign) && target.has &&
        source->has && target.type == SmallConf::kInteger && source->type == SmallConf::kInteger)
      setInt(target, saturateToInt(op.type == op::kAddAssign ? target.real + source->real
                                                             : target.real - source->real));
    else if (op.changes && !assignOne(op.type, target, *source, *operand.at))
      return nullptr;
    source = &target;
  }
  return source;
}

int runBody(const std::vector<Step> &body, Frame &frame);

// Whether the function's prototype is still the one compiled: a call binds by its names and
// converts to its types.
bool prototypeMatches(CompiledFunction &code, const SmallConf &node)
{
  const std::uint64_t changes = processState().scopeChanges;
  const std::size_t count = code.prototypeEntries.size();
  if (code.prototypeFoundIn == &node && code.prototypeFoundAt == changes)
  {
    // No named node came or went since the whole check: the entries are the ones checked,
    // with their names; an unnamed element may have come, and a type may have changed.
    if (code.prototype == nullptr)
      return true;
    if (code.prototype->elements().size() != count)
      return false;
    for (std::size_t i = 0; i < count; ++i)
      if (code.prototypeEntries[i]->value_type != code.parameterTypes[i])
        return false;
    return true;
  }
  const SmallConf *prototype = node.children().find(".prototype");
  if (prototype != code.prototype)
    return false;
  if (prototype != nullptr)
  {
    const auto entries = prototype->elements();
    if (entries.size() != count)
      return false;
    for (std::size_t i = 0; i < count; ++i)
    {
      const SmallConf *entry = code.prototypeEntries[i];
      if (entries[i] != entry || entry->value_type != code.parameterTypes[i] ||
          entry->name != code.parameterNames[i])
        return false;
    }
  }
  code.prototypeFoundIn = &node;
  code.prototypeFoundAt = changes;
  return true;
}

// The function a call site names, when it runs compiled with that many arguments: the
// prototype it was compiled with, and a node whose value a call may replace without
// touching any other node.
CompiledFunction *lookUpCallee(CallSite &site, SmallConf &caller, SmallConf *root,
                               SmallConf *&callee)
{
  SmallConf *found = find(site.name, EvalContext{root, nullptr, &caller, nullptr}, site.lookup);
  callee = found == nullptr ? nullptr : found->resolved();
  if (callee == nullptr || callee->function() == nullptr || !holdsOnlyHidden(*callee))
    return nullptr;
  CompiledFunction *code = compiledFor(*callee, *callee->function());
  if (code == nullptr || code->parameterNames.size() != site.arguments ||
      !prototypeMatches(*code, *callee))
    return nullptr;
  return code;
}

CompiledFunction *calleeOf(CallSite &site, SmallConf &caller, SmallConf *root, SmallConf *&callee)
{
  if (site.epoch != runEpoch)
  {
    site.code = lookUpCallee(site, caller, root, site.callee);
    site.epoch = runEpoch;
  }
  callee = site.callee;
  return site.code;
}

// Whether every call the function may make, and the calls of those functions, run compiled.
// Nothing a compiled run does adds or removes a node, so what holds here holds for the run.
bool callsStayCompiled(CompiledFunction &code, SmallConf &node, SmallConf *root,
                       std::vector<const CompiledFunction *> &seen)
{
  for (const CompiledFunction *done : seen)
    if (done == &code)
      return true;
  seen.push_back(&code);
  for (CallSite &site : code.calls)
  {
    SmallConf *callee = nullptr;
    CompiledFunction *inner = calleeOf(site, node, root, callee);
    if (inner == nullptr || !callsStayCompiled(*inner, *callee, callee->root(), seen))
      return false;
  }
  return true;
}

// The list callsStayCompiled fills, kept for the next check: a check computes nothing, so
// none starts within another.
std::vector<const CompiledFunction *> &seenList()
{
  static std::vector<const CompiledFunction *> seen;
  seen.clear();
  return seen;
}

// Declared variables at their declared values, as each run of the walker copies them.
bool startFrame(Frame &frame, unsigned line)
{
  CompiledFunction &code = frame.code;
  // A copy of one node is always allowed.
  if (code.variableNodes != 1 &&
      !copyAllowed(code.variableNodes, code.variablesName.c_str(), kNoFile, line))
    return false;
  for (std::size_t i = 0; i < code.variables.size(); ++i)
  {
    frame.slots[i].type = code.variables[i].type;
    assign(frame.slots[i], code.variables[i]);
  }
  return true;
}

// callFunction in Calls.cpp, for a callee that runs compiled.
[[gnu::noinline]] const Value *call(const Node &n, Frame &frame, Value &out)
{
  const Expression &e = *n.at;
  CallSite &site = frame.code.calls[n.slot];
  SmallConf *callee = nullptr;
  CompiledFunction *code = calleeOf(site, frame.node, frame.root, callee);
  if (callee == nullptr)
    return failed(kUndefinedFunction, e, {.name = site.name, .other = contextName(&frame.node)});
  ProcessState &state = frame.state;
  if (state.callDepth >= kMaxCallDepth)
    return failed(kCallsTooDeep, e, {.count = kMaxCallDepth});
  if (!spend(frame, e.file, e.line))
    return nullptr;
  // The run checked every call it may make before it began.
  if (code == nullptr)
    return failed(kNotAFunction, e, {.name = site.name});
  NestingScope depth{state.callDepth};
  FrameSlots slots(code->variables.size() + code->parameterNames.size(), state);
  Value *parameters = slots.slots + code->variables.size();
  const std::size_t count = n.operands.size();
  for (std::size_t i = 0; i < count; ++i)
  {
    Value buffer;
    const Value *value = evaluate(n.operands[i], frame, buffer);
    if (value == nullptr)
      return nullptr;
    Value &slot = parameters[i];
    slot.type = SmallConf::kInteger;
    assign(slot, *value);
    conform(slot, code->parameterTypes[i]);
  }
  Level level(frame.state);
  if (level.tooDeep(kNoFile, callee->line))
    return nullptr;
  Frame inner{slots.slots, *callee, callee->root(), *code, {}, state};
  if (!startFrame(inner, callee->line) || runBody(code->body, inner) == kFailed)
    return nullptr;
  // The function node keeps what its last call returned: nothing reads it before the run
  // ends, and then it receives the value of the call made last.
  if (!code->returnPending)
  {
    slots.stack.returnsPending.push_back(code);
    code->returnPending = true;
  }
  code->returnedTo = callee;
  assign(code->returned, inner.result);
  assign(out, inner.result);
  return &out;
}

// Gives each function node called within the run that just ended what its last call returned.
void keepReturned()
{
  std::vector<CompiledFunction *> &pending = frameStack().returnsPending;
  for (CompiledFunction *code : pending)
  {
    keep(code->returned, *code->returnedTo);
    code->returnPending = false;
  }
  pending.clear();
}

// A variable's node as a family reads it (typeOf, then readInt, readReal or readText, as
// Operators.cpp does), into a value; a node its family refuses comes out without value,
// which every family refuses in turn.
[[gnu::noinline]] const Value *readVariable(SmallConf &found, Family reader, Value &out)
{
  const int type = computing::typeOf(found);
  out.has = false;
  out.spelt = false;
  switch (reader)
  {
  case kConcatenation:
  {
    const char *text;
    if (type == SmallConf::kString && computing::readText(found, text))
      setText(out, text);
    return &out;
  }
  case kLowBinary:
  case kHighBinary:
  case kShift:
  case kLowLogic:
  case kHighLogic:
  {
    int number;
    if (type == SmallConf::kString ||
        (type != SmallConf::kInteger && reader != kLowLogic && reader != kHighLogic))
    {
      out.type = static_cast<std::uint8_t>(type == kNoValue ? SmallConf::kRaw : type);
      out.has = true;
    }
    else if (computing::readInt(found, number))
    {
      setInt(out, number);
    }
    return &out;
  }
  default: // the numeric families
  {
    double number;
    if (type == SmallConf::kString)
    {
      out.type = SmallConf::kString;
      out.has = true;
    }
    else if (computing::readReal(found, number))
    {
      setReal(out, number);
      out.type = static_cast<std::uint8_t>(type == kNoValue ? SmallConf::kInteger : type);
    }
    return &out;
  }
  }
}

// operandValue in Operators.cpp on a variable of a node's expression: the same lookup, then
// the node read at once when it holds a number the getters read without looking further.
const Value *variable(const Node &n, Frame &frame, Value &out)
{
  SmallConf *found = lookupOperand(*n.variable, false, *frame.context);
  if (found == nullptr)
    return nullptr;
  // GetInt reads through GetDouble: two getter levels.
  if (n.reader != kConcatenation && found->has_value && found->real_cached &&
      found->value_type <= SmallConf::kReal && !found->text_block && found->link() == nullptr &&
      found->bindings() == nullptr && frame.state.getterDepth + 2 <= 2 * kMaxDepth)
  {
    out.type = found->value_type;
    out.has = true;
    out.real = found->real_cache;
    out.integer = found->integerCache();
    out.spelt = false;
    return &out;
  }
  return readVariable(*found, n.reader, out);
}

const Value *evaluateInner(const Node &n, Frame &frame, Value &out)
{
  Level level(frame.state);
  if (level.tooDeep(n.at->file, n.at->line))
    return nullptr;
  switch (n.op)
  {
  case Op::kTernary:
    return ternary(n, frame, out);
  case Op::kAssignment:
    return assignment(n, frame, out);
  case Op::kCall:
    return call(n, frame, out);
  default:
    if (n.op == Op::kTreeCall) [[unlikely]]
      return treeCall(n, frame, out);
    if (n.family == kTest && n.operands.size() == 2)
    {
      // Two variables or constants compare as they are, without buffers.
      const Value *left = direct(n.operands[0], frame);
      const Value *right = direct(n.operands[1], frame);
      if (left != nullptr && right != nullptr)
      {
        setInt(out, pairHolds(n.operands[1].type, *left, *right) ? 1 : 0);
        return &out;
      }
    }
    else if (n.family == kLowMath && n.operands.size() == 2)
    {
      // Two numeric variables or constants added or taken as chain() adds them: in reals,
      // a real when either is one, the integer saturated otherwise.
      const Value *left = direct(n.operands[0], frame);
      const Value *right = direct(n.operands[1], frame);
      const unsigned op = n.operands[1].type;
      if (left != nullptr && right != nullptr && numeric(*left) && numeric(*right) &&
          (op == op::kAdd || op == op::kSubtract))
      {
        const double result =
            op == op::kAdd ? left->real + right->real : left->real - right->real;
        if (left->type == SmallConf::kReal || right->type == SmallConf::kReal)
          setReal(out, result);
        else
          setInt(out, saturateToInt(result));
        return &out;
      }
    }
    return chain(n, frame, out);
  }
}


// computeExpression on a statement's holder.
const Value *compute(const Computed &c, Frame &frame, Value &out)
{
  if (c.constant)
    return &c.value;
  const Expression &e = *c.node.at;
  std::vector<const SmallConf *> &busy = frame.state.computing;
  if (busy.size() >= kMaxDepth)
    return failed(kChainTooLong, e, {.name = c.holder->name, .count = kMaxDepth});
  busy.push_back(c.holder);
  struct Pop
  {
    std::vector<const SmallConf *> &busy;
    ~Pop() { busy.pop_back(); }
  } pop{busy};
  Level level(frame.state);
  if (level.tooDeep(e.file, e.line) || !spend(frame, e.file, e.line))
    return nullptr;
  return evaluate(c.node, frame, out);
}

// A condition read as an integer from its holder (an operator computes into buffer).
bool truth(const Computed &c, Frame &frame, bool &holds, Value &buffer)
{
  const Value *value = compute(c, frame, buffer);
  int number;
  if (value == nullptr || !readInt(*value, number))
    return false;
  holds = number != 0;
  return true;
}

int testFirst(const Step &s, Frame &frame, const Computed &condition, const Computed *step)
{
  const Statement &at = *s.source;
  Value buffer; // each turn's step computes into it
  for (;;)
  {
    bool holds = false;
    if (!truth(condition, frame, holds, buffer))
      return kFailed;
    if (!holds)
      return kGoOn;
    bool stop;
    const int code = loopCode(runBody(s.body, frame), stop);
    if (stop)
      return code;
    if ((step != nullptr && compute(*step, frame, buffer) == nullptr) ||
        !spend(frame, at.file, at.line))
      return kFailed;
  }
}

int runStep(const Step &s, Frame &frame)
{
  const Statement &at = *s.source;
  Level level(frame.state);
  if (level.tooDeep(at.file, at.line) || !spend(frame, at.file, at.line))
    return kFailed;
  Value buffer;
  bool holds = false;
  switch (s.kind)
  {
  case StatementKind::kInstruction:
  {
    const Value *value = compute(s.first, frame, buffer);
    if (value == nullptr)
      return kFailed;
    assign(frame.result, *value);
    return kGoOn;
  }
  case StatementKind::kIf:
  case StatementKind::kElseIf:
    if (!truth(s.first, frame, holds, buffer))
      return kFailed;
    if (holds)
      return runBody(s.body, frame);
    if (s.otherwise && s.otherwise->kind == StatementKind::kElse)
      return runBody(s.otherwise->body, frame);
    return s.otherwise ? runStep(*s.otherwise, frame) : kGoOn;
  case StatementKind::kWhile:
    return testFirst(s, frame, s.first, nullptr);
  case StatementKind::kFor:
    if (compute(s.first, frame, buffer) == nullptr)
      return kFailed;
    return testFirst(s, frame, s.second, s.third.present ? &s.third : nullptr);
  case StatementKind::kRepeat:
  case StatementKind::kDo:
    for (;;)
    {
      bool stop;
      const int code = loopCode(runBody(s.body, frame), stop);
      if (stop)
        return code;
      if (!truth(s.first, frame, holds, buffer))
        return kFailed;
      if (holds != (s.kind == StatementKind::kDo))
        return kGoOn;
      if (!spend(frame, at.file, at.line))
        return kFailed;
    }
  case StatementKind::kBreak:
    return kBroken;
  case StatementKind::kContinue:
    return kContinued;
  case StatementKind::kReturn:
    if (s.first.present)
    {
      const Value *value = compute(s.first, frame, buffer);
      if (value == nullptr)
        return kFailed;
      assign(frame.result, *value);
    }
    return kReturned;
  default: // Brake
    return kGoOn;
  }
}

int runBody(const std::vector<Step> &body, Frame &frame)
{
  for (const Step &step : body)
  {
    const int code = runStep(step, frame);
    if (code != kGoOn)
      return code;
  }
  return kGoOn;
}

// The parameters the walker bound, when each is a plain value of the prototype compiled.
bool bindsPlainly(const CompiledFunction &code, SmallConf &parameters, Value *slots)
{
  if (parameters.children().size() != code.parameterNames.size())
    return false;
  for (std::size_t i = 0; i < code.parameterNames.size(); ++i)
  {
    SmallConf *given = parameters.children().find(code.parameterNames[i]);
    if (given == nullptr || !fromNode(*given, slots[i]))
      return false;
  }
  return true;
}

// Whether an argument designates its value's node without computing anything: a constant or
// a variable.
bool heldAsIs(const Expression &argument)
{
  return argument.family == kLeaf || argument.folded;
}

// Whether an argument computes, without touching the tree, to a node holding a plain value:
// a constant, a node named by a plain name that holds one, or an operator chain of those
// (whose results are always plain). held receives the node of an argument held as it is.
bool givesPlainValue(Expression &argument, const EvalContext &context, SmallConf *&held)
{
  held = nullptr;
  if (argument.family == kLeaf && argument.value.is_reference)
  {
    // find remembers plain names only.
    if (argument.lookup.found == nullptr && !plainName(argument.value.value_text))
      return false;
    held = find(argument.value.value_text, context, argument.lookup);
    return held != nullptr && plainNode(*held);
  }
  if (heldAsIs(argument))
  {
    held = &argument.value;
    return plainNode(argument.value);
  }
  if (argument.family == kAssignment || argument.family == kTernary || argument.family == kCall ||
      argument.value.is_reference)
    return false;
  SmallConf *ignored;
  for (const ExpressionPtr &operand : argument.operands)
    if (!givesPlainValue(*operand, context, ignored))
      return false;
  return true;
}

} // namespace

CompiledRun runCompiled(SmallConf &node, SmallConf &parameters, const EvalContext &context,
                        SmallConf &result)
{
  if (processState().walkerForced || context.outer != &node)
    return CompiledRun::kWalker;
  CompiledFunction *code = compiledFor(node, *node.function());
  if (code == nullptr)
    return CompiledRun::kWalker;
  FrameSlots slots(code->variables.size() + code->parameterNames.size());
  {
    // Looking the callees up must leave no trace: the walker looks each up at its call.
    ++runEpoch;
    Quiet quiet;
    const int error = errno;
    std::vector<const CompiledFunction *> &seen = seenList();
    const bool plain = bindsPlainly(*code, parameters, slots.slots + code->variables.size()) &&
                       callsStayCompiled(*code, node, context.root, seen);
    errno = error;
    if (!plain)
      return CompiledRun::kWalker;
  }
  EvalLevel level;
  if (level.tooDeep(kNoFile, node.line))
    return CompiledRun::kFailed;
  Frame frame{slots.slots, node, context.root, *code, {}};
  const bool ran = startFrame(frame, node.line) && runBody(code->body, frame) != kFailed;
  keepReturned();
  if (!ran || !toNode(frame.result, result, kNoFile, node.line))
    return CompiledRun::kFailed;
  return CompiledRun::kDone;
}

namespace
{

// callCompiled's run, the function's value left in result: neither the call's value nor the
// function node is written yet (settle writes them).
CompiledRun runCall(SmallConf &node, Expression &e, const EvalContext &context, Value &result)
{
  if (processState().walkerForced)
    return CompiledRun::kWalker;
  CompiledFunction *code = compiledFor(node, *node.function());
  if (code == nullptr || e.operands.size() != code->parameterNames.size() ||
      !prototypeMatches(*code, node))
    return CompiledRun::kWalker;
  SmallConf *root = node.root();
  FrameSlots slots(code->variables.size() + code->parameterNames.size());
  Value *parameters = slots.slots + code->variables.size();
  {
    ++runEpoch;
    Quiet quiet;
    const int error = errno;
    std::vector<const CompiledFunction *> &seen = seenList();
    bool plain = callsStayCompiled(*code, node, root, seen);
    for (std::size_t i = 0; plain && i < e.operands.size(); ++i)
    {
      Expression &argument = *e.operands[i];
      SmallConf *held = nullptr;
      plain = argument.label.empty() && givesPlainValue(argument, context, held);
      // Constants and variables are read at once: computing the other arguments changes no
      // node.
      if (plain && held != nullptr)
      {
        bindParameter(*held, code->parameterTypes[i], parameters[i]);
      }
    }
    errno = error;
    if (!plain)
      return CompiledRun::kWalker;
  }
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    Expression &argument = *e.operands[i];
    if (heldAsIs(argument))
      continue;
    bool constant = true;
    SmallConf *value = operandValue(argument, context, constant);
    if (value == nullptr)
      return CompiledRun::kFailed;
    // Checked above: nothing computed since has changed the node, which holds a plain value.
    bindParameter(*value, code->parameterTypes[i], parameters[i]);
  }
  EvalLevel level;
  if (level.tooDeep(kNoFile, node.line))
    return CompiledRun::kFailed;
  Frame frame{slots.slots, node, root, *code, {}};
  const bool ran = startFrame(frame, node.line) && runBody(code->body, frame) != kFailed;
  keepReturned();
  if (!ran)
    return CompiledRun::kFailed;
  result = std::move(frame.result);
  return CompiledRun::kDone;
}

// holdsOnlyHidden on the node of a compiled function, whose children are looked at again
// only once a scope has changed.
bool holdsOnlyHidden(CompiledFunction &code, const SmallConf &node)
{
  const std::uint64_t changes = processState().scopeChanges;
  if (code.onlyHiddenIn == &node && code.onlyHiddenAt == changes)
    return node.elements().empty();
  if (!holdsOnlyHidden(node))
    return false;
  code.onlyHiddenIn = &node;
  code.onlyHiddenAt = changes;
  return true;
}

// The call's value and the function node after a compiled run, as callFunction leaves them.
bool settle(SmallConf &node, Expression &e, const Value &result)
{
  const bool filled = bare(e.value);
  if (filled)
    fill(result, e.value);
  else if (!toNode(result, e.value, kNoFile, node.line))
    return false;
  // The function node keeps what its last call returned, as callFunction's copy leaves it.
  if (!holdsOnlyHidden(*node.function()->compiled, node))
    return copyValueTree(node, e.value, e.file, e.line);
  // A node fill wrote holds what keep would copy.
  if (filled)
    node.NoComputeAssign(e.value);
  else
    keep(result, node);
  return true;
}

// callFunction in Calls.cpp on a call in a node's expression: the function found as the walker
// finds it, run compiled where callCompiled runs it, on the walker otherwise. The call's value
// is left in the call's own node as the walker leaves it, and read as the operator reading it
// reads a node; a call that is the whole expression is not read (computeCompiled takes the
// node).
[[gnu::noinline]] const Value *treeCall(const Node &n, Frame &frame, Value &out)
{
  Expression &e = *n.variable;
  const EvalContext &context = *frame.context;
  SmallConf *found = find(e.callee, context, e.lookup);
  SmallConf *function = found == nullptr ? nullptr : found->resolved();
  if (function == nullptr)
    return failed(kUndefinedFunction, e,
                  {.name = e.callee, .other = contextName(context.outer)});
  ProcessState &state = frame.state;
  if (state.callDepth >= kMaxCallDepth)
    return failed(kCallsTooDeep, e, {.count = kMaxCallDepth});
  if (!spend(frame, e.file, e.line))
    return nullptr;
  NestingScope depth{state.callDepth};
  if (function->function())
  {
    const CompiledRun run = runCall(*function, e, context, out);
    if (run == CompiledRun::kFailed)
      return nullptr;
    if (run == CompiledRun::kDone)
      return settle(*function, e, out) ? &out : nullptr;
  }
  if (!callOnWalker(e, *function, context))
    return nullptr;
  return n.reader == kLeaf ? &out : readVariable(e.value, n.reader, out);
}

} // namespace

CompiledRun callCompiled(SmallConf &node, Expression &e, const EvalContext &context)
{
  Value result;
  const CompiledRun run = runCall(node, e, context, result);
  if (run != CompiledRun::kDone)
    return run;
  return settle(node, e, result) ? CompiledRun::kDone : CompiledRun::kFailed;
}

CompiledRun computeCompiled(SmallConf &node, Expression &expression, const EvalContext &context)
{
  ProcessState &state = processState();
  if (state.walkerForced)
    return CompiledRun::kWalker;
  CompiledExpression *code = compiledFor(expression);
  if (code == nullptr)
    return CompiledRun::kWalker;
  Frame frame{nullptr, node, context.root, code->none, {}, state, &context};
  Value out;
  const Value *value = evaluateInner(code->top, frame, out);
  if (value == nullptr)
    return CompiledRun::kFailed;
  // A call has left its value in the expression's own node.
  if (code->top.op != Op::kTreeCall)
    fill(*value, expression.value);
  return CompiledRun::kDone;
}

void forceWalker(bool on)
{
  processState().walkerForced = on;
}

} // namespace orb::config
