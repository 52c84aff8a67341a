// Access by path: the path grammar, getters, setters, counts, bindings, programs, colours.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"

using orb::config::SmallConf;

namespace
{

// The tree every Access test starts from. X exists both at the root (1) and in Ship.inner (7),
// which shows which node a lookup reached. key, idx and target hold a name, an index and an
// address that paths use indirectly. r is an expression, and c1 to c8 are colours in several
// forms, some of them unusable.
const char *kShip = R"(
[Ship
  weapon = "a", "b"
  mass = 2.9
  hex = 0x10
  word = "abc"
  zero = 0
  five = 5
  yes = true
  [inner
    X = 7
  ]
]
X = 1
key = "mass"
idx = 1
target = "Ship.inner"
c1 = "#FF8000"
c2 = 128
c3 = 16, 32
c4 = 1, 2, 3
c5 = 1, 2, 3, 4
c6 = "#12x"
c7 = "abc"
c8 = 1, 2, 3, 4, 5
r = Ship.five
)";

class Access : public ::testing::Test
{
 protected:
  // The process state is reset before parsing, so settings such as create mode that an earlier
  // test changed can't affect this one.
  void SetUp() override
  {
    orb::config::resetProcessState();
    root = static_cast<SmallConf *>(bunny_read_configuration(BC_DABSIC, kShip, nullptr));
    ASSERT_NE(root, nullptr);
  }
  // The tree is deleted, and then the process state is reset again, so this test's settings don't
  // leak into later tests.
  void TearDown() override
  {
    bunny_delete_configuration(root);
    orb::config::resetProcessState();
  }
  // Resolves a path from the root. It returns null when the path names nothing, and the tests then
  // read errno for the reason.
  SmallConf *at(const char *path)
  {
    return static_cast<SmallConf *>(bunny_configuration_go_get_node(root, path));
  }
  SmallConf *root = nullptr;
};

TEST_F(Access, PathsNameTheNodesTheyShould)
{
  // address is the canonical address of the node found, with "" meaning the root itself. Some
  // examples: [-1] and [-2] count back from the end of the two weapons; [idx] and [key] take the
  // values of root's idx (1) and key ("mass"); a space ends the path; _ climbs to the parent;
  // target->X follows the address stored in target.
  const struct
  {
    const char *path;
    const char *address; // null: the path names nothing
  } rows[] = {
      {"", ""},
      {".", ""},
      {"[]", ""},
      {"[].", ""},
      {"[.]", ""},
      {"[].Ship.mass", "Ship.mass"},
      {"Ship.weapon[1]", "Ship.weapon[1]"},
      {"Ship.weapon[-1]", "Ship.weapon[1]"},
      {"Ship.weapon[-2]", "Ship.weapon[0]"},
      {"Ship.weapon[0x1]", "Ship.weapon[1]"},
      {"Ship.weapon[01]", "Ship.weapon[1]"},
      {"Ship.weapon[idx]", "Ship.weapon[1]"},
      {"Ship[key]", "Ship.mass"},
      {"Ship weapon", "Ship"},
      {"Ship._", ""},
      {"Ship.inner._", "Ship"},
      {"Ship.inner.X", "Ship.inner.X"},
      {"target->X", "Ship.inner.X"},
      {"[#Ship].mass", nullptr}, // no ancestor named Ship above the root: root.mass
      {"Ship.weapon[2]", nullptr},
      {"Ship.nothing", nullptr},
      {"Ship.weapon[1", nullptr},
      {"Ship[nothing]", nullptr},
      {"[#Ship", nullptr},
      {"nothing.at.all", nullptr},
  };
  for (const auto &row : rows)
  {
    SCOPED_TRACE(row.path);
    // errno is cleared first, so kNotFound in the check below can only come from this lookup.
    errno = 0;
    SmallConf *found = at(row.path);
    if (row.address == nullptr)
    {
      EXPECT_EQ(found, nullptr);
      EXPECT_EQ(errno, orb::config::kNotFound);
    }
    else
    {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(found->address(), row.address);
    }
  }
}

TEST_F(Access, LookupsTryTheNodeThenItsRoot)
{
  SmallConf *inner = at("Ship.inner");
  ASSERT_NE(inner, nullptr);
  int value = 0;
  // Ship.inner has its own X, which gives 7. Ship has none, so the same lookup from Ship falls
  // back to the root's X, which gives 1.
  ASSERT_TRUE(bunny_configuration_getf_int(inner, &value, "X"));
  EXPECT_EQ(value, 7);
  ASSERT_TRUE(bunny_configuration_getf_int(at("Ship"), &value, "X"));
  EXPECT_EQ(value, 1);
  // A null output pointer still reports whether the path resolves. Here [#Ship] climbs from inner
  // to its ancestor named Ship.
  ASSERT_TRUE(bunny_configuration_getf_double(inner, nullptr, "[#Ship].mass"));
  t_bunny_configuration *found = nullptr;
  ASSERT_TRUE(bunny_configuration_getf_node(inner, &found, "_"));
  EXPECT_EQ(found, at("Ship"));
}

TEST_F(Access, IndirectionsFollowAddressesAndLoopsFail)
{
  // The value of X becomes the address "Ship.mass", so @X resolves to that node. key holds "mass",
  // which names nothing from the root.
  at("X")->SetString("Ship.mass", true);
  EXPECT_EQ(at("@X"), at("Ship.mass"));
  EXPECT_EQ(at("@key"), nullptr); // a string, not an address
  // Now X points at @X, which leads back to X itself. The lookup fails with kBadAddress rather
  // than following the loop.
  at("X")->SetString("@X", true);
  errno = 0;
  EXPECT_EQ(at("@X"), nullptr);
  EXPECT_EQ(errno, orb::config::kBadAddress);
  at("key")->SetString("key->", false);
  errno = 0;
  EXPECT_EQ(at("key->"), nullptr);
  EXPECT_EQ(errno, orb::config::kBadAddress);
}

TEST_F(Access, GettersConvertOrLeaveTheOutputAlone)
{
  int integer = -1;
  // 2.9 becomes 2 and the spelling 0x10 becomes 16. The failing reads after the reset to -1 must
  // leave the output at -1.
  EXPECT_TRUE(bunny_configuration_getf_int(root, &integer, "Ship.mass"));
  EXPECT_EQ(integer, 2);
  EXPECT_TRUE(bunny_configuration_getf_int(root, &integer, "Ship.hex"));
  EXPECT_EQ(integer, 16);
  integer = -1;
  EXPECT_FALSE(bunny_configuration_getf_int(root, &integer, "Ship.word"));
  EXPECT_FALSE(bunny_configuration_getf_int(root, &integer, "Ship.weapon[%d]", 2));
  EXPECT_EQ(integer, -1);

  const struct
  {
    const char *path;
    bool value;
  } bools[] = {{"Ship.zero", false}, {"Ship.five", true}, {"Ship.yes", true}};
  for (const auto &row : bools)
  {
    // Each output starts as the opposite of the expected value, so a pass shows the getter really
    // wrote it. A non-zero number such as 5 counts as true.
    bool value = !row.value;
    EXPECT_TRUE(bunny_configuration_getf_bool(root, &value, "%s", row.path)) << row.path;
    EXPECT_EQ(value, row.value) << row.path;
  }

  const char *text = "unchanged";
  EXPECT_TRUE(bunny_configuration_getf_string(root, &text, "Ship.weapon[%d]", 1));
  EXPECT_STREQ(text, "b");
  // A number asked for as a string comes back in the spelling it was written in, "0x10", not "16".
  EXPECT_TRUE(bunny_configuration_getf_string(root, &text, "Ship.hex"));
  EXPECT_STREQ(text, "0x10");
  text = "unchanged";
  EXPECT_FALSE(bunny_configuration_getf_string(root, &text, "Ship.weapon[2]"));
  EXPECT_STREQ(text, "unchanged");
  EXPECT_FALSE(bunny_configuration_getf_string(nullptr, &text, "Ship"));
}

TEST_F(Access, CountsOfElements)
{
  // The count is the number of elements: 2 for the weapon list, 0 for a plain value, and -1 for a
  // path that names nothing.
  EXPECT_EQ(bunny_configuration_casesf(root, "Ship.weapon"), 2);
  EXPECT_EQ(bunny_configuration_casesf(root, "Ship.nothing"), -1);
  EXPECT_EQ(bunny_configuration_casesf(root, "Ship.five"), 0);
  bunny_configuration_create_mode(true);
  EXPECT_EQ(bunny_configuration_casesf(root, "Ship.nothing"), -1); // never creates
  EXPECT_TRUE(bunny_configuration_get_create_mode());
}

TEST_F(Access, SettersCreateWhatIsMissing)
{
  t_bunny_configuration *empty = bunny_new_configuration();
  // Setting index 2 of a.b, which doesn't exist yet, creates a.b with three elements. The check
  // below shows the setter does not leave create mode turned on.
  ASSERT_TRUE(bunny_configuration_setf_int(empty, 3, "a.b[%d]", 2));
  EXPECT_EQ(bunny_configuration_casesf(empty, "a.b"), 3);
  int value = 0;
  EXPECT_TRUE(bunny_configuration_getf_int(empty, &value, "a.b[2]"));
  EXPECT_EQ(value, 3);
  EXPECT_FALSE(bunny_configuration_get_create_mode());
  ASSERT_TRUE(bunny_configuration_setf_double(empty, 0.25, "d"));
  // A null string is stored as an empty string, and it reads back as "".
  ASSERT_TRUE(bunny_configuration_setf_string(empty, nullptr, "s"));
  const char *text = nullptr;
  EXPECT_TRUE(bunny_configuration_getf_string(empty, &text, "s"));
  EXPECT_STREQ(text, "");
  errno = 0;
  // An index of two billion is refused with kNotFound.
  EXPECT_FALSE(bunny_configuration_setf_int(empty, 1, "huge[2000000000]"));
  EXPECT_EQ(errno, orb::config::kNotFound);
  bunny_delete_configuration(empty);
}

TEST_F(Access, SetterDropsTheExpression)
{
  // r starts out holding the expression Ship.five. Setting a number replaces it, so later reads
  // give 9 instead of computing it again.
  ASSERT_NE(at("r")->expression(), nullptr);
  ASSERT_TRUE(bunny_configuration_setf_int(root, 9, "r"));
  EXPECT_EQ(at("r")->expression(), nullptr);
  int value = 0;
  ASSERT_TRUE(bunny_configuration_getf_int(root, &value, "r"));
  EXPECT_EQ(value, 9);
}

TEST_F(Access, SetNodeCopiesOrDeletes)
{
  // Giving a node copies it under the new path, and giving null deletes the path. Ship.inner is
  // gone afterwards.
  ASSERT_TRUE(bunny_configuration_setf_node(root, at("Ship.word"), "copy"));
  EXPECT_EQ(at("copy")->value_text, "abc");
  ASSERT_TRUE(bunny_configuration_setf_node(root, nullptr, "Ship.inner"));
  EXPECT_EQ(at("Ship.inner"), nullptr);
  // The start of the path, or a node holding it, stays: the caller's handle would dangle.
  SmallConf *ship = at("Ship");
  // From Ship, "." names Ship itself and "_" names the root, which holds Ship. Both deletions are
  // refused, and the same goes for bunny_delete_node below.
  EXPECT_FALSE(bunny_configuration_setf_node(ship, nullptr, "."));
  EXPECT_FALSE(bunny_configuration_setf_node(ship, nullptr, "_"));
  bunny_delete_node(ship, "_");
  EXPECT_EQ(at("Ship"), ship);
  bunny_delete_node(root, "Ship.word");
  EXPECT_EQ(at("Ship.word"), nullptr);
}

TEST_F(Access, OverlongPathsFailCleanly)
{
  // A 6000-character name and 6000 nested brackets make the getter and the setter return false.
  std::string path(6000, 'a');
  int value = 0;
  EXPECT_FALSE(bunny_configuration_getf_int(root, &value, "%s", path.c_str()));
  EXPECT_FALSE(bunny_configuration_setf_int(root, 1, "%s", path.c_str()));
  std::string nested(6000, '[');
  EXPECT_FALSE(bunny_configuration_getf_int(root, &value, "%s", nested.c_str()));
}

TEST_F(Access, StepListsTakeNamesAndIndexes)
{
  // The count comes first, then that many steps. Names and indexes can be mixed, and the walk
  // reaches the same node as the path "Ship.weapon[1]".
  t_bunny_configuration *found =
      bunny_configuration_go_get_node_va(root, 3, BC_NAME("Ship"), BC_NAME("weapon"), BC_INDEX(1));
  EXPECT_EQ(found, at("Ship.weapon[1]"));
  const char *text = nullptr;
  EXPECT_TRUE(bunny_configuration_go_get_string_va(root, &text, 3, BC_NAME("Ship"),
                                                   BC_NAME("weapon"), BC_INDEX(0)));
  EXPECT_STREQ(text, "a");
  int value = 0;
  EXPECT_TRUE(bunny_configuration_go_get_int_va(root, &value, 2, BC_NAME("Ship"), BC_NAME("hex")));
  EXPECT_EQ(value, 16);
  // Ship holds named children, not elements, so asking it for index 5 finds nothing.
  EXPECT_EQ(bunny_configuration_go_get_node_va(root, 2, BC_NAME("Ship"), BC_INDEX(5)), nullptr);
}

TEST_F(Access, BindingsThroughPaths)
{
  int five = 0;
  // Binding copies the node's current 5 into the variable. From then on, setting the node writes
  // to the variable, and getting the node reads the variable, which by then holds 8.
  ASSERT_TRUE(bunny_configuration_bindf_int(root, &five, "Ship.five"));
  EXPECT_EQ(five, 5);
  ASSERT_TRUE(bunny_configuration_setf_int(root, 6, "Ship.five"));
  EXPECT_EQ(five, 6);
  five = 8;
  int read = 0;
  ASSERT_TRUE(bunny_configuration_getf_int(root, &read, "Ship.five"));
  EXPECT_EQ(read, 8);
  ASSERT_TRUE(bunny_configuration_unbindf(root, "Ship.five"));
  five = 10;
  // After the unbind, the node gives 6, the last value set through the tree, and not the 8 or 10
  // held in the variable.
  ASSERT_TRUE(bunny_configuration_getf_int(root, &read, "Ship.five"));
  EXPECT_EQ(read, 6);
  EXPECT_FALSE(bunny_configuration_unbindf(root, "Ship.none"));
  double fresh = 1.5;
  // Binding to a missing path creates the node, which takes the variable's 1.5 as its text.
  ASSERT_TRUE(bunny_configuration_bindf_double(root, &fresh, "new.value"));
  EXPECT_EQ(at("new.value")->value_text, "1.5");
}

TEST_F(Access, ProgramsRunAndFreeze)
{
  int value = 0;
  // Running r evaluates Ship.five, which gives 5. resolve then drops r's expression and keeps the
  // value, so a later change to Ship.five to 9 no longer reaches r.
  ASSERT_TRUE(bunny_configuration_executef_int(root, &value, nullptr, "r"));
  EXPECT_EQ(value, 5);
  ASSERT_TRUE(bunny_configuration_execute(root, nullptr, nullptr));
  ASSERT_TRUE(bunny_configuration_resolve(root));
  EXPECT_EQ(at("r")->expression(), nullptr);
  ASSERT_TRUE(bunny_configuration_setf_int(root, 9, "Ship.five"));
  ASSERT_TRUE(bunny_configuration_getf_int(root, &value, "r"));
  EXPECT_EQ(value, 5);
  EXPECT_FALSE(bunny_configuration_executef_int(root, &value, nullptr, "missing"));
}

TEST_F(Access, ColoursFromTheirSeveralForms)
{
  const struct
  {
    const char *path;
    int result;
    uint32_t color;
  } rows[] = {
      {"c1", 2, 0xFF0080FF}, {"c2", 2, 0xFF808080}, {"c3", 2, 0x20101010},
      {"c4", 2, 0xFF030201}, {"c5", 2, 0x04030201}, {"c6", 0, 0},
      {"c7", 0, 0},          {"c8", 0, 0},          {"nothing", 1, 0},
  };
  for (const auto &row : rows)
  {
    SCOPED_TRACE(row.path);
    uint32_t color = 0;
    EXPECT_EQ(bunny_color_configuration(row.path, &color, root), row.result);
    EXPECT_EQ(color, row.color);
  }
}

TEST_F(Access, SingleNodeOperations)
{
  SmallConf *ship = at("Ship");
  // The root is found from any depth, and the root itself has no parent.
  EXPECT_EQ(bunny_configuration_get_root(at("Ship.inner.X")), root);
  EXPECT_EQ(bunny_configuration_get_parent(ship), root);
  EXPECT_EQ(bunny_configuration_get_parent(root), nullptr);
  EXPECT_EQ(bunny_configuration_get_child(ship, "mass"), at("Ship.mass"));
  EXPECT_EQ(bunny_configuration_get_child(ship, "nope"), nullptr);
  // An index of -1 reaches the last element here too, the same as in paths.
  EXPECT_EQ(bunny_configuration_get_case(at("Ship.weapon"), -1), at("Ship.weapon[1]"));
  EXPECT_EQ(bunny_configuration_get_nbr_case(at("Ship.weapon")), 2u);
  EXPECT_STREQ(bunny_configuration_get_name(ship), "Ship");
  // A node named "@" reports an empty name.
  at("X")->name = "@";
  EXPECT_STREQ(bunny_configuration_get_name(at("X")), "");

  SmallConf *node = static_cast<SmallConf *>(bunny_new_configuration());
  // "12abc" reads as 12 both as an integer and as a real, taken from its leading digits.
  bunny_configuration_set_string(node, "12abc");
  int value = 0;
  double real = 0;
  ASSERT_TRUE(bunny_configuration_get_int(node, &value));
  ASSERT_TRUE(bunny_configuration_get_double(node, &real));
  EXPECT_EQ(value, 12);
  EXPECT_EQ(real, 12);
  bunny_configuration_set_double(node, 0.5);
  const char *text = nullptr;
  ASSERT_TRUE(bunny_configuration_get_string(node, &text));
  EXPECT_STREQ(text, "0.5");
  bunny_delete_configuration(node);

  // With a null node, the four value type names are accepted and "node" is not.
  for (const char *word : {"int", "integer", "real", "string"})
    EXPECT_TRUE(bunny_configuration_is_type(nullptr, word)) << word;
  EXPECT_FALSE(bunny_configuration_is_type(nullptr, "node"));
}

// Whether node is root or lies below it.
bool inTree(const SmallConf *node, const SmallConf *root)
{
  // Climbs the parent links until it reaches root or runs out. The root itself counts as in the
  // tree.
  while (node != nullptr && node != root)
    node = node->parent;
  return node == root;
}

TEST_F(Access, ArbitraryPathsNameNodesOfTheTreeOrNothing)
{
  // The alphabet mixes letters from the tree's names with the path syntax characters, so the
  // random paths hit both real names and parser edge cases.
  const std::string alphabet = "Shipweaonmsx_01-[].>@#\"\\ (),";
  unsigned long state = 7;
  for (int round = 0; round < 3000; ++round)
  {
    std::string path;
    // A 64-bit linear congruential step with the fixed seed 7, so every run tries the same 3000
    // paths. The high bits set a length of 0 to 23.
    state = state * 6364136223846793005ul + 1442695040888963407ul;
    std::size_t length = (state >> 40) % 24;
    for (std::size_t i = 0; i < length; ++i)
    {
      state = state * 6364136223846793005ul + 1442695040888963407ul;
      path += alphabet[(state >> 33) % alphabet.size()];
    }
    SCOPED_TRACE(path);
    SmallConf *found = at(path.c_str());
    EXPECT_TRUE(found == nullptr || inTree(found, root));
    // What a setter could reach, a getter finds again without creating anything.
    if (round % 3 == 0 && bunny_configuration_setf_int(root, round, "%s", path.c_str()))
    {
      t_bunny_configuration *again = nullptr;
      EXPECT_TRUE(bunny_configuration_getf_node(root, &again, "%s", path.c_str()));
      EXPECT_TRUE(inTree(static_cast<SmallConf *>(again), root));
    }
  }
}

TEST_F(Access, DeletingAChildThroughTheInterface)
{
  SmallConf *ship = at("Ship");
  // Deleting an element through the interface also removes it from its parent, so weapon is left
  // with one element.
  bunny_delete_configuration(at("Ship.weapon[0]"));
  EXPECT_EQ(bunny_configuration_casesf(ship, "weapon"), 1);
  bunny_delete_configuration(at("Ship.mass"));
  EXPECT_EQ(at("Ship.mass"), nullptr);
}

} // namespace
