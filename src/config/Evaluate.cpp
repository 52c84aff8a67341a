// Expression computation: operand lookup, the guard against references that loop, and the
// per-family computations. Only the lone address is computed so far; every other family
// and call fails with ENOSYS and a report, never with a value.
#include "config/Evaluate.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <string>
#include <unordered_set>
#include <vector>

#include "config/Paths.hpp"
#include "config/ProcessState.hpp"
#include "config/Report.hpp"
#include "config/TextBlock.hpp"

namespace orb::config
{

namespace
{

// Nodes whose expression is being computed, innermost last: meeting one again means the
// references loop (x = y with y = x).
std::vector<const SmallConf *> &inProgress()
{
  return processState().computing;
}

// Whether recomputing node would replace one of the nodes being computed: node itself (the
// references loop), or one of its descendants, which the copy into node would delete.
bool replacesInProgress(const SmallConf &node)
{
  for (const SmallConf *busy : inProgress())
    if (busy == &node || node.isAncestorOf(*busy))
      return true;
  return false;
}

class ComputeGuard
{
 public:
  explicit ComputeGuard(const SmallConf &node)
  {
    looping = inProgress().size() >= kMaxDepth || replacesInProgress(node);
    if (!looping)
      inProgress().push_back(&node);
  }
  ~ComputeGuard()
  {
    if (!looping)
      inProgress().pop_back();
  }
  ComputeGuard(const ComputeGuard &) = delete;
  ComputeGuard &operator=(const ComputeGuard &) = delete;
  bool loops() const { return looping; }

 private:
  bool looping = false;
};

const char *contextName(const SmallConf *node)
{
  return node == nullptr ? "" : node->name.c_str();
}

bool undefined(const Expression &operand, const EvalContext &context)
{
  errno = kBadAddress;
  ORB_REPORT(false, kLabelsResourceSyntax,
             "Undefined variable or unresolvable address %s from context %s on line %s:%u",
             operand.value.value_text.c_str(), contextName(context.outer), operand.file.c_str(),
             operand.line);
  return false;
}

bool unsupported(Expression &expression, bool, const EvalContext &)
{
  const bool call = expression.family == kCall;
  const std::string_view name =
      call ? std::string_view(expression.value.value_text)
           : operatorName(expression.family,
                          expression.operands.size() > 1 ? expression.operands[1]->type : 0);
  errno = ENOSYS;
  ORB_REPORT(false, kLabelsResourceSyntax, "%s '%.*s' cannot be computed on line %s:%u",
             call ? "Call" : "Operator", static_cast<int>(name.size()), name.data(),
             expression.file.c_str(), expression.line);
  return false;
}

using FamilyCompute = bool (*)(Expression &, bool, const EvalContext &);

// Indexed by family, kCall last; each leaves its result in the expression's value.
constexpr std::array<FamilyCompute, kFamilyCount + 1> kCompute = {
    unsupported, unsupported, unsupported, unsupported, unsupported, unsupported, unsupported,
    unsupported, unsupported, unsupported, unsupported, unsupported, unsupported, unsupported,
};

// A value copied by a reference may hold at most this many nodes: references to references
// of big values would otherwise multiply the tree at each level, and every read pays the
// copy again.
constexpr std::size_t kMaxCopiedNodes = 4096;

// Elements that are also named children (named scope elements): a copy makes them once,
// as elements, and names them in the copy.
std::unordered_set<const SmallConf *> namedElements(const SmallConf &node)
{
  std::unordered_set<const SmallConf *> named;
  for (const SmallConf *element : node.elements)
    if (element->named)
      named.insert(element);
  return named;
}

std::size_t countNodes(const SmallConf &node, std::size_t limit)
{
  std::size_t count = 1;
  const std::unordered_set<const SmallConf *> named = namedElements(node);
  for (const SmallConf *child : node.children)
    if (count <= limit && !named.contains(child))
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

// Deep copy of value, children and elements; the system's own annotations (names beginning
// with ".") are neither copied nor replaced. The caller checked that neither node holds the
// other and that the source is small enough.
bool copyTree(SmallConf &target, const SmallConf &source)
{
  target.NoComputeAssign(source);
  std::vector<std::string> replaced;
  for (const SmallConf *child : target.children)
    if (!hidden(*child))
      replaced.push_back(child->name);
  for (const std::string &name : replaced)
    target.Remove(name);
  while (!target.elements.empty())
    target.Remove(static_cast<unsigned>(target.elements.size() - 1));
  const std::unordered_set<const SmallConf *> named = namedElements(source);
  for (const SmallConf *child : source.children)
  {
    if (hidden(*child) || named.contains(child))
      continue;
    SmallConf *copy = target.child(child->name, true);
    if (copy == nullptr || !copyTree(*copy, *child))
      return false;
  }
  for (const SmallConf *element : source.elements)
  {
    if (hidden(*element))
      continue;
    SmallConf *copy = target.element(static_cast<long>(target.elements.size()), true);
    if (copy == nullptr || !copyTree(*copy, *element))
      return false;
    if (element->named && !target.Access(element->name))
      target.NameElement(copy, element->name);
  }
  return true;
}

// Makes a node ready to be read as an operand: its text block joined, its own expression
// computed in its own place.
bool prepare(SmallConf &node)
{
  EvalContext own{node.root(), node.parent, node.parent, nullptr};
  if (node.text_block && replacesInProgress(node))
  {
    errno = kBadAddress;
    ORB_REPORT(false, kLabelsResourceSyntax, "The value of %s refers back to itself",
               node.name.c_str());
    return false;
  }
  if (node.text_block && !resolveTextBlock(node, own))
    return false;
  return !node.expression || computeExpression(node, false, own);
}

} // namespace

SmallConf *lookupOperand(Expression &operand, bool precompute, const EvalContext &context)
{
  if (operand.family != kLeaf || !operand.value.is_reference)
    return &operand.value;
  std::array<SmallConf *, 4> list{};
  std::size_t count = 0;
  for (SmallConf *candidate : {context.local, context.parameters, context.outer, context.root})
    if (candidate != nullptr &&
        std::find(list.begin(), list.begin() + count, candidate) == list.begin() + count)
      list[count++] = candidate;
  SmallConf *found = nullptr;
  if (count > 0)
  {
    CreateModeScope off(false);
    found = resolvePath(operand.value.value_text, std::span(list.data(), count));
  }
  if (found == nullptr)
  {
    if (precompute)
      return &operand.value;
    undefined(operand, context);
    return nullptr;
  }
  return prepare(*found) ? found : nullptr;
}

bool computeExpression(SmallConf &node, bool precompute, const EvalContext &context)
{
  Expression *expression = node.expression.get();
  if (expression == nullptr)
    return node.has_value;
  if (expression->folded)
    return true;
  ComputeGuard guard(node);
  if (guard.loops())
  {
    errno = kBadAddress;
    ORB_REPORT(false, kLabelsResourceSyntax, "The value of %s refers back to itself on line %s:%u",
               node.name.c_str(), expression->file.c_str(), expression->line);
    return false;
  }
  CreateModeScope on(true);
  SmallConf *result = &expression->value;
  if (expression->family == kLeaf)
  {
    result = lookupOperand(*expression, precompute, context);
    if (result == &expression->value)
      return true; // precomputing, and the address names nothing yet: nothing to store
  }
  else if (!kCompute[static_cast<std::size_t>(expression->family)](*expression, precompute,
                                                                   context))
  {
    result = nullptr;
  }
  if (result == nullptr)
    return false;
  if (countNodes(*result, kMaxCopiedNodes) > kMaxCopiedNodes)
  {
    errno = kDuplicationFailed;
    ORB_REPORT(false, kLabelsResourceSyntax,
               "The value of %s is too big to copy (more than %zu nodes) on line %s:%u",
               node.name.c_str(), kMaxCopiedNodes, expression->file.c_str(), expression->line);
    return false;
  }
  if (&node == result)
    return true;
  if (node.isAncestorOf(*result) || result->isAncestorOf(node) || !copyTree(node, *result))
  {
    errno = kBadAddress;
    ORB_REPORT(false, kLabelsResourceSyntax,
               "Cannot copy %s into %s, one holds the other, on line %s:%u",
               expression->value.value_text.c_str(), node.name.c_str(), expression->file.c_str(),
               expression->line);
    return false;
  }
  return true;
}

bool computeValue(SmallConf &node, const EvalContext &context)
{
  return computeExpression(node, false, context);
}

} // namespace orb::config
