// Copies of nodes and subtrees, their comparisons, and the address of a node.
#include "config/tree/SmallConf.hpp"

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "config/tree/ProcessState.hpp"
#include "config/tree/TextBlock.hpp"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config
{

// --- copies -----------------------------------------------------------------------------

SmallConf &SmallConf::Assign(SmallConf &source, SmallConf *root, SmallConf *local, SmallConf *outer,
                             SmallConf *parameters)
{
  // Assigning a node to itself changes nothing.
  if (&source == this)
    return *this;
  // When the source has no resolved node, kRaw + 1 matches no case and the target is left as it
  // was.
  switch (source.resolved() ? source.resolved()->value_type : kRaw + 1)
  {
  case kInteger:
  {
    int value;
    // The value is read with the given contexts, so it may be computed. A failed read leaves the
    // target unchanged.
    if (source.GetInt(value, root, local, outer, parameters))
      SetInt(value);
    break;
  }
  case kReal:
  {
    double value;
    if (source.GetDouble(value, root, local, outer, parameters))
      SetDouble(value);
    break;
  }
  case kString:
  case kRaw:
  {
    const char *text;
    if (source.GetString(text, root, local, outer, parameters))
      SetString(text, source.resolved()->value_type == kRaw);
    break;
  }
  default:
    break;
  }
  return *this;
}

SmallConf &SmallConf::operator=(const SmallConf &source)
{
  // Assign takes a non-const source, so the const is cast away, and it is called without any
  // contexts.
  return Assign(const_cast<SmallConf &>(source));
}

SmallConf &SmallConf::NoComputeAssign(const SmallConf &source)
{
  if (&source == this)
    return *this;
  has_value = source.has_value;
  // A source without a value copies only that flag: the target's old type and text stay in place.
  if (!has_value)
    return *this;
  value_type = source.value_type;
  value_text = source.value_text;
  // The cached real is taken only for integers and reals or when the source has one. Otherwise the
  // flag is cleared, so the copy never keeps a stale cache from its old value.
  if (source.value_type <= kReal || source.real_cached)
  {
    real_cache = source.real_cache;
    real_cached = source.real_cached;
  }
  else
  {
    real_cached = false;
  }
  writeBindings();
  return *this;
}

namespace
{

bool copyTree(SmallConf &target, SmallConf &source, bool with_children, bool with_elements,
              unsigned depth)
{
  // Past kMaxDepth levels the copy stops with kBadAddress, which also bounds a cycle in the tree.
  if (depth > kMaxDepth)
  {
    errno = kBadAddress;
    return false;
  }
  target.NoComputeAssign(source);
  if (with_children)
  {
    // One pass over the children: removing them one by one costs a pass each.
    for (SmallConf *node : target.children().detachIf(
             [](const SmallConf &child) { return child.name.empty() || child.name[0] != '.'; }))
      delete node;
    for (SmallConf *node : source.children())
    {
      // Children whose names begin with '.' are never copied, and the target's own such children
      // were kept above.
      if (!node->name.empty() && node->name[0] == '.')
        continue;
      SmallConf *copy = target.child(node->name, true);
      // A failure returns at once, so the target may be left partly copied.
      if (copy == nullptr || !copyTree(*copy, *node, true, with_elements, depth + 1))
        return false;
    }
  }
  if (with_elements)
  {
    // Elements are removed from the last one back.
    while (!target.elements().empty())
      target.Remove(static_cast<unsigned>(target.elements().size() - 1));
    for (std::size_t i = 0; i < source.elements().size(); ++i)
    {
      SmallConf *node = source.elements()[i];
      if (!node->name.empty() && node->name[0] == '.')
        continue;
      // Each copy goes to the same index it had in the source.
      SmallConf *copy = target.element(static_cast<long>(i), true);
      if (copy == nullptr || !copyTree(*copy, *node, with_children, true, depth + 1))
        return false;
    }
  }
  return true;
}

} // namespace

bool SmallConf::RecursiveAssign(SmallConf &target, SmallConf &source, bool with_children,
                                bool with_elements)
{
  // Copying a node onto itself succeeds without touching it.
  if (&target == &source)
    return true;
  // Copying a node into its own subtree would never end, and copying a subtree over its
  // ancestor would delete the source while it is read.
  if (target.isAncestorOf(source) || source.isAncestorOf(target))
  {
    errno = kBadAddress;
    return false;
  }
  return copyTree(target, source, with_children, with_elements, 0);
}

namespace
{

// The check is one-sided: every field of a needs a match by name in b, and every element of a
// needs one at the same index, but b may hold more.
bool checkTree(SmallConf &a, SmallConf &b, unsigned depth)
{
  if (depth > kMaxDepth)
  {
    errno = kBadAddress;
    return false;
  }
  // This uses == on the values, which is false when they do not compare. Two nodes that have no
  // resolved value therefore fail.
  if (!(a == b))
    return false;
  for (SmallConf *node : a.fields())
  {
    SmallConf *other = b.children().find(node->name);
    if (other == nullptr || !checkTree(*node, *other, depth + 1))
      return false;
  }
  if (a.elements().size() > b.elements().size())
    return false;
  for (std::size_t i = 0; i < a.elements().size(); ++i)
    if (!checkTree(*a.elements()[i], *b.elements()[i], depth + 1))
      return false;
  return true;
}

// -1, 0 or 1, or 2 when the values do not compare (other types, unreadable values, words).
int compareValues(const SmallConf &left, const SmallConf &right)
{
  SmallConf *a = const_cast<SmallConf &>(left).resolved();
  SmallConf *b = const_cast<SmallConf &>(right).resolved();
  if (a == nullptr || b == nullptr || a->value_type != b->value_type)
    return 2;
  switch (a->value_type)
  {
  case SmallConf::kInteger:
  {
    int x, y;
    if (!a->GetInt(x) || !b->GetInt(y))
      return 2;
    // This gives the sign of the difference without overflow: 3 against 5 gives 0 - 1 = -1.
    return (x > y) - (x < y);
  }
  case SmallConf::kReal:
  {
    double x, y;
    // A NaN does not compare, so a NaN node equals nothing, not even itself.
    if (!a->GetDouble(x) || !b->GetDouble(y) || std::isnan(x) || std::isnan(y))
      return 2;
    return (x > y) - (x < y);
  }
  case SmallConf::kString:
  {
    const char *x, *y;
    if (!a->GetString(x) || !b->GetString(y))
      return 2;
    int order = std::strcmp(x, y);
    // strcmp may return any magnitude, so it is brought down to -1, 0 or 1.
    return (order > 0) - (order < 0);
  }
  default:
    return 2;
  }
}

bool differentTypes(const SmallConf &left, const SmallConf &right)
{
  const SmallConf *a = left.resolved();
  const SmallConf *b = right.resolved();
  // The answer is true only when both sides resolve.
  return a != nullptr && b != nullptr && a->value_type != b->value_type;
}

} // namespace

bool SmallConf::RecursiveCheck(SmallConf &a, SmallConf &b)
{
  return checkTree(a, b, 0);
}

bool SmallConf::operator==(const SmallConf &other) const
{
  return compareValues(*this, other) == 0;
}
bool SmallConf::operator!=(const SmallConf &other) const
{
  if (differentTypes(*this, other))
    return true;
  int order = compareValues(*this, other);
  // For values of one type that do not compare, only raw ones count as unequal. Two unreadable
  // ints are thus neither == nor !=.
  return order == -1 || order == 1 || (order == 2 && resolved() && resolved()->value_type == kRaw);
}
bool SmallConf::operator<(const SmallConf &other) const
{
  // Like the other orderings, this is false whenever compareValues gives 2.
  return compareValues(*this, other) == -1;
}
bool SmallConf::operator<=(const SmallConf &other) const
{
  int order = compareValues(*this, other);
  return order == -1 || order == 0;
}
bool SmallConf::operator>(const SmallConf &other) const
{
  return compareValues(*this, other) == 1;
}
bool SmallConf::operator>=(const SmallConf &other) const
{
  int order = compareValues(*this, other);
  return order == 1 || order == 0;
}

// --- addresses --------------------------------------------------------------------------

std::string SmallConf::address() const
{
  // Parts are gathered from the node up, then joined from the root down; an element's part
  // is its index.
  std::vector<const SmallConf *> up;
  // The root has no parent and adds no part, so its own address is empty.
  for (const SmallConf *node = this; node->parent != nullptr; node = node->parent)
    up.push_back(node);
  std::string text;
  for (auto node = up.rbegin(); node != up.rend(); ++node)
  {
    if ((*node)->named)
    {
      // Names are joined with dots and have none in front.
      if (!text.empty())
        text += '.';
      text += (*node)->name;
      continue;
    }
    const auto &siblings = (*node)->parent->elements();
    auto it = std::find(siblings.begin(), siblings.end(), *node);
    // The index is found by searching the siblings and is added without a dot. An element 2 of
    // list that holds x gives list, then list[2], then list[2].x.
    text += "[" + std::to_string(it - siblings.begin()) + "]";
  }
  return text;
}

} // namespace orb::config
