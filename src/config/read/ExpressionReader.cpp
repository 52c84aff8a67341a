// The expression grammar of Rivode values, by operator priority: each level reads the
// chain of its operators above operands of the next level up. The other readers and the
// program reader read their expressions with it.
#include "config/read/ExpressionReader.hpp"

#include <cerrno>
#include <utility>

#include "config/read/FormatValues.hpp"
#include "config/read/Lexer.hpp"
#include "config/tree/ProcessState.hpp"

namespace orb::config
{

using enum Family;
using enum Cast;

namespace
{

using enum SyntaxError;
using text::kAbsent;
using text::kDone;
using text::kError;
using Reader = ExpressionCursor;

ExpressionPtr expression(Reader &r, Family family, SmallConf &constant);
ExpressionPtr climb(Reader &r, Family family, ExpressionPtr first, SmallConf &constant);
ExpressionPtr operand(Reader &r, SmallConf &constant);
ExpressionPtr call(Reader &r, ExpressionPtr callee);

// ---- expressions --------------------------------------------------------------------------

void storeExpression(SmallConf &node, ExpressionPtr expression)
{
  if (expression)
    dropValue(node);
  node.setExpression(std::move(expression));
}

// Whether an operand can begin here (the grammar's last resort, an address, needs a name, a
// mark, a bracket or a path prefix).
bool operandStarts(const Reader &r)
{
  if (r.atEnd())
    return false;
  const unsigned char c = static_cast<unsigned char>(r.peek());
  return text::isNameChar(c) ||
         std::string_view("(+-\"@#[").find(static_cast<char>(c)) != std::string_view::npos;
}

ExpressionPtr newNode(Reader &r, Family family)
{
  ExpressionPtr expression = makeExpression(family);
  expression->file = r.file();
  expression->line = r.line();
  return expression;
}

// The operator after the operand just read, skipping separators; cached for the levels that
// ask again at the same place. A word operator followed by "=" is the name of the next field
// instead ("n = 3" after a value).
const OperatorMatch &nextOperator(Reader &r)
{
  if (r.opFrom != r.pos)
  {
    r.opFrom = r.pos;
    r.opAt = r.pos;
    text::skipSeparators(r.code, r.opAt);
    r.op = matchOperator(r.code, r.opAt, r.minFamily);
    if (r.op.family != kLeaf &&
        text::isNameChar(static_cast<unsigned char>(r.code[r.opAt + r.op.length - 1])))
    {
      std::size_t p = r.opAt + r.op.length;
      text::skipSeparators(r.code, p);
      if (p < r.code.size() && r.code[p] == '=' && !(p + 1 < r.code.size() && r.code[p + 1] == '='))
        r.op = OperatorMatch{};
    }
  }
  return r.op;
}

// expression -> operand {operator operand}, grouped by priority: a chain holds the operands
// joined by operators of one family; tighter families nest inside it. A lone constant lands
// in constant and no tree is made. Every value read starts here: kept inline, the call
// would cost more than its two steps.
inline ExpressionPtr expression(Reader &r, Family family, SmallConf &constant)
{
  ExpressionPtr first = operand(r, constant);
  return climb(r, family, std::move(first), constant);
}

// Extends first with the operators of families from family on.
ExpressionPtr climb(Reader &r, Family family, ExpressionPtr first, SmallConf &constant)
{
  for (Family found; (found = nextOperator(r).family) >= family;)
  {
    ExpressionPtr chain = newNode(r, found);
    if (!first)
    {
      first = newNode(r, kLeaf);
      moveValue(constant, first->value);
    }
    chain->operands.push_back(std::move(first));
    while (nextOperator(r).family == found)
    {
      const unsigned index = r.op.index;
      r.pos = r.opAt + r.op.length;
      r.skip();
      ExpressionPtr leaf = newNode(r, kLeaf);
      ExpressionPtr next = operand(r, leaf->value);
      if (nextOperator(r).family > found)
        next = climb(r, higher(found), std::move(next), leaf->value);
      if (!next)
        next = std::move(leaf);
      next->type = index;
      chain->operands.push_back(std::move(next));
    }
    first = std::move(chain);
  }
  return first;
}

// An address spelled as one of the words that only separate parts of a statement.
void refuseKeyword(Reader &r, std::string_view address, unsigned where)
{
  for (std::string_view keyword : {"then", "else", "in", "out"})
  {
    std::size_t p = 0;
    if (address.size() == keyword.size() && text::readTextCase(address, p, keyword))
      r.failAt(kKeywordAsValue, where, {.token = address});
  }
}

// operand -> "(" expression ")" | value | address ["(" arguments ")"]
ExpressionPtr operand(Reader &r, SmallConf &constant)
{
  Nesting nesting(r);
  if (r.eat('('))
  {
    r.skip();
    if (!operandStarts(r))
      r.fail(kValueExpected);
    ExpressionPtr inner = expression(r, r.minFamily, constant);
    r.skip();
    r.expect(')', kParenthesisMissing);
    return inner;
  }
  const text::Read value = readValue(r.code, r.pos, constant);
  if (value == kError)
    r.fail(kBadString);
  if (value == kDone)
  {
    constant.setExpression(nullptr);
    return nullptr;
  }
  const unsigned where = r.line();
  const std::string_view address = readAddress(r.code, r.pos);
  if (address.empty())
    r.failAt(kValueExpected, where);
  refuseKeyword(r, address, where);
  std::size_t p = r.pos;
  text::skipInline(r.code, p);
  ExpressionPtr leaf = newNode(r, kLeaf);
  leaf->value.SetString(address, true);
  leaf->value.is_reference = true;
  // "(" opens the arguments, unless it begins an operator such as "(==)".
  if (p < r.code.size() && r.code[p] == '(' &&
      matchOperator(r.code, p, r.minFamily).family == kLeaf)
  {
    r.pos = p + 1;
    return call(r, std::move(leaf));
  }
  return leaf;
}

// argument -> [name "="] expression
ExpressionPtr argument(Reader &r)
{
  ExpressionPtr argument = newNode(r, kLeaf);
  std::size_t q = r.pos;
  std::string_view label;
  if (text::readField(r.code, q, label))
  {
    text::skipSeparators(r.code, q);
    if (q < r.code.size() && r.code[q] == '=' && !(q + 1 < r.code.size() && r.code[q + 1] == '='))
    {
      r.pos = q + 1;
      r.skip();
    }
    else
    {
      label = {};
    }
  }
  if (!operandStarts(r))
    r.fail(kValueExpected);
  ExpressionPtr value = expression(r, r.minFamily, argument->value);
  if (value)
    argument = std::move(value);
  argument->label.assign(label);
  return argument;
}

// call -> address "(" [argument {"," argument}] ")"; a cast takes exactly one argument
ExpressionPtr call(Reader &r, ExpressionPtr callee)
{
  ExpressionPtr node = newNode(r, kCall);
  const std::string_view name = callee->value.value_text;
  for (auto [word, cast] : {std::pair{"integer", kIntCast}, std::pair{"int", kIntCast},
                            std::pair{"real", kRealCast}, std::pair{"string", kStringCast}})
  {
    std::size_t p = 0;
    if (name.size() == std::string_view(word).size() && text::readTextCase(name, p, word))
      node->cast = cast;
  }
  node->value.NoComputeAssign(callee->value);
  node->value.is_reference = true;
  r.skip();
  while (!r.at(')'))
  {
    node->operands.push_back(argument(r));
    r.skip();
    if (!r.eat(','))
      break;
    r.skip();
  }
  if (!r.eat(')') || (node->cast != kNoCast && node->operands.size() != 1))
    r.fail(kCallNotClosed);
  return node;
}

} // namespace

void dropValue(SmallConf &node)
{
  node.value_text.clear();
  node.has_value = false;
  node.real_cached = false;
  node.is_reference = false;
}

void readExpression(ExpressionCursor &r, SmallConf &node, SyntaxError nothing)
{
  if (!operandStarts(r))
    r.fail(nothing);
  storeExpression(node, expression(r, r.minFamily, node));
}

text::Read readExpressionInto(std::string_view code, std::size_t &pos, SmallConf &node, Family family,
                              const char *name)
{
  Reader r(code, name, pos);
  bool found = false;
  const bool ok = guardedRead(
      [&]
      {
        r.skip();
        if (!operandStarts(r))
          return;
        r.minFamily = family;
        storeExpression(node, expression(r, family, node));
        found = true;
      },
      nullptr);
  if (!ok)
    return kError;
  if (found)
    pos = r.pos;
  return found ? kDone : kAbsent;
}

} // namespace orb::config
