// The expression tree a Rivode value may hold, and the table of operator tokens the reader
// matches. The tree keeps each chain of one priority level as one node, so that the
// computation of a level walks its operands in written order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/eval/Compiled.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::config
{

// Operator families, lowest priority first. ORDER: kOperatorFamilies in Expression.cpp.
enum class Family : std::int8_t
{
  kLeaf = -1,
  kAssignment = 0,
  kTernary,
  kLowLogic,
  kHighLogic,
  kTest,
  kMembership,
  kLowBinary,
  kHighBinary,
  kShift,
  kLowMath,
  kHighMath,
  kPower,
  kConcatenation,
  kCall, // a cast, a built-in or a call of a function node
};
inline constexpr int kFamilyCount = 13; // the operator families, kCall excluded

// A family's place in the tables indexed by family (kLeaf excluded).
constexpr std::size_t familyIndex(Family family)
{
  return static_cast<std::size_t>(family);
}
// The family of next priority up.
constexpr Family higher(Family family)
{
  return static_cast<Family>(static_cast<int>(family) + 1);
}

// Operators by their index within their family, as Expression::type holds them; the
// operators the computation tells apart have a name here. ORDER: kOperators in
// Expression.cpp, which checks each name against its row's spelling.
namespace op
{
enum Assignment : unsigned
{
  kAssignValue = 0, // (=)
  kAssign = 1,
  kAssignChildren = 2, // {=}
  kAssignElements = 3, // [=]
  kOrAssign = 4,
  kXorAssign = 5,
  kAndAssign = 6,
  kBitOrAssign = 7,
  kBitXorAssign = 8,
  kBitAndAssign = 9,
  kShiftLeftAssign = 13,
  kShiftRightAssign = 14,
  kAddAssign = 17,
  kSubtractAssign = 20,
  kMultiplyAssign = 23,
  kDivideAssign = 24,
  kModuloAssign = 25,
  kPowerAssign = 27,
  kConcatenateAssign = 28,
  kAppendAssign = 35, // |<|=
};
enum Ternary : unsigned
{
  kThen = 0,
  kElse = 1,
};
enum LowLogic : unsigned
{
  kOr = 0,
  kXor = 1,
};
enum Test : unsigned
{
  kSameValue = 0, // (==)
  kEqual = 1,
  kNotSameValue = 2, // (!=)
  kNotEqual = 3,
  kAtMost = 4,
  kAtLeast = 5,
  kLess = 6,
  kGreater = 7,
};
// "in" then "out", each by value and by name, by value alone ({in}) and by name alone
// ([in]).
enum Membership : unsigned
{
  kIn = 0,
  kInBraces = 1,
  kInBrackets = 2,
  kOut = 3,
};
enum LowBinary : unsigned
{
  kBitOr = 0,
  kBitXor = 1,
};
enum Shift : unsigned
{
  kShiftLeft = 0,
  kShiftRight = 1,
};
enum LowMath : unsigned
{
  kAdd = 0,
  kSubtract = 3,
};
enum HighMath : unsigned
{
  kMultiply = 0,
  kDivide = 1,
  kModulo = 4,
};
} // namespace op

enum class Cast : std::uint8_t
{
  kNoCast = 0,
  kIntCast = 1,
  kRealCast = 2,
  kStringCast = 3
};

// What the last lookup of a plain name found. It stands while the lookup's context is made
// of the same nodes and no node's named children have changed (ProcessState::scopeChanges): a name
// without dots, indexes or indirections is found by those alone.
struct RememberedLookup
{
  EvalContext context;
  std::uint64_t scopeChanges = 0;
  SmallConf *found = nullptr;
};

struct Expression
{
  Family family = Family::kLeaf;
  // For an operand that follows an operator: the index of that operator within its
  // family (see operatorName); 0 for the first operand of a chain.
  unsigned type = 0;
  // A leaf's constant, or its address (a raw word with is_reference set); a call's
  // function address; an inner node's last result.
  SmallConf value;
  std::vector<ExpressionPtr> operands;
  bool folded = false;
  Cast cast = Cast::kNoCast;
  // Name given to a call argument written "name = value"; empty otherwise.
  std::string label;
  // A call's function address, kept apart once the call's value holds its first result.
  std::string callee;
  // The node this leaf's address, or this call's function address, found last.
  RememberedLookup lookup;
  std::string file;
  unsigned line = 0;
  // A node's whole expression: its compiled form, null when it does not compile; tried
  // once it is known whether it does. A copy of the expression compiles on its own.
  CompiledExpressionPtr compiled;
  bool compileTried = false;
};

ExpressionPtr makeExpression(Family family);
// Deep copy of the whole tree, values included.
ExpressionPtr cloneExpression(const Expression &expression);

// The operator token table, built once; every spelling of an operator shares its index.
struct OperatorMatch
{
  Family family = Family::kLeaf;
  unsigned index = 0;
  std::size_t length = 0;
};
// The longest operator token at pos among the families from minFamily on (a token earlier
// in the table wins a tie). Spellings ending with a letter match only as whole words.
// family is Family::kLeaf when none matches.
OperatorMatch matchOperator(std::string_view code, std::size_t pos, Family minFamily);
// The first spelling of an operator, for reports and writers; "" for an unknown one.
std::string_view operatorName(Family family, unsigned index);
// Number of operators of a family, and the spellings of one operator.
std::size_t operatorCount(Family family);
std::vector<std::string_view> operatorSpellings(Family family, unsigned index);

} // namespace orb::config
