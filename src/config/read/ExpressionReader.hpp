// The expression grammar of Rivode values, on the shared cursor: the Rivode reader reads its
// values with it, the other readers and the program reader the expressions they allow.
#pragma once

#include <cstddef>
#include <string_view>

#include "config/eval/Expression.hpp"
#include "config/read/Cursor.hpp"
#include "config/tree/SmallConf.hpp"
#include "base/textread.h"

namespace orb::config
{

// The cursor and what the expression grammar keeps between its levels.
struct ExpressionCursor : Cursor
{
  ExpressionCursor(std::string_view code, const char *file, std::size_t pos = 0)
      : Cursor(code, readingFile(file), pos)
  {
  }

  // Data values hold no assignments: expressions start at the ternary level.
  Family minFamily = Family::kTernary;
  // The operator found after the last operand, kept for the levels above it.
  std::size_t opFrom = std::string_view::npos;
  std::size_t opAt = 0;
  OperatorMatch op;
};

// One expression at the cursor, from its minFamily on, into node: a constant becomes its
// value, anything else its expression. Fails with nothing when no operand starts there.
void readExpression(ExpressionCursor &r, SmallConf &node, SyntaxError nothing);

// One expression at pos, from family on (kTernary in data), into node: a constant becomes
// its value, anything else its expression. kAbsent when nothing readable is there; kError
// after a syntax report.
text::Read readExpressionInto(std::string_view code, std::size_t &pos, SmallConf &node, Family family,
                              const char *file);

// Forgets the value a node was written with (text, caches, reference mark); its expression,
// elements and children stay.
void dropValue(SmallConf &node);

} // namespace orb::config
