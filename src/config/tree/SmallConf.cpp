// The tree node: value conversions, children and elements, copies, comparisons, bindings.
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
#include <sys/mman.h>

#include "config/tree/ProcessState.hpp"
#include "config/tree/TextBlock.hpp"
#include "base/saturate.h"
#include "base/textread.h"

namespace orb::config
{

Computation computation;
bool SmallConf::create_mode = false;
std::vector<std::string> SmallConf::file_read;
std::vector<std::string> SmallConf::file_path;
int SmallConf::just_pushed = 0;
int SmallConf::additionnal_path_to_pop = 0;

void SmallConf::ResetState()
{
  create_mode = false;
  file_read.assign(1, "");
  file_path.assign(1, "");
  just_pushed = 0;
  additionnal_path_to_pop = 0;
}

ProcessState &processState()
{
  static ProcessState state;
  return state;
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

void Children::sort() const
{
  if (sorted)
    return;
  std::stable_sort(nodes.begin(), nodes.end(), ByName());
  sorted = true;
}

void Children::index(SmallConf *child)
{
  std::size_t mask = table->size() - 1;
  std::size_t slot = hashOf(child->name) & mask;
  while ((*table)[slot] != nullptr)
    slot = (slot + 1) & mask;
  (*table)[slot] = child;
}

void Children::reindex()
{
  if (nodes.size() <= kLinear)
  {
    table.reset();
    return;
  }
  std::size_t size = 4 * kLinear;
  while (size < 2 * nodes.size())
    size *= 2;
  table = std::make_unique<std::vector<SmallConf *>>(size, nullptr);
  for (SmallConf *child : nodes)
    index(child);
}

SmallConf *Children::find(std::string_view name) const
{
  if (table)
  {
    std::size_t mask = table->size() - 1;
    for (std::size_t slot = hashOf(name) & mask; (*table)[slot] != nullptr;
         slot = (slot + 1) & mask)
      if ((*table)[slot]->name == name)
        return (*table)[slot];
    return nullptr;
  }
  if (!sorted)
  {
    for (SmallConf *child : nodes)
      if (child->name == name)
        return child;
    return nullptr;
  }
  auto it = std::lower_bound(nodes.begin(), nodes.end(), name, ByName());
  return it != nodes.end() && (*it)->name == name ? *it : nullptr;
}

void Children::insert(SmallConf *child)
{
  if (sorted && !nodes.empty() && child->name < nodes.back()->name)
    sorted = false;
  nodes.push_back(child);
  if (nodes.size() <= kLinear)
    return;
  if (!table || 2 * nodes.size() > table->size())
    reindex();
  else
    index(child);
}

std::size_t Children::detach(std::string_view name)
{
  std::size_t before = nodes.size();
  std::erase_if(nodes, [&](const SmallConf *child) { return child->name == name; });
  std::size_t count = before - nodes.size();
  if (count > 0)
    reindex();
  return count;
}

std::vector<SmallConf *> Children::detachIf(bool (*doomed)(const SmallConf &child))
{
  std::vector<SmallConf *> gone;
  std::erase_if(nodes,
                [&](SmallConf *child)
                {
                  if (!doomed(*child))
                    return false;
                  gone.push_back(child);
                  return true;
                });
  if (!gone.empty())
    reindex();
  return gone;
}

std::vector<SmallConf *> Children::release()
{
  table.reset();
  sorted = true;
  return std::exchange(nodes, {});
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
      // Chunks double up to one huge page, aligned on it, so that a big tree takes one page
      // fault per huge page instead of one per small page.
      const std::size_t size =
          std::clamp<std::size_t>(chunk_size * 2, 64, kHugePage / sizeof(Slot));
      const bool huge = size * sizeof(Slot) * 2 > kHugePage;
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
  if (file_read.empty())
    file_read.emplace_back();
  if (file_path.empty())
    file_path.emplace_back();
}

SmallConf::~SmallConf()
{
  Clear();
  if (parent == nullptr)
    return;
  // Only entries that are this very node go: another node may share the name.
  if (named && parent->children.find(name) == this)
    parent->children.detach(name);
  // Arrays are emptied last element first, so the search starts from the end.
  auto &siblings = parent->elements;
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
  std::vector<SmallConf *> named_children = node.children.release();
  for (SmallConf *child : named_children)
    child->parent = nullptr;
  for (SmallConf *element : node.elements)
    if (element->parent == &node)
      element->parent = nullptr;
  std::vector<SmallConf *> old_elements = std::exchange(node.elements, {});
  std::sort(named_children.begin(), named_children.end());
  for (SmallConf *element : old_elements)
    if (!std::binary_search(named_children.begin(), named_children.end(), element))
      owned.push_back(element);
  owned.insert(owned.end(), named_children.begin(), named_children.end());
}

} // namespace

void SmallConf::Clear()
{
  sequence.reset();
  expression.reset();
  function.reset();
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

// --- links ------------------------------------------------------------------------------

SmallConf *SmallConf::resolved()
{
  SmallConf *node = this;
  for (unsigned steps = 0; node->link != nullptr; ++steps)
  {
    if (steps == kMaxDepth)
    {
      errno = kBadAddress;
      return nullptr;
    }
    node = node->link;
  }
  return node;
}

const SmallConf *SmallConf::resolved() const
{
  return const_cast<SmallConf *>(this)->resolved();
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
  for (const SmallConf *element : elements)
    if (element->named)
      named.push_back(element);
  std::sort(named.begin(), named.end());
  std::vector<SmallConf *> found;
  found.reserve(children.size() - std::min(children.size(), named.size()));
  for (SmallConf *child : children)
    if (!std::binary_search(named.begin(), named.end(), child))
      found.push_back(child);
  return found;
}

// --- reading values ---------------------------------------------------------------------

namespace
{

// A value text read as a number from its start, a real first, then an integer; only a
// prefix has to be a number ("12abc" reads 12).
bool numberPrefix(std::string_view text, double &value)
{
  std::size_t pos = 0;
  int integer;
  if (text::readDouble(text, pos, value))
    return true;
  if (!text::readInteger(text, pos, integer, false))
    return false;
  value = integer;
  return true;
}

// Reads go through links, single elements and computed references, which data can chain
// into loops that links alone do not show; this bounds how deep reads may nest.
class ReadDepth
{
 public:
  bool tooDeep() const
  {
    if (!nesting.deeperThan(2 * kMaxDepth))
      return false;
    errno = kBadAddress;
    return true;
  }

 private:
  NestingScope nesting{processState().getterDepth};
};

// Computes an expression, or joins a text block, before the value is read.
bool compute(SmallConf &node, SmallConf *root, SmallConf *local, SmallConf *outer,
             SmallConf *parameters)
{
  if (!node.expression && !node.text_block)
    return true;
  EvalContext context{root, local, outer, parameters};
  if (context.root == nullptr)
    context.root = node.root();
  if (context.local == nullptr)
    context.local = node.parent;
  if (context.outer == nullptr)
    context.outer = context.local;
  if (node.expression && !computation.value(node, context))
    return false;
  return !node.text_block || resolveTextBlock(node, context);
}

} // namespace

bool SmallConf::GetDouble(double &out, SmallConf *root, SmallConf *local, SmallConf *outer,
                          SmallConf *parameters)
{
  ReadDepth guard;
  SmallConf *node = guard.tooDeep() ? nullptr : resolved();
  if (node == nullptr)
    return false;
  if (node->bindings && node->bindings->bound_real)
  {
    out = *node->bindings->bound_real;
    return true;
  }
  if (!compute(*node, root, local, outer, parameters))
    return false;
  if (!node->has_value)
  {
    double value;
    if (node->elements.size() != 1)
    {
      errno = kEmptyContainer;
      return false;
    }
    if (!node->elements[0]->GetDouble(value, root, local, outer, parameters))
      return false;
    node->real_cache = value;
    out = value;
    return true;
  }
  if (!node->real_cached)
  {
    double value;
    if (!numberPrefix(node->value_text, value))
    {
      errno = kTypeMismatch;
      return false;
    }
    node->real_cache = value;
    node->integer_cache = saturateToInt(value);
    node->real_cached = true;
  }
  out = node->real_cache;
  return true;
}

bool SmallConf::GetInt(int &out, SmallConf *root, SmallConf *local, SmallConf *outer,
                       SmallConf *parameters)
{
  ReadDepth guard;
  SmallConf *node = guard.tooDeep() ? nullptr : resolved();
  if (node == nullptr)
    return false;
  if (const Bindings *bound = node->bindings.get())
  {
    if (bound->bound_bool || bound->bound_integer || bound->bound_char)
    {
      out = bound->bound_bool      ? (*bound->bound_bool ? 1 : 0)
            : bound->bound_integer ? *bound->bound_integer
                                   : static_cast<int>(*bound->bound_char);
      return true;
    }
  }
  double real;
  if (node->GetDouble(real, root, local, outer, parameters))
  {
    node->integer_cache = saturateToInt(real);
    out = node->integer_cache;
    return true;
  }
  // A value that is not a number may stand beside a single element that is. Without a
  // value, GetDouble has already gone down that element: going down again at each level
  // would make a read of nested arrays cost the square of their depth.
  int value;
  if (node->has_value && node->elements.size() == 1 &&
      node->elements[0]->GetInt(value, root, local, outer, parameters))
  {
    node->real_cache = value;
    out = value;
    return true;
  }
  return false;
}

bool SmallConf::GetString(const char *&out, SmallConf *root, SmallConf *local, SmallConf *outer,
                          SmallConf *parameters)
{
  ReadDepth guard;
  SmallConf *node = guard.tooDeep() ? nullptr : resolved();
  if (node == nullptr)
    return false;
  if (node->bindings && node->bindings->bound_string)
  {
    if (*node->bindings->bound_string == nullptr)
    {
      errno = kEmptyContainer;
      return false;
    }
    out = *node->bindings->bound_string;
    return true;
  }
  if (!compute(*node, root, local, outer, parameters))
    return false;
  if (node->has_value)
  {
    out = node->value_text.c_str();
    return true;
  }
  const char *text;
  if (node->elements.size() != 1)
  {
    errno = kEmptyContainer;
    return false;
  }
  if (!node->elements[0]->GetString(text, root, local, outer, parameters))
    return false;
  node->value_text = text;
  out = node->value_text.c_str();
  return true;
}

// --- writing values ---------------------------------------------------------------------

void SmallConf::SetInt(int value)
{
  SmallConf *node = resolved();
  if (node == nullptr)
    return;
  // Every computed integer passes here: to_chars spells it as "%d" would, without the cost
  // of a format string.
  char text[16];
  node->value_text.assign(text, std::to_chars(text, text + sizeof(text), value).ptr);
  node->integer_cache = value;
  node->real_cache = value;
  node->real_cached = true;
  node->has_value = true;
  node->value_type = kInteger;
  if (Bindings *bound = node->bindings.get())
  {
    if (bound->bound_integer)
      *bound->bound_integer = value;
    if (bound->bound_char)
      *bound->bound_char = static_cast<char>(value);
    if (bound->bound_bool)
      *bound->bound_bool = value != 0;
  }
}

std::string realValueText(double value)
{
  // As "%g" spells it.
  char text[32];
  return std::string(
      text, std::to_chars(text, text + sizeof(text), value, std::chars_format::general, 6).ptr);
}

void SmallConf::SetDouble(double value)
{
  SmallConf *node = resolved();
  if (node == nullptr)
    return;
  node->value_text = realValueText(value);
  node->real_cache = value;
  node->integer_cache = saturateToInt(value);
  node->real_cached = true;
  node->has_value = true;
  node->value_type = kReal;
  if (node->bindings && node->bindings->bound_real)
    *node->bindings->bound_real = value;
}

namespace
{

// A bound string is a heap copy the caller owns; each write replaces it.
void replaceBoundString(char **variable, const std::string &text)
{
  char *copy = static_cast<char *>(std::malloc(text.size() + 1));
  if (copy == nullptr)
  {
    errno = ENOMEM;
    return;
  }
  std::memcpy(copy, text.c_str(), text.size() + 1);
  std::free(*variable);
  *variable = copy;
}

} // namespace

void SmallConf::SetString(std::string_view text, bool raw)
{
  SmallConf *node = resolved();
  if (node == nullptr)
    return;
  node->value_text.assign(text);
  node->has_value = true;
  node->value_type = raw ? kRaw : kString;
  node->real_cached = false;
  if (node->bindings && node->bindings->bound_string)
    replaceBoundString(node->bindings->bound_string, node->value_text);
}

// --- children and elements --------------------------------------------------------------

SmallConf *SmallConf::child(std::string_view key, bool create)
{
  if (SmallConf *found = children.find(key))
    return found;
  if (!create)
  {
    errno = kNotFound;
    return nullptr;
  }
  SmallConf *node = new (std::nothrow) SmallConf;
  if (node == nullptr)
  {
    errno = ENOMEM;
    return nullptr;
  }
  node->named = true;
  node->name.assign(key);
  node->parent = this;
  children.insert(node);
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
  node->name.reserve(name.size() + 8);
  node->name = name;
  node->name += '[';
  node->name += std::to_string(index);
  node->name += ']';
  return node;
}

SmallConf *SmallConf::element(long index, bool create)
{
  const long count = static_cast<long>(elements.size());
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
    return elements[static_cast<std::size_t>(index)];
  }
  if (index == 0 && count == 0 && !create)
  {
    if (has_value)
      return this;
    errno = kNotFound;
    return nullptr;
  }
  if (index < count)
    return elements[static_cast<std::size_t>(index)];
  if (!create || static_cast<unsigned long>(index) > kMaxElementIndex)
  {
    errno = kNotFound;
    return nullptr;
  }
  // Room grows by doubling, so that arrays built one element at a time stay linear.
  const std::size_t needed = static_cast<std::size_t>(index) + 1;
  if (needed > elements.capacity())
    elements.reserve(std::max(needed, 2 * elements.capacity()));
  for (long slot = count; slot <= index; ++slot)
  {
    SmallConf *node = makeElement(static_cast<std::size_t>(slot));
    if (node == nullptr)
      return nullptr;
    elements.push_back(node);
  }
  return elements.back();
}

SmallConf &SmallConf::operator[](std::string_view key)
{
  SmallConf *node = child(key, create_mode);
  if (node == nullptr)
    throw int(errno);
  return *node;
}

SmallConf *SmallConf::operator[](long index)
{
  SmallConf *node = element(index, create_mode);
  if (node == nullptr)
    throw int(errno);
  return node;
}

bool SmallConf::Access(std::string_view key) const
{
  return children.find(key) != nullptr;
}

bool SmallConf::Access(long index) const
{
  return index >= 0 && static_cast<std::size_t>(index) < elements.size();
}

void SmallConf::Remove(std::string_view key)
{
  delete children.find(key);
}

void SmallConf::Remove(unsigned index)
{
  if (index < elements.size())
    delete elements[index];
}

void SmallConf::AppendElement(SmallConf *node)
{
  node->parent = this;
  elements.push_back(node);
}

void SmallConf::NameElement(SmallConf *node, std::string_view key)
{
  node->name.assign(key);
  node->named = true;
  children.insert(node);
}

// --- copies -----------------------------------------------------------------------------

SmallConf &SmallConf::Assign(SmallConf &source, SmallConf *root, SmallConf *local, SmallConf *outer,
                             SmallConf *parameters)
{
  if (&source == this)
    return *this;
  switch (source.resolved() ? source.resolved()->value_type : kRaw + 1)
  {
  case kInteger:
  {
    int value;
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
  return Assign(const_cast<SmallConf &>(source));
}

SmallConf &SmallConf::NoComputeAssign(const SmallConf &source)
{
  if (&source == this)
    return *this;
  has_value = source.has_value;
  if (!has_value)
    return *this;
  value_type = source.value_type;
  value_text = source.value_text;
  if (source.value_type <= kReal || source.real_cached)
  {
    real_cache = source.real_cache;
    integer_cache = source.integer_cache;
    real_cached = source.real_cached;
  }
  else
  {
    real_cached = false;
  }
  writeBindings();
  return *this;
}

void SmallConf::writeBindings()
{
  Bindings *bound = bindings.get();
  if (bound == nullptr)
    return;
  if (bound->bound_string)
    replaceBoundString(bound->bound_string, value_text);
  if (!real_cached)
    return;
  if (bound->bound_bool)
    *bound->bound_bool = real_cache != 0;
  if (bound->bound_integer)
    *bound->bound_integer = saturateToInt(real_cache);
  if (bound->bound_real)
    *bound->bound_real = real_cache;
}

namespace
{

bool copyTree(SmallConf &target, SmallConf &source, bool with_children, bool with_elements,
              unsigned depth)
{
  if (depth > kMaxDepth)
  {
    errno = kBadAddress;
    return false;
  }
  target.NoComputeAssign(source);
  if (with_children)
  {
    // One pass over the children: removing them one by one costs a pass each.
    for (SmallConf *node : target.children.detachIf(
             [](const SmallConf &child) { return child.name.empty() || child.name[0] != '.'; }))
      delete node;
    for (SmallConf *node : source.children)
    {
      if (!node->name.empty() && node->name[0] == '.')
        continue;
      SmallConf *copy = target.child(node->name, true);
      if (copy == nullptr || !copyTree(*copy, *node, true, with_elements, depth + 1))
        return false;
    }
  }
  if (with_elements)
  {
    while (!target.elements.empty())
      target.Remove(static_cast<unsigned>(target.elements.size() - 1));
    for (std::size_t i = 0; i < source.elements.size(); ++i)
    {
      SmallConf *node = source.elements[i];
      if (!node->name.empty() && node->name[0] == '.')
        continue;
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

bool checkTree(SmallConf &a, SmallConf &b, unsigned depth)
{
  if (depth > kMaxDepth)
  {
    errno = kBadAddress;
    return false;
  }
  if (!(a == b))
    return false;
  for (SmallConf *node : a.fields())
  {
    SmallConf *other = b.children.find(node->name);
    if (other == nullptr || !checkTree(*node, *other, depth + 1))
      return false;
  }
  if (a.elements.size() > b.elements.size())
    return false;
  for (std::size_t i = 0; i < a.elements.size(); ++i)
    if (!checkTree(*a.elements[i], *b.elements[i], depth + 1))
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
    return (x > y) - (x < y);
  }
  case SmallConf::kReal:
  {
    double x, y;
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
  return order == -1 || order == 1 || (order == 2 && resolved() && resolved()->value_type == kRaw);
}
bool SmallConf::operator<(const SmallConf &other) const
{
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
  for (const SmallConf *node = this; node->parent != nullptr; node = node->parent)
    up.push_back(node);
  std::string text;
  for (auto node = up.rbegin(); node != up.rend(); ++node)
  {
    if ((*node)->named)
    {
      if (!text.empty())
        text += '.';
      text += (*node)->name;
      continue;
    }
    const auto &siblings = (*node)->parent->elements;
    auto it = std::find(siblings.begin(), siblings.end(), *node);
    text += "[" + std::to_string(it - siblings.begin()) + "]";
  }
  return text;
}

// --- bindings ---------------------------------------------------------------------------

namespace
{

Bindings &bindingsOf(SmallConf &node)
{
  if (!node.bindings)
    node.bindings = std::make_unique<Bindings>();
  return *node.bindings;
}

} // namespace

void SmallConf::Bind(int *variable)
{
  int value;
  if (GetInt(value))
    *variable = value;
  else
    SetInt(*variable);
  bindingsOf(*this).bound_integer = variable;
}

void SmallConf::Bind(char *variable)
{
  int value;
  if (GetInt(value))
    *variable = static_cast<char>(value);
  else
    SetInt(*variable);
  bindingsOf(*this).bound_char = variable;
}

void SmallConf::Bind(bool *variable)
{
  int value;
  if (GetInt(value))
    *variable = value != 0;
  else
    SetInt(*variable ? 1 : 0);
  bindingsOf(*this).bound_bool = variable;
}

void SmallConf::Bind(double *variable)
{
  double value;
  if (GetDouble(value))
    *variable = value;
  else
    SetDouble(*variable);
  bindingsOf(*this).bound_real = variable;
}

void SmallConf::Bind(char **variable)
{
  const char *text;
  if (GetString(text))
  {
    replaceBoundString(variable, text);
  }
  else
  {
    if (*variable == nullptr)
      replaceBoundString(variable, "");
    SetString(*variable);
  }
  bindingsOf(*this).bound_string = variable;
}

void SmallConf::Unbind()
{
  bindings.reset();
}

void moveValue(SmallConf &from, SmallConf &to)
{
  to.value_text = std::move(from.value_text);
  to.value_type = from.value_type;
  to.real_cache = from.real_cache;
  to.integer_cache = from.integer_cache;
  to.real_cached = from.real_cached;
  to.has_value = from.has_value;
  to.is_reference = from.is_reference;
  to.expression = std::move(from.expression);
  from.value_text.clear();
  from.has_value = false;
  from.real_cached = false;
  from.is_reference = false;
}

} // namespace orb::config
