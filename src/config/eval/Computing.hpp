// What the files of the expression computation share: the problems they report, the guard
// against values computed from themselves, value reads, and the computation of each
// operator family, which Evaluate.cpp dispatches to by family.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/eval/Evaluate.hpp"
#include "config/eval/Expression.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::config::computing
{

// ORDER: kMessages in Evaluate.cpp.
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

// What the report of a problem names; its text in kMessages says which of these it shows.
struct ProblemDetail
{
  std::string_view name = {};  // {name}: a node, variable, function, cast or operator
  std::string_view other = {}; // {other}: a context, a second node, a parameter
  std::size_t count = 0;       // {count}: a bound, an expected number, a parameter's place
  std::size_t given = 0;       // {given}: a number given
  std::string_view file = {};  // {file}
  unsigned line = 0;           // {line}
};

// Writes the report of a problem and sets its errno; always false.
bool fail(Problem problem, const ProblemDetail &detail);
const char *contextName(const SmallConf *node);

inline std::vector<const SmallConf *> &inProgress()
{
  return processState().computing;
}

// Whether recomputing node would replace one of the nodes being computed: node itself (the
// references loop), or one of its descendants, which the copy into node would delete.
bool replacesInProgress(const SmallConf &node);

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

constexpr int kNoValue = SmallConf::kRaw + 1;

// What a statement answers, on the walker (Program.cpp) and in the compiled form.
enum StepCode : int
{
  kFailed = 0,
  kReturned = 1,
  kBroken = 2,
  kContinued = 3,
  kGoOn = 4,
};

// What a loop makes of its body's answer: whether it stops there, and its own answer (a
// Break ends the loop alone).
inline int loopCode(int code, bool &stop)
{
  stop = code == kFailed || code == kReturned || code == kBroken;
  return code == kBroken ? kGoOn : code;
}

// --- values (Evaluate.cpp)
int typeOf(const SmallConf &node);
bool readInt(SmallConf &node, int &out);
bool readReal(SmallConf &node, double &out);
bool readText(SmallConf &node, const char *&out);
bool isReference(const Expression &operand);
void setInteger(SmallConf &node, double value);
bool hidden(const SmallConf &node);
bool checkedCopy(SmallConf &target, SmallConf &source, bool children, bool elements,
                 const std::string &file, unsigned line);
bool prepare(SmallConf &node);
// Whether an address is one name, which the contexts' named children alone resolve.
bool plainName(std::string_view address);
// Whether a copy of count nodes stays within the bounds on copies; spends them from the
// computation's allowance when it does.
bool copyAllowed(std::size_t count, const char *name, const std::string &file, unsigned line);
SmallConf *find(std::string_view address, const EvalContext &context, RememberedLookup &memory);
bool computeNode(Expression &expression, bool precompute, const EvalContext &context,
                 SmallConf *&result);

// --- operator families (Operators.cpp)
SmallConf *operandValue(Expression &operand, const EvalContext &context, bool &constant);
bool lowLogic(Expression &e, const EvalContext &context, SmallConf *&);
bool highLogic(Expression &e, const EvalContext &context, SmallConf *&);
bool test(Expression &e, const EvalContext &context, SmallConf *&);
bool membership(Expression &e, const EvalContext &context, SmallConf *&);
bool lowBinary(Expression &e, const EvalContext &context, SmallConf *&);
bool highBinary(Expression &e, const EvalContext &context, SmallConf *&);
bool shift(Expression &e, const EvalContext &context, SmallConf *&);
bool lowMath(Expression &e, const EvalContext &context, SmallConf *&);
bool highMath(Expression &e, const EvalContext &context, SmallConf *&);
bool power(Expression &e, const EvalContext &context, SmallConf *&);
bool concatenation(Expression &e, const EvalContext &context, SmallConf *&);
bool ternary(Expression &e, const EvalContext &context, SmallConf *&result);
double highMathStep(unsigned op, double a, double b, bool &zeroDivision);
std::int32_t shiftLeft(std::int32_t a, std::int32_t b);
std::int32_t shiftRight(std::int32_t a, std::int32_t b);
bool numeric(const SmallConf &node);
// A declared number that holds no value yet counts as 0 in a compound assignment.
bool unset(const SmallConf &node);
inline bool realTyped(const SmallConf &node)
{
  return node.value_type == SmallConf::kReal;
}
bool changes(unsigned op);

// What the arithmetic of a compound assignment gives: a problem to report, an integer, or a
// number to store as the operands' types ask.
struct Compound
{
  enum Kind
  {
    kRefused,
    kInteger,
    kNumber,
  };
  Kind kind = kRefused;
  Problem problem = kAssignNumeric;
  int integer = 0;
  double number = 0;
  bool real = false;
  bool zeroDivision = false;
};

// The arithmetic of the compound assignments from ||= to &&=, |= to >>= and += to **=, shared
// by the walker, on nodes, and the compiled form, on its own values: each value type has its
// unset, numeric, typeOf, readInt, readReal and realTyped. Inlined into each caller, where
// the operator is often known.
template <typename Target, typename Source>
[[gnu::always_inline]] inline Compound compound(unsigned op, Target &target, Source &source)
{
  switch (op)
  {
  case op::kOrAssign:
  case op::kXorAssign:
  case op::kAndAssign:
  {
    int a = 0, b;
    if (!(unset(target) || (numeric(target) && readInt(target, a))) || !numeric(source) ||
        !readInt(source, b))
      return {.kind = Compound::kRefused, .problem = kAssignNumeric};
    const bool truth = op == op::kOrAssign    ? (a != 0 || b != 0)
                       : op == op::kXorAssign ? ((a != 0) != (b != 0))
                                              : (a != 0 && b != 0);
    return {.kind = Compound::kInteger, .integer = truth ? 1 : 0};
  }
  case op::kBitOrAssign:
  case op::kBitXorAssign:
  case op::kBitAndAssign:
  case op::kShiftLeftAssign:
  case op::kShiftRightAssign:
  {
    int a = 0, b;
    if (!(unset(target) || (typeOf(target) == SmallConf::kInteger && readInt(target, a))) ||
        typeOf(source) != SmallConf::kInteger || !readInt(source, b))
      return {.kind = Compound::kRefused, .problem = kAssignInteger};
    return {.kind = Compound::kInteger,
            .integer = op == op::kBitOrAssign       ? a | b
                       : op == op::kBitXorAssign    ? a ^ b
                       : op == op::kBitAndAssign    ? a & b
                       : op == op::kShiftLeftAssign ? shiftLeft(a, b)
                                                    : shiftRight(a, b)};
  }
  default: // += -= *= /= %= **=
  {
    double a = 0, b;
    if (!(unset(target) || (numeric(target) && readReal(target, a))) || !numeric(source) ||
        !readReal(source, b))
      return {.kind = Compound::kRefused, .problem = kAssignNumeric};
    Compound result{.kind = Compound::kNumber};
    result.real = realTyped(target) || typeOf(source) == SmallConf::kReal;
    result.number = op == op::kAddAssign        ? a + b
                    : op == op::kSubtractAssign ? a - b
                    : op == op::kMultiplyAssign ? a * b
                    : op == op::kDivideAssign ? highMathStep(op::kDivide, a, b, result.zeroDivision)
                    : op == op::kModuloAssign ? highMathStep(op::kModulo, a, b, result.zeroDivision)
                                              : std::pow(a, b);
    return result;
  }
  }
}
bool assignment(Expression &e, const EvalContext &context, SmallConf *&);

// --- casts, built-ins and calls (Calls.cpp)
bool call(Expression &e, const EvalContext &context, SmallConf *&);
// The call of function (found, counted and its step spent by the caller) when it does not run
// compiled: arguments bound to a parameter node, then the function run on the walker; the
// call's value and the function node receive the function's.
bool callOnWalker(Expression &e, SmallConf &function, const EvalContext &context);
// Whether a call of that name is a built-in function (any case).
bool builtinNamed(std::string_view name);

} // namespace orb::config::computing
