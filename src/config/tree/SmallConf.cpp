// The tree node: process-wide statics, the children index, the node pool, life and death,
// links, children and elements.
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
#include <stdexcept>
#include <utility>
#include <sys/mman.h>

#include "config/tree/ProcessState.hpp"
#include "config/tree/TextBlock.hpp"
#include "base/log.h"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config
{

Computation computation;
void resetProcessState()
{
  ProcessState &state = processState();
  // Nodes outlive a reset, and so do the lookups they remember: the count goes on.
  const std::uint64_t scopeChanges = state.scopeChanges;
  state = ProcessState{};
  state.scopeChanges = scopeChanges;
  state.fileRead.assign(1, "");
  state.filePath.assign(1, "");
  bunny_set_log_descriptor(-1);
  bunny_set_error_descriptor(-1);
  bunny_set_log_mode(false);
  bunny_set_log_filter(nullptr);
}

// --- Children ---------------------------------------------------------------------------

namespace
{

struct ByName
{
  bool operator()(const SmallConf *node, std::string_view name) const { return node->name < name; }
  bool operator()(const SmallConf *a, const SmallConf *b) const { return a->name < b->name; }
};

std::size_t hashOf(std::string_view name)
{
  return std::hash<std::string_view>()(name);
}

} // namespace

// --- NodeLists -------------------------------------------------------------------------

NodeLists::~NodeLists()
{
  children().clear();
  elements().clear();
  if ((word & kRecord) != 0)
    delete record();
}

bool NodeLists::replace(Which which, void *raw)
{
  const Which other = which == kChildren ? kElements : kChildren;
  const std::uintptr_t tag = word & kTagMask;
  if (tag == kRecord)
  {
    record()->blocks[which] = raw;
    if (raw == nullptr)
      dropEmptyRecord();
    return true;
  }
  if (word == 0 || tag == which)
  {
    word = raw == nullptr ? 0 : reinterpret_cast<std::uintptr_t>(raw) | which;
    return true;
  }
  // The other list is there and this one was not, so raw is a first block.
  Record *made = new (std::nothrow) Record;
  if (made == nullptr)
    return false;
  made->blocks[which] = raw;
  made->blocks[other] = reinterpret_cast<void *>(word & ~kTagMask);
  word = reinterpret_cast<std::uintptr_t>(made) | kRecord;
  return true;
}

RareParts &NodeLists::rareParts()
{
  if (RareParts *rare = this->rare())
    return *rare;
  Record *made = new Record;
  if (word != 0)
    made->blocks[word & kTagMask] = reinterpret_cast<void *>(word & ~kTagMask);
  word = reinterpret_cast<std::uintptr_t>(made) | kRecord;
  return made->rare;
}

void NodeLists::dropEmptyRecord()
{
  if ((word & kRecord) == 0)
    return;
  Record *held = record();
  const RareParts &rare = held->rare;
  if (rare.expression || rare.sequence || rare.function || rare.bindings ||
      rare.link != nullptr)
    return;
  void *const *blocks = held->blocks;
  if (blocks[kChildren] != nullptr && blocks[kElements] != nullptr)
    return;
  if (blocks[kChildren] != nullptr)
    word = reinterpret_cast<std::uintptr_t>(blocks[kChildren]) | kChildren;
  else if (blocks[kElements] != nullptr)
    word = reinterpret_cast<std::uintptr_t>(blocks[kElements]) | kElements;
  else
    word = 0;
  delete held;
}

// --- Children ---------------------------------------------------------------------------

void Children::sort() const
{
  const ChildArray nodes = lists->children();
  if (!nodes.flag())
    return;
  std::stable_sort(nodes.begin(), nodes.end(), ByName());
  nodes.setFlag(false);
}

void Children::index(ChildTable &table, SmallConf *child)
{
  std::size_t mask = table.size() - 1;
  std::size_t slot = hashOf(child->name) & mask;
  while (table[slot] != nullptr)
    slot = (slot + 1) & mask;
  table[slot] = child;
}

void Children::reindex(ChildArray nodes)
{
  ChildTable *table = nodes.tail();
  if (nodes.size() <= kLinear)
  {
    if (table != nullptr)
      *table = ChildTable();
    return;
  }
  std::size_t size = 4 * kLinear;
  while (size < 2 * nodes.size())
    size *= 2;
  table->assign(size, nullptr);
  for (SmallConf *child : nodes)
    index(*table, child);
}

SmallConf *Children::findIn(ChildArray nodes, std::string_view name)
{
  if (const ChildTable *table = nodes.tail(); table != nullptr && !table->empty())
  {
    std::size_t mask = table->size() - 1;
    for (std::size_t slot = hashOf(name) & mask; (*table)[slot] != nullptr;
         slot = (slot + 1) & mask)
      if ((*table)[slot]->name == name)
        return (*table)[slot];
    return nullptr;
  }
  if (nodes.flag())
  {
    for (SmallConf *child : nodes)
      if (child->name == name)
        return child;
    return nullptr;
  }
  SmallConf *const *it = std::lower_bound(nodes.begin(), nodes.end(), name, ByName());
  return it != nodes.end() && (*it)->name == name ? *it : nullptr;
}

void Children::insertInto(NodeLists &lists, SmallConf *child)
{
  ++processState().scopeChanges;
  ChildArray nodes = lists.children();
  const void *was = nodes.raw();
  if (nodes.size() > 0 && !nodes.flag() && child->name < nodes.end()[-1]->name)
    nodes.setFlag(true);
  nodes.push_back(child);
  lists.keep(nodes, was);
  if (nodes.size() <= kLinear)
    return;
  ChildTable &table = *nodes.tail();
  if (table.empty() || 2 * nodes.size() > table.size())
    reindex(nodes);
  else
    index(table, child);
}

std::size_t Children::detach(std::string_view name)
{
  ChildArray nodes = lists->children();
  const std::size_t before = nodes.size();
  nodes.truncate(std::remove_if(nodes.begin(), nodes.end(),
                                [&](const SmallConf *child) { return child->name == name; }) -
                 nodes.begin());
  const std::size_t count = before - nodes.size();
  if (count > 0)
  {
    ++processState().scopeChanges;
    reindex(nodes);
  }
  return count;
}

std::vector<SmallConf *> Children::detachIf(bool (*doomed)(const SmallConf &child))
{
  ChildArray nodes = lists->children();
  std::vector<SmallConf *> gone;
  nodes.truncate(std::remove_if(nodes.begin(), nodes.end(),
                                [&](SmallConf *child)
                                {
                                  if (!doomed(*child))
                                    return false;
                                  gone.push_back(child);
                                  return true;
                                }) -
                 nodes.begin());
  if (!gone.empty())
  {
    ++processState().scopeChanges;
    reindex(nodes);
  }
  return gone;
}

std::vector<SmallConf *> Children::release()
{
  ChildArray nodes = lists->children();
  const void *was = nodes.raw();
  if (nodes.size() > 0)
    ++processState().scopeChanges;
  std::vector<SmallConf *> all(nodes.begin(), nodes.end());
  nodes.clear();
  lists->keep(nodes, was);
  return all;
}

// --- Elements ---------------------------------------------------------------------------

SmallConf *Elements::at(std::size_t index) const
{
  if (index >= size())
    throw std::out_of_range("element index");
  return begin()[index];
}

void Elements::erase(const_iterator position)
{
  ElementArray nodes = lists->elements();
  SmallConf **slot = nodes.begin() + (position - nodes.begin());
  std::copy(slot + 1, nodes.end(), slot);
  nodes.truncate(nodes.size() - 1);
}

void Elements::swap(std::vector<SmallConf *> &other)
{
  std::vector<SmallConf *> mine(begin(), end());
  clear();
  if (!other.empty())
  {
    ElementArray nodes = lists->elements();
    const void *was = nodes.raw();
    nodes.reserve(other.size());
    for (SmallConf *node : other)
      nodes.push_back(node);
    lists->keep(nodes, was);
  }
  other = std::move(mine);
}

// --- node pool ------------------------------------------------------------------------

namespace
{

// Freed slots are chained through their first bytes; chunks are never given back, so a
// program that read big trees once keeps their room for the next ones. Builds with
// AddressSanitizer use the general allocator, which tells use after free and leaks.
class NodePool
{
 public:
  void *take()
  {
    if (free_slots != nullptr)
    {
      Slot *slot = free_slots;
      free_slots = slot->next;
      return slot;
    }
    if (used == chunk_size)
    {
      // Chunks double until the next would pass half a huge page; from there each is one
      // huge page, aligned on it and filled whole, so that a big tree takes one page fault
      // per huge page instead of one per small page.
      std::size_t size = std::max<std::size_t>(chunk_size * 2, 64);
      const bool huge = size * sizeof(Slot) * 2 > kHugePage;
      if (huge)
        size = kHugePage / sizeof(Slot);
      void *room =
          huge ? std::aligned_alloc(kHugePage, kHugePage) : std::malloc(size * sizeof(Slot));
      if (room == nullptr)
        return nullptr;
      if (huge)
        ::madvise(room, kHugePage, MADV_HUGEPAGE);
      try
      {
        chunks.emplace_back(static_cast<Slot *>(room));
      }
      catch (const std::bad_alloc &)
      {
        std::free(room);
        return nullptr;
      }
      chunk_size = size;
      used = 0;
    }
    return &chunks.back().get()[used++];
  }
  void give(void *node)
  {
    Slot *slot = static_cast<Slot *>(node);
    slot->next = free_slots;
    free_slots = slot;
  }

 private:
  union Slot
  {
    Slot *next;
    alignas(SmallConf) unsigned char bytes[sizeof(SmallConf)];
  };
  struct Free
  {
    void operator()(Slot *chunk) const noexcept { std::free(chunk); }
  };
  static constexpr std::size_t kHugePage = 2 * 1024 * 1024;
  Slot *free_slots = nullptr;
  std::vector<std::unique_ptr<Slot, Free>> chunks;
  std::size_t chunk_size = 0;
  std::size_t used = 0;
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// Never destroyed: nodes of static trees may be deleted after the pool would be.
NodePool &pool()
{
  static NodePool *instance = new NodePool;
  return *instance;
}

} // namespace

void *SmallConf::operator new(std::size_t size, const std::nothrow_t &) noexcept
{
  if (!kPooled || size != sizeof(SmallConf))
    return ::operator new(size, std::nothrow);
  return pool().take();
}

void *SmallConf::operator new(std::size_t size)
{
  void *node = operator new(size, std::nothrow);
  if (node == nullptr)
    throw std::bad_alloc();
  return node;
}

void SmallConf::operator delete(void *node, std::size_t size) noexcept
{
  if (node == nullptr)
    return;
  if (!kPooled || size != sizeof(SmallConf))
    ::operator delete(node);
  else
    pool().give(node);
}

// --- life -------------------------------------------------------------------------------

SmallConf::SmallConf()
{
  ProcessState &state = processState();
  if (state.fileRead.empty())
    state.fileRead.emplace_back();
  if (state.filePath.empty())
    state.filePath.emplace_back();
}

SmallConf::~SmallConf()
{
  Clear();
  if (parent == nullptr)
    return;
  // Only entries that are this very node go: another node may share the name.
  if (named && parent->children().find(name) == this)
    parent->children().detach(name);
  // Arrays are emptied last element first, so the search starts from the end.
  auto siblings = parent->elements();
  auto it = std::find(siblings.rbegin(), siblings.rend(), this);
  if (it != siblings.rend())
    siblings.erase(std::next(it).base());
}

namespace
{

// Takes the nodes a node owns out of it: its named children and its elements, a node that
// is both once. They come back parentless, so that deleting them searches no parent.
void releaseOwned(SmallConf &node, std::vector<SmallConf *> &owned)
{
  std::vector<SmallConf *> named_children = node.children().release();
  for (SmallConf *child : named_children)
    child->parent = nullptr;
  for (SmallConf *element : node.elements())
    if (element->parent == &node)
      element->parent = nullptr;
  std::sort(named_children.begin(), named_children.end());
  for (SmallConf *element : node.elements())
    if (!std::binary_search(named_children.begin(), named_children.end(), element))
      owned.push_back(element);
  node.elements().clear();
  owned.insert(owned.end(), named_children.begin(), named_children.end());
}

} // namespace

void SmallConf::Clear()
{
  setSequence(nullptr);
  setExpression(nullptr);
  setFunction(nullptr);
  // The subtree is taken apart level by level with a list of its own, and each node is
  // emptied before it is deleted: a tree as deep as a path can make would otherwise take
  // one stack frame per level.
  std::vector<SmallConf *> doomed;
  releaseOwned(*this, doomed);
  while (!doomed.empty())
  {
    SmallConf *node = doomed.back();
    doomed.pop_back();
    releaseOwned(*node, doomed);
    delete node;
  }
}

// --- rare parts -------------------------------------------------------------------------

void SmallConf::replaceExpression(ExpressionPtr expression)
{
  lists.rareParts().expression = std::move(expression);
  lists.dropEmptyRecord();
}

void SmallConf::setSequence(std::unique_ptr<Sequence> sequence)
{
  if (sequence || lists.rare())
    lists.rareParts().sequence = std::move(sequence);
  lists.dropEmptyRecord();
}

void SmallConf::setFunction(FunctionPtr function)
{
  if (function || lists.rare())
    lists.rareParts().function = std::move(function);
  lists.dropEmptyRecord();
}

void SmallConf::setBindings(std::unique_ptr<Bindings> bindings)
{
  if (bindings || lists.rare())
    lists.rareParts().bindings = std::move(bindings);
  lists.dropEmptyRecord();
}

void SmallConf::setLink(SmallConf *target)
{
  if (target != nullptr || lists.rare())
    lists.rareParts().link = target;
  lists.dropEmptyRecord();
}

// --- links ------------------------------------------------------------------------------

SmallConf *SmallConf::followLink()
{
  SmallConf *node = this;
  for (unsigned steps = 0; node->link() != nullptr; ++steps)
  {
    if (steps == kMaxDepth)
    {
      errno = kBadAddress;
      return nullptr;
    }
    node = node->link();
  }
  return node;
}

SmallConf *SmallConf::root()
{
  SmallConf *node = this;
  while (node->parent != nullptr && node->parent != node)
    node = node->parent;
  return node;
}

bool SmallConf::isAncestorOf(const SmallConf &node) const
{
  for (const SmallConf *up = node.parent; up != nullptr; up = up->parent)
    if (up == this)
      return true;
  return false;
}

std::vector<SmallConf *> SmallConf::fields() const
{
  std::vector<const SmallConf *> named;
  for (const SmallConf *element : elements())
    if (element->named)
      named.push_back(element);
  std::sort(named.begin(), named.end());
  std::vector<SmallConf *> found;
  found.reserve(children().size() - std::min(children().size(), named.size()));
  for (SmallConf *child : children())
    if (!std::binary_search(named.begin(), named.end(), child))
      found.push_back(child);
  return found;
}

// --- children and elements --------------------------------------------------------------

SmallConf *SmallConf::child(std::string_view key, bool create)
{
  if (SmallConf *found = Children::findIn(lists.children(), key))
    return found;
  if (!create)
  {
    errno = kNotFound;
    return nullptr;
  }
  return newChild(key);
}

SmallConf *SmallConf::newChild(std::string_view key)
{
  SmallConf *node = new (std::nothrow) SmallConf;
  if (node == nullptr)
  {
    errno = ENOMEM;
    return nullptr;
  }
  node->named = true;
  node->name.assign(key);
  node->parent = this;
  Children::insertInto(lists, node);
  return node;
}

SmallConf *SmallConf::makeElement(std::size_t index)
{
  SmallConf *node = new (std::nothrow) SmallConf;
  if (node == nullptr)
  {
    errno = ENOMEM;
    return nullptr;
  }
  node->parent = this;
  // Room for exactly the whole name, so that one that fits in place stays there.
  char digits[24];
  const std::string_view written(digits, std::to_chars(digits, digits + sizeof(digits), index).ptr);
  node->name.reserve(name.size() + written.size() + 2);
  node->name = name;
  node->name += '[';
  node->name += written;
  node->name += ']';
  return node;
}

SmallConf *SmallConf::element(long index, bool create)
{
  ElementArray nodes = lists.elements();
  const long count = static_cast<long>(nodes.size());
  if (index < 0)
  {
    if (count == 0)
    {
      errno = kNotFound;
      return nullptr;
    }
    // Add 2 * count until the index reaches -count, then count from the end; done in
    // one step so that a huge negative index costs nothing.
    __int128 i = index;
    if (i + count < 0)
    {
      __int128 step = 2 * static_cast<__int128>(count);
      i += ((-count - i) + step - 1) / step * step;
    }
    index = static_cast<long>(i < 0 ? i + count : i);
    return nodes.begin()[index];
  }
  if (index == 0 && count == 0 && !create)
  {
    if (has_value)
      return this;
    errno = kNotFound;
    return nullptr;
  }
  if (index < count)
    return nodes.begin()[index];
  if (!create || static_cast<unsigned long>(index) > kMaxElementIndex)
  {
    errno = kNotFound;
    return nullptr;
  }
  // Room grows by doubling, so that arrays built one element at a time stay linear.
  const std::size_t needed = static_cast<std::size_t>(index) + 1;
  if (needed > nodes.capacity())
  {
    const void *was = nodes.raw();
    nodes.reserve(std::max(needed, 2 * nodes.capacity()));
    lists.keep(nodes, was);
  }
  // Within the room just made: the block stays where it is.
  for (long slot = count; slot <= index; ++slot)
  {
    SmallConf *node = makeElement(static_cast<std::size_t>(slot));
    if (node == nullptr)
      return nullptr;
    nodes.push_back(node);
  }
  return nodes.end()[-1];
}

bool SmallConf::Access(std::string_view key) const
{
  return Children::findIn(lists.children(), key) != nullptr;
}

bool SmallConf::Access(long index) const
{
  return index >= 0 && static_cast<std::size_t>(index) < elements().size();
}

void SmallConf::Remove(std::string_view key)
{
  delete Children::findIn(lists.children(), key);
}

void SmallConf::Remove(unsigned index)
{
  if (index < elements().size())
    delete elements()[index];
}

void SmallConf::AppendElement(SmallConf *node)
{
  node->parent = this;
  elements().push_back(node);
}

void SmallConf::NameElement(SmallConf *node, std::string_view key)
{
  node->name.assign(key);
  node->named = true;
  Children::insertInto(lists, node);
}

} // namespace orb::config
