// Expression computation: operand lookup, the guards against references that loop and
// recursion without end, the per-family computations, casts, built-ins and calls.
//
// Arithmetic runs on doubles. An integer result is the real result truncated toward zero
// and saturated to the int range, so an overflow gives INT_MAX or INT_MIN; an integer
// division or remainder by zero fails with a report. Shifts take their amount modulo 32
// and shift the 32-bit pattern, so no shift is undefined.
#include "config/eval/Evaluate.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/eval/Program.hpp"
#include "config/tree/Paths.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "config/tree/TextBlock.hpp"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config
{

namespace
{

// ---- reports ------------------------------------------------------------------------------

enum Problem : int
{
  kUndefinedVariable,
  kUndefinedCastArgument,
  kUndefinedNode,
  kUndefinedFunction,
  kRefersToItself,
  kChainTooLong,
  kCopyHoldsOther,
  kCopyTooBig,
  kCopiesTooMany,
  kTooDeep,
  kCallsTooDeep,
  kBudgetSpent,
  kLowLogicType,
  kHighLogicType,
  kLowBinaryType,
  kHighBinaryType,
  kShiftType,
  kLowMathType,
  kHighMathType,
  kPowerType,
  kConcatenationType,
  kDivisionByZero,
  kTextTooLong,
  kMembershipChained,
  kIncompleteTernary,
  kFirstTernaryToken,
  kSecondTernaryToken,
  kTernaryTruth,
  kNotAnLvalue,
  kAssignNumeric,
  kAssignInteger,
  kAssignString,
  kCastType,
  kBuiltinArity,
  kNotAFunction,
  kSequenceRun,
  kTooManyParameters,
  kUnknownParameter,
  kMissingParameter,
};

struct Message
{
  int error;
  const char *labels;
  const char *text;
};

// ORDER Problem.
constexpr Message kMessages[] = {
    {kBadAddress, kLabelsResourceSyntax,
     "Undefined variable or unresolvable address %s from context %s on line %s:%u"},
    {kBadAddress, kLabelsSyntax,
     "Undefined variable or unresolvable address %s from context '%s' on line %s:%u"},
    {kBadAddress, kLabelsSyntax, "Undefined node %s from context %s on line %s:%u"},
    {kBadAddress, kLabelsSyntax, "Undefined function %s from context %s on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax, "The value of %s refers back to itself on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax,
     "The value of %s is computed from a chain of more than %u values on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax,
     "Cannot copy %s into %s, one holds the other, on line %s:%u"},
    {kDuplicationFailed, kLabelsResourceSyntax,
     "The value of %s is too big to copy (more than %zu nodes) on line %s:%u"},
    {kDuplicationFailed, kLabelsResourceSyntax,
     "The values copied by one computation exceed %zu nodes on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax,
     "Computations are nested too deep (more than %u levels) on line %s:%u"},
    {kBadAddress, kLabelsSyntax, "Calls are nested too deep (more than %u calls) on line %s:%u"},
    {ECANCELED, kLabelsSyntax, "The computation ran out of its %zu steps on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '||' and '^^' cannot use string as operand on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '&&' cannot use string as operand on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '|' and '^' can only be used on integer on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '&' can only be used on integer on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '<<' and '>>' can only be used on integer on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '+' and '-' cannot use string as operand on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '*', '/' and '%%' cannot use string as operand on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '**' cannot use string as operand on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '#' can only be used on string perand on line %s:%u"},
    {EDOM, kLabelsResourceSyntax, "Integer division by zero on line %s:%u"},
    {E2BIG, kLabelsResourceSyntax, "A text longer than %zu bytes cannot be made on line %s:%u"},
    {kSyntaxError, kLabelsSyntax, "Operator 'in' and 'out' cannot be chained on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax, "Incomplete ternary on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax, "First ternary token must be '?' on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax, "Second ternary token must be ':' on line %s:%u"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Cannot evaluate the truthness of the main ternary operand on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax,
     "A variable was expected as lvalue for assignation on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax, "Operator '%s' expect numeric types on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax, "Operator '%s' expect integer types on line %s:%u"},
    {kBadAddress, kLabelsResourceSyntax, "Operator '%s' expect string types on line %s:%u"},
    {kTypeMismatch, kLabelsSyntax, "Cast '%s' cannot read the value of %s on line %s:%u"},
    {kSyntaxError, kLabelsSyntax, "Builtin function %s only takes one parameter on line %s:%u"},
    {kSyntaxError, kLabelsSyntax, "Node %s is not a function on line %s:%u"},
    {kSyntaxError, kLabelsSyntax, "Sequence %s cannot be run on line %s:%u"},
    {kSyntaxError, kLabelsSyntax,
     "Too many parameters for function or expression %s, %zu was expected,%zu given, on line %u"},
    {kSyntaxError, kLabelsSyntax, "Unknown parameter %s sent to function %s on line %u"},
    {kSyntaxError, kLabelsSyntax,
     "Missing parameters for function %s, parameter %zu (%s) on line %u"},
};
static_assert(std::size(kMessages) == kMissingParameter + 1, "one message per problem");

// Writes the report of a problem and sets its errno; always false.
bool fail(int problem, ...)
{
  const Message &message = kMessages[problem];
  if (reportWanted(false, message.labels))
  {
    char text[1024];
    va_list args;
    va_start(args, problem);
    std::vsnprintf(text, sizeof(text), message.text, args);
    va_end(args);
    errno = message.error;
    ORB_REPORT(false, message.labels, "%s", text);
  }
  errno = message.error;
  return false;
}

const char *contextName(const SmallConf *node)
{
  return node == nullptr ? "" : node->name.c_str();
}

// ---- process-wide computation state -------------------------------------------------------

std::vector<const SmallConf *> &inProgress()
{
  return processState().computing;
}

// Whether recomputing node would replace one of the nodes being computed: node itself (the
// references loop), or one of its descendants, which the copy into node would delete.
bool replacesInProgress(const SmallConf &node)
{
  for (const SmallConf *busyNode : inProgress())
    if (busyNode == &node || node.isAncestorOf(*busyNode))
      return true;
  return false;
}

class InProgress
{
 public:
  explicit InProgress(const SmallConf &node)
  {
    looping = replacesInProgress(node);
    tooLong = !looping && inProgress().size() >= kMaxDepth;
    if (!looping && !tooLong)
      inProgress().push_back(&node);
  }
  ~InProgress()
  {
    if (!looping && !tooLong)
      inProgress().pop_back();
  }
  InProgress(const InProgress &) = delete;
  InProgress &operator=(const InProgress &) = delete;
  bool loops() const { return looping; }
  // Values computed from each other, none twice, past the bound.
  bool chainTooLong() const { return tooLong; }

 private:
  bool looping = false;
  bool tooLong = false;
};

// ---- values -------------------------------------------------------------------------------

constexpr int kNoValue = SmallConf::kRaw + 1;

// The type of the value a node reads as: its own, or that of its only element.
int typeOf(const SmallConf &node)
{
  const SmallConf *current = node.resolved();
  for (unsigned depth = 0; current != nullptr && depth < kMaxDepth; ++depth)
  {
    if (current->has_value)
      return current->value_type;
    if (current->elements.size() != 1)
      return kNoValue;
    current = current->elements[0]->resolved();
  }
  return kNoValue;
}

// Readers of a node whose value is already computed.
bool readInt(SmallConf &node, int &out)
{
  SmallConf *target = node.resolved();
  if (target == nullptr)
    return false;
  Settled settled(*target);
  return target->GetInt(out);
}

bool readReal(SmallConf &node, double &out)
{
  SmallConf *target = node.resolved();
  if (target == nullptr)
    return false;
  Settled settled(*target);
  return target->GetDouble(out);
}

bool readText(SmallConf &node, const char *&out)
{
  SmallConf *target = node.resolved();
  if (target == nullptr)
    return false;
  Settled settled(*target);
  return target->GetString(out);
}

bool isReference(const Expression &operand)
{
  return operand.family == kLeaf && operand.value.is_reference;
}

void setInteger(SmallConf &node, double value)
{
  node.SetInt(saturateToInt(value));
}

// A value copied by a reference may hold at most this many nodes: references to references
// of big values would otherwise multiply the tree at each level, and every read pays the
// copy again.
constexpr std::size_t kMaxCopiedNodes = 4096;
// All the copies of arrays and scopes one outermost computation (a read, an execution, a
// resolve) makes together: a copy of values that hold references is computed in turn and
// copies again, so without a bound on the whole, a small file could multiply its tree level
// after level. A single value copied over another adds no node and is not counted: a loop
// may assign its variables any number of times.
constexpr std::size_t kMaxCopiedPerComputation = 262144;

std::size_t countNodes(const SmallConf &node, std::size_t limit)
{
  std::size_t count = 1;
  if (node.children.empty() && node.elements.empty())
    return count;
  for (const SmallConf *child : node.fields())
    if (count <= limit)
      count += countNodes(*child, limit - count);
  for (const SmallConf *element : node.elements)
    if (count <= limit)
      count += countNodes(*element, limit - count);
  return count;
}

bool hidden(const SmallConf &node)
{
  return node.named && node.name.starts_with('.');
}

// Deep copy of value and of children and/or elements; the system's own annotations (names
// beginning with ".") are neither copied nor replaced. The caller checked that neither
// node holds the other and that the source is small enough.
bool copyTree(SmallConf &target, const SmallConf &source, bool children, bool elements)
{
  target.NoComputeAssign(source);
  if (children)
  {
    std::vector<SmallConf *> replaced;
    for (SmallConf *child : target.children)
      if (!hidden(*child))
        replaced.push_back(child);
    for (SmallConf *child : replaced)
      bury(*child);
  }
  if (elements)
    while (!target.elements.empty())
      bury(*target.elements.back());
  if (source.children.empty() && source.elements.empty())
    return true;
  // Named elements are made once, as elements, and named in the copy.
  if (children)
    for (const SmallConf *child : elements ? source.fields()
                                           : std::vector<SmallConf *>(source.children.begin(),
                                                                      source.children.end()))
    {
      if (hidden(*child))
        continue;
      SmallConf *copy = target.child(child->name, true);
      if (copy == nullptr || !copyTree(*copy, *child, true, true))
        return false;
    }
  if (elements)
    for (const SmallConf *element : source.elements)
    {
      if (hidden(*element))
        continue;
      SmallConf *copy = target.element(static_cast<long>(target.elements.size()), true);
      if (copy == nullptr || !copyTree(*copy, *element, children, true))
        return false;
      if (children && element->named && !target.Access(element->name))
        target.NameElement(copy, element->name);
    }
  return true;
}

// Whether a copy of count nodes stays within both bounds; spends them from the computation's
// allowance when it does.
bool copyAllowed(std::size_t count, const char *name, const std::string &file, unsigned line)
{
  if (count > kMaxCopiedNodes)
    return fail(kCopyTooBig, name, kMaxCopiedNodes, file.c_str(), line);
  if (count == 1)
    return true;
  std::size_t &copied = processState().copiedNodes;
  if (count > kMaxCopiedPerComputation - copied)
    return fail(kCopiesTooMany, kMaxCopiedPerComputation, file.c_str(), line);
  copied += count;
  return true;
}

bool checkedCopy(SmallConf &target, SmallConf &source, bool children, bool elements,
                 const std::string &file, unsigned line)
{
  if (&target == &source)
    return true;
  if (target.isAncestorOf(source) || source.isAncestorOf(target))
    return fail(kCopyHoldsOther, source.name.c_str(), target.name.c_str(), file.c_str(), line);
  if (!copyAllowed(children || elements ? countNodes(source, kMaxCopiedNodes) : 1,
                   source.name.c_str(), file, line))
    return false;
  if (!copyTree(target, source, children, elements))
    return fail(kCopyHoldsOther, source.name.c_str(), target.name.c_str(), file.c_str(), line);
  return true;
}

// Makes a node ready to be read as an operand: its text block joined, its own expression
// computed in its own place. The expression stays in the node, so a value that refers to
// it follows its later changes; only bunny_configuration_resolve freezes values.
bool prepare(SmallConf &node)
{
  if (!node.text_block && !node.expression)
    return true;
  EvalContext own{node.root(), node.parent, node.parent, nullptr};
  if (node.text_block && replacesInProgress(node))
    return fail(kRefersToItself, node.name.c_str(), "", 0u);
  if (node.text_block && !resolveTextBlock(node, own))
    return false;
  return !node.expression || computeExpression(node, false, own);
}

// The contexts of a lookup in their order, each once.
std::size_t contextList(const EvalContext &context, std::array<SmallConf *, 4> &list)
{
  std::size_t count = 0;
  for (SmallConf *candidate : {context.local, context.parameters, context.outer, context.root})
    if (candidate != nullptr &&
        std::find(list.begin(), list.begin() + count, candidate) == list.begin() + count)
      list[count++] = candidate;
  return count;
}

// The node an address names in the contexts, create mode off; null when none.
SmallConf *find(std::string_view address, const EvalContext &context)
{
  std::array<SmallConf *, 4> list{};
  const std::size_t count = contextList(context, list);
  if (count == 0)
    return nullptr;
  CreateModeScope off(false);
  return resolvePath(address, std::span(list.data(), count));
}

// ---- computation --------------------------------------------------------------------------

bool computeNode(Expression &expression, bool precompute, const EvalContext &context,
                 SmallConf *&result);

// The node holding an operand's value: an inner operand computed, an address looked up, a
// constant as written. constant becomes false unless the operand can be folded.
SmallConf *operandValue(Expression &operand, const EvalContext &context, bool &constant)
{
  if (operand.family == kLeaf)
  {
    if (!operand.value.is_reference)
      return &operand.value;
    constant = false;
    return lookupOperand(operand, false, context);
  }
  SmallConf *result = nullptr;
  if (!computeNode(operand, false, context, result))
    return nullptr;
  constant = constant && operand.folded;
  return result;
}

// Stores a computed number; an integer result that came from a division by zero fails.
bool storeNumber(SmallConf &target, double value, bool real, bool zeroDivision,
                 const Expression &at)
{
  if (real)
  {
    target.SetDouble(value);
    return true;
  }
  if (zeroDivision)
    return fail(kDivisionByZero, at.file.c_str(), at.line);
  setInteger(target, value);
  return true;
}

// The logic families: every operand must read as a number, the result is 0 or 1.
template <typename Combine>
bool logic(Expression &e, const EvalContext &context, Problem problem, Combine combine)
{
  bool constant = true;
  bool truth = false;
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    Expression &operand = *e.operands[i];
    SmallConf *value = operandValue(operand, context, constant);
    int number;
    if (value == nullptr)
      return false;
    if (typeOf(*value) == SmallConf::kString || !readInt(*value, number))
      return fail(problem, e.file.c_str(), e.line);
    truth = i == 0 ? number != 0 : combine(operand.type, truth, number != 0);
  }
  e.value.SetInt(truth ? 1 : 0);
  e.folded = constant;
  return true;
}

bool lowLogic(Expression &e, const EvalContext &context, SmallConf *&)
{
  return logic(e, context, kLowLogicType,
               [](unsigned op, bool a, bool b) { return op == 0 ? a || b : a != b; });
}

bool highLogic(Expression &e, const EvalContext &context, SmallConf *&)
{
  return logic(e, context, kHighLogicType, [](unsigned, bool a, bool b) { return a && b; });
}

bool pairHolds(unsigned op, SmallConf &a, SmallConf &b)
{
  SmallConf *left = a.resolved();
  SmallConf *right = b.resolved();
  if (left == nullptr || right == nullptr)
    return false;
  switch (op)
  {
  case 0: // (==)
    return *left == *right;
  case 1: // ==
    return SmallConf::RecursiveCheck(*left, *right);
  case 2: // (!=)
    return !(*left == *right);
  case 3: // !=
    return !SmallConf::RecursiveCheck(*left, *right);
  case 4: // <=
    return !(*left > *right);
  case 5: // >=
    return !(*left < *right);
  case 6: // <
    return !(*left >= *right);
  case 7: // >
    return !(*left <= *right);
  default: // ~= has no effect
    return true;
  }
}

bool test(Expression &e, const EvalContext &context, SmallConf *&)
{
  bool constant = true;
  bool truth = true;
  SmallConf *previous = nullptr;
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    Expression &operand = *e.operands[i];
    SmallConf *value = operandValue(operand, context, constant);
    if (value == nullptr)
      return false;
    if (i > 0)
    {
      Settled left(*previous);
      Settled right(*value);
      truth = pairHolds(operand.type, *previous, *value) && truth;
    }
    previous = value;
  }
  e.value.SetInt(truth ? 1 : 0);
  e.folded = constant;
  return true;
}

bool membership(Expression &e, const EvalContext &context, SmallConf *&)
{
  if (e.operands.size() != 2)
    return fail(kMembershipChained, e.file.c_str(), e.line);
  bool constant = true;
  // The left operand is taken as written: an address stands for its own text.
  Expression &left = *e.operands[0];
  SmallConf *x = isReference(left) ? &left.value : operandValue(left, context, constant);
  if (x == nullptr)
    return false;
  if (isReference(left))
    constant = false;
  SmallConf *found = operandValue(*e.operands[1], context, constant);
  SmallConf *y = found == nullptr ? nullptr : found->resolved();
  if (y == nullptr)
    return false;
  const unsigned op = e.operands[1]->type;
  const bool byValue = op % 3 != 2;
  const bool byName = op % 3 != 1;
  bool in = false;
  if (byName && x->has_value)
  {
    const SmallConf *child = y->children.find(x->value_text);
    in = child != nullptr && !hidden(*child);
  }
  for (std::size_t i = 0; byValue && !in && i < y->elements.size(); ++i)
  {
    Settled settled(*x);
    in = *x == *y->elements[i];
  }
  e.value.SetInt(in != (op >= 3) ? 1 : 0);
  e.folded = constant;
  return true;
}

// The integer families: every operand must hold an integer.
template <typename Combine>
bool integers(Expression &e, const EvalContext &context, Problem problem, Combine combine)
{
  bool constant = true;
  std::int32_t result = 0;
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    Expression &operand = *e.operands[i];
    SmallConf *value = operandValue(operand, context, constant);
    int number;
    if (value == nullptr)
      return false;
    if (typeOf(*value) != SmallConf::kInteger || !readInt(*value, number))
      return fail(problem, e.file.c_str(), e.line);
    result = i == 0 ? number : combine(operand.type, result, number);
  }
  e.value.SetInt(result);
  e.folded = constant;
  return true;
}

bool lowBinary(Expression &e, const EvalContext &context, SmallConf *&)
{
  return integers(e, context, kLowBinaryType,
                  [](unsigned op, std::int32_t a, std::int32_t b) {
                    return op == 0 ? a | b : op == 1 ? a ^ b : a;
                  });
}

bool highBinary(Expression &e, const EvalContext &context, SmallConf *&)
{
  return integers(e, context, kHighBinaryType,
                  [](unsigned, std::int32_t a, std::int32_t b) { return a & b; });
}

std::int32_t shiftLeft(std::int32_t a, std::int32_t b)
{
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a)
                                   << (static_cast<unsigned>(b) & 31));
}

std::int32_t shiftRight(std::int32_t a, std::int32_t b)
{
  return a >> (static_cast<unsigned>(b) & 31);
}

bool shift(Expression &e, const EvalContext &context, SmallConf *&)
{
  return integers(e, context, kShiftType,
                  [](unsigned op, std::int32_t a, std::int32_t b) {
                    return op == 0 ? shiftLeft(a, b) : op == 1 ? shiftRight(a, b) : a;
                  });
}

// The numeric families: operands read as reals, the result real when any operand is.
template <typename Combine>
bool numbers(Expression &e, const EvalContext &context, Problem problem, Combine combine)
{
  bool constant = true;
  bool real = false;
  bool zeroDivision = false;
  double result = 0;
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    Expression &operand = *e.operands[i];
    SmallConf *value = operandValue(operand, context, constant);
    double number;
    if (value == nullptr)
      return false;
    const int type = typeOf(*value);
    if (type == SmallConf::kString || !readReal(*value, number))
      return fail(problem, e.file.c_str(), e.line);
    real = real || type == SmallConf::kReal;
    result = i == 0 ? number : combine(operand.type, result, number, zeroDivision);
  }
  if (!storeNumber(e.value, result, real, zeroDivision, e))
    return false;
  e.folded = constant;
  return true;
}

bool lowMath(Expression &e, const EvalContext &context, SmallConf *&)
{
  return numbers(e, context, kLowMathType,
                 [](unsigned op, double a, double b, bool &) {
                   return op == 0 ? a + b : op == 3 ? a - b : a;
                 });
}

double highMathStep(unsigned op, double a, double b, bool &zeroDivision)
{
  if ((op == 1 || op == 4) && b == 0)
    zeroDivision = true;
  switch (op)
  {
  case 0:
    return a * b;
  case 1:
    return a / b;
  case 4:
    return std::fmod(a, b);
  default:
    return a;
  }
}

bool highMath(Expression &e, const EvalContext &context, SmallConf *&)
{
  return numbers(e, context, kHighMathType, highMathStep);
}

bool power(Expression &e, const EvalContext &context, SmallConf *&)
{
  return numbers(e, context, kPowerType,
                 [](unsigned, double a, double b, bool &) { return std::pow(a, b); });
}

bool concatenation(Expression &e, const EvalContext &context, SmallConf *&)
{
  bool constant = true;
  std::string text;
  for (const ExpressionPtr &operand : e.operands)
  {
    SmallConf *value = operandValue(*operand, context, constant);
    const char *part;
    if (value == nullptr)
      return false;
    if (typeOf(*value) != SmallConf::kString || !readText(*value, part))
      return fail(kConcatenationType, e.file.c_str(), e.line);
    text += part;
    if (text.size() > text::kMaxString)
      return fail(kTextTooLong, text::kMaxString, e.file.c_str(), e.line);
  }
  e.value.SetString(text);
  e.folded = constant;
  return true;
}

// condition "?" then ":" else, and chains of them read from the right:
// a ? b : c ? d : e is a ? b : (c ? d : e).
bool ternary(Expression &e, const EvalContext &context, SmallConf *&result)
{
  const std::size_t count = e.operands.size();
  if (count < 3 || count % 2 == 0)
    return fail(kIncompleteTernary, e.file.c_str(), e.line);
  for (std::size_t i = 1; i < count; ++i)
    if (e.operands[i]->type != (i % 2 == 1 ? 0u : 1u))
      return fail(i % 2 == 1 ? kFirstTernaryToken : kSecondTernaryToken, e.file.c_str(), e.line);
  bool constant = true;
  std::size_t chosen = count - 1;
  for (std::size_t i = 0; i + 1 < count; i += 2)
  {
    SmallConf *condition = operandValue(*e.operands[i], context, constant);
    int truth;
    if (condition == nullptr)
      return false;
    if (!readInt(*condition, truth))
      return fail(kTernaryTruth, e.file.c_str(), e.line);
    if (truth != 0)
    {
      chosen = i + 1;
      break;
    }
  }
  result = operandValue(*e.operands[chosen], context, constant);
  return result != nullptr;
}

bool numeric(const SmallConf &node)
{
  const int type = typeOf(node);
  return type != SmallConf::kString && type != kNoValue;
}

// A declared number that holds no value yet counts as 0 in a compound assignment.
bool unset(const SmallConf &node)
{
  return !node.has_value && node.elements.empty() && node.value_type <= SmallConf::kReal;
}

// One assignment operator: target op= source.
bool assignOne(unsigned op, SmallConf &target, SmallConf &source, const Expression &at)
{
  const char *file = at.file.c_str();
  // The operator's name is made into a string only for a report.
  const auto refuse = [&](Problem problem)
  { return fail(problem, std::string(operatorName(kAssignment, op)).c_str(), file, at.line); };
  switch (op)
  {
  case 0: // (=)
  {
    Settled settled(source);
    target = source;
    return true;
  }
  case 1: // =
    return checkedCopy(target, source, true, true, at.file, at.line);
  case 2: // {=}
    return checkedCopy(target, source, false, true, at.file, at.line);
  case 3: // [=]
    return checkedCopy(target, source, true, false, at.file, at.line);
  case 4:
  case 5:
  case 6:
  {
    int a = 0, b;
    if (!(unset(target) || (numeric(target) && readInt(target, a))) || !numeric(source) ||
        !readInt(source, b))
      return refuse(kAssignNumeric);
    const bool truth = op == 4   ? (a != 0 || b != 0)
                       : op == 5 ? ((a != 0) != (b != 0))
                                 : (a != 0 && b != 0);
    target.SetInt(truth ? 1 : 0);
    return true;
  }
  case 7:
  case 8:
  case 9:
  case 13:
  case 14:
  {
    int a = 0, b;
    if (!(unset(target) || (typeOf(target) == SmallConf::kInteger && readInt(target, a))) ||
        typeOf(source) != SmallConf::kInteger || !readInt(source, b))
      return refuse(kAssignInteger);
    target.SetInt(op == 7    ? a | b
                  : op == 8  ? a ^ b
                  : op == 9  ? a & b
                  : op == 13 ? shiftLeft(a, b)
                             : shiftRight(a, b));
    return true;
  }
  case 17:
  case 20:
  case 23:
  case 24:
  case 25:
  case 27:
  {
    double a = 0, b;
    if (!(unset(target) || (numeric(target) && readReal(target, a))) || !numeric(source) ||
        !readReal(source, b))
      return refuse(kAssignNumeric);
    const bool real = target.value_type == SmallConf::kReal || typeOf(source) == SmallConf::kReal;
    bool zeroDivision = false;
    const double value = op == 17   ? a + b
                         : op == 20 ? a - b
                         : op == 23 ? a * b
                         : op == 24 ? highMathStep(1, a, b, zeroDivision)
                         : op == 25 ? highMathStep(4, a, b, zeroDivision)
                                    : std::pow(a, b);
    return storeNumber(target, value, real, zeroDivision, at);
  }
  case 28:
  {
    const char *a, *b;
    if (typeOf(target) != SmallConf::kString || typeOf(source) != SmallConf::kString ||
        !readText(target, a) || !readText(source, b))
      return refuse(kAssignString);
    if (std::strlen(a) + std::strlen(b) > text::kMaxString)
      return fail(kTextTooLong, text::kMaxString, file, at.line);
    target.SetString(std::string(a) + b);
    return true;
  }
  case 35:
  {
    SmallConf *added = target.element(static_cast<long>(target.elements.size()), true);
    if (added == nullptr)
      return false;
    Settled settled(source);
    *added = source;
    return true;
  }
  default: // accepted by the reader, no effect
    return true;
  }
}

bool changes(unsigned op)
{
  static constexpr unsigned kEffective[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,
                                            13, 14, 17, 20, 23, 24, 25, 27, 28, 35};
  return std::find(std::begin(kEffective), std::end(kEffective), op) != std::end(kEffective);
}

bool assignment(Expression &e, const EvalContext &context, SmallConf *&)
{
  const std::size_t count = e.operands.size();
  bool constant = false;
  SmallConf *source = operandValue(*e.operands[count - 1], context, constant);
  if (source == nullptr)
    return false;
  for (std::size_t i = count - 1; i-- > 0;)
  {
    Expression &operand = *e.operands[i];
    if (!isReference(operand))
      return fail(kNotAnLvalue, operand.file.c_str(), operand.line);
    SmallConf *found = lookupOperand(operand, false, context);
    SmallConf *target = found == nullptr ? nullptr : found->resolved();
    if (target == nullptr)
      return false;
    const unsigned op = e.operands[i + 1]->type;
    if (changes(op))
    {
      // The stored value must stand: an expression left in the target would replace it
      // at the next read. (A target whose expression is being computed was refused by the
      // lookup.)
      if (!assignOne(op, *target, *source->resolved(), operand))
        return false;
      target->expression.reset();
    }
    source = target;
  }
  e.value.NoComputeAssign(*source);
  return true;
}

// ---- calls --------------------------------------------------------------------------------

bool cast(Expression &e, const EvalContext &context)
{
  if (e.operands.size() != 1)
    return fail(kBuiltinArity, e.callee.c_str(), e.file.c_str(), e.line);
  Expression &argument = *e.operands[0];
  bool constant = true;
  SmallConf *value = nullptr;
  if (isReference(argument))
  {
    constant = false;
    SmallConf *found = find(argument.value.value_text, context);
    if (found == nullptr || !prepare(*found))
      return fail(kUndefinedCastArgument, argument.value.value_text.c_str(),
                  contextName(context.outer), argument.file.c_str(), argument.line);
    value = found;
  }
  else
  {
    value = operandValue(argument, context, constant);
    if (value == nullptr)
      return false;
  }
  const int type = typeOf(*value);
  const char *text = nullptr;
  double real = 0;
  bool ok = true;
  switch (e.cast)
  {
  case kIntCast:
    if (type == SmallConf::kString && (ok = readText(*value, text)))
    {
      const long long number =
          std::string_view(text) == "true" ? 1 : std::strtoll(text, nullptr, 0);
      e.value.SetInt(static_cast<int>(std::clamp<long long>(number, std::numeric_limits<int>::min(),
                                                            std::numeric_limits<int>::max())));
    }
    else if (type == SmallConf::kReal || type == SmallConf::kInteger)
    {
      if ((ok = readReal(*value, real)))
        setInteger(e.value, real);
    }
    else if (type == SmallConf::kRaw && (ok = readText(*value, text)))
    {
      e.value.SetString(text, true);
    }
    break;
  case kRealCast:
    if (type == SmallConf::kString && (ok = readText(*value, text)))
      e.value.SetDouble(std::string_view(text) == "true" ? 1.0 : std::strtod(text, nullptr));
    else if ((type == SmallConf::kReal || type == SmallConf::kInteger) &&
             (ok = readReal(*value, real)))
      e.value.SetDouble(real);
    else if (type == SmallConf::kRaw && (ok = readText(*value, text)))
      e.value.SetString(text, true);
    break;
  default:
    if (type == SmallConf::kInteger && (ok = readReal(*value, real)))
    {
      e.value.SetString(std::to_string(saturateToInt(real)));
    }
    else if (type == SmallConf::kReal && (ok = readReal(*value, real)))
    {
      char buffer[64];
      std::snprintf(buffer, sizeof(buffer), "%g", real);
      e.value.SetString(buffer);
    }
    else if ((type == SmallConf::kString || type == SmallConf::kRaw) &&
             (ok = readText(*value, text)))
    {
      e.value.SetString(text, type == SmallConf::kRaw);
    }
    break;
  }
  if (!ok || type == kNoValue)
    return fail(kCastType, e.callee.c_str(), argument.value.value_text.c_str(), e.file.c_str(),
                e.line);
  e.folded = constant;
  return true;
}

enum Builtin : int
{
  kNotBuiltin = -1,
  kExists,
  kNameOf,
  kAddressOf,
  kHaveValue,
  kNbrChildren,
  kNbrCases,
  kIsEmpty,
};

Builtin builtinNamed(std::string_view name)
{
  static constexpr std::string_view kNames[] = {"exists",      "nameof",   "addressof", "havevalue",
                                                "nbrchildren", "nbrcases", "isempty"};
  for (std::size_t i = 0; i < std::size(kNames); ++i)
    if (name.size() == kNames[i].size() &&
        std::equal(name.begin(), name.end(), kNames[i].begin(),
                   [](char a, char b) { return (a | 0x20) == b; }))
      return static_cast<Builtin>(i);
  return kNotBuiltin;
}

bool builtin(Builtin which, Expression &e, const EvalContext &context)
{
  if (e.operands.size() != 1)
    return fail(kBuiltinArity, e.callee.c_str(), e.file.c_str(), e.line);
  Expression &argument = *e.operands[0];
  SmallConf *node = nullptr;
  if (isReference(argument))
  {
    std::optional<Quiet> quiet;
    if (which == kExists)
      quiet.emplace();
    node = find(argument.value.value_text, context);
    if (node == nullptr && which != kExists)
      return fail(kUndefinedNode, argument.value.value_text.c_str(), contextName(context.outer),
                  argument.file.c_str(), argument.line);
    // A node whose own value cannot be computed is no node to answer about: it does not
    // exist, and it has no name or address to give.
    if (node != nullptr && !prepare(*node))
    {
      if (which != kExists)
        return false;
      node = nullptr;
    }
  }
  else
  {
    bool constant = true;
    node = operandValue(argument, context, constant);
    if (node == nullptr)
      return false;
  }
  if (node != nullptr)
    node = node->resolved();
  // Counted only by the two builtins that need it.
  const auto visible = [node]
  {
    return static_cast<std::size_t>(std::count_if(node->children.begin(), node->children.end(),
                                                  [](const SmallConf *c) { return !hidden(*c); }));
  };
  switch (which)
  {
  case kExists:
    e.value.SetInt(node != nullptr ? 1 : 0);
    return true;
  case kNameOf:
    e.value.SetString(node->name);
    return true;
  case kAddressOf:
    e.value.SetString("[]." + node->address(), true);
    return true;
  case kHaveValue:
    e.value.SetInt(node->has_value ? 1 : 0);
    return true;
  case kNbrChildren:
    e.value.SetInt(static_cast<int>(visible()));
    return true;
  case kNbrCases:
    e.value.SetInt(static_cast<int>(std::min<std::size_t>(node->elements.size(), INT32_MAX)));
    return true;
  default:
    e.value.SetInt(node->elements.empty() && !node->has_value && visible() == 0 ? 1 : 0);
    return true;
  }
}

// A number given to a parameter declared int, real or string takes the declared type, so
// that a function compares and computes its parameters as it declared them (an int and a
// real never compare otherwise).
void conform(SmallConf &slot, const SmallConf &declared)
{
  const int type = typeOf(slot);
  if (!slot.has_value || type == declared.value_type || declared.value_type == SmallConf::kRaw ||
      (type != SmallConf::kInteger && type != SmallConf::kReal))
    return;
  double number = 0;
  if (!readReal(slot, number))
    return;
  if (declared.value_type == SmallConf::kInteger)
    setInteger(slot, number);
  else if (declared.value_type == SmallConf::kReal)
    slot.SetDouble(number);
  else
    slot.SetString(std::string(slot.value_text));
}

// The parameters of a call, named by the caller or by the prototype's order, then checked
// against the prototype and completed with its defaults.
bool bindArguments(Expression &e, SmallConf &function, SmallConf &parameters,
                   const EvalContext &context)
{
  const std::string &name = e.callee;
  SmallConf *prototype = function.children.find(".prototype");
  const std::size_t expected = prototype == nullptr ? 0 : prototype->elements.size();
  const bool named = !e.operands.empty() && !e.operands[0]->label.empty();
  if (!named && e.operands.size() > expected)
    return fail(kTooManyParameters, name.c_str(), expected, e.operands.size(), e.line);
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    // Unnamed arguments take the names of the prototype in order; a named one after them
    // still goes to its own parameter.
    Expression &argument = *e.operands[i];
    std::string key = argument.label;
    if (key.empty() && !named)
      key = prototype->elements[i]->name;
    else if (key.empty() || prototype == nullptr || prototype->children.find(key) == nullptr)
      return fail(kUnknownParameter, key.empty() ? "(unnamed)" : key.c_str(), name.c_str(),
                  argument.line);
    bool constant = true;
    SmallConf *value = operandValue(argument, context, constant);
    SmallConf *slot = value == nullptr ? nullptr : parameters.child(key, true);
    if (slot == nullptr || !checkedCopy(*slot, *value, true, true, argument.file, argument.line))
      return false;
    conform(*slot, *prototype->children.find(key));
  }
  for (std::size_t i = 0; i < expected; ++i)
  {
    SmallConf &parameter = *prototype->elements[i];
    if (parameters.Access(parameter.name))
      continue;
    SmallConf *fallback = parameter.children.find(".default");
    if (fallback == nullptr)
      return fail(kMissingParameter, name.c_str(), i, parameter.name.c_str(), e.line);
    SmallConf *slot = parameters.child(parameter.name, true);
    EvalContext own{function.root(), &function, &function, nullptr};
    if (slot == nullptr || (fallback->expression && !computeExpression(*fallback, false, own)) ||
        !checkedCopy(*slot, *fallback, true, true, e.file, e.line))
      return false;
    conform(*slot, parameter);
  }
  return true;
}

bool callFunction(Expression &e, const EvalContext &context)
{
  const std::string &name = e.callee;
  SmallConf *found = find(name, context);
  SmallConf *function = found == nullptr ? nullptr : found->resolved();
  if (function == nullptr)
    return fail(kUndefinedFunction, name.c_str(), contextName(context.outer), e.file.c_str(),
                e.line);
  if (processState().callDepth >= kMaxCallDepth)
    return fail(kCallsTooDeep, kMaxCallDepth, e.file.c_str(), e.line);
  if (!spendStep(e.file, e.line))
    return false;
  NestingScope level{processState().callDepth};
  std::unique_ptr<SmallConf> parameters(new SmallConf);
  if (!bindArguments(e, *function, *parameters, context))
    return false;
  const EvalContext inside{function->root(), function, function, parameters.get()};
  // The function node keeps what its last call returned, as a run of the node does.
  if (function->function)
    return runFunction(*function, *parameters, inside, e.value) &&
           copyValueTree(*function, e.value, e.file, e.line);
  if (function->expression)
  {
    // A function that calls itself computes a copy of its expression, so that the values
    // kept by the outer computation stay untouched.
    if (replacesInProgress(*function))
    {
      std::unique_ptr<SmallConf> again(new SmallConf);
      again->expression = cloneExpression(*function->expression);
      return computeExpression(*again, false, inside) &&
             checkedCopy(e.value, *again, true, true, e.file, e.line);
    }
    return computeExpression(*function, false, inside) &&
           checkedCopy(e.value, *function, true, true, e.file, e.line);
  }
  if (function->sequence)
    return fail(kSequenceRun, name.c_str(), e.file.c_str(), e.line);
  return fail(kNotAFunction, name.c_str(), e.file.c_str(), e.line);
}

bool call(Expression &e, const EvalContext &context, SmallConf *&)
{
  if (e.callee.empty())
    e.callee = e.value.value_text;
  if (e.cast != kNoCast)
    return cast(e, context);
  const Builtin which = builtinNamed(e.callee);
  if (which != kNotBuiltin)
    return builtin(which, e, context);
  return callFunction(e, context);
}

using FamilyCompute = bool (*)(Expression &, const EvalContext &, SmallConf *&);

// Indexed by family, kCall last; each leaves its result in the expression's value, or
// points result at the node that holds it.
constexpr std::array<FamilyCompute, kFamilyCount + 1> kCompute = {
    assignment, ternary, lowLogic, highLogic, test,  membership,    lowBinary,
    highBinary, shift,   lowMath,  highMath,  power, concatenation, call,
};

// Computes an expression node; result is the node holding its value, or null when the
// precompute flag left the node to be computed later.
bool computeNode(Expression &expression, bool precompute, const EvalContext &context,
                 SmallConf *&result)
{
  result = nullptr;
  if (expression.folded || (expression.family == kLeaf && !expression.value.is_reference))
  {
    result = &expression.value;
    return true;
  }
  if (expression.family == kLeaf)
  {
    if (precompute)
      return true;
    result = lookupOperand(expression, false, context);
    return result != nullptr;
  }
  EvalLevel level;
  if (level.tooDeep(expression.file, expression.line))
    return false;
  if (precompute)
  {
    // Only chains of constants are computed ahead; assignments, ternaries and calls wait
    // for the run.
    if (expression.family == kAssignment || expression.family == kTernary ||
        expression.family == kCall)
      return true;
    bool constant = true;
    for (const ExpressionPtr &operand : expression.operands)
    {
      SmallConf *ignored;
      if (operand->family == kLeaf)
        constant = constant && !operand->value.is_reference;
      else if (!computeNode(*operand, true, context, ignored))
        return false;
      else
        constant = constant && operand->folded;
    }
    if (!constant)
      return true;
  }
  result = &expression.value;
  return kCompute[static_cast<std::size_t>(expression.family)](expression, context, result);
}

} // namespace

EvalLevel::EvalLevel()
{
  ProcessState &state = processState();
  if (state.evalDepth == 0)
  {
    state.copiedNodes = 0;
    state.loadedFiles = 0;
    state.loadedBytes = 0;
  }
  over = ++state.evalDepth > kMaxEvalDepth;
}

EvalLevel::~EvalLevel()
{
  if (--processState().evalDepth > 0)
    return;
  // Deleting a node may bury none: its own children go with it.
  std::vector<SmallConf *> dead = std::exchange(processState().buried, {});
  for (SmallConf *node : dead)
    delete node;
}

bool EvalLevel::tooDeep(const std::string &file, unsigned line) const
{
  return over && !fail(kTooDeep, kMaxEvalDepth, file.c_str(), line);
}

void bury(SmallConf &node)
{
  SmallConf *parent = node.parent;
  if (parent != nullptr)
  {
    if (node.named && parent->children.find(node.name) == &node)
      parent->children.detach(node.name);
    auto &siblings = parent->elements;
    auto it = std::find(siblings.rbegin(), siblings.rend(), &node);
    if (it != siblings.rend())
      siblings.erase(std::next(it).base());
    node.parent = nullptr;
  }
  if (processState().evalDepth == 0)
    delete &node;
  else
    processState().buried.push_back(&node);
}

void clearElements(SmallConf &node)
{
  while (!node.elements.empty())
    bury(*node.elements.back());
}

bool busy(const SmallConf &node)
{
  return replacesInProgress(node);
}

void setExecutionBudget(std::size_t steps)
{
  processState().budget = steps;
  processState().budgetGiven = steps;
}

bool spendStep(const std::string &file, unsigned line)
{
  ProcessState &state = processState();
  if (state.budgetGiven == 0)
    return true;
  if (state.budget == 0)
    return fail(kBudgetSpent, state.budgetGiven, file.c_str(), line);
  --state.budget;
  return true;
}

bool copyValueTree(SmallConf &target, SmallConf &source, const std::string &file, unsigned line)
{
  return checkedCopy(target, source, true, true, file, line);
}

SmallConf *lookupOperand(Expression &operand, bool precompute, const EvalContext &context)
{
  if (operand.family != kLeaf || !operand.value.is_reference)
    return &operand.value;
  SmallConf *found = find(operand.value.value_text, context);
  if (found == nullptr)
  {
    if (precompute)
      return &operand.value;
    fail(kUndefinedVariable, operand.value.value_text.c_str(), contextName(context.outer),
         operand.file.c_str(), operand.line);
    return nullptr;
  }
  SmallConf *target = found->resolved();
  return target != nullptr && prepare(*target) ? found : nullptr;
}

bool computeExpression(SmallConf &node, bool precompute, const EvalContext &context)
{
  Expression *expression = node.expression.get();
  if (expression == nullptr)
    return node.has_value;
  if (expression->folded)
    return true;
  InProgress guard(node);
  if (guard.loops())
    return fail(kRefersToItself, node.name.c_str(), expression->file.c_str(), expression->line);
  if (guard.chainTooLong())
    return fail(kChainTooLong, node.name.c_str(), kMaxDepth, expression->file.c_str(),
                expression->line);
  EvalLevel level;
  if (level.tooDeep(expression->file, expression->line) ||
      !spendStep(expression->file, expression->line))
    return false;
  CreateModeScope on(true);
  SmallConf *result = nullptr;
  if (expression->family == kLeaf)
  {
    result = lookupOperand(*expression, precompute, context);
    if (result == &expression->value)
      return true; // precomputing, and the address names nothing yet: nothing to store
  }
  else if (!computeNode(*expression, precompute, context, result))
  {
    return false;
  }
  else if (result == nullptr)
  {
    return true; // precomputing a chain that is not constant
  }
  if (result == nullptr)
    return false;
  if (&node == result)
    return true;
  if (!copyAllowed(countNodes(*result, kMaxCopiedNodes), node.name.c_str(), expression->file,
                   expression->line))
    return false;
  if (node.isAncestorOf(*result) || result->isAncestorOf(node) ||
      !copyTree(node, *result, true, true))
    return fail(kCopyHoldsOther, expression->value.value_text.c_str(), node.name.c_str(),
                expression->file.c_str(), expression->line);
  return true;
}

bool computeValue(SmallConf &node, const EvalContext &context)
{
  return computeExpression(node, false, context);
}

} // namespace orb::config
