// Expression nodes and the operator token table with its first-byte dispatch.
#include "config/eval/Expression.hpp"

#include <algorithm>
#include <array>

#include "config/eval/Evaluate.hpp"
#include "config/eval/Program.hpp"
#include "base/textread.h"

namespace orb::config
{

using enum Family;

// The deleter ExpressionPtr uses. The operands are held as ExpressionPtr too, so deleting one
// expression frees its whole operand tree.
void ExpressionDeleter::operator()(Expression *expression) const noexcept
{
  delete expression;
}

namespace
{

// Installed beside the deleter: a program that holds a node links this file, so the tree
// never meets an expression or a function without a way to compute or run it.
[[maybe_unused]] const bool kComputationInstalled = []
{
  // Runs while this file's statics are initialised, so computeValue and executeNode are installed
  // before any of its code is called. The bool only gives the assignment a place to run.
  computation = Computation{&computeValue, &executeNode};
  return true;
}();

} // namespace

// Allocates an expression with only its family set and every other field left at its default.
ExpressionPtr makeExpression(Family family)
{
  ExpressionPtr expression(new Expression);
  expression->family = family;
  return expression;
}

// Deep copy that recurses once per nesting level of operands. The remembered lookup is not among
// the copied fields, so a clone resolves its names afresh. is_reference is set explicitly after
// the value is copied.
ExpressionPtr cloneExpression(const Expression &source)
{
  ExpressionPtr copy = makeExpression(source.family);
  copy->type = source.type;
  copy->value.NoComputeAssign(source.value);
  copy->value.is_reference = source.value.is_reference;
  copy->folded = source.folded;
  copy->cast = source.cast;
  copy->label = source.label;
  copy->callee = source.callee;
  copy->file = source.file;
  copy->line = source.line;
  copy->operands.reserve(source.operands.size());
  for (const ExpressionPtr &operand : source.operands)
    copy->operands.push_back(cloneExpression(*operand));
  return copy;
}

namespace
{

// One row per operator with its spellings. ORDER Family: rows are grouped by family,
// lowest priority first; within a family the position of a row is the operator index the
// computation sees.
struct OperatorRow
{
  Family family;
  std::array<std::string_view, 5> spellings; // unused slots stay empty
};

// A row's position within its family is the operator index, and every spelling on a row shares
// that index. For example, kAssignment's "(=)" is index 0 and "=" is index 1, so inserting or
// moving a row shifts the indexes of the rows after it in that family.
constexpr OperatorRow kOperators[] = {
    {kAssignment, {"(=)", "(:=)"}},
    {kAssignment, {"=", ":="}},
    {kAssignment, {"{=}"}},
    {kAssignment, {"[=]"}},
    {kAssignment, {"||="}},
    {kAssignment, {"^^="}},
    {kAssignment, {"&&="}},
    {kAssignment, {"|="}},
    {kAssignment, {"^="}},
    {kAssignment, {"&="}},
    {kAssignment, {"!|="}},
    {kAssignment, {"!^="}},
    {kAssignment, {"!&="}},
    {kAssignment, {"<<="}},
    {kAssignment, {">>="}},
    {kAssignment, {"!<<="}},
    {kAssignment, {"!>>="}},
    {kAssignment, {"+="}},
    {kAssignment, {"{+=}"}},
    {kAssignment, {"[+=]"}},
    {kAssignment, {"-="}},
    {kAssignment, {"{-=}"}},
    {kAssignment, {"[-=]"}},
    {kAssignment, {"*="}},
    {kAssignment, {"/="}},
    {kAssignment, {"%="}},
    {kAssignment, {"!%="}},
    {kAssignment, {"**="}},
    {kAssignment, {"#="}},
    {kAssignment, {"u=", "union=", "\u222A="}},
    {kAssignment, {"{u=}", "{union=}", "{\u222A=}"}},
    {kAssignment, {"[u=]", "[union=]", "[\u222A=]"}},
    {kAssignment, {"n=", "inter=", "\u2229="}},
    {kAssignment, {"{n=}", "{inter=}", "{\u2229=}"}},
    {kAssignment, {"[n=]", "[inter=]", "[\u2229=]"}},
    {kAssignment, {"|<|="}},
    {kAssignment, {"|>|="}},
    {kAssignment, {"!|<|=", "!<|="}},
    {kAssignment, {"!|>|=", "!>|="}},

    {kTernary, {"?", "alors"}},
    {kTernary, {":", "sinon"}},

    {kLowLogic, {"||", "or", "ou"}},
    {kLowLogic, {"^^", "xor", "oux"}},

    {kHighLogic, {"&&", "and", "et"}},

    {kTest, {"(==)", "(vaut)"}},
    {kTest, {"==", "vaut"}},
    {kTest, {"(!=)", "(<>)"}},
    {kTest, {"!=", "<>"}},
    {kTest, {"<="}},
    {kTest, {">="}},
    {kTest, {"<"}},
    {kTest, {">"}},
    {kTest, {"~="}},

    {kMembership, {"in", "\u2208", "e", "dans"}},
    {kMembership, {"{in}", "{\u2208}", "{e}", "{dans}"}},
    {kMembership, {"[in]", "[\u2208]", "[e]", "[dans]"}},
    {kMembership, {"out", "dehors", "!e", "\u2209", "!\u2208"}},
    {kMembership, {"{out}", "{dehors}", "{!e}", "{\u2209}", "{!\u2208}"}},
    {kMembership, {"[out]", "[dehors]", "[!e]", "[\u2209]", "[!\u2208]"}},

    {kLowBinary, {"|"}},
    {kLowBinary, {"^"}},
    {kLowBinary, {"!|"}},
    {kLowBinary, {"!^"}},

    {kHighBinary, {"&"}},
    {kHighBinary, {"!&"}},

    {kShift, {"<<"}},
    {kShift, {">>"}},
    {kShift, {"!<<"}},
    {kShift, {"!>>"}},

    {kLowMath, {"+"}},
    {kLowMath, {"{+}", "+#"}},
    {kLowMath, {"[+]"}},
    {kLowMath, {"-"}},
    {kLowMath, {"{-}", "-#"}},
    {kLowMath, {"[-]"}},

    {kHighMath, {"*"}},
    {kHighMath, {"/"}},
    {kHighMath, {"*#"}},
    {kHighMath, {"/#"}},
    {kHighMath, {"%"}},
    {kHighMath, {"!%"}},
    {kHighMath, {"%#"}},

    {kPower, {"**"}},

    {kConcatenation, {"#"}},
    {kConcatenation, {"|<|"}},
    {kConcatenation, {"|>|"}},
    {kConcatenation, {"!|<|", "!<|"}},
    {kConcatenation, {"!|>|", "!>|"}},
    {kConcatenation, {"u", "union", "\u222A"}},
    {kConcatenation, {"{u}", "{union}", "{\u222A}"}},
    {kConcatenation, {"[u]", "[union]", "[\u222A]"}},
    {kConcatenation, {"n", "inter", "\u2229"}},
    {kConcatenation, {"{n}", "{inter}", "{\u2229}"}},
    {kConcatenation, {"[n]", "[inter]", "[\u2229]"}},
    {kConcatenation, {"o", "\u2218"}},
};

// Starting from kAssignment, each row's family must equal the previous row's or be higher() of it.
// The last row must belong to the family of index kFamilyCount - 1. Dispatch relies on this when
// it computes indexes as offsets from a family's first row.
constexpr bool rowsGroupedByFamily()
{
  Family family = kAssignment;
  for (const OperatorRow &row : kOperators)
  {
    if (row.family < family || row.family > higher(family))
      return false;
    family = row.family;
  }
  return familyIndex(family) == kFamilyCount - 1;
}
static_assert(rowsGroupedByFamily(), "operator rows must follow the order of Family");

// Whether the operator of that index in its family is first spelt so.
constexpr bool spelt(Family family, unsigned index, std::string_view text)
{
  for (const OperatorRow &row : kOperators)
    if (row.family == family && index-- == 0)
      return row.spellings[0] == text;
  return false;
}
// These asserts tie each op:: constant to its row at compile time. Rows without a constant here,
// such as "!|=", are not checked.
static_assert(spelt(kAssignment, op::kAssignValue, "(=)") && spelt(kAssignment, op::kAssign, "=") &&
                  spelt(kAssignment, op::kAssignChildren, "{=}") &&
                  spelt(kAssignment, op::kAssignElements, "[=]") &&
                  spelt(kAssignment, op::kOrAssign, "||=") &&
                  spelt(kAssignment, op::kXorAssign, "^^=") &&
                  spelt(kAssignment, op::kAndAssign, "&&=") &&
                  spelt(kAssignment, op::kBitOrAssign, "|=") &&
                  spelt(kAssignment, op::kBitXorAssign, "^=") &&
                  spelt(kAssignment, op::kBitAndAssign, "&=") &&
                  spelt(kAssignment, op::kShiftLeftAssign, "<<=") &&
                  spelt(kAssignment, op::kShiftRightAssign, ">>=") &&
                  spelt(kAssignment, op::kAddAssign, "+=") &&
                  spelt(kAssignment, op::kSubtractAssign, "-=") &&
                  spelt(kAssignment, op::kMultiplyAssign, "*=") &&
                  spelt(kAssignment, op::kDivideAssign, "/=") &&
                  spelt(kAssignment, op::kModuloAssign, "%=") &&
                  spelt(kAssignment, op::kPowerAssign, "**=") &&
                  spelt(kAssignment, op::kConcatenateAssign, "#=") &&
                  spelt(kAssignment, op::kAppendAssign, "|<|="),
              "assignment operator names must follow kOperators");
static_assert(spelt(kTernary, op::kThen, "?") && spelt(kTernary, op::kElse, ":") &&
                  spelt(kLowLogic, op::kOr, "||") && spelt(kLowLogic, op::kXor, "^^"),
              "ternary and logic operator names must follow kOperators");
static_assert(spelt(kTest, op::kSameValue, "(==)") && spelt(kTest, op::kEqual, "==") &&
                  spelt(kTest, op::kNotSameValue, "(!=)") && spelt(kTest, op::kNotEqual, "!=") &&
                  spelt(kTest, op::kAtMost, "<=") && spelt(kTest, op::kAtLeast, ">=") &&
                  spelt(kTest, op::kLess, "<") && spelt(kTest, op::kGreater, ">"),
              "test operator names must follow kOperators");
// The braces and brackets variants are found by adding kInBraces or kInBrackets to the base index.
// For this to work, the three out rows must follow the three in rows in the same order.
static_assert(spelt(kMembership, op::kIn, "in") && spelt(kMembership, op::kInBraces, "{in}") &&
                  spelt(kMembership, op::kInBrackets, "[in]") &&
                  spelt(kMembership, op::kOut, "out") &&
                  spelt(kMembership, op::kOut + op::kInBraces, "{out}") &&
                  spelt(kMembership, op::kOut + op::kInBrackets, "[out]"),
              "membership operator names must follow kOperators");
static_assert(spelt(kLowBinary, op::kBitOr, "|") && spelt(kLowBinary, op::kBitXor, "^") &&
                  spelt(kShift, op::kShiftLeft, "<<") && spelt(kShift, op::kShiftRight, ">>") &&
                  spelt(kLowMath, op::kAdd, "+") && spelt(kLowMath, op::kSubtract, "-") &&
                  spelt(kHighMath, op::kMultiply, "*") && spelt(kHighMath, op::kDivide, "/") &&
                  spelt(kHighMath, op::kModulo, "%"),
              "arithmetic operator names must follow kOperators");

struct Token
{
  // Each spelling becomes its own Token, but all the spellings of a row carry the same family and
  // index.
  std::string_view text;
  Family family;
  unsigned index;
  bool word; // ends with a letter: must not run into a name
};

// Tokens grouped by first byte, longest first, table order among equals, so that the
// first token that matches is the one the grammar wants.
struct Dispatch
{
  std::array<std::vector<Token>, 256> byFirst;

  // These record where each family's rows start and how many there are. operatorCount and
  // operatorSpellings read them.
  std::array<std::size_t, kFamilyCount> firstRow{};
  std::array<std::size_t, kFamilyCount> rowCount{};

  Dispatch()
  {
    for (std::size_t row = 0; row < std::size(kOperators); ++row)
    {
      const Family family = kOperators[row].family;
      // The first row seen of a family records where that family starts. This is correct only
      // because rows are grouped by family.
      if (rowCount[familyIndex(family)]++ == 0)
        firstRow[familyIndex(family)] = row;
      const unsigned index = static_cast<unsigned>(row - firstRow[familyIndex(family)]);
      for (std::string_view text : kOperators[row].spellings)
      {
        // Stops at the first empty slot, so a row's spellings must fill its slots from the front.
        if (text.empty())
          break;
        // The word flag is set when the last byte is a name character, as for "or" or "dans". It
        // is not set for "(vaut)", whose last byte is ')'.
        const bool word = text::isNameChar(static_cast<unsigned char>(text.back()));
        byFirst[static_cast<unsigned char>(text[0])].push_back({text, family, index, word});
      }
    }
    // The sort is stable, so longer spellings come first and equal lengths keep table order. Under
    // '<', this puts "<<=" before "<<" and "<", so "<<=" is never read as "<<" followed by "=".
    for (std::vector<Token> &tokens : byFirst)
      std::stable_sort(tokens.begin(), tokens.end(),
                       [](const Token &a, const Token &b)
                       { return a.text.size() > b.text.size(); });
  }
};

const Dispatch &dispatch()
{
  // Built once, on the first call. C++ makes the initialisation of this local static happen once
  // even if several threads call at the same time.
  static const Dispatch table;
  return table;
}

} // namespace

// Returns an empty match when pos is at or past the end, or when no token fits. Tokens of a family
// lower than minFamily are skipped, and the first remaining token that prefixes the rest of the
// code wins. Longest-first ordering means this is the longest match.
OperatorMatch matchOperator(std::string_view code, std::size_t pos, Family minFamily)
{
  if (pos >= code.size())
    return {};
  const std::string_view rest = code.substr(pos);
  for (const Token &token : dispatch().byFirst[static_cast<unsigned char>(rest[0])])
  {
    if (token.family < minFamily || !rest.starts_with(token.text))
      continue;
    // A word token directly followed by a name character is part of a longer name. For example,
    // "or" at the start of "order" is rejected because of the 'd' after it.
    if (token.word && token.text.size() < rest.size() &&
        text::isNameChar(static_cast<unsigned char>(rest[token.text.size()])))
      continue;
    return {token.family, token.index, token.text.size()};
  }
  return {};
}

std::size_t operatorCount(Family family)
{
  // Returns 0 for a family outside the table. The count is of rows, not of spellings.
  if (family < kAssignment || familyIndex(family) >= kFamilyCount)
    return 0;
  return dispatch().rowCount[familyIndex(family)];
}

std::vector<std::string_view> operatorSpellings(Family family, unsigned index)
{
  // An index past the family's rows gives an empty list. Otherwise the row is firstRow plus index;
  // for example, kLowLogic index 0 gives "||", "or" and "ou".
  if (index >= operatorCount(family))
    return {};
  std::vector<std::string_view> spellings;
  for (std::string_view text :
       kOperators[dispatch().firstRow[familyIndex(family)] + index].spellings)
    if (!text.empty())
      spellings.push_back(text);
  return spellings;
}

std::string_view operatorName(Family family, unsigned index)
{
  const std::vector<std::string_view> spellings = operatorSpellings(family, index);
  // The views point into the constexpr table, so they stay valid after the temporary vector is
  // destroyed. An empty view means there is no such operator.
  return spellings.empty() ? std::string_view() : spellings.front();
}

} // namespace orb::config
