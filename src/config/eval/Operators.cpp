// The computation of each operator family: logic, tests, membership, integer and real
// arithmetic, shifts, concatenation, the ternary and assignments.
//
// Arithmetic runs on doubles. An integer result is the real result truncated toward zero
// and saturated to the int range, so an overflow gives INT_MAX or INT_MIN; an integer
// division or remainder by zero fails with a report. Shifts take their amount modulo 32
// and shift the 32-bit pattern, so no shift is undefined.
#include "config/eval/Computing.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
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

#include "config/tree/Paths.hpp"
#include "config/tree/Report.hpp"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config::computing
{

using enum Family;

// ---- computation --------------------------------------------------------------------------

// The node holding an operand's value: an inner operand computed, an address looked up, a
// constant as written. constant becomes false unless the operand can be folded.
SmallConf *operandValue(Expression &operand, const EvalContext &context, bool &constant)
{
  // A leaf that is not an address is its own value and leaves constant as it is; an address is
  // looked up on each computation, so a chain holding one can never fold.
  if (operand.family == kLeaf)
  {
    if (!operand.value.is_reference)
      return &operand.value;
    constant = false;
    return lookupOperand(operand, false, context);
  }
  SmallConf *result = nullptr;
  // An inner operand is computed in place and its result comes back through result; the chain
  // stays constant only if every inner operand folded as well.
  if (!computeNode(operand, false, context, result))
    return nullptr;
  constant = constant && operand.folded;
  return result;
}

// Stores a computed number; an integer result that came from a division by zero fails.
bool storeNumber(SmallConf &target, double value, bool real, bool zeroDivision,
                 const Expression &at)
{
  // A real result is stored even after a division by zero, so a real division by zero yields the
  // double's infinity or NaN; only an integer result refuses it.
  if (real)
  {
    target.SetDouble(value);
    return true;
  }
  if (zeroDivision)
    return fail(kDivisionByZero, {.file = at.file.c_str(), .line = at.line});
  setInteger(target, value);
  return true;
}

// The logic families: every operand must read as a number, the result is 0 or 1.
template <typename Combine>
bool logic(Expression &e, const EvalContext &context, Problem problem, Combine combine)
{
  // Every operand is computed, even once the truth is settled: there is no short-circuit, so an
  // assignment in a later operand always takes effect.
  bool constant = true;
  bool truth = false;
  for (std::size_t i = 0; i < e.operands.size(); ++i)
  {
    Expression &operand = *e.operands[i];
    SmallConf *value = operandValue(operand, context, constant);
    int number;
    if (value == nullptr)
      return false;
    // A string is refused even when its text would read as a number.
    if (typeOf(*value) == SmallConf::kString || !readInt(*value, number))
      return fail(problem, {.file = e.file.c_str(), .line = e.line});
    // The operator that combines is the one written before this operand, so a or b xor c is
    // computed as (a or b) xor c.
    truth = i == 0 ? number != 0 : combine(operand.type, truth, number != 0);
  }
  e.value.SetInt(truth ? 1 : 0);
  e.folded = constant;
  return true;
}

bool lowLogic(Expression &e, const EvalContext &context, SmallConf *&)
{
  // Xor compares truths, not bits: 3 xor 5 gives 0, since both operands are true.
  return logic(e, context, kLowLogicType,
               [](unsigned op, bool a, bool b) { return op == op::kOr ? a || b : a != b; });
}

bool highLogic(Expression &e, const EvalContext &context, SmallConf *&)
{
  // The high logic family has one combining rule, so the operator index is ignored.
  return logic(e, context, kHighLogicType, [](unsigned, bool a, bool b) { return a && b; });
}

// Both sides are resolved first; a side that resolves to nothing makes the pair fail. Each
// ordering is the negation of the opposite comparison, so at most is "not greater" and less is
// "not at least".
bool pairHolds(unsigned op, SmallConf &a, SmallConf &b)
{
  SmallConf *left = a.resolved();
  SmallConf *right = b.resolved();
  if (left == nullptr || right == nullptr)
    return false;
  switch (op)
  {
  case op::kSameValue:
    return *left == *right;
  case op::kEqual:
    return SmallConf::RecursiveCheck(*left, *right);
  case op::kNotSameValue:
    return !(*left == *right);
  case op::kNotEqual:
    return !SmallConf::RecursiveCheck(*left, *right);
  case op::kAtMost:
    return !(*left > *right);
  case op::kAtLeast:
    return !(*left < *right);
  case op::kLess:
    return !(*left >= *right);
  case op::kGreater:
    return !(*left <= *right);
  // Indexes of the test family without a name here are accepted and always hold.
  default: // ~= has no effect
    return true;
  }
}

// A chain compares each neighbouring pair and holds only if all pairs do: 1 < 3 < 2 compares (1,
// 3), which holds, then (3, 2), which fails, so the result is 0.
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
      // pairHolds is called before the && so that every pair is compared even after one fails; the
      // two Settled guards stay alive across the comparison.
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
  // Membership takes exactly one left and one right operand; a chain such as a in b in c is
  // refused.
  if (e.operands.size() != 2)
    return fail(kMembershipChained, {.file = e.file.c_str(), .line = e.line});
  bool constant = true;
  // The left operand is taken as written: an address stands for its own text.
  Expression &left = *e.operands[0];
  // When the left operand is an address it is not looked up: its own text is what is searched for,
  // and the result cannot fold.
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
  // The six operators are in, {in}, [in], out, {out}, [out] at indexes 0 to 5, so op % 3 picks the
  // search: 0 searches both ways, 1 by value alone, 2 by name alone. For example, {out} is 4, 4 %
  // 3 = 1, so it searches by value and then negates.
  const bool byValue = op % op::kOut != op::kInBrackets;
  const bool byName = op % op::kOut != op::kInBraces;
  bool in = false;
  // By name, x's text must name a child of y that is not hidden; a left side without a value never
  // matches by name.
  if (byName && x->has_value)
  {
    const SmallConf *child = y->children().find(x->value_text);
    in = child != nullptr && !hidden(*child);
  }
  // By value, y's elements are compared with x in order, stopping at the first equal one.
  for (std::size_t i = 0; byValue && !in && i < y->elements().size(); ++i)
  {
    Settled settled(*x);
    in = *x == *y->elements()[i];
  }
  // Indexes from kOut on negate the finding.
  e.value.SetInt(in != (op >= op::kOut) ? 1 : 0);
  e.folded = constant;
  return true;
}

// The integer families: every operand must hold an integer.
template <typename Combine>
bool integers(Expression &e, const EvalContext &context, Problem problem, Combine combine)
{
  // Only true integers pass: a real operand is refused even when its value is whole.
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
      return fail(problem, {.file = e.file.c_str(), .line = e.line});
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
                    // An index of this family other than bitwise or and xor leaves the left value
                    // unchanged.
                    return op == op::kBitOr ? a | b : op == op::kBitXor ? a ^ b : a;
                  });
}

bool highBinary(Expression &e, const EvalContext &context, SmallConf *&)
{
  return integers(e, context, kHighBinaryType,
                  [](unsigned, std::int32_t a, std::int32_t b) { return a & b; });
}

// The shift goes through the unsigned pattern, so bits pushed past bit 31 are dropped without
// signed overflow, and the amount is masked to five bits: 1 << 33 gives 2.
std::int32_t shiftLeft(std::int32_t a, std::int32_t b)
{
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a)
                                   << (static_cast<unsigned>(b) & 31));
}

std::int32_t shiftRight(std::int32_t a, std::int32_t b)
{
  // A negative value shifts arithmetically and keeps its sign: -8 >> 1 gives -4.
  return a >> (static_cast<unsigned>(b) & 31);
}

bool shift(Expression &e, const EvalContext &context, SmallConf *&)
{
  return integers(e, context, kShiftType,
                  [](unsigned op, std::int32_t a, std::int32_t b) {
                    return op == op::kShiftLeft    ? shiftLeft(a, b)
                           : op == op::kShiftRight ? shiftRight(a, b)
                                                   : a;
                  });
}

// The numeric families: operands read as reals, the result real when any operand is.
template <typename Combine>
bool numbers(Expression &e, const EvalContext &context, Problem problem, Combine combine)
{
  // An all-integer chain is still computed in doubles and stored at the end: 7 / 2 is 3.5, stored
  // as the integer 3, while 7.0 / 2 stays 3.5.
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
      return fail(problem, {.file = e.file.c_str(), .line = e.line});
    real = real || type == SmallConf::kReal;
    // zeroDivision accumulates over the whole chain, so an integer chain with any division by zero
    // fails, but only after every operand has been computed.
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
                   // Add and subtract sit at indexes 0 and 3; the operators at other indexes of
                   // this family leave the left value unchanged.
                   return op == op::kAdd ? a + b : op == op::kSubtract ? a - b : a;
                 });
}

double highMathStep(unsigned op, double a, double b, bool &zeroDivision)
{
  // The division is still carried out in doubles after a zero divisor is flagged; the flag matters
  // only when the chain's result is an integer.
  if ((op == op::kDivide || op == op::kModulo) && b == 0)
    zeroDivision = true;
  switch (op)
  {
  case op::kMultiply:
    return a * b;
  case op::kDivide:
    return a / b;
  case op::kModulo:
    // fmod gives the remainder the sign of the dividend: -7 % 3 gives -1.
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
  // A chain is folded from the left, like the other families: the operands 2, 3, 2 give (2^3)^2 =
  // 64. An all-integer chain truncates, so 2 to the power -1 gives 0.
  return numbers(e, context, kPowerType,
                 [](unsigned, double a, double b, bool &) { return std::pow(a, b); });
}

// Every operand must be a string; the length is checked after each part is appended, so an
// overlong result fails at the first part that exceeds the limit.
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
      return fail(kConcatenationType, {.file = e.file.c_str(), .line = e.line});
    text += part;
    if (text.size() > text::kMaxString)
      return fail(kTextTooLong,
                  {.count = text::kMaxString, .file = e.file.c_str(), .line = e.line});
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
  // A ternary needs an odd number of operands, at least three; operands at odd positions must
  // follow "?" and those at even positions ":". For a ? b : c ? d : e the conditions are a and c,
  // and e is taken when neither holds.
  if (count < 3 || count % 2 == 0)
    return fail(kIncompleteTernary, {.file = e.file.c_str(), .line = e.line});
  for (std::size_t i = 1; i < count; ++i)
    if (e.operands[i]->type != (i % 2 == 1 ? op::kThen : op::kElse))
      return fail(i % 2 == 1 ? kFirstTernaryToken : kSecondTernaryToken,
                  {.file = e.file.c_str(), .line = e.line});
  bool constant = true;
  std::size_t chosen = count - 1;
  // Conditions are read in order and the first true one picks the operand after it; later
  // conditions and the branches not chosen are never computed.
  for (std::size_t i = 0; i + 1 < count; i += 2)
  {
    SmallConf *condition = operandValue(*e.operands[i], context, constant);
    int truth;
    if (condition == nullptr)
      return false;
    if (!readInt(*condition, truth))
      return fail(kTernaryTruth, {.file = e.file.c_str(), .line = e.line});
    if (truth != 0)
    {
      chosen = i + 1;
      break;
    }
  }
  // The result is the chosen operand's own node, returned through result rather than copied into
  // e.value.
  result = operandValue(*e.operands[chosen], context, constant);
  return result != nullptr;
}

bool numeric(const SmallConf &node)
{
  // True for integers, reals and any other type that is neither a string nor kNoValue.
  const int type = typeOf(node);
  return type != SmallConf::kString && type != kNoValue;
}

bool unset(const SmallConf &node)
{
  // True for a node with neither a value nor elements whose type is at most kReal.
  return !node.has_value && node.elements().empty() && node.value_type <= SmallConf::kReal;
}

// One assignment operator: target op= source.
bool assignOne(unsigned op, SmallConf &target, SmallConf &source, const Expression &at)
{
  const char *file = at.file.c_str();
  // The operator's name is made into a string only for a report.
  const auto refuse = [&](Problem problem)
  { return fail(problem, {.name = operatorName(kAssignment, op), .file = file, .line = at.line}); };
  switch (op)
  {
  case op::kAssignValue:
  {
    // (=) copies the source node whole with plain assignment, without the checks that the other
    // three copy forms go through checkedCopy for.
    Settled settled(source);
    target = source;
    return true;
  }
  case op::kAssign:
    return checkedCopy(target, source, true, true, at.file, at.line);
  case op::kAssignChildren:
    return checkedCopy(target, source, false, true, at.file, at.line);
  case op::kAssignElements:
    return checkedCopy(target, source, true, false, at.file, at.line);
  case op::kOrAssign:
  case op::kXorAssign:
  case op::kAndAssign:
  case op::kBitOrAssign:
  case op::kBitXorAssign:
  case op::kBitAndAssign:
  case op::kShiftLeftAssign:
  case op::kShiftRightAssign:
  case op::kAddAssign:
  case op::kSubtractAssign:
  case op::kMultiplyAssign:
  case op::kDivideAssign:
  case op::kModuloAssign:
  case op::kPowerAssign:
  {
    // A compound operator refused by compound reports under its own first spelling; a real or
    // mixed result goes through storeNumber, so an integer division by zero fails here just as in
    // an expression.
    const Compound result = compound(op, target, source);
    if (result.kind == Compound::kRefused)
      return refuse(result.problem);
    if (result.kind == Compound::kInteger)
    {
      target.SetInt(result.integer);
      return true;
    }
    return storeNumber(target, result.number, result.real, result.zeroDivision, at);
  }
  case op::kConcatenateAssign:
  {
    // Both sides must be strings, and the joined length is checked before the new text is built.
    const char *a, *b;
    if (typeOf(target) != SmallConf::kString || typeOf(source) != SmallConf::kString ||
        !readText(target, a) || !readText(source, b))
      return refuse(kAssignString);
    if (std::strlen(a) + std::strlen(b) > text::kMaxString)
      return fail(kTextTooLong, {.count = text::kMaxString, .file = file, .line = at.line});
    target.SetString(std::string(a) + b);
    return true;
  }
  case op::kAppendAssign:
  {
    // The new element is requested at index size, one past the last, with creation allowed; the
    // source is copied into it whole.
    SmallConf *added = target.element(static_cast<long>(target.elements().size()), true);
    if (added == nullptr)
      return false;
    Settled settled(source);
    *added = source;
    return true;
  }
  // Assignment indexes without a name here are accepted by the reader and leave the target
  // untouched.
  default: // accepted by the reader, no effect
    return true;
  }
}

bool changes(unsigned op)
{
  // One bit per operator that changes its target; every such index is below 64, and any index of
  // 64 or more counts as having no effect.
  static constexpr std::uint64_t kEffective = []
  {
    std::uint64_t set = 0;
    for (unsigned effective :
         {op::kAssignValue,  op::kAssign,         op::kAssignChildren,    op::kAssignElements,
          op::kOrAssign,     op::kXorAssign,      op::kAndAssign,         op::kBitOrAssign,
          op::kBitXorAssign, op::kBitAndAssign,   op::kShiftLeftAssign,   op::kShiftRightAssign,
          op::kAddAssign,    op::kSubtractAssign, op::kMultiplyAssign,    op::kDivideAssign,
          op::kModuloAssign, op::kPowerAssign,    op::kConcatenateAssign, op::kAppendAssign})
      set |= std::uint64_t{1} << effective;
    return set;
  }();
  return op < 64 && (kEffective >> op & 1) != 0;
}

bool assignment(Expression &e, const EvalContext &context, SmallConf *&)
{
  const std::size_t count = e.operands.size();
  bool constant = false;
  // Assignments chain from the right: in a = b = c, c is computed once, b is assigned from it,
  // then a is assigned from b.
  SmallConf *source = operandValue(*e.operands[count - 1], context, constant);
  if (source == nullptr)
    return false;
  for (std::size_t i = count - 1; i-- > 0;)
  {
    Expression &operand = *e.operands[i];
    // Each operand but the last must be an address; when one is not, the targets to its right have
    // already been assigned.
    if (!isReference(operand))
      return fail(kNotAnLvalue, {.file = operand.file.c_str(), .line = operand.line});
    SmallConf *found = lookupOperand(operand, false, context);
    SmallConf *target = found == nullptr ? nullptr : found->resolved();
    if (target == nullptr)
      return false;
    // The operator applied to operand i is the one written after it, kept as the type of operand i
    // + 1.
    const unsigned op = e.operands[i + 1]->type;
    if (changes(op))
    {
      // The stored value must stand: an expression left in the target would replace it
      // at the next read. (A target whose expression is being computed was refused by the
      // lookup.)
      if (!assignOne(op, *target, *source->resolved(), operand))
        return false;
      target->setExpression(nullptr);
    }
    // Even an operator with no effect passes the target on as the source for the next target to
    // the left.
    source = target;
  }
  // The whole expression's value is the leftmost target's value, copied without computing it.
  e.value.NoComputeAssign(*source);
  return true;
}

} // namespace orb::config::computing
