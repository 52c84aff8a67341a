// The tree node: value conversions, lookups, copies, comparisons, bindings, links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "config/eval/Evaluate.hpp"
#include "config/eval/Expression.hpp"
#include "config/load/Directives.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "base/log.h"

using orb::config::SmallConf;

namespace
{

// Fixture for the tree tests. Nodes read and change the process-wide state (create mode, file
// stacks, log settings), so it is reset both before and after each test. That way no test sees
// what an earlier one left.
class Tree : public ::testing::Test
{
 protected:
  void SetUp() override { orb::config::resetProcessState(); }
  void TearDown() override { orb::config::resetProcessState(); }
};

// A node holding a value text, as a reader leaves it.
void store(SmallConf &node, const char *text)
{
  // Uses the plain SetString form, so the node holds an ordinary text value. The two-argument form
  // with true, used further down, marks the text raw (kRaw) instead.
  node.SetString(text);
}

// One row of ValueTextsReadAsNumbers. It gives the text stored, whether GetInt and GetDouble
// should succeed, and the values they should then write.
struct NumericRow
{
  const char *text;
  // When false, GetInt must fail and leave its output untouched; the test checks this with a -99
  // sentinel.
  bool int_ok;
  int integer;
  bool real_ok;
  double real;
};

// Every part of the process-wide state that a host or a test may change comes back to its
// start with the one reset.
TEST_F(Tree, OneResetPutsTheWholeProcessStateBack)
{
  using orb::config::processState;
  // Each of the following lines changes one distinct part of the shared state, so that the single
  // reset below is shown to undo all of them.
  bunny_configuration_create_mode(true);
  ASSERT_TRUE(orb::config::setDirectiveSandbox(::testing::TempDir()));
  orb::config::setExecutionBudget(5);
  processState().fileRead.push_back("a.dab");
  processState().filePath.push_back("mods");
  processState().justPushed = 2;
  bunny_set_log_descriptor(1);
  bunny_set_error_descriptor(2);
  bunny_set_log_mode(true);
  bunny_set_log_filter("syntax");

  orb::config::resetProcessState();

  EXPECT_FALSE(bunny_configuration_get_create_mode());
  EXPECT_EQ(processState().directiveSandbox, "");
  EXPECT_EQ(processState().budgetGiven, 0u);
  // The file stacks come back holding one empty entry, not as empty vectors.
  // ProcessStateIsNeverEmpty relies on that same rule.
  EXPECT_EQ(processState().fileRead, std::vector<std::string>{""});
  EXPECT_EQ(processState().filePath, std::vector<std::string>{""});
  EXPECT_EQ(processState().justPushed, 0);
  EXPECT_EQ(bunny_get_log_descriptor(), -1);
  EXPECT_EQ(bunny_get_error_descriptor(), -1);
  EXPECT_FALSE(gl_complete_log);
  // After reset the log filter lets the "configuration" label through again, although "syntax" was
  // set above.
  EXPECT_TRUE(bunny_filter_label("configuration"));
}

TEST_F(Tree, ValueTextsReadAsNumbers)
{
  // Reading stops at the first byte that is not part of the number, so "12abc" gives 12. An
  // integer read truncates toward zero, so -3.7 gives -3. A percent sign divides by a hundred, so
  // "50%" gives 0.5 and, as an int, 0. Magnitudes past int range clamp to INT_MAX or INT_MIN while
  // the double keeps 1e300. Texts with no leading number fail both reads.
  const NumericRow rows[] = {
      {"12abc", true, 12, true, 12},
      {"3.7", true, 3, true, 3.7},
      {"-3.7", true, -3, true, -3.7},
      {"0x10", true, 16, true, 16},
      {"50%", true, 0, true, 0.5},
      {"1.5e3", true, 1500, true, 1500},
      {"1.0e300", true, INT_MAX, true, 1e300},
      {"-1.0e300", true, INT_MIN, true, -1e300},
      {"abc", false, 0, false, 0},
      {"", false, 0, false, 0},
  };
  for (const NumericRow &row : rows)
  {
    SCOPED_TRACE(row.text);
    SmallConf node;
    store(node, row.text);
    // The -99 sentinels show whether a failed read wrote its output anyway.
    int integer = -99;
    double real = -99;
    EXPECT_EQ(node.GetInt(integer), row.int_ok);
    EXPECT_EQ(integer, row.int_ok ? row.integer : -99);
    EXPECT_EQ(node.GetDouble(real), row.real_ok);
    EXPECT_DOUBLE_EQ(real, row.real_ok ? row.real : -99);
    const char *text = nullptr;
    // The text must read back byte for byte as stored, whether or not a numeric read succeeded.
    ASSERT_TRUE(node.GetString(text));
    EXPECT_STREQ(text, row.text);
  }
}

TEST_F(Tree, SettersReplaceTheValueAndItsCaches)
{
  SmallConf node;
  // The int set here must not survive: SetString replaces both the value and the cached numbers.
  // Reading 7 back proves the text was parsed again.
  node.SetInt(5);
  node.SetString("7");
  int value = 0;
  ASSERT_TRUE(node.GetInt(value));
  EXPECT_EQ(value, 7);
  EXPECT_EQ(node.value_type, SmallConf::kString);

  // SetDouble writes a text form of the number and refreshes the int cache. A million becomes
  // "1e+06". -2.75 truncates to -2 as an integer. 1e300 clamps to INT_MAX. NaN is stored as "nan"
  // and reads as integer 0.
  const struct
  {
    double value;
    const char *text;
    int integer;
  } reals[] = {{0.5, "0.5", 0},
               {1000000, "1e+06", 1000000},
               {-2.75, "-2.75", -2},
               {1e300, "1e+300", INT_MAX},
               {NAN, "nan", 0}};
  for (const auto &row : reals)
  {
    SCOPED_TRACE(row.text);
    node.SetDouble(row.value);
    EXPECT_EQ(node.value_text, row.text);
    EXPECT_EQ(node.integerCache(), row.integer);
    EXPECT_EQ(node.value_type, SmallConf::kReal);
  }
  // A raw string replaces the real value: the type becomes kRaw and the cached real is dropped.
  node.SetString("word", true);
  EXPECT_EQ(node.value_type, SmallConf::kRaw);
  EXPECT_FALSE(node.real_cached);
}

TEST_F(Tree, OneElementReadsLikeAPlainValue)
{
  orb::config::processState().createMode = true;
  SmallConf node;
  // A node with no value of its own but exactly one element reads through to that element. This
  // covers the int, double and text forms alike.
  node.element(0, true)->SetInt(4);
  int integer = 0;
  double real = 0;
  const char *text = nullptr;
  EXPECT_TRUE(node.GetInt(integer));
  EXPECT_TRUE(node.GetDouble(real));
  EXPECT_TRUE(node.GetString(text));
  EXPECT_EQ(integer, 4);
  EXPECT_EQ(real, 4);
  EXPECT_STREQ(text, "4");
  // With a second element the read is ambiguous, so GetInt fails and leaves its output as it was.
  node.element(1, true)->SetInt(5);
  integer = -1;
  EXPECT_FALSE(node.GetInt(integer));
  EXPECT_EQ(integer, -1);
}

TEST_F(Tree, NegativeIndexesCountFromTheEnd)
{
  orb::config::processState().createMode = true;
  SmallConf node;
  node.name = "a";
  // Creating index 2 fills indexes 0 to 2, so the node has three elements. Create mode is then
  // turned off so that the lookups below cannot add any.
  node.element(2, true);
  orb::config::processState().createMode = false;
  // Negative indexes are reduced modulo the element count rather than rejected. With three
  // elements, -1 is 2, -4 is 2, -6 is 0 and -7 is 2. LONG_MIN, which is -2^63, leaves remainder 1
  // modulo 3. Non-negative indexes inside the range are taken as they are.
  const struct
  {
    long index;
    long expected;
  } rows[] = {{-1, 2}, {-2, 1}, {-3, 0}, {-4, 2}, {-6, 0}, {-7, 2}, {LONG_MIN, 1}, {0, 0}, {2, 2}};
  for (const auto &row : rows)
  {
    SCOPED_TRACE(row.index);
    SmallConf *found = node.element(row.index, false);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, node.elements()[row.expected]);
  }
  SmallConf empty;
  errno = 0;
  // With no elements, a negative index has nothing to wrap onto. The lookup returns null and sets
  // errno to kNotFound.
  EXPECT_EQ(empty.element(-1, false), nullptr);
  EXPECT_EQ(errno, orb::config::kNotFound);
  // A non-negative index past the end does not wrap and is not found.
  EXPECT_EQ(node.element(3, false), nullptr);
}

TEST_F(Tree, CreatedElementsAreNamedAfterTheirArray)
{
  orb::config::processState().createMode = true;
  SmallConf root;
  // Elements made by element(n, true) take their array's name with the index in brackets and are
  // marked unnamed. They point back to the array as parent.
  SmallConf &array = *root.child("a", true);
  array.element(3, true);
  ASSERT_EQ(array.elements().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i)
  {
    EXPECT_EQ(array.elements()[i]->name, "a[" + std::to_string(i) + "]");
    EXPECT_FALSE(array.elements()[i]->named);
    EXPECT_EQ(array.elements()[i]->parent, &array);
  }
  array.elements()[2]->child("b", true);
  // Addresses join names with dots and elements with brackets. The root's own empty name adds
  // nothing, so a child of root.a's third element reads "a[2].b".
  EXPECT_EQ(array.elements()[2]->children().find("b")->address(), "a[2].b");
  EXPECT_EQ(array.address(), "a");
  EXPECT_EQ(root.address(), "");
}

TEST_F(Tree, ElementIndexInCreateModeIsBounded)
{
  SmallConf node;
  errno = 0;
  // An index this large is refused even in create mode. The call returns null with errno kNotFound
  // and creates none of the slots up to it.
  EXPECT_EQ(node.element(2000000000L, true), nullptr);
  EXPECT_EQ(errno, orb::config::kNotFound);
  EXPECT_TRUE(node.elements().empty());
}

TEST_F(Tree, IndexZeroOfAValuedNodeIsTheNodeItself)
{
  SmallConf node;
  // A node with neither value nor elements has no index 0. Once it holds a value, index 0 is the
  // node itself, just as one element reads like a plain value.
  EXPECT_EQ(node.element(0, false), nullptr);
  node.SetInt(1);
  EXPECT_EQ(node.element(0, false), &node);
}

TEST_F(Tree, MissingChildIsNotFoundUnlessCreated)
{
  SmallConf node;
  errno = 0;
  // A failed lookup sets errno to kNotFound. Asking again with create true makes the child, marks
  // it named, and returns that same child on every later call instead of a duplicate.
  EXPECT_EQ(node.child("x", false), nullptr);
  EXPECT_EQ(errno, orb::config::kNotFound);
  EXPECT_FALSE(node.Access("x"));
  SmallConf *child = node.child("x", true);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(node.Access("x"));
  EXPECT_TRUE(child->named);
  EXPECT_EQ(node.child("x", true), child);
}

TEST_F(Tree, ChildrenIterateInByteOrder)
{
  SmallConf node;
  // Added out of order on purpose. Iteration is by byte value, so uppercase 'B' (0x42) comes
  // before '_' (0x5F), which comes before the lowercase names. "a" comes before "a1" as its
  // prefix.
  for (const char *name : {"b", "B", "a", "_", "a1"})
    node.child(name, true);
  std::string order;
  for (const SmallConf *child : node.children())
    order += child->name + " ";
  EXPECT_EQ(order, "B _ a a1 b ");
}

TEST_F(Tree, BigScopesFindEveryChildAndKeepTheOrder)
{
  SmallConf node;
  const int count = 1000;
  for (int i = count - 1; i >= 0; --i)
    node.child("f" + std::to_string(i * 7919 % count), true)->SetInt(i);
  for (int i = 0; i < count; i += 37)
    ASSERT_NE(node.children().find("f" + std::to_string(i)), nullptr) << i;
  // "f1000" is one past the largest name made and must not be found.
  EXPECT_EQ(node.children().find("f1000"), nullptr);
  node.Remove("f500");
  EXPECT_EQ(node.children().find("f500"), nullptr);
  EXPECT_NE(node.children().find("f501"), nullptr);
  std::string previous;
  std::size_t seen = 0;
  for (const SmallConf *child : node.children())
  {
    // Strictly increasing names also show there are no duplicates left after the removal.
    EXPECT_LT(previous, child->name);
    previous = child->name;
    ++seen;
  }
  EXPECT_EQ(seen, static_cast<std::size_t>(count - 1));
}

// Lists grow through the sizes where their handling changes: none, the first block, a
// scan of up to kLinear, then a hash table that grows and shrinks back, with children added
// in and out of name order.
struct ListGrowthRow
{
  // How many children or elements the row builds.
  std::size_t count;
  // When true, names are added from the highest index down, so each insertion comes before every
  // name already there.
  bool descending;
};

// Same reset rule as the Tree fixture, for the parameterised list tests.
class ListGrowth : public ::testing::TestWithParam<ListGrowthRow>
{
 protected:
  void SetUp() override { orb::config::resetProcessState(); }
  void TearDown() override { orb::config::resetProcessState(); }
};

// The two digits keep 3 ("f03") before 42 ("f42"). At 100 the order breaks: "f100" sorts before
// "f11". expectChildren builds its expected list in index order, so 90 is the largest size that
// works with it.
std::string fieldName(std::size_t i)
{
  // Two digits at least, so that byte order is number order up to 99.
  return (i < 10 ? "f0" : "f") + std::to_string(i);
}

// Every name below count except those in gone is found, in order, and nothing else is.
void expectChildren(const SmallConf &node, std::size_t count, const std::vector<std::size_t> &gone)
{
  // The expected names are built in index order, which matches byte order as long as fieldName
  // keeps two digits.
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < count; ++i)
    if (std::find(gone.begin(), gone.end(), i) == gone.end())
      expected.push_back(fieldName(i));
  for (const std::string &name : expected)
    ASSERT_NE(node.children().find(name), nullptr) << name;
  for (std::size_t i : gone)
    EXPECT_EQ(node.children().find(fieldName(i)), nullptr) << i;
  // Near misses: a bare prefix, a name with an extra byte, and names that sort before and after
  // every real one.
  for (const char *missing : {"a", "f", "f00x", "g"})
    EXPECT_EQ(node.children().find(missing), nullptr) << missing;
  std::vector<std::string> order;
  for (const SmallConf *child : node.children())
    order.emplace_back(child->name.view());
  EXPECT_EQ(order, expected);
  // size() must agree with what iteration produced, so a count kept apart from the list cannot
  // drift.
  EXPECT_EQ(node.children().size(), expected.size());
}

TEST_P(ListGrowth, ChildrenLookupsOrderRemovalAndDetach)
{
  // Each insertion is followed by a size and lookup check. That way a failure shows up at the
  // exact size where the list changed handling, not only at the end.
  const auto [count, descending] = GetParam();
  SmallConf node;
  for (std::size_t n = 0; n < count; ++n)
  {
    const std::size_t i = descending ? count - 1 - n : n;
    node.child(fieldName(i), true)->SetInt(static_cast<int>(i));
    ASSERT_EQ(node.children().size(), n + 1);
    ASSERT_NE(node.children().find(fieldName(i)), nullptr) << i;
  }
  expectChildren(node, count, {});
  if (count == 0)
    return;

  std::vector<std::size_t> gone = {count / 2};
  // Removing the middle name deletes that child. The remaining names must keep both lookup and
  // order.
  node.Remove(fieldName(count / 2));
  expectChildren(node, count, gone);

  if (count > 1)
  {
    SmallConf *first = node.children().find(fieldName(0));
    // detach returns how many children it took out (1 here, 0 for an absent name) and does not
    // delete the child. Clearing parent before delete stops the destructor from trying to unhook
    // the child from node again, since deleting a node unhooks it from its parent.
    ASSERT_EQ(node.children().detach(fieldName(0)), 1u);
    first->parent = nullptr;
    delete first;
    gone.push_back(0);
    expectChildren(node, count, gone);
  }
  EXPECT_EQ(node.children().detach("absent"), 0u);

  // detachIf takes out every child whose integer value is odd, in one pass, and hands them back.
  // The caller then owns and frees them.
  const std::vector<SmallConf *> odd = node.children().detachIf(
      [](const SmallConf &child) { return child.integerCache() % 2 == 1; });
  for (SmallConf *child : odd)
  {
    EXPECT_EQ(child->integerCache() % 2, 1);
    child->parent = nullptr;
    delete child;
  }
  // The odd indexes join gone unless the earlier removals already took them, so no index is
  // counted twice.
  for (std::size_t i = 1; i < count; i += 2)
    if (std::find(gone.begin(), gone.end(), i) == gone.end())
      gone.push_back(i);
  // Two children went before detachIf when count > 1 (the middle and f00), otherwise one. For
  // count 3: the middle f01 and f00 are gone and f02 is even, so 0 detached plus 1 left gives 1 =
  // 3 - 2.
  EXPECT_EQ(odd.size() + node.children().size(), count - (count > 1 ? 2 : 1));
  expectChildren(node, count, gone);

  // What was taken out comes back, hashed or scanned as the size now says.
  for (std::size_t i : gone)
    node.child(fieldName(i), true);
  expectChildren(node, count, {});
}

TEST_P(ListGrowth, ElementsKeepTheirOrderThroughRemovals)
{
  const std::size_t count = GetParam().count;
  SmallConf array;
  array.name.assign("a");
  for (std::size_t i = 0; i < count; ++i)
  {
    // Each element is a separate allocation handed to AppendElement, which then owns it and sets
    // its parent.
    SmallConf *element = new SmallConf;
    element->name.assign("e" + std::to_string(i));
    array.AppendElement(element);
  }
  ASSERT_EQ(array.elements().size(), count);
  ASSERT_GE(array.elements().capacity(), count);
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < count; ++i)
    expected.push_back("e" + std::to_string(i));
  if (count > 0)
  {
    // The unsigned overload of Remove removes by index. Later elements move down one place and
    // keep their relative order.
    array.Remove(static_cast<unsigned>(count / 2));
    expected.erase(expected.begin() + static_cast<long>(count / 2));
  }
  std::vector<std::string> names;
  for (const SmallConf *element : array.elements())
    names.emplace_back(element->name.view());
  EXPECT_EQ(names, expected);
}

// Sizes are chosen around Children::kLinear, where a plain scan gives way to the table, and past
// twice that. Orders are ascending and descending, to exercise insertion at both ends.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ListGrowth,
    ::testing::Values(ListGrowthRow{0, false}, ListGrowthRow{1, false}, ListGrowthRow{2, false},
                      ListGrowthRow{2, true}, ListGrowthRow{3, true},
                      ListGrowthRow{orb::config::Children::kLinear, false},
                      ListGrowthRow{orb::config::Children::kLinear, true},
                      ListGrowthRow{orb::config::Children::kLinear + 1, false},
                      ListGrowthRow{orb::config::Children::kLinear + 1, true},
                      ListGrowthRow{2 * orb::config::Children::kLinear + 1, true},
                      ListGrowthRow{90, false}, ListGrowthRow{90, true}),
    [](const ::testing::TestParamInfo<ListGrowthRow> &info)
    {
      // Test names carry the size and order, for example "9Descending".
      return std::to_string(info.param.count) +
             (info.param.descending ? "Descending" : "Ascending");
    });

// One word of the node holds both lists: a node gets children then elements or the other
// way round, loses one list in every way there is and keeps the other, and trades its
// elements with a vector, at each size where a list is handled differently.
class ListPair : public ::testing::TestWithParam<std::tuple<std::size_t, std::size_t, bool>>
{
 protected:
  void SetUp() override { orb::config::resetProcessState(); }
  void TearDown() override { orb::config::resetProcessState(); }

  // For count 4 this adds f01, f03, f00, f02. Later names must be inserted before earlier ones.
  void addChildren(SmallConf &node, std::size_t count)
  {
    // Every other name first, then the rest, so that the list is also sorted on the way.
    for (std::size_t start : {std::size_t{1}, std::size_t{0}})
      for (std::size_t i = start; i < count; i += 2)
        node.child(fieldName(i), true)->SetInt(static_cast<int>(i));
  }
  void addElements(SmallConf &node, std::size_t count)
  {
    for (std::size_t i = 0; i < count; ++i)
    {
      SmallConf *element = new SmallConf;
      element->name.assign(elementName(i));
      node.AppendElement(element);
    }
  }
  // Elements are named e0, e1 and so on, so they never clash with the f-prefixed child names in
  // expectChildren.
  static std::string elementName(std::size_t i) { return "e" + std::to_string(i); }
  static std::vector<std::string> elementNames(std::size_t count)
  {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
      names.push_back(elementName(i));
    return names;
  }
  // The elements are exactly these names in this order, each one parented by node.
  static void expectElements(SmallConf &node, const std::vector<std::string> &expected)
  {
    std::vector<std::string> names;
    for (const SmallConf *element : node.elements())
    {
      names.emplace_back(element->name.view());
      EXPECT_EQ(element->parent, &node) << names.back();
    }
    EXPECT_EQ(names, expected);
    // Each index from 0 to size - 1 must reach the same element as iteration, and index size must
    // be out of reach. Negative indexes are covered elsewhere.
    ASSERT_EQ(node.elements().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_EQ(node.element(static_cast<long>(i), false)->name.view(), expected[i]) << i;
    EXPECT_FALSE(node.Access(static_cast<long>(expected.size())));
  }
};

TEST_P(ListPair, EachListSurvivesWhateverHappensToTheOther)
{
  // The first two values are the child and element counts; the third says which list is filled
  // first.
  const auto [children, elements, childrenFirst] = GetParam();
  SmallConf node;
  node.name.assign("n");
  if (childrenFirst)
  {
    addChildren(node, children);
    ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, {}));
    ASSERT_NO_FATAL_FAILURE(expectElements(node, {}));
    addElements(node, elements);
  }
  else
  {
    addElements(node, elements);
    ASSERT_NO_FATAL_FAILURE(expectElements(node, elementNames(elements)));
    ASSERT_NO_FATAL_FAILURE(expectChildren(node, 0, {}));
    addChildren(node, children);
  }
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, {}));
  ASSERT_NO_FATAL_FAILURE(expectElements(node, elementNames(elements)));

  // The children go one by one (their list stays, empty), then the list itself.
  std::vector<std::size_t> gone;
  for (std::size_t i = 0; i < children; ++i)
  {
    // Even names go through Remove and odd ones through detach plus delete, so both ways out are
    // used on the same list.
    if (i % 2 == 0)
      node.Remove(fieldName(i));
    else
    {
      SmallConf *child = node.children().find(fieldName(i));
      ASSERT_EQ(node.children().detach(fieldName(i)), 1u);
      child->parent = nullptr;
      delete child;
    }
    gone.push_back(i);
  }
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, gone));
  ASSERT_NO_FATAL_FAILURE(expectElements(node, elementNames(elements)));
  // Once every child is gone, release frees the now empty list and returns what it still held,
  // which must be nothing. The elements must come through untouched.
  EXPECT_TRUE(node.children().release().empty());
  ASSERT_NO_FATAL_FAILURE(expectElements(node, elementNames(elements)));

  // Children come back beside the elements; the elements leave for a vector and return.
  addChildren(node, children);
  std::vector<SmallConf *> moved;
  // Swapping with an empty vector moves every element pointer out and leaves the node with no
  // elements. Swapping back restores them in the same order and empties the vector again.
  node.elements().swap(moved);
  EXPECT_EQ(moved.size(), elements);
  ASSERT_NO_FATAL_FAILURE(expectElements(node, {}));
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, {}));
  node.elements().swap(moved);
  EXPECT_TRUE(moved.empty());
  ASSERT_NO_FATAL_FAILURE(expectElements(node, elementNames(elements)));
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, {}));

  // Odd children leave in one pass, the elements one by one from the middle, then their
  // list is freed.
  const std::vector<SmallConf *> odd = node.children().detachIf(
      [](const SmallConf &child) { return child.integerCache() % 2 == 1; });
  for (SmallConf *child : odd)
  {
    child->parent = nullptr;
    delete child;
  }
  gone.clear();
  for (std::size_t i = 1; i < children; i += 2)
    gone.push_back(i);
  std::vector<std::string> left = elementNames(elements);
  // Removing the middle each time shifts the tail down at every size. The full element check runs
  // after each removal.
  while (!left.empty())
  {
    const std::size_t middle = left.size() / 2;
    node.Remove(static_cast<unsigned>(middle));
    left.erase(left.begin() + static_cast<long>(middle));
    ASSERT_NO_FATAL_FAILURE(expectElements(node, left));
  }
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, gone));
  // The element list is already empty here; clear frees it. The children must stay as they are.
  node.elements().clear();
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, gone));
  addElements(node, elements);
  ASSERT_NO_FATAL_FAILURE(expectElements(node, elementNames(elements)));
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, gone));

  // Clear drops both lists at once. Refilling afterwards shows the node can take both lists again.
  node.Clear();
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, 0, {}));
  ASSERT_NO_FATAL_FAILURE(expectElements(node, {}));
  // Both lists again, left for the destructor to free.
  addElements(node, elements);
  addChildren(node, children);
  ASSERT_NO_FATAL_FAILURE(expectChildren(node, children, {}));
  ASSERT_NO_FATAL_FAILURE(expectElements(node, elementNames(elements)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, ListPair,
                         ::testing::Combine(::testing::Values(0, 1, 2, 8, 9, 90),
                                            ::testing::Values(0, 1, 2, 8, 9, 90),
                                            ::testing::Bool()),
                         [](const auto &info)
                         {
                           return std::to_string(std::get<0>(info.param)) + "Children" +
                                  std::to_string(std::get<1>(info.param)) + "Elements" +
                                  (std::get<2>(info.param) ? "ChildrenFirst" : "ElementsFirst");
                         });

// Emptying a big array last element first, and copying over a big scope, take one pass:
// a quadratic cost would hold this test for minutes.
TEST_F(Tree, BulkRemovalsStayLinear)
{
  // With 200000 entries, a removal or copy that moved every later entry each time would take
  // minutes. Taking one pass keeps it to moments.
  const long count = 200000;
  SmallConf array, scope, source;
  // Creating index count - 1 fills every slot from 0, making 200000 elements.
  array.element(count - 1, true);
  while (!array.elements().empty())
    array.Remove(static_cast<unsigned>(array.elements().size() - 1));
  for (long i = 0; i < count; ++i)
    scope.child("f" + std::to_string(i), true);
  source.child("only", true)->SetInt(1);
  // RecursiveAssign drops the 200000 children not present in source and keeps only the copy of
  // "only".
  ASSERT_TRUE(SmallConf::RecursiveAssign(scope, source));
  EXPECT_EQ(scope.children().size(), 1u);
  EXPECT_TRUE(scope.Access("only"));
}

TEST_F(Tree, DeletingANodeUnhooksItFromItsParent)
{
  SmallConf root;
  SmallConf *child = root.child("c", true);
  SmallConf *element = root.element(1, true);
  // NameElement makes the second element reachable as the child "named" as well. Deleting it must
  // take it out of both places.
  root.NameElement(element, "named");
  delete child;
  EXPECT_FALSE(root.Access("c"));
  delete element;
  EXPECT_FALSE(root.Access("named"));
  // Deleting the named element also removed its slot. Only the element created at index 0 is left,
  // which Remove(0u) then takes away.
  ASSERT_EQ(root.elements().size(), 1u);
  root.Remove(0u);
  EXPECT_TRUE(root.elements().empty());
}

// Programs and directives can stack levels past any one path's bound: taking a tree apart
// and naming its deepest node must not take a stack frame per level.
// An address is worked out from where the node stands when asked: a node moved to another
// parent answers with its new place, and so do the nodes below it.
TEST_F(Tree, AnAddressFollowsANodeMovedBetweenParents)
{
  orb::config::processState().createMode = true;
  SmallConf root;
  SmallConf &from = *root.child("from", true);
  SmallConf &to = *root.child("to", true);
  from.element(2, true);
  // Element 1 of from is taken out by erasing its pointer from the vector, with no unhooking. It
  // is then appended to to, after the one element made there, so it lands at index 1.
  SmallConf *element = from.elements()[1];
  element->child("leaf", true);
  SmallConf *named = from.child("x", true);
  named->child("y", true);
  ASSERT_EQ(element->children().find("leaf")->address(), "from[1].leaf");
  ASSERT_EQ(named->children().find("y")->address(), "from.x.y");

  from.elements().erase(from.elements().begin() + 1);
  to.element(0, true);
  to.AppendElement(element);
  ASSERT_EQ(from.children().detach("x"), 1u);
  // detach does not change parent, so the moved child is reparented by hand before insert puts it
  // into to's children.
  named->parent = &to;
  to.children().insert(named);

  EXPECT_EQ(element->children().find("leaf")->address(), "to[1].leaf");
  EXPECT_EQ(named->children().find("y")->address(), "to.x.y");
  // The element that was at index 2 of from is now at index 1. Its address says "from[1]", because
  // addresses come from position at the time of asking, not from a stored name.
  EXPECT_EQ(from.elements()[1]->address(), "from[1]");
  EXPECT_EQ(from.child("x", false), nullptr);
}

TEST_F(Tree, DeepTreesAreClearedAndNamedWithoutRecursion)
{
  // Levels alternate between element 0 and child "a", so the chain mixes both lists. 300000 levels
  // is far deeper than one stack frame per level could allow.
  constexpr int kLevels = 300000;
  for (bool clearFirst : {false, true})
  {
    SCOPED_TRACE(clearFirst ? "Clear" : "delete");
    SmallConf *root = new SmallConf;
    SmallConf *node = root;
    for (int i = 0; i < kLevels; ++i)
      node = i % 2 ? node->child("a", true) : node->element(0, true);
    // The root is unnamed, so each pair of levels adds "[0].a": 5 bytes times 150000 pairs gives
    // 750000.
    ASSERT_EQ(node->address().size(), std::size_t{5} * kLevels / 2); // "[0].a" per two levels
    EXPECT_EQ(node->address().substr(0, 8), "[0].a[0]");
    node->SetInt(1);
    if (clearFirst)
    {
      // The deep tree is taken apart once by Clear followed by delete, and once by delete alone.
      root->Clear();
      EXPECT_TRUE(root->elements().empty());
    }
    delete root;
  }
}

TEST_F(Tree, ANodeBothElementAndChildLeavesBothPlaces)
{
  SmallConf root;
  // Element 1 is also named "e". Removing it by name must take it out of the element list too,
  // leaving only element 0.
  root.NameElement(root.element(1, true), "e");
  root.Remove("e");
  EXPECT_FALSE(root.Access("e"));
  ASSERT_EQ(root.elements().size(), 1u);
  root.NameElement(root.elements()[0], "f");
  // Deleting root now must free the node once (the sanitizers would tell).
}

TEST_F(Tree, ComparisonsNeedTheSameType)
{
  SmallConf integer, real, text, other, word;
  integer.SetInt(2);
  real.SetDouble(2);
  text.SetString("abc");
  other.SetString("abd");
  word.SetString("abc", true);
  // An integer and a real holding 2 are neither equal nor ordered. Comparing nodes of different
  // types gives false for == and <, and != is true.
  EXPECT_FALSE(integer == real);
  EXPECT_TRUE(integer != real);
  EXPECT_FALSE(integer < real);
  EXPECT_TRUE(text < other);
  EXPECT_TRUE(text <= other);
  EXPECT_FALSE(text >= other);
  EXPECT_TRUE(other > text);
  SmallConf copy;
  copy.SetString("abc", true);
  // Two raw values with the same text still do not compare equal, and neither is less than the
  // other.
  EXPECT_FALSE(word == copy);
  EXPECT_TRUE(word != copy);
  EXPECT_FALSE(word < copy);
}

TEST_F(Tree, AssignmentCopiesTheValueOnly)
{
  SmallConf source, target;
  source.SetDouble(2.5);
  source.child("kid", true);
  // Assignment copies the value only; the source's children are not brought over.
  target = source;
  double value = 0;
  ASSERT_TRUE(target.GetDouble(value));
  EXPECT_EQ(value, 2.5);
  EXPECT_TRUE(target.children().empty());
  SmallConf empty;
  // A source with no value cannot be read, so assigning it leaves target's value as it was.
  target = empty; // unreadable source: unchanged
  EXPECT_EQ(target.value_text, "2.5");
}

TEST_F(Tree, RecursiveAssignCopiesAllButAnnotations)
{
  SmallConf source, target;
  source.child("a", true)->SetInt(1);
  source.child(".prototype", true)->SetInt(2);
  source.element(1, true)->child("deep", true)->SetString("x");
  target.child("old", true);
  target.child(".keep", true);
  // Children whose names start with '.' are left out of the copy. Those already on target are
  // kept, while target's other children are dropped. Elements are copied deeply, including
  // children below them.
  ASSERT_TRUE(SmallConf::RecursiveAssign(target, source));
  EXPECT_TRUE(target.Access("a"));
  EXPECT_FALSE(target.Access(".prototype"));
  EXPECT_FALSE(target.Access("old"));
  EXPECT_TRUE(target.Access(".keep"));
  ASSERT_EQ(target.elements().size(), 2u);
  EXPECT_EQ(target.elements()[1]->children().find("deep")->value_text, "x");
}

TEST_F(Tree, RecursiveAssignRefusesNestedNodes)
{
  SmallConf root;
  SmallConf *inner = root.child("a", true)->child("b", true);
  errno = 0;
  // Copying a tree into its own descendant, or a descendant into its ancestor, is refused with
  // errno kBadAddress. The tree stays as it was.
  EXPECT_FALSE(SmallConf::RecursiveAssign(*inner, root));
  EXPECT_EQ(errno, orb::config::kBadAddress);
  errno = 0;
  EXPECT_FALSE(SmallConf::RecursiveAssign(root, *inner));
  EXPECT_EQ(errno, orb::config::kBadAddress);
  EXPECT_TRUE(root.children().find("a")->Access("b"));
}

TEST_F(Tree, RecursiveCheckComparesValuesChildrenAndElements)
{
  SmallConf a, b;
  a.SetInt(1);
  b.SetInt(1);
  a.child("x", true)->SetString("s");
  b.child("x", true)->SetString("s");
  b.child("extra", true)->SetInt(3);
  // The check is one-sided: every value and child of the first tree must match in the second,
  // which may hold more. Swapping the arguments therefore fails on "extra".
  EXPECT_TRUE(SmallConf::RecursiveCheck(a, b));
  EXPECT_FALSE(SmallConf::RecursiveCheck(b, a));
  a.child("x", true)->SetString("t");
  EXPECT_FALSE(SmallConf::RecursiveCheck(a, b));
  SmallConf valueless, other;
  // Two nodes with no value at all do not count as a match.
  EXPECT_FALSE(SmallConf::RecursiveCheck(valueless, other));
}

TEST_F(Tree, BindingsFollowTheVariable)
{
  SmallConf held, empty;
  held.SetInt(4);
  int x = 9, y = 9;
  // Binding a valued node writes its value into the variable. Binding a valueless node works the
  // other way, and the node takes the variable's current value as its text.
  held.Bind(&x);
  empty.Bind(&y);
  EXPECT_EQ(x, 4);
  EXPECT_EQ(empty.value_text, "9");
  // While bound, reads go through the variable, so the change made directly to x is seen. SetInt
  // writes back to the variable.
  x = 11;
  int read = 0;
  ASSERT_TRUE(held.GetInt(read));
  EXPECT_EQ(read, 11);
  held.SetInt(12);
  EXPECT_EQ(x, 12);
  // After Unbind the node keeps the last value (12) and no longer follows x.
  held.Unbind();
  x = 20;
  ASSERT_TRUE(held.GetInt(read));
  EXPECT_EQ(read, 12);

  SmallConf flags;
  bool flag = true;
  char letter = 'A';
  flags.Bind(&flag);
  // A bound bool true shows as the text "1".
  EXPECT_EQ(flags.value_text, "1");
  flags.Unbind();
  // Binding the char takes the node's current value "1", left by the bool binding, into letter.
  // SetInt(0x141) then stores only the low byte 0x41 there.
  flags.Bind(&letter);
  EXPECT_EQ(letter, 1);
  flags.SetInt(0x141);
  EXPECT_EQ(letter, 0x41);

  SmallConf real;
  double d = 1.25;
  real.Bind(&d);
  real.SetDouble(3.5);
  EXPECT_EQ(d, 3.5);

  SmallConf text;
  char *s = nullptr;
  // Binding a char pointer to a valueless node gives it an empty string. Setting a string updates
  // what the pointer refers to. The test frees it with std::free after Unbind.
  text.Bind(&s);
  ASSERT_NE(s, nullptr);
  EXPECT_STREQ(s, "");
  text.SetString("hello");
  EXPECT_STREQ(s, "hello");
  text.Unbind();
  std::free(s);
}

// Binding a valued node hands its value to the variable and leaves the node reading the
// same: as a number through the variable, and as the text it was written with.
TEST_F(Tree, ValuesReadBackAfterBind)
{
  SmallConf node;
  // "1.50" is bound as a double. The variable gets 1.5, yet the node's text stays "1.50" rather
  // than a re-formatted number.
  store(node, "1.50");
  double real = 0;
  node.Bind(&real);
  EXPECT_EQ(real, 1.5);
  double back = 0;
  ASSERT_TRUE(node.GetDouble(back));
  EXPECT_EQ(back, 1.5);
  const char *text = nullptr;
  ASSERT_TRUE(node.GetString(text));
  EXPECT_STREQ(text, "1.50");
  int integer = 0;
  ASSERT_TRUE(node.GetInt(integer));
  EXPECT_EQ(integer, 1);
  node.Unbind();

  store(node, "0x10");
  int bound = 0;
  // A hex text bound to an int gives 16 to the variable and keeps "0x10" as its text.
  node.Bind(&bound);
  EXPECT_EQ(bound, 16);
  ASSERT_TRUE(node.GetInt(integer));
  EXPECT_EQ(integer, 16);
  ASSERT_TRUE(node.GetString(text));
  EXPECT_STREQ(text, "0x10");
  node.Unbind();

  store(node, "word");
  char *word = nullptr;
  node.Bind(&word);
  ASSERT_NE(word, nullptr);
  EXPECT_STREQ(word, "word");
  ASSERT_TRUE(node.GetString(text));
  EXPECT_STREQ(text, "word");
  // A non-numeric text bound as a string still fails a numeric read.
  EXPECT_FALSE(node.GetDouble(back));
  node.Unbind();
  std::free(word);
}

TEST_F(Tree, LinksRedirectAndLoopsFail)
{
  SmallConf a, b, c;
  c.SetInt(3);
  // Links chain: a leads to b, which leads to c. Reads and writes on a reach c.
  a.setLink(&b);
  b.setLink(&c);
  int value = 0;
  ASSERT_TRUE(a.GetInt(value));
  EXPECT_EQ(value, 3);
  a.SetInt(8);
  EXPECT_EQ(c.value_text, "8");
  // Closing the chain into a loop makes reads fail with errno kBadAddress. The link is dropped
  // again at the end.
  c.setLink(&a);
  errno = 0;
  EXPECT_FALSE(a.GetInt(value));
  EXPECT_EQ(errno, orb::config::kBadAddress);
  c.setLink(nullptr);

  // A valueless node reads its only element; that element linked back to the node loops.
  SmallConf holder;
  // The element links back to its own holder. Reading the holder goes to its only element and
  // returns, which counts as a loop as well.
  SmallConf *element = holder.element(0, true);
  element->setLink(&holder);
  const char *text = nullptr;
  errno = 0;
  EXPECT_FALSE(holder.GetString(text));
  EXPECT_EQ(errno, orb::config::kBadAddress);
  element->setLink(nullptr);
}

// The expression, the link and the bindings share one side record: dropping or moving one
// of them, in any order, must leave the others in place.
TEST_F(Tree, RarePartsOutliveEachOther)
{
  // Steps applied to a node holding an expression, a link and bindings at once.
  enum Step
  {
    kDropExpression,
    kDropLink,
    kDropBindings,
    // moveValue hands the expression to another node; the link and bindings stay on the original
    // node.
    kMoveValueAway,
  };
  // Each order starts with a different step, so each part is seen being the first to go.
  const std::vector<std::vector<Step>> orders = {
      {kDropExpression, kDropLink, kDropBindings}, {kDropLink, kDropExpression, kDropBindings},
      {kDropBindings, kDropLink, kDropExpression}, {kMoveValueAway, kDropLink, kDropBindings},
      {kDropLink, kDropBindings, kMoveValueAway},
  };
  for (const std::vector<Step> &order : orders)
  {
    SCOPED_TRACE(testing::Message() << "first step " << order.front());
    SmallConf node, target, moved;
    int bound = 0;
    orb::config::ExpressionPtr made = orb::config::makeExpression(orb::config::Family::kLeaf);
    const orb::config::Expression *expression = made.get();
    node.setExpression(std::move(made));
    node.setLink(&target);
    node.Bind(&bound);
    // What the node should still have; checked after every step.
    bool has_expression = true, has_link = true, has_bindings = true;
    for (Step step : order)
    {
      switch (step)
      {
      case kDropExpression:
        node.setExpression(nullptr);
        has_expression = false;
        break;
      case kDropLink:
        node.setLink(nullptr);
        has_link = false;
        break;
      case kDropBindings:
        node.Unbind();
        has_bindings = false;
        break;
      case kMoveValueAway:
        orb::config::moveValue(node, moved);
        EXPECT_EQ(moved.expression(), expression);
        has_expression = false;
        break;
      }
      EXPECT_EQ(node.expression(), has_expression ? expression : nullptr);
      EXPECT_EQ(node.link(), has_link ? &target : nullptr);
      EXPECT_EQ(node.bindings() != nullptr, has_bindings);
    }
  }
}

// Settled sets the expression aside while a computed value is read and puts it back.
TEST_F(Tree, ASettledExpressionComesBack)
{
  SmallConf node, target;
  node.setLink(&target);
  orb::config::ExpressionPtr made = orb::config::makeExpression(orb::config::Family::kLeaf);
  const orb::config::Expression *expression = made.get();
  node.setExpression(std::move(made));
  {
    // For as long as settled exists the expression is set aside while the link stays. When settled
    // goes out of scope the same expression object is back.
    orb::config::Settled settled(node);
    EXPECT_EQ(node.expression(), nullptr);
    EXPECT_EQ(node.link(), &target);
  }
  EXPECT_EQ(node.expression(), expression);
  EXPECT_EQ(node.link(), &target);
  // Dropping the link afterwards leaves the restored expression in place.
  node.setLink(nullptr);
  EXPECT_EQ(node.expression(), expression);
}

// The rare parts live in the lists' word: a node gains and loses them before, after and
// between its children and elements, and loses its lists around them, and after each step
// every part it should have is there, unchanged, and nothing else. The first and last rows
// end with lists and rare parts together, for the destructor to free.
enum class RareStep
{
  // Adds count children, inserted from the highest name down.
  kAddChildren,
  kAddElements,
  kAddExpression,
  // A sequence of code text and a line number (see the kAddSequence case).
  kAddSequence,
  kAddLink,
  kAddBindings,
  // Removes every child by name, then releases the emptied list.
  kDropChildren,
  kDropElements,
  kDropExpression,
  kDropSequence,
  kDropLink,
  kDropBindings,
  kMoveValueAway, // the expression goes to another node
  // Checked below: Clear leaves the link and bindings in place while the rest goes.
  kClear,         // lists, expression and sequence go; link and bindings stay
};

// Bindings to one integer, as Bind(int *) leaves them.
std::unique_ptr<orb::config::Bindings> boundTo(int &variable)
{
  // Only bound_integer is set, which is all the checks below look at.
  auto bindings = std::make_unique<orb::config::Bindings>();
  bindings->bound_integer = &variable;
  return bindings;
}

struct RareRow
{
  // Shown in the trace when a step fails.
  const char *label;
  // Applied in order; the full state is checked after each step.
  std::vector<RareStep> steps;
};

TEST_F(Tree, RarePartsComeAndGoAroundBothLists)
{
  using enum RareStep;
  const std::vector<RareRow> rows = {
      {"rare parts join both lists",
       {kAddChildren, kAddElements, kAddExpression, kAddLink, kAddBindings, kAddSequence,
        kDropExpression, kDropLink, kDropBindings, kDropSequence, kAddLink, kAddExpression}},
      {"lists join the rare parts",
       {kAddExpression, kAddLink, kAddBindings, kAddChildren, kAddElements, kDropChildren,
        kDropElements, kDropBindings, kDropLink, kDropExpression}},
      {"lists leave before the rare parts",
       {kAddChildren, kAddElements, kAddExpression, kAddSequence, kAddLink, kDropElements,
        kDropChildren, kDropSequence, kDropExpression, kDropLink}},
      {"one list at a time beside one part",
       {kAddElements, kAddExpression, kDropElements, kAddChildren, kDropExpression, kAddLink,
        kDropChildren, kAddElements, kDropLink, kAddBindings, kAddChildren, kDropBindings,
        kDropElements, kDropChildren}},
      {"the value moves away from both lists",
       {kAddChildren, kAddElements, kAddExpression, kMoveValueAway, kAddExpression, kAddLink,
        kMoveValueAway, kDropLink}},
      {"clearing keeps the link and the bindings",
       {kAddExpression, kAddChildren, kAddLink, kAddElements, kAddBindings, kAddSequence,
        kClear, kAddChildren, kAddElements, kDropBindings}},
  };
  // One entry per list, and kLinear + 1 entries so the children are looked up in the table. Each
  // row runs at both sizes.
  for (const std::size_t count : {std::size_t{1}, orb::config::Children::kLinear + 1})
    for (const RareRow &row : rows)
    {
      SCOPED_TRACE(testing::Message() << row.label << ", lists of " << count);
      SmallConf node, target, moved;
      node.name.assign("n");
      int bound = 0;
      const orb::config::Expression *expression = nullptr;
      // The parts the node should hold after the current step. The expression is tracked by its
      // pointer instead.
      bool children = false, elements = false, sequence = false, link = false,
           bindings = false;
      for (std::size_t at = 0; at < row.steps.size(); ++at)
      {
        SCOPED_TRACE(testing::Message() << "step " << at);
        switch (row.steps[at])
        {
        case kAddChildren:
          // Out of name order, so that the list also sorts itself when read.
          for (std::size_t i = count; i-- > 0;)
            node.child(fieldName(i), true)->SetInt(static_cast<int>(i));
          children = true;
          break;
        case kAddElements:
          for (std::size_t i = 0; i < count; ++i)
            node.element(static_cast<long>(i), true)->SetInt(static_cast<int>(i));
          elements = true;
          break;
        case kAddExpression:
        {
          orb::config::ExpressionPtr made =
              orb::config::makeExpression(orb::config::Family::kLeaf);
          expression = made.get();
          node.setExpression(std::move(made));
          break;
        }
        case kAddSequence:
          node.setSequence(std::make_unique<orb::config::Sequence>(
              orb::config::Sequence{"x = 1", 7}));
          sequence = true;
          break;
        case kAddLink:
          node.setLink(&target);
          link = true;
          break;
        case kAddBindings:
          node.setBindings(boundTo(bound));
          bindings = true;
          break;
        case kDropChildren:
          for (std::size_t i = 0; i < count; ++i)
            node.Remove(fieldName(i));
          // Every child was removed first, so release must find the list empty while freeing it.
          EXPECT_TRUE(node.children().release().empty());
          children = false;
          break;
        case kDropElements:
          // Elements are removed from the end so none have to move; clear then frees the empty
          // list.
          while (!node.elements().empty())
            node.Remove(static_cast<unsigned>(node.elements().size() - 1));
          node.elements().clear();
          elements = false;
          break;
        case kDropExpression:
          node.setExpression(nullptr);
          expression = nullptr;
          break;
        case kDropSequence:
          node.setSequence(nullptr);
          sequence = false;
          break;
        case kDropLink:
          node.setLink(nullptr);
          link = false;
          break;
        case kDropBindings:
          node.Unbind();
          bindings = false;
          break;
        case kMoveValueAway:
          // The expression moves to moved, which must receive the same object; the node then has
          // none.
          orb::config::moveValue(node, moved);
          EXPECT_EQ(moved.expression(), expression);
          expression = nullptr;
          break;
        case kClear:
          node.Clear();
          // The link and bindings flags stay as they were, since Clear keeps both.
          children = elements = sequence = false;
          expression = nullptr;
          break;
        }

        ASSERT_NO_FATAL_FAILURE(expectChildren(node, children ? count : 0, {}));
        for (const SmallConf *child : node.children())
          EXPECT_EQ(child->parent, &node);
        ASSERT_EQ(node.elements().size(), elements ? count : 0);
        for (std::size_t i = 0; i < node.elements().size(); ++i)
        {
          const SmallConf *element = node.elements()[i];
          EXPECT_EQ(element->parent, &node);
          EXPECT_EQ(element->name.view(), "n[" + std::to_string(i) + "]");
          EXPECT_EQ(element->integerCache(), static_cast<int>(i));
        }
        EXPECT_EQ(node.expression(), expression);
        ASSERT_EQ(node.sequence() != nullptr, sequence);
        if (sequence)
        {
          EXPECT_EQ(node.sequence()->code, "x = 1");
          EXPECT_EQ(node.sequence()->line, 7u);
        }
        // No step ever sets a function, so it must stay null however the other parts change.
        EXPECT_EQ(node.function(), nullptr);
        EXPECT_EQ(node.link(), link ? &target : nullptr);
        ASSERT_EQ(node.bindings() != nullptr, bindings);
        if (bindings)
        {
          EXPECT_EQ(node.bindings()->bound_integer, &bound);
        }
      }
    }
}

// A node with lists and rare parts leaves one parent for another, both of which keep their
// own lists beside rare parts; everything moved answers from its new place, and deleting it
// with all its parts unhooks it from its new parent only.
TEST_F(Tree, ANodeWithRarePartsMovesBetweenParents)
{
  SmallConf root;
  SmallConf &from = *root.child("from", true);
  SmallConf &to = *root.child("to", true);
  orb::config::ExpressionPtr made = orb::config::makeExpression(orb::config::Family::kLeaf);
  const orb::config::Expression *to_expression = made.get();
  to.setExpression(std::move(made));
  // from gets a link of its own, so the parent losing the node also holds a rare part.
  from.setLink(&root);
  // Enough children that the new parent looks its children up in a table.
  for (std::size_t i = orb::config::Children::kLinear + 1; i-- > 0;)
    to.child(fieldName(i), true);
  to.element(0, true);

  // The moving node is element 1 of from and also its child "m". It carries a child, elements, an
  // expression, a link and bindings.
  SmallConf *moving = from.element(1, true);
  from.NameElement(moving, "m");
  moving->child("leaf", true)->SetInt(5);
  moving->element(1, true);
  made = orb::config::makeExpression(orb::config::Family::kLeaf);
  const orb::config::Expression *expression = made.get();
  moving->setExpression(std::move(made));
  moving->setLink(&to);
  int bound = 0;
  moving->setBindings(boundTo(bound));
  ASSERT_EQ(moving->address(), "from.m");
  ASSERT_EQ(moving->children().find("leaf")->address(), "from.m.leaf");

  // The node is taken out of both of from's lists by hand (detach and erase), neither of which
  // deletes it. It is then appended and named in to, so it is again both element and child.
  ASSERT_EQ(from.children().detach("m"), 1u);
  from.elements().erase(from.elements().begin() + 1);
  to.AppendElement(moving);
  to.NameElement(moving, "a");

  // Addresses are worked out again from the new parent. Values and rare parts travel with the node
  // unchanged.
  EXPECT_EQ(moving->address(), "to.a");
  EXPECT_EQ(moving->children().find("leaf")->address(), "to.a.leaf");
  EXPECT_EQ(moving->elements()[1]->address(), "to.a[1]");
  EXPECT_EQ(moving->children().find("leaf")->integerCache(), 5);
  EXPECT_EQ(moving->expression(), expression);
  EXPECT_EQ(moving->link(), &to);
  ASSERT_NE(moving->bindings(), nullptr);
  EXPECT_EQ(moving->bindings()->bound_integer, &bound);
  EXPECT_EQ(to.child("a", false), moving);
  EXPECT_EQ(to.element(1, false), moving);
  // to now holds its kLinear + 1 own children plus "a".
  EXPECT_EQ(to.children().size(), orb::config::Children::kLinear + 2);
  EXPECT_EQ(from.child("m", false), nullptr);
  EXPECT_EQ(from.elements().size(), 1u);
  EXPECT_EQ(from.link(), &root);

  // Deleting the node unhooks it from to's children and elements only. to keeps its other children
  // and its expression, and from stays as it was.
  delete moving;
  EXPECT_EQ(to.child("a", false), nullptr);
  EXPECT_EQ(to.elements().size(), 1u);
  EXPECT_EQ(to.children().size(), orb::config::Children::kLinear + 1);
  EXPECT_NE(to.child(fieldName(0), false), nullptr);
  EXPECT_EQ(to.expression(), to_expression);
  EXPECT_EQ(from.elements().size(), 1u);
  EXPECT_EQ(from.link(), &root);
  // The link is dropped before the end of the test.
  from.setLink(nullptr);
}

TEST_F(Tree, ProcessStateIsNeverEmpty)
{
  // Emptying the file stacks by hand is undone as soon as a node is made: each stack holds one
  // entry again.
  orb::config::processState().fileRead.clear();
  orb::config::processState().filePath.clear();
  SmallConf node;
  EXPECT_EQ(orb::config::processState().fileRead.size(), 1u);
  EXPECT_EQ(orb::config::processState().filePath.size(), 1u);
}

} // namespace
