// Values that are a lone address: looked up at each read, copied deeply, and guarded
// against references that loop or copies that would hold themselves.
#include <cerrno>

#include "config/eval/Evaluate.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/configuration.h"
#include "RivodeSupport.hpp"

namespace orb::config::testing
{
namespace
{

struct LookupCase
{
  const char *code;
  const char *path;
  int value;
};

void PrintTo(const LookupCase &c, std::ostream *out)
{
  *out << '"' << c.code << '"';
}

class ExpressionLookupRead : public RivodeTest, public ::testing::WithParamInterface<LookupCase>
{
};

TEST_P(ExpressionLookupRead, ReadsTheValueFound)
{
  const LookupCase &c = GetParam();
  ASSERT_TRUE(read(c.code)) << errorText();
  int value = -1;
  ASSERT_TRUE(at(c.path)->GetInt(value)) << errorText();
  EXPECT_EQ(value, c.value);
}

INSTANTIATE_TEST_SUITE_P(Addresses, ExpressionLookupRead,
                         ::testing::Values(LookupCase{"y = 3 x = y", "x", 3},
                                           LookupCase{"x = y y = 3", "x", 3},
                                           LookupCase{"x = y y = z z = 4", "x", 4},
                                           LookupCase{"[s a = 1 b = a] a = 9", "s.b", 1},
                                           LookupCase{"top = 5 [s b = top]", "s.b", 5},
                                           LookupCase{"[s a = 2 [t c = [].s.a]]", "s.t.c", 2},
                                           LookupCase{"[s a = 2 [t c = _.a]]", "s.t.c", 2},
                                           LookupCase{"list = {a, 2} a = 7", "list[0]", 7},
                                           LookupCase{"list = 10, 20, 30 x = list[-1]", "x", 30},
                                           LookupCase{"x = [].s [s = 6]", "x", 6}));

TEST_F(RivodeTest, ReferenceFollowsLaterChanges)
{
  ASSERT_TRUE(read("y = 3 x = y")) << errorText();
  at("y")->SetInt(11);
  int value = 0;
  ASSERT_TRUE(at("x")->GetInt(value));
  EXPECT_EQ(value, 11);
  const char *text = nullptr;
  at("y")->SetString("word");
  ASSERT_TRUE(at("x")->GetString(text));
  EXPECT_STREQ(text, "word");
}

TEST_F(RivodeTest, ReferenceCopiesChildrenAndElements)
{
  ASSERT_TRUE(read("[s a = 1 b = \"q\" {l 1, 2}] c = s")) << errorText();
  SmallConf &c = *at("c");
  ASSERT_TRUE(computeValue(c, EvalContext{&root, &root, &root, nullptr})) << errorText();
  ASSERT_NE(at("c.b"), nullptr);
  EXPECT_EQ(at("c.b")->value_text, "q");
  ASSERT_NE(at("c.l"), nullptr);
  EXPECT_EQ(at("c.l")->elements().size(), 2u);
  EXPECT_NE(at("c.l"), at("s.l"));
}

struct BadCase
{
  const char *code;
  const char *path;
  int error;
  const char *report;
};

void PrintTo(const BadCase &c, std::ostream *out)
{
  *out << '"' << c.code << '"';
}

class ExpressionLookupFailure : public RivodeTest, public ::testing::WithParamInterface<BadCase>
{
};

TEST_P(ExpressionLookupFailure, FailsCleanlyAndKeepsTheOutput)
{
  const BadCase &c = GetParam();
  ASSERT_TRUE(read(c.code)) << errorText();
  int value = -7;
  errno = 0;
  EXPECT_FALSE(at(c.path)->GetInt(value));
  EXPECT_EQ(errno, c.error);
  EXPECT_EQ(value, -7);
  EXPECT_NE(errorText().find(c.report), std::string::npos) << errorText();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ExpressionLookupFailure,
    ::testing::Values(
        BadCase{"x = y y = x", "x", kBadAddress,
                "The value of x refers back to itself on line test.dab:1"},
        BadCase{"x = x", "x", kBadAddress, "refers back to itself"},
        BadCase{"a = b b = c c = a", "b", kBadAddress, "refers back to itself"},
        BadCase{"[a b = a]", "a.b", kBadAddress,
                "Cannot copy a into b, one holds the other, on line test.dab:1"},
        BadCase{"[a b = 1] a = a.b", "a", kBadAddress, "Cannot copy a.b into a"},
        BadCase{
            "x = nothing", "x", kBadAddress,
            "Undefined variable or unresolvable address nothing from context  on line test.dab:1"},
        BadCase{
            "\n[s x = gone]", "s.x", kBadAddress,
            "Undefined variable or unresolvable address gone from context s on line test.dab:2"},
        BadCase{"[a b = a c = 1] a = c", "a.b", kBadAddress,
                "The value of a refers back to itself"},
        BadCase{"x = y + 1 y = x * 2", "x", kBadAddress, "The value of x refers back to itself"},
        BadCase{"x = y y = 1 * \"a\"", "x", kTypeMismatch,
                "Operator '*', '/' and '%' cannot use string as operand on line test.dab:1"}));

// A text block inserting itself would be joined while its own pieces are read.
TEST_F(RivodeTest, TextBlockInsertingItselfFails)
{
  ASSERT_TRUE(read("t = [Text($) x $(t) ]")) << errorText();
  const char *text = nullptr;
  EXPECT_FALSE(at("t")->GetString(text));
  EXPECT_EQ(errno, kBadAddress);
  EXPECT_NE(errorText().find("The value of t refers back to itself"), std::string::npos);
}

// A long chain of references ends at the depth bound instead of exhausting the stack.
TEST_F(RivodeTest, LongReferenceChainIsBounded)
{
  std::string code;
  for (int i = 0; i < 2000; ++i)
    code += "v" + std::to_string(i) + " = v" + std::to_string(i + 1) + "\n";
  code += "v2000 = 1";
  ASSERT_TRUE(read(code));
  int value = 0;
  EXPECT_FALSE(at("v0")->GetInt(value));
  EXPECT_EQ(errno, kBadAddress);
  ASSERT_TRUE(at("v1990")->GetInt(value));
  EXPECT_EQ(value, 1);
}

// Values computed each from the next, none twice: the bound is on the chain's length, and the
// report says so instead of telling of a loop.
TEST_F(RivodeTest, LongComputedChainIsBoundedAsTooLong)
{
  std::string code;
  for (int i = 0; i < 300; ++i)
    code += "a" + std::to_string(i) + " = a" + std::to_string(i + 1) + " + 1\n";
  code += "a300 = 0";
  ASSERT_TRUE(read(code)) << errorText();
  int value = 0;
  ASSERT_TRUE(at("a100")->GetInt(value)) << errorText();
  EXPECT_EQ(value, 200);
  EXPECT_FALSE(at("a0")->GetInt(value));
  EXPECT_EQ(errno, kBadAddress);
  EXPECT_NE(errorText().find("is computed from a chain of more than 256 values"), std::string::npos)
      << errorText();
  EXPECT_EQ(errorText().find("refers back to itself"), std::string::npos);
}

// References to references of big arrays would multiply the tree: copies are bounded.
// Nested arrays named after their brace are both elements and children: a copy makes each
// once.
TEST_F(RivodeTest, CopiesOfHugeValuesAreRefused)
{
  std::string code = "big = {0";
  for (int i = 1; i < 5000; ++i)
    code += ",0";
  code += "} small = {1, 2} copy = small huge = big";
  ASSERT_TRUE(read(code));
  ASSERT_TRUE(computeValue(*at("copy"), EvalContext{&root, &root, &root, nullptr}));
  EXPECT_FALSE(computeValue(*at("huge"), EvalContext{&root, &root, &root, nullptr}));
  EXPECT_EQ(errno, kDuplicationFailed);
  EXPECT_TRUE(at("huge")->elements().empty());
  std::string nested = "deep = {";
  for (int i = 0; i < 20; ++i)
    nested += "{n ";
  nested += "1" + std::string(21, '}') + " again = deep";
  SmallConf other;
  ASSERT_TRUE(readRivode(nested, "test.dab", other)) << errorText();
  SmallConf *again = other.child("again", false);
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(computeValue(*again, EvalContext{&other, &other, &other, nullptr})) << errorText();
  SmallConf *level = again;
  for (int i = 0; i < 20; ++i)
  {
    ASSERT_EQ(level->elements().size(), 1u);
    EXPECT_EQ(level->children().size(), 1u);
    EXPECT_EQ(level->children().find("n"), level->elements()[0]);
    level = level->elements()[0];
    ASSERT_TRUE(level->named);
  }
  EXPECT_EQ(level->elements().at(0)->value_text, "1");
}

// Arrays named after their brace are elements and children at once: walks that went both
// ways doubled at each level, and sixty levels would never end.
TEST_F(RivodeTest, WalksVisitNestedNamedElementsOnce)
{
  std::string deep;
  for (int i = 0; i < 60; ++i)
    deep += "{n ";
  deep += "x" + std::string(60, '}');
  ASSERT_TRUE(read("a = {" + deep + "} b = {" + deep + "} x = 1 same = a == b")) << errorText();
  int same = 0;
  ASSERT_TRUE(at("same")->GetInt(same)) << errorText();
  EXPECT_EQ(same, 1);
  EXPECT_TRUE(bunny_configuration_execute(&root, nullptr, nullptr)) << errorText();
  EXPECT_TRUE(bunny_configuration_resolve(&root)) << errorText();
  SmallConf *level = at("a");
  for (int i = 0; i < 60; ++i)
    level = level->elements().at(0);
  int value = 0;
  ASSERT_TRUE(level->elements().at(0)->GetInt(value));
  EXPECT_EQ(value, 1);
}

// Each copy is bounded, and so are all the copies of one computation together: a resolve
// computes every reference in the file, so copies of copies cannot grow the tree without end.
TEST_F(RivodeTest, CopiesOfOneComputationAreBoundedTogether)
{
  std::string code = "big = {0";
  for (int i = 1; i < 4000; ++i)
    code += ",0";
  code += "}";
  for (int i = 0; i < 70; ++i)
    code += " c" + std::to_string(i) + " = big";
  ASSERT_TRUE(read(code)) << errorText();
  for (const char *each : {"c0", "c69"})
    ASSERT_TRUE(computeValue(*at(each), EvalContext{&root, &root, &root, nullptr})) << errorText();
  EXPECT_EQ(at("c69")->elements().size(), 4000u);
  EXPECT_FALSE(bunny_configuration_resolve(&root));
  EXPECT_EQ(errno, kDuplicationFailed);
  EXPECT_NE(errorText().find("The values copied by one computation exceed 262144 nodes"),
            std::string::npos)
      << errorText();
  EXPECT_EQ(at("c0")->elements().size(), 4000u);
}

TEST_F(RivodeTest, FailedComputationLeavesCreateModeAlone)
{
  ASSERT_TRUE(read("x = nothing"));
  processState().createMode = false;
  int value = 0;
  EXPECT_FALSE(at("x")->GetInt(value));
  EXPECT_FALSE(processState().createMode);
  EXPECT_EQ(at("nothing"), nullptr);
}

} // namespace
} // namespace orb::config::testing
