// Expression computation: its reports, operand lookup, the guards against references that
// loop and recursion without end, value copies, and the dispatch to the computation of each
// operator family (Operators.cpp) and of casts, built-ins and calls (Calls.cpp).
#include "config/eval/Evaluate.hpp"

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

#include "config/eval/Compiled.hpp"
#include "config/eval/Computing.hpp"
#include "config/eval/Program.hpp"
#include "config/tree/Paths.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/Report.hpp"
#include "config/tree/TextBlock.hpp"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config
{

using enum Family;

namespace computing
{

// ---- reports ------------------------------------------------------------------------------

struct Message
{
  int error;
  const char *labels;
  const char *text;
};

// ORDER Problem. Placeholders: {name}, {other}, {count}, {given}, {file}, {line} (see
// ProblemDetail).
constexpr Message kMessages[] = {
    {kBadAddress, kLabelsResourceSyntax,
     "Undefined variable or unresolvable address {name} from context {other} on line "
     "{file}:{line}"},
    {kBadAddress, kLabelsSyntax,
     "Undefined variable or unresolvable address {name} from context '{other}' on line "
     "{file}:{line}"},
    {kBadAddress, kLabelsSyntax,
     "Undefined node {name} from context {other} on line {file}:{line}"},
    {kBadAddress, kLabelsSyntax,
     "Undefined function {name} from context {other} on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax,
     "The value of {name} refers back to itself on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax,
     "The value of {name} is computed from a chain of more than {count} values on line "
     "{file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax,
     "Cannot copy {name} into {other}, one holds the other, on line {file}:{line}"},
    {kDuplicationFailed, kLabelsResourceSyntax,
     "The value of {name} is too big to copy (more than {count} nodes) on line {file}:{line}"},
    {kDuplicationFailed, kLabelsResourceSyntax,
     "The values copied by one computation exceed {count} nodes on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax,
     "Computations are nested too deep (more than {count} levels) on line {file}:{line}"},
    {kBadAddress, kLabelsSyntax,
     "Calls are nested too deep (more than {count} calls) on line {file}:{line}"},
    {ECANCELED, kLabelsSyntax,
     "The computation ran out of its {count} steps on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '||' and '^^' cannot use string as operand on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '&&' cannot use string as operand on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '|' and '^' can only be used on integer on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '&' can only be used on integer on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '<<' and '>>' can only be used on integer on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '+' and '-' cannot use string as operand on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '*', '/' and '%' cannot use string as operand on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '**' cannot use string as operand on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Operator '#' can only be used on string perand on line {file}:{line}"},
    {EDOM, kLabelsResourceSyntax, "Integer division by zero on line {file}:{line}"},
    {E2BIG, kLabelsResourceSyntax,
     "A text longer than {count} bytes cannot be made on line {file}:{line}"},
    {kSyntaxError, kLabelsSyntax,
     "Operator 'in' and 'out' cannot be chained on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax, "Incomplete ternary on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax, "First ternary token must be '?' on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax, "Second ternary token must be ':' on line {file}:{line}"},
    {kTypeMismatch, kLabelsResourceSyntax,
     "Cannot evaluate the truthness of the main ternary operand on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax,
     "A variable was expected as lvalue for assignation on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax,
     "Operator '{name}' expect numeric types on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax,
     "Operator '{name}' expect integer types on line {file}:{line}"},
    {kBadAddress, kLabelsResourceSyntax,
     "Operator '{name}' expect string types on line {file}:{line}"},
    {kTypeMismatch, kLabelsSyntax,
     "Cast '{name}' cannot read the value of {other} on line {file}:{line}"},
    {kSyntaxError, kLabelsSyntax,
     "Builtin function {name} only takes one parameter on line {file}:{line}"},
    {kSyntaxError, kLabelsSyntax, "Node {name} is not a function on line {file}:{line}"},
    {kSyntaxError, kLabelsSyntax, "Sequence {name} cannot be run on line {file}:{line}"},
    {kSyntaxError, kLabelsSyntax,
     "Too many parameters for function or expression {name}, {count} was expected,{given} given, "
     "on line {line}"},
    {kSyntaxError, kLabelsSyntax,
     "Unknown parameter {name} sent to function {other} on line {line}"},
    {kSyntaxError, kLabelsSyntax,
     "Missing parameters for function {name}, parameter {count} ({other}) on line {line}"},
};
static_assert(std::size(kMessages) == kMissingParameter + 1, "one message per problem");

// The text of a message with its placeholders filled in, cut as a report line of 1023
// bytes is.
std::string problemText(std::string_view text, const ProblemDetail &detail)
{
  constexpr std::size_t kMaxText = 1023;
  std::string out;
  while (!text.empty() && out.size() < kMaxText)
  {
    const std::size_t open = text.find('{');
    out.append(text.substr(0, open));
    if (open == std::string_view::npos)
      break;
    const std::size_t close = text.find('}', open);
    const std::string_view key = text.substr(open + 1, close - open - 1);
    text.remove_prefix(close + 1);
    if (key == "name")
      out.append(detail.name);
    else if (key == "other")
      out.append(detail.other);
    else if (key == "file")
      out.append(detail.file);
    else if (key == "count")
      out.append(std::to_string(detail.count));
    else if (key == "given")
      out.append(std::to_string(detail.given));
    else
      out.append(std::to_string(detail.line));
  }
  if (out.size() > kMaxText)
    out.resize(kMaxText);
  return out;
}

bool fail(Problem problem, const ProblemDetail &detail)
{
  const Message &message = kMessages[problem];
  if (reportWanted(false, message.labels))
  {
    const std::string text = problemText(message.text, detail);
    errno = message.error;
    ORB_REPORT(false, message.labels, "%s", text.c_str());
  }
  errno = message.error;
  return false;
}

const char *contextName(const SmallConf *node)
{
  return node == nullptr ? "" : node->name.c_str();
}

// ---- process-wide computation state -------------------------------------------------------

// Whether recomputing node would replace one of the nodes being computed: node itself (the
// references loop), or one of its descendants, which the copy into node would delete.
bool replacesInProgress(const SmallConf &node)
{
  for (const SmallConf *busyNode : inProgress())
    if (busyNode == &node || node.isAncestorOf(*busyNode))
      return true;
  return false;
}

// ---- values -------------------------------------------------------------------------------

// The type of the value a node reads as: its own, or that of its only element.
int typeOf(const SmallConf &node)
{
  const SmallConf *current = node.resolved();
  for (unsigned depth = 0; current != nullptr && depth < kMaxDepth; ++depth)
  {
    if (current->has_value)
      return current->value_type;
    if (current->elements().size() != 1)
      return kNoValue;
    current = current->elements()[0]->resolved();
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

// Whether a node holds neither children nor elements.
bool childless(const SmallConf &node)
{
  return node.children().empty() && node.elements().empty();
}

std::size_t countNodes(const SmallConf &node, std::size_t limit)
{
  std::size_t count = 1;
  if (childless(node))
    return count;
  for (const SmallConf *child : node.fields())
    if (count <= limit)
      count += countNodes(*child, limit - count);
  for (const SmallConf *element : node.elements())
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
    for (SmallConf *child : target.children())
      if (!hidden(*child))
        replaced.push_back(child);
    for (SmallConf *child : replaced)
      bury(*child);
  }
  if (elements)
    while (!target.elements().empty())
      bury(*target.elements().back());
  if (source.children().empty() && source.elements().empty())
    return true;
  // Named elements are made once, as elements, and named in the copy.
  if (children)
    for (const SmallConf *child :
         elements ? source.fields()
                  : std::vector<SmallConf *>(source.children().begin(), source.children().end()))
    {
      if (hidden(*child))
        continue;
      SmallConf *copy = target.child(child->name, true);
      if (copy == nullptr || !copyTree(*copy, *child, true, true))
        return false;
    }
  if (elements)
    for (const SmallConf *element : source.elements())
    {
      if (hidden(*element))
        continue;
      SmallConf *copy = target.element(static_cast<long>(target.elements().size()), true);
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
    return fail(kCopyTooBig,
                {.name = name, .count = kMaxCopiedNodes, .file = file.c_str(), .line = line});
  if (count == 1)
    return true;
  std::size_t &copied = processState().copiedNodes;
  if (count > kMaxCopiedPerComputation - copied)
    return fail(kCopiesTooMany,
                {.count = kMaxCopiedPerComputation, .file = file.c_str(), .line = line});
  copied += count;
  return true;
}

bool checkedCopy(SmallConf &target, SmallConf &source, bool children, bool elements,
                 const std::string &file, unsigned line)
{
  if (&target == &source)
    return true;
  if (target.isAncestorOf(source) || source.isAncestorOf(target))
    return fail(kCopyHoldsOther, {.name = source.name.c_str(),
                                  .other = target.name.c_str(),
                                  .file = file.c_str(),
                                  .line = line});
  if (!copyAllowed(children || elements ? countNodes(source, kMaxCopiedNodes) : 1,
                   source.name.c_str(), file, line))
    return false;
  if (!copyTree(target, source, children, elements))
    return fail(kCopyHoldsOther, {.name = source.name.c_str(),
                                  .other = target.name.c_str(),
                                  .file = file.c_str(),
                                  .line = line});
  return true;
}

// Makes a node ready to be read as an operand: its text block joined, its own expression
// computed in its own place. The expression stays in the node, so a value that refers to
// it follows its later changes; only bunny_configuration_resolve freezes values.
bool prepare(SmallConf &node)
{
  if (!node.text_block && !node.expression())
    return true;
  EvalContext own{node.root(), node.parent, node.parent, nullptr};
  if (node.text_block && replacesInProgress(node))
    return fail(kRefersToItself, {.name = node.name.c_str(), .file = "", .line = 0u});
  if (node.text_block && !resolveTextBlock(node, own))
    return false;
  return !node.expression() || computeExpression(node, false, own);
}

// The contexts of a lookup in their order, each once.
std::size_t contextList(const EvalContext &context, std::array<SmallConf *, 4> &list)
{
  std::size_t count = 0;
  for (SmallConf *candidate : {context.local, context.parameters, context.outer, context.root})
  {
    bool seen = candidate == nullptr;
    for (std::size_t i = 0; i < count && !seen; ++i)
      seen = list[i] == candidate;
    if (!seen)
      list[count++] = candidate;
  }
  return count;
}

// Whether an address is one name, which the contexts' named children alone resolve ("_"
// names a parent instead).
bool plainName(std::string_view address)
{
  return !address.empty() && address.size() <= kMaxNameLength && address != "_" &&
         std::all_of(address.begin(), address.end(),
                     [](char c) { return text::isNameChar(static_cast<unsigned char>(c)); });
}

// The node an address names in the contexts, create mode off; null when none. A plain name
// found is remembered, so that a loop reading the same variable looks it up once.
SmallConf *find(std::string_view address, const EvalContext &context, RememberedLookup &memory)
{
  const std::uint64_t changes = processState().scopeChanges;
  if (memory.found != nullptr && memory.scopeChanges == changes &&
      memory.context.root == context.root && memory.context.local == context.local &&
      memory.context.outer == context.outer && memory.context.parameters == context.parameters)
    return memory.found;
  std::array<SmallConf *, 4> list{};
  const std::size_t count = contextList(context, list);
  if (count == 0)
    return nullptr;
  CreateModeScope off(false);
  SmallConf *found = resolvePath(address, std::span(list.data(), count));
  if (found != nullptr && plainName(address))
    memory = {context, changes, found};
  return found;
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

} // namespace computing

using namespace computing;

void EvalLevel::startOutermost()
{
  ProcessState &state = processState();
  state.copiedNodes = 0;
  state.loadedFiles = 0;
  state.loadedBytes = 0;
}

void EvalLevel::endOutermost()
{
  // Deleting a node may bury none: its own children go with it.
  std::vector<SmallConf *> dead = std::exchange(processState().buried, {});
  for (SmallConf *node : dead)
    delete node;
}

bool EvalLevel::tooDeep(const std::string &file, unsigned line) const
{
  return over && !fail(kTooDeep, {.count = kMaxEvalDepth, .file = file.c_str(), .line = line});
}

void bury(SmallConf &node)
{
  SmallConf *parent = node.parent;
  if (parent != nullptr)
  {
    if (node.named && parent->children().find(node.name) == &node)
      parent->children().detach(node.name);
    auto siblings = parent->elements();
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
  while (!node.elements().empty())
    bury(*node.elements().back());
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

bool spendBudgetedStep(const std::string &file, unsigned line)
{
  ProcessState &state = processState();
  if (state.budget == 0)
    return fail(kBudgetSpent, {.count = state.budgetGiven, .file = file.c_str(), .line = line});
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
  SmallConf *found = find(operand.value.value_text, context, operand.lookup);
  if (found == nullptr)
  {
    if (precompute)
      return &operand.value;
    fail(kUndefinedVariable, {.name = operand.value.value_text.c_str(),
                              .other = contextName(context.outer),
                              .file = operand.file.c_str(),
                              .line = operand.line});
    return nullptr;
  }
  SmallConf *target = found->resolved();
  return target != nullptr && prepare(*target) ? found : nullptr;
}

bool computeExpression(SmallConf &node, bool precompute, const EvalContext &context)
{
  Expression *expression = node.expression();
  if (expression == nullptr)
    return node.has_value;
  if (expression->folded)
    return true;
  InProgress guard(node);
  if (guard.loops())
    return fail(
        kRefersToItself,
        {.name = node.name.c_str(), .file = expression->file.c_str(), .line = expression->line});
  if (guard.chainTooLong())
    return fail(kChainTooLong, {.name = node.name.c_str(),
                                .count = kMaxDepth,
                                .file = expression->file.c_str(),
                                .line = expression->line});
  EvalLevel level;
  if (level.tooDeep(expression->file, expression->line) ||
      !spendStep(expression->file, expression->line))
    return false;
  CreateModeScope on(true);
  SmallConf *result = nullptr;
  const CompiledRun compiled =
      precompute ? CompiledRun::kWalker : computeCompiled(node, *expression, context);
  if (compiled == CompiledRun::kFailed)
    return false;
  if (compiled == CompiledRun::kDone)
  {
    result = &expression->value;
  }
  else if (expression->family == kLeaf)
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
  // The expression's own holder of a value, outside any tree, copied into a node with nothing
  // below either: the checked copy comes down to the value.
  if (result == &expression->value && childless(*result) && childless(node))
  {
    node.NoComputeAssign(*result);
    return true;
  }
  if (!copyAllowed(countNodes(*result, kMaxCopiedNodes), node.name.c_str(), expression->file,
                   expression->line))
    return false;
  if (node.isAncestorOf(*result) || result->isAncestorOf(node) ||
      !copyTree(node, *result, true, true))
    return fail(kCopyHoldsOther, {.name = expression->value.value_text.c_str(),
                                  .other = node.name.c_str(),
                                  .file = expression->file.c_str(),
                                  .line = expression->line});
  return true;
}

bool computeValue(SmallConf &node, const EvalContext &context)
{
  return computeExpression(node, false, context);
}

} // namespace orb::config
