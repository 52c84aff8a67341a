// SmallConf: one node of a configuration tree, at once a value, a dictionary of named
// children and an array of elements. Every reader builds these; the C-style interface of
// configuration.h hands them out as opaque t_bunny_configuration handles.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "config/tree/NodeText.hpp"

namespace orb::config
{

class SmallConf;

// The expression that computes a node's value. Defined by the expression reader
// (config/eval/Expression.hpp), which also defines the deleter and cloneExpression().
struct Expression;
struct ExpressionDeleter
{
  void operator()(Expression *expression) const noexcept;
};
using ExpressionPtr = std::unique_ptr<Expression, ExpressionDeleter>;

// A "[Sequence" block as the reader found it: the text between the brackets and the line
// where it opened. Sequences are only stored, never run.
struct Sequence
{
  std::string code;
  unsigned line = 0;
};
// A compiled Rivode function. Defined by the program runner (config/eval/Program.hpp), which
// also defines the deleter.
struct Function;
struct FunctionDeleter
{
  void operator()(Function *function) const noexcept;
};
using FunctionPtr = std::unique_ptr<Function, FunctionDeleter>;

// Outside variables a node is bound to (Bind). Few nodes are bound, so the five pointers
// live in a side record instead of in every node.
struct Bindings
{
  char **bound_string = nullptr;
  double *bound_real = nullptr;
  int *bound_integer = nullptr;
  char *bound_char = nullptr;
  bool *bound_bool = nullptr;
};

// The parts few nodes have, kept beside the node's lists (NodeLists): what would be five
// empty pointers in every leaf. The expression comes first: computed reads look for it most.
struct RareParts
{
  ExpressionPtr expression;
  std::unique_ptr<Sequence> sequence;
  FunctionPtr function;
  std::unique_ptr<Bindings> bindings;
  SmallConf *link = nullptr;
};

// The four evaluation contexts of an expression: variables are looked up in local, then
// parameters, then outer, then root. Null members take their defaults (root of the node,
// parent of the node, local).
struct EvalContext
{
  SmallConf *root = nullptr;
  SmallConf *local = nullptr;
  SmallConf *outer = nullptr;
  SmallConf *parameters = nullptr;
};

// Bounds on what outside data can make us build.
inline constexpr std::size_t kMaxElementIndex = 1024 * 1024; // create-mode element index
inline constexpr unsigned kMaxDepth = 256; // nesting of scopes, arrays, copies, links

// Error codes of the configuration library (errno values beyond the system's), as the public
// header names them.
enum ConfError : int
{
  kSyntaxError = BE_SYNTAX_ERROR,
  kBadAddress = BE_BAD_ADDRESS,
  kTypeMismatch = BE_TYPE_MISMATCH,
  kEmptyContainer = BE_EMPTY_CONTAINER,
  kDuplicationFailed = BE_DUPLICATION_FAILED,
  kNotFound = BE_NOT_FOUND,
};

// Node pointers in one block of their own: the count and the room at its head, the pointers,
// then, in blocks with room for more than kTailFrom of them only, what the owner keeps for
// big lists (Tail). An empty list is one null pointer, a list costs one allocation, and a
// small one pays eight bytes beside its pointers. With kFlagged, the top bit of the room
// word is a flag of the owner's, kept as the block grows. Growing beyond the room word
// (2^31 - 1 entries when flagged, 2^32 - 1 otherwise) throws std::bad_alloc.
// An array is the block's address and nothing else: whoever keeps that address (NodeLists)
// takes it back after each change that may move or free the block.
template <typename Tail, std::size_t kTailFrom, bool kFlagged>
class NodeArray
{
 public:
  explicit NodeArray(void *raw) : block(static_cast<Block *>(raw)) {}
  void *raw() const { return block; }

  SmallConf **begin() const { return block ? block->items() : nullptr; }
  SmallConf **end() const { return block ? block->items() + block->size : nullptr; }
  std::size_t size() const { return block ? block->size : 0; }
  std::size_t capacity() const { return block ? block->room & kRoomMask : 0; }
  // Null while the room is kTailFrom pointers or fewer.
  Tail *tail() const { return capacity() > kTailFrom ? block->tail() : nullptr; }
  // False while the list has never held anything. Setting it changes the block, not the
  // handle, and needs one.
  bool flag() const { return block != nullptr && (block->room & kFlag) != 0; }
  void setFlag(bool on) const requires kFlagged
  {
    block->room = on ? block->room | kFlag : block->room & kRoomMask;
  }

  void push_back(SmallConf *node)
  {
    if (size() == capacity())
      reserve(std::max<std::size_t>(2, 2 * capacity()));
    block->items()[block->size++] = node;
  }
  void reserve(std::size_t count)
  {
    if (count <= capacity())
      return;
    if (count > kRoomMask)
      throw std::bad_alloc();
    const std::size_t bytes =
        sizeof(Block) + count * sizeof(SmallConf *) + (count > kTailFrom ? sizeof(Tail) : 0);
    Block *grown = static_cast<Block *>(std::malloc(bytes));
    if (grown == nullptr)
      throw std::bad_alloc();
    new (grown) Block{0, static_cast<std::uint32_t>(count)};
    if (count > kTailFrom)
    {
      if (Tail *old = tail())
        new (grown->tail()) Tail(std::move(*old));
      else
        new (grown->tail()) Tail();
    }
    if (block != nullptr)
    {
      grown->size = block->size;
      grown->room |= block->room & kFlag;
      std::copy(begin(), end(), grown->items());
      clear();
    }
    block = grown;
  }
  // Keeps the first count entries.
  void truncate(std::size_t count)
  {
    if (block != nullptr && count < block->size)
      block->size = static_cast<std::uint32_t>(count);
  }
  // Frees the block, tail included.
  void clear()
  {
    if (block == nullptr)
      return;
    if (Tail *old = tail())
      old->~Tail();
    std::free(block);
    block = nullptr;
  }

 private:
  static constexpr std::uint32_t kFlag = kFlagged ? std::uint32_t{1} << 31 : 0;
  static constexpr std::uint32_t kRoomMask = ~kFlag;
  struct Block
  {
    std::uint32_t size;
    std::uint32_t room; // capacity, and the owner's flag in the top bit
    SmallConf **items() { return reinterpret_cast<SmallConf **>(this + 1); }
    Tail *tail() { return reinterpret_cast<Tail *>(items() + (room & kRoomMask)); }
  };
  static_assert(sizeof(Block) % alignof(SmallConf *) == 0);
  static_assert(alignof(Tail) <= alignof(SmallConf *));

  Block *block;
};

// The two kinds of list a node has. The children's blocks with room for more than
// kChildrenLinear of them carry an open-addressing table (a power of two of slots, empty
// while the scope has kChildrenLinear children or fewer), and their flag says the children
// are out of name order. Element blocks carry nothing more.
inline constexpr std::size_t kChildrenLinear = 8; // up to this many, a scan beats hashing
using ChildTable = std::vector<SmallConf *>;
using ChildArray = NodeArray<ChildTable, kChildrenLinear, true>;
struct NoTail
{
};
using ElementArray = NodeArray<NoTail, std::numeric_limits<std::size_t>::max(), false>;

// A node's children and elements, and its rare parts, in one word. Most nodes have none of
// these and nearly every container only one of the two lists, so the word is null, or the
// block of the one list with its kind in the low bits (blocks come from malloc, aligned
// beyond those bits), or, for the rare node with both lists or with rare parts, a record
// holding the two blocks and the rare parts. A list that becomes empty keeps its block until
// it is cleared; the record is freed as soon as it holds no rare part and at most one block.
class NodeLists
{
 public:
  NodeLists() = default;
  NodeLists(const NodeLists &) = delete;
  NodeLists &operator=(const NodeLists &) = delete;
  ~NodeLists();

  ChildArray children() const { return ChildArray(block(kChildren)); }
  ElementArray elements() const { return ElementArray(block(kElements)); }
  // Takes back the block of a list after a change, given the block it had before: throws
  // std::bad_alloc (the list's block freed) when a first list beside the other needs the
  // record and there is no memory.
  void keep(ChildArray list, const void *was)
  {
    if (list.raw() != was && !replace(kChildren, list.raw()))
    {
      list.clear();
      throw std::bad_alloc();
    }
  }
  void keep(ElementArray list, const void *was)
  {
    if (list.raw() != was && !replace(kElements, list.raw()))
    {
      list.clear();
      throw std::bad_alloc();
    }
  }

  // The rare parts, null while the word holds no record: one test of the word.
  RareParts *rare() const { return (word & kRecord) != 0 ? &record()->rare : nullptr; }
  // Makes the record when there is none (std::bad_alloc when there is no memory, the word
  // unchanged).
  RareParts &rareParts();
  // Frees the record once it holds no rare part and at most one block.
  void dropEmptyRecord();

 private:
  enum Which : std::uintptr_t
  {
    kChildren = 0,
    kElements = 1,
    kRecord = 2
  };
  static constexpr std::uintptr_t kTagMask = 3;
  static_assert(alignof(std::max_align_t) > kTagMask);
  struct Record
  {
    void *blocks[2] = {nullptr, nullptr};
    RareParts rare;
  };

  // Only kRecord has its bit set, so one bit tells a record (rare() tests no more), and the
  // record's address is the word less the tag, which folds into the offset of the loads.
  static_assert((kChildren & kRecord) == 0 && (kElements & kRecord) == 0);
  Record *record() const { return reinterpret_cast<Record *>(word - kRecord); }
  void *block(Which which) const
  {
    if ((word & kTagMask) == which)
      return reinterpret_cast<void *>(word & ~kTagMask);
    if ((word & kTagMask) == kRecord)
      return record()->blocks[which];
    return nullptr;
  }
  // False, with nothing changed, when the record cannot be made.
  bool replace(Which which, void *raw);

  std::uintptr_t word = 0;
};

// Named children, a view of a node's lists. Iteration gives them in byte-wise name order
// (sorting first when they were added out of order); lookups scan small scopes and hash big
// ones, so that reading a scope of many fields in any order stays linear. Each child
// carries its own name. A view of a const node is const and only reads.
class Children
{
 public:
  explicit Children(NodeLists &lists) : lists(&lists) {}

  using const_iterator = SmallConf *const *;
  const_iterator begin() const
  {
    sort();
    return lists->children().begin();
  }
  const_iterator end() const
  {
    sort();
    return lists->children().end();
  }
  std::size_t size() const { return lists->children().size(); }
  bool empty() const { return size() == 0; }
  SmallConf *find(std::string_view name) const { return findIn(lists->children(), name); }
  // Inserts a child whose name is already set; the caller checked that the name is new.
  void insert(SmallConf *child) { insertInto(*lists, child); }
  // Detaches (does not delete) every entry under that name; returns how many there were.
  std::size_t detach(std::string_view name);
  // Detaches, in one pass, every child for which doomed answers true; returns them.
  std::vector<SmallConf *> detachIf(bool (*doomed)(const SmallConf &child));
  // Detaches every entry and frees the list; the caller owns the nodes returned.
  std::vector<SmallConf *> release();

  static constexpr std::size_t kLinear = kChildrenLinear;

 private:
  // What find and insert do, for the node's own use without a view.
  friend class SmallConf;
  static SmallConf *findIn(ChildArray nodes, std::string_view name);
  static void insertInto(NodeLists &lists, SmallConf *child);
  void sort() const;
  static void index(ChildTable &table, SmallConf *child);
  static void reindex(ChildArray nodes);

  NodeLists *lists;
};

// Elements in order, a view of a node's lists with the part of a vector's interface that
// the tree's users need. A view of a const node is const and only reads.
class Elements
{
 public:
  explicit Elements(NodeLists &lists) : lists(&lists) {}

  using iterator = SmallConf **;
  using const_iterator = SmallConf *const *;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  iterator begin() { return lists->elements().begin(); }
  iterator end() { return lists->elements().end(); }
  const_iterator begin() const { return lists->elements().begin(); }
  const_iterator end() const { return lists->elements().end(); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
  std::span<SmallConf *const> items() const { return {begin(), end()}; }

  std::size_t size() const { return lists->elements().size(); }
  bool empty() const { return size() == 0; }
  std::size_t capacity() const { return lists->elements().capacity(); }
  SmallConf *&operator[](std::size_t index) { return begin()[index]; }
  SmallConf *operator[](std::size_t index) const { return begin()[index]; }
  SmallConf *at(std::size_t index) const;
  SmallConf *&front() { return begin()[0]; }
  SmallConf *front() const { return begin()[0]; }
  SmallConf *&back() { return end()[-1]; }
  SmallConf *back() const { return end()[-1]; }

  void push_back(SmallConf *node)
  {
    ElementArray nodes = lists->elements();
    const void *was = nodes.raw();
    nodes.push_back(node);
    lists->keep(nodes, was);
  }
  void reserve(std::size_t count)
  {
    ElementArray nodes = lists->elements();
    const void *was = nodes.raw();
    nodes.reserve(count);
    lists->keep(nodes, was);
  }
  void erase(const_iterator position);
  // Trades the whole list with a vector's contents.
  void swap(std::vector<SmallConf *> &other);
  // Forgets every entry (the nodes stay where they are) and frees the list.
  void clear()
  {
    ElementArray nodes = lists->elements();
    const void *was = nodes.raw();
    nodes.clear();
    lists->keep(nodes, was);
  }

 private:
  NodeLists *lists;
};

class SmallConf
{
 public:
  SmallConf();
  ~SmallConf();
  SmallConf(const SmallConf &) = delete;

  // Nodes come from a pool of equal slots: trees hold many of them and readers make and
  // drop them quickly, which a general allocator does with more time and memory.
  static void *operator new(std::size_t size);
  static void *operator new(std::size_t size, const std::nothrow_t &) noexcept;
  static void operator delete(void *node, std::size_t size) noexcept;

  // --- value ---------------------------------------------------------------------------
  // The getters follow the link chain, honour bindings, compute an expression, and read a
  // valueless node with exactly one element as that element. On failure the output is
  // untouched and false is returned.
  bool GetInt(int &out, SmallConf *root = nullptr, SmallConf *local = nullptr,
              SmallConf *outer = nullptr, SmallConf *parameters = nullptr);
  bool GetDouble(double &out, SmallConf *root = nullptr, SmallConf *local = nullptr,
                 SmallConf *outer = nullptr, SmallConf *parameters = nullptr);
  // out points into the node and stays valid until the node's value changes.
  bool GetString(const char *&out, SmallConf *root = nullptr, SmallConf *local = nullptr,
                 SmallConf *outer = nullptr, SmallConf *parameters = nullptr);
  void SetInt(int value);
  void SetDouble(double value);
  void SetString(std::string_view text, bool raw = false);

  // --- children and elements -----------------------------------------------------------
  // Child by name, element by index (negative counts from the end); made when create is
  // set (elements up to kMaxElementIndex), otherwise null with errno 10006 (ENOMEM on
  // exhaustion).
  SmallConf *child(std::string_view name, bool create);
  // Makes a child under a name the node has no child of, which the caller knows: what
  // child(name, true) makes after its lookup. Null with errno ENOMEM on exhaustion.
  SmallConf *newChild(std::string_view name);
  SmallConf *element(long index, bool create);
  bool Access(std::string_view name) const;
  bool Access(long index) const;
  void Remove(std::string_view name);
  void Remove(unsigned index);
  // Deletes children, elements and compiled parts, and unhooks the node from its parent.
  // The value stays.
  void Clear();

  // Adds an existing, parentless node as the next element (readers building arrays).
  void AppendElement(SmallConf *node);
  // Makes an existing element also reachable as a named child; the name must be new.
  void NameElement(SmallConf *node, std::string_view name);

  // --- copies and comparisons ----------------------------------------------------------
  SmallConf &operator=(const SmallConf &source); // value only
  SmallConf &Assign(SmallConf &source, SmallConf *root = nullptr, SmallConf *local = nullptr,
                    SmallConf *outer = nullptr, SmallConf *parameters = nullptr);
  SmallConf &NoComputeAssign(const SmallConf &source);
  // Deep copy of value, children and/or elements (names starting with "." excepted).
  // Fails with errno 10002 when one node contains the other, or past kMaxDepth.
  static bool RecursiveAssign(SmallConf &target, SmallConf &source, bool children = true,
                              bool elements = true);
  static bool RecursiveCheck(SmallConf &a, SmallConf &b);
  bool operator==(const SmallConf &other) const;
  bool operator!=(const SmallConf &other) const;
  bool operator<(const SmallConf &other) const;
  bool operator<=(const SmallConf &other) const;
  bool operator>(const SmallConf &other) const;
  bool operator>=(const SmallConf &other) const;

  // Full path of the node from its root, built from the names of its ancestors.
  std::string address() const;
  std::string RebuildAddress() const { return address(); }
  // The end of the link chain (this node when it has no link); null when the chain loops
  // or runs deeper than kMaxDepth (errno 10002).
  SmallConf *resolved() { return link() == nullptr ? this : followLink(); }
  const SmallConf *resolved() const { return const_cast<SmallConf *>(this)->resolved(); }
  SmallConf *root();
  bool isAncestorOf(const SmallConf &node) const;
  // The children that are not also elements: with the elements, every node below once. A
  // walk that visited named elements both ways would double its work at each level.
  std::vector<SmallConf *> fields() const;

  // --- bindings ------------------------------------------------------------------------
  void Bind(int *variable);
  void Bind(double *variable);
  void Bind(char *variable);
  void Bind(bool *variable);
  void Bind(char **variable);
  void Unbind();

  // --- fields (see the data model of the configuration tree) ---------------------------
  enum Kind : std::uint8_t
  {
    kPlain = 0,
    kArray = 1,
    kScope = 2
  };
  enum ValueType : std::uint8_t
  {
    kInteger = 0,
    kReal = 1,
    kString = 2,
    kRaw = 3
  };

  // Views of the node's lists (lists), made anew at each call: one word of the node
  // holds both, and the rare parts.
  Children children() { return Children(lists); }
  const Children children() const { return Children(const_cast<NodeLists &>(lists)); }
  Elements elements() { return Elements(lists); }
  const Elements elements() const { return Elements(const_cast<NodeLists &>(lists)); }

  NodeText name;
  NodeText value_text;
  SmallConf *parent = nullptr;
  double real_cache = 0;
  unsigned line = 0; // of the node's program statement, or where a reader wrote it
  // Each in as few bits as its values need, so that these, the flags below and origin share
  // the four bytes beside line.
  std::uint8_t kind : 2 = kPlain;
  std::uint8_t value_type : 2 = kInteger;
  // 0 without the modifier, 2 with it, 3 with it and "!".
  std::uint8_t const_state : 2 = 0;
  std::uint8_t solid_state : 2 = 0;
  std::uint8_t eternal_state : 2 = 0;
  bool named : 1 = false;
  bool has_value : 1 = false;
  bool real_cached : 1 = false;
  bool is_reference : 1 = false;
  bool text_block : 1 = false;
  bool file_root : 1 = false;
  // With line, where a reader last wrote the node: an index into the file-name table of
  // config/tree/Origin.hpp, 0 when not known.
  std::uint16_t origin = 0;

  // The value as an integer, when real_cache holds it: saturated to int's range, NaN as 0.
  int integerCache() const;

  // The expression that computes the value, the stored sequence, the compiled function, the
  // bindings and the node this one stands for (its link, which the getters follow), null
  // when absent. Setting one to null drops it.
  Expression *expression() const
  {
    const RareParts *rare = lists.rare();
    return rare ? rare->expression.get() : nullptr;
  }
  Sequence *sequence() const
  {
    const RareParts *rare = lists.rare();
    return rare ? rare->sequence.get() : nullptr;
  }
  Function *function() const
  {
    const RareParts *rare = lists.rare();
    return rare ? rare->function.get() : nullptr;
  }
  Bindings *bindings() const
  {
    const RareParts *rare = lists.rare();
    return rare ? rare->bindings.get() : nullptr;
  }
  SmallConf *link() const
  {
    const RareParts *rare = lists.rare();
    return rare ? rare->link : nullptr;
  }
  // Readers drop the expression of every value they store: a node without rare parts,
  // nearly all of them, has none to drop and costs no call.
  void setExpression(ExpressionPtr expression)
  {
    if (expression || lists.rare())
      replaceExpression(std::move(expression));
  }
  // Takes the expression out and leaves the node without one. The record stays (unless its
  // lists change meanwhile), for the expression usually comes back (Settled puts it aside
  // while the value is read).
  ExpressionPtr takeExpression()
  {
    RareParts *rare = lists.rare();
    return rare ? std::move(rare->expression) : nullptr;
  }
  void setSequence(std::unique_ptr<Sequence> sequence);
  void setFunction(FunctionPtr function);
  void setBindings(std::unique_ptr<Bindings> bindings);
  void setLink(SmallConf *target);

 private:
  void replaceExpression(ExpressionPtr expression);

  // The children, the elements and the rare parts; see NodeLists.
  NodeLists lists;

  SmallConf *makeElement(std::size_t index);
  SmallConf *followLink();
  void writeBindings();
};

// One node per 64-byte slot of the node pool: one cache line.
static_assert(sizeof(SmallConf) == 64);

// Computing a node's expression and running a node's programs belong to the evaluator, a
// layer above the tree: the value getters and the path indirections reach it through these
// two, which the evaluator installs as the program starts, from the file that defines
// ExpressionDeleter, which every program holding a node links.
struct Computation
{
  // Computes the expression of a node into its value, variables looked up in the context
  // (its null members already defaulted by the caller). False with errno set and a report
  // when the computation fails.
  bool (*value)(SmallConf &node, const EvalContext &context) = nullptr;
  // Runs the programs of a subtree; parameters and context may be null.
  bool (*programs)(SmallConf &node, SmallConf *parameters, SmallConf *context) = nullptr;
};
extern Computation computation;

// The text SetDouble gives a real: six significant digits, as "%g" writes them.
std::string realValueText(double value);

// A value text read as a number from its start, a real first, then an integer; only a
// prefix has to be a number ("12abc" reads 12).
bool numberPrefix(std::string_view text, double &value);

// Moves the value (text, caches, expression) of from into to; from is left without value.
void moveValue(SmallConf &from, SmallConf &to);

// The node behind a handle of the C-style interface.
inline SmallConf *asNode(t_bunny_configuration *handle)
{
  return static_cast<SmallConf *>(handle);
}

} // namespace orb::config
