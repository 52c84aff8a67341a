// Computed values: every operator family with its type rules, casts, built-ins, calls of
// expression nodes, and every report of a computation that fails.
#include <cerrno>
#include <climits>

#include "RivodeSupport.hpp"
#include "config/eval/Evaluate.hpp"

namespace orb::config::testing
{
namespace
{

// Marks a row whose computation must fail. The test then checks the report, errno and the
// untouched output instead of a type and text.
constexpr int kFails = -1;

// One row of the parameterised test below, checked against the text GetString gives for x and its
// value_type.
struct ComputeCase
{
  const char *code; // a Rivode text; the field x is read
  int type;         // the value type x ends with, or kFails
  const char *text; // the value text, or a part of the report when it fails
  // Checked only in failing rows, so success rows leave it at its default.
  int error = 0;    // errno when it fails
};

// Lets GoogleTest show a row by its Rivode text in test names and failure output.
void PrintTo(const ComputeCase &c, std::ostream *out)
{
  *out << '"' << c.code << '"';
}

// Fixture giving each parameter the read, at and errorText helpers of RivodeTest.
class ExpressionCompute : public RivodeTest, public ::testing::WithParamInterface<ComputeCase>
{
};

TEST_P(ExpressionCompute, ComputesOrReports)
{
  const ComputeCase &c = GetParam();
  // Every row must read without error, so an expected failure comes from computing x and not from
  // reading it. This holds even for the chained 'in' row that fails with kSyntaxError.
  ASSERT_TRUE(read(c.code)) << errorText();
  SmallConf *x = at("x");
  ASSERT_NE(x, nullptr);
  // Sentinel text: a failed GetString must leave the pointer on it, which the failing branch
  // checks.
  const char *text = "untouched";
  // Cleared so that a value left by earlier code cannot satisfy the errno check.
  errno = 0;
  if (c.type == kFails)
  {
    EXPECT_FALSE(x->GetString(text));
    EXPECT_STREQ(text, "untouched");
    EXPECT_EQ(errno, c.error);
    // A search rather than an equality, so a row may give only the head of the report, such as
    // 'Cast'.
    EXPECT_NE(errorText().find(c.text), std::string::npos) << errorText();
    return;
  }
  ASSERT_TRUE(x->GetString(text)) << errorText();
  EXPECT_STREQ(text, c.text);
  // Checked after the text, so a row such as 1 + 2.5 must both spell 3.5 and end as a real.
  EXPECT_EQ(x->value_type, c.type);
}

// One-letter aliases keep each table row short.
constexpr int I = SmallConf::kInteger;
constexpr int R = SmallConf::kReal;
constexpr int S = SmallConf::kString;
constexpr int W = SmallConf::kRaw;

// Integer arithmetic saturates rather than wraps: 2147483647 + 1 stays 2147483647, and 65536 *
// 65536 gives INT_MAX. Power chains compute from the left, so 2 ** 3 ** 2 is 8 ** 2 = 64, and -5 %
// 3 gives -2. One real operand makes the result real, so 4 * 1.5 - 4 = 2. A real divided by zero
// gives inf, while integer division or remainder by zero fails with EDOM.
INSTANTIATE_TEST_SUITE_P(
    Arithmetic, ExpressionCompute,
    ::testing::Values(
        ComputeCase{"x = 1 + 2 * 3", I, "7"}, ComputeCase{"x = 1 + 2.5", R, "3.5"},
        ComputeCase{"x = 7 / 2", I, "3"}, ComputeCase{"x = 7.0 / 2", R, "3.5"},
        ComputeCase{"x = 7 / 2 * 2", I, "7"}, ComputeCase{"x = 2 ** 3 ** 2", I, "64"},
        ComputeCase{"x = 9 ** 0.5 ** 2", R, "9"}, ComputeCase{"x = 5 % 3", I, "2"},
        ComputeCase{"x = -5 % 3", I, "-2"}, ComputeCase{"x = 10 - 2 - 3", I, "5"},
        ComputeCase{"x = 1 {+} 5", I, "1"}, ComputeCase{"x = 6 *# 5", I, "6"},
        ComputeCase{"a = 4 b = 1.5 x = a * b - a", R, "2"},
        ComputeCase{"x = 2147483647 + 1", I, "2147483647"},
        ComputeCase{"x = -2147483647 - 10", I, "-2147483648"},
        ComputeCase{"x = 65536 * 65536", I, "2147483647"}, ComputeCase{"x = 1.0 / 0", R, "inf"},
        ComputeCase{"x = 1 / 0", kFails, "Integer division by zero on line test.dab:1", EDOM},
        ComputeCase{"x = 7 % (2 - 2)", kFails, "Integer division by zero", EDOM},
        ComputeCase{"x = \"a\" + 1", kFails,
                    "Operator '+' and '-' cannot use string as operand on line "
                    "test.dab:1",
                    kTypeMismatch},
        ComputeCase{"x = 2 * \"a\"", kFails,
                    "Operator '*', '/' and '%' cannot use string as operand", kTypeMismatch},
        ComputeCase{"x = \"a\" ** 2", kFails, "Operator '**' cannot use string as operand",
                    kTypeMismatch},
        ComputeCase{"w = {1, 2} x = w + 1", kFails, "Operator '+' and '-'", kTypeMismatch}));

// Shift counts wrap modulo 32: 1 << 33 shifts by 1 to give 2, and 1 << -1 shifts by 31 to give
// INT_MIN. A right shift keeps the sign, so -8 >> 1 = -4. A real or string operand fails with
// kTypeMismatch.
INSTANTIATE_TEST_SUITE_P(
    Integers, ExpressionCompute,
    ::testing::Values(
        ComputeCase{"x = 6 | 1", I, "7"}, ComputeCase{"x = 6 ^ 2", I, "4"},
        ComputeCase{"x = 6 !| 1", I, "6"}, ComputeCase{"x = 6 & 3", I, "2"},
        ComputeCase{"x = 6 !& 3", I, "2"}, ComputeCase{"x = 1 << 33", I, "2"},
        ComputeCase{"x = 1 << 31", I, "-2147483648"}, ComputeCase{"x = 1 << -1", I, "-2147483648"},
        ComputeCase{"x = -8 >> 1", I, "-4"}, ComputeCase{"x = 5 !<< 1", I, "5"},
        ComputeCase{"x = 1.5 | 1", kFails,
                    "Operator '|' and '^' can only be used on integer on line test.dab:1",
                    kTypeMismatch},
        ComputeCase{"x = 1 & \"a\"", kFails, "Operator '&' can only be used on integer",
                    kTypeMismatch},
        ComputeCase{"x = 2.0 << 1", kFails, "Operator '<<' and '>>' can only be used on integer",
                    kTypeMismatch}));

// Results here are 0 or 1: 0 || 2 gives 1, and ^^ is true only when exactly one side is, so 1 ^^ 2
// gives 0. Word spellings mix with symbols in one chain, and the real 0.5 counts as false.
INSTANTIATE_TEST_SUITE_P(
    Logic, ExpressionCompute,
    ::testing::Values(ComputeCase{"x = 0 || 2", I, "1"}, ComputeCase{"x = 0 or 0", I, "0"},
                      ComputeCase{"x = 1 ^^ 2", I, "0"}, ComputeCase{"x = 0 ^^ 2", I, "1"},
                      ComputeCase{"x = 1 && 0", I, "0"}, ComputeCase{"x = 2 and 3 et 1", I, "1"},
                      ComputeCase{"x = 0.5 || 0", I, "0"},
                      ComputeCase{
                          "x = \"a\" || 1", kFails,
                          "Operator '||' and '^^' cannot use string as operand on line test.dab:1",
                          kTypeMismatch},
                      ComputeCase{"x = 1 && \"a\"", kFails,
                                  "Operator '&&' cannot use string as operand", kTypeMismatch}));

// Comparisons chain as in mathematical notation, so 1 < 3 < 2 is 0 because its second pair fails.
// An integer and a real of the same number are unequal under ==. Between nodes, == depends on
// order: b holds v = 1, a holds v = 1 and w = 2, and b == a gives 1 while a == b gives 0. (==)
// gives 1 for the two nodes of value 5 even though their v differ.
INSTANTIATE_TEST_SUITE_P(
    Tests, ExpressionCompute,
    ::testing::Values(ComputeCase{"x = 1 < 2 < 3", I, "1"}, ComputeCase{"x = 3 > 2 > 1", I, "1"},
                      ComputeCase{"x = 1 < 3 < 2", I, "0"},
                      ComputeCase{"x = \"ab\" == \"ab\"", I, "1"},
                      ComputeCase{"x = \"a\" < 1", I, "1"}, ComputeCase{"x = \"a\" > 1", I, "1"},
                      ComputeCase{"x = \"a\" <= 1", I, "1"}, ComputeCase{"x = \"a\" >= 1", I, "1"},
                      ComputeCase{"x = \"a\" == 1", I, "0"}, ComputeCase{"x = 1 == 1.0", I, "0"},
                      ComputeCase{"x = 1 != 1.0", I, "1"}, ComputeCase{"x = 2 (!=) 2", I, "0"},
                      ComputeCase{"x = 2 <> 3", I, "1"}, ComputeCase{"x = 3 ~= 4", I, "1"},
                      ComputeCase{"[a = 5 v = 1 w = 2] [b = 5 v = 1] x = b == a", I, "1"},
                      ComputeCase{"[a = 5 v = 1 w = 2] [b = 5 v = 1] x = a == b", I, "0"},
                      ComputeCase{"[a = 5 v = 1 w = 2] [b = 5 v = 2] x = a (==) b", I, "1"},
                      ComputeCase{"[a v = 1] [b v = 1] x = a == b", I, "0"}));

// Membership finds a name among a node's children, given as a string or a bare name, and a value
// among an array's elements. The left side of dans is 1 + 1, so membership binds looser than
// arithmetic. Chaining two 'in' fails only when x is computed.
INSTANTIATE_TEST_SUITE_P(
    Membership, ExpressionCompute,
    ::testing::Values(ComputeCase{"[s a = 1 b = 2] x = \"a\" in s", I, "1"},
                      ComputeCase{"[s a = 1 b = 2] x = a in s", I, "1"},
                      ComputeCase{"[s a = 1 b = 2] x = \"c\" out s", I, "1"},
                      ComputeCase{"t = 1, 2, 3 x = 2 in t", I, "1"},
                      ComputeCase{"t = 1, 2, 3 x = 2 [in] t", I, "0"},
                      ComputeCase{"t = 1, 2, 3 x = 2 {in} t", I, "1"},
                      ComputeCase{"t = 1, 2, 3 x = 4 {out} t", I, "1"},
                      ComputeCase{"t = 1, 2, 3 x = 1 + 1 dans t", I, "1"},
                      ComputeCase{"t = 1, 2, 3 x = 1 in t in t", kFails,
                                  "Operator 'in' and 'out' cannot be chained on line test.dab:1",
                                  kSyntaxError}));

// # joins strings, and u and o in one chain also join them into abc. A number operand fails with
// kTypeMismatch.
INSTANTIATE_TEST_SUITE_P(
    Strings, ExpressionCompute,
    ::testing::Values(ComputeCase{"x = \"ab\" # \"cd\"", S, "abcd"},
                      ComputeCase{"x = \"a\" u \"b\" o \"c\"", S, "abc"},
                      ComputeCase{
                          "x = \"ab\" # 1", kFails,
                          "Operator '#' can only be used on string perand on line test.dab:1",
                          kTypeMismatch}));

// Ternaries nest to the right: 0 ? 1 : 0 ? 2 : 3 moves to the second ternary and gives 3. The
// untaken branch is not computed, so sinon nothing gives y even though nothing is undefined.
// Tokens that are missing or out of order fail with kBadAddress, and a string condition fails with
// kTypeMismatch.
INSTANTIATE_TEST_SUITE_P(
    Ternary, ExpressionCompute,
    ::testing::Values(
        ComputeCase{"x = 0 ? 5 : 6", I, "6"}, ComputeCase{"x = 1 ? 5 : 6", I, "5"},
        ComputeCase{"x = 0 ? 1 : 0 ? 2 : 3", I, "3"}, ComputeCase{"x = 0 ? 1 : 1 ? 2 : 3", I, "2"},
        ComputeCase{"x = 1 alors \"y\" sinon nothing", S, "y"},
        ComputeCase{"x = 1 ? 2", kFails, "Incomplete ternary on line test.dab:1", kBadAddress},
        ComputeCase{"x = 1 : 2 ? 3", kFails, "First ternary token must be '?'", kBadAddress},
        ComputeCase{"x = 1 ? 2 ? 3", kFails, "Second ternary token must be ':'", kBadAddress},
        ComputeCase{"x = \"a\" ? 1 : 2", kFails,
                    "Cannot evaluate the truthness of the main ternary operand", kTypeMismatch}));

// int reads a leading number from text: true as 1, 0x10 as 16, 12abc as 12 and a word with no
// number as 0. It saturates values out of range and truncates a real, so 3.9 gives 3. string
// spells 1000000.0 as 1e+06. Casting an undefined name fails with kBadAddress, and casting a node
// without value fails with kTypeMismatch.
INSTANTIATE_TEST_SUITE_P(
    Casts, ExpressionCompute,
    ::testing::Values(
        ComputeCase{"x = int(\"true\")", I, "1"}, ComputeCase{"x = int(\"12abc\")", I, "12"},
        ComputeCase{"x = int(\"0x10\")", I, "16"}, ComputeCase{"x = int(\"word\")", I, "0"},
        ComputeCase{"x = int(\"99999999999\")", I, "2147483647"},
        ComputeCase{"x = int(3.9)", I, "3"}, ComputeCase{"x = int(-1e300)", I, "-2147483648"},
        ComputeCase{"x = real(\"2.5\")", R, "2.5"}, ComputeCase{"x = real(\"true\")", R, "1"},
        ComputeCase{"x = real(2)", R, "2"}, ComputeCase{"x = string(1.5)", S, "1.5"},
        ComputeCase{"x = string(1000000.0)", S, "1e+06"}, ComputeCase{"x = string(42)", S, "42"},
        ComputeCase{"v = 3 x = string(v) # \"!\"", S, "3!"},
        ComputeCase{"x = int(nothing)", kFails,
                    "Undefined variable or unresolvable address nothing from context '' on line "
                    "test.dab:1",
                    kBadAddress},
        ComputeCase{"[s] x = int(s)", kFails, "Cast", kTypeMismatch}));

// Builtin names match without regard to case. AddressOf returns a raw value holding the full path
// [].s.a, and HaveValue is 0 for a node that only has children. Exists answers 0 for a missing
// node, where NbrCases fails on it.
INSTANTIATE_TEST_SUITE_P(
    Builtins, ExpressionCompute,
    ::testing::Values(
        ComputeCase{"t = 1, 2, 3 x = NbrCases(t)", I, "3"},
        ComputeCase{"x = Exists(nothing)", I, "0"}, ComputeCase{"t = 1 x = exists(t)", I, "1"},
        ComputeCase{"[s a = 1] x = NameOf(s.a)", S, "a"},
        ComputeCase{"[s a = 1] x = AddressOf(s.a)", W, "[].s.a"},
        ComputeCase{"[s a = 1] x = HaveValue(s)", I, "0"},
        ComputeCase{"[s a = 1] x = HAVEVALUE(s.a)", I, "1"},
        ComputeCase{"[s a = 1 b = 2] x = NbrChildren(s)", I, "2"},
        ComputeCase{"[s a = 1] x = IsEmpty(s)", I, "0"}, ComputeCase{"[s] x = isempty(s)", I, "1"},
        ComputeCase{"x = Exists(a, b)", kFails,
                    "Builtin function Exists only takes one parameter on line test.dab:1",
                    kSyntaxError},
        ComputeCase{"x = NbrCases(nothing)", kFails,
                    "Undefined node nothing from context  on line test.dab:1", kBadAddress},
        // A node whose own value fails is answered about as one that is not there.
        ComputeCase{"bad = zz + 1 x = Exists(bad)", I, "0"},
        ComputeCase{"t = [Text($) a $(zz) ] x = Exists(t)", I, "0"},
        ComputeCase{"bad = zz + 1 x = NameOf(bad)", kFails,
                    "Undefined variable or unresolvable address zz", kBadAddress},
        ComputeCase{"bad = zz + 1 x = AddressOf(bad)", kFails,
                    "Undefined variable or unresolvable address zz", kBadAddress},
        ComputeCase{"t = [Text($) a $(zz) ] x = NameOf(t)", kFails, "zz", kBadAddress}));

// Calling a node computes its expression, so double() gives 2 * 21 = 42. A value without an
// expression cannot be called, and an expression without parameters refuses an argument. A node
// calling itself stops at the bound of 100 nested calls with kBadAddress.
INSTANTIATE_TEST_SUITE_P(
    Calls, ExpressionCompute,
    ::testing::Values(
        ComputeCase{"double = 2 * 21 x = double()", I, "42"},
        ComputeCase{"x = nothing(1)", kFails,
                    "Undefined function nothing from context  on line test.dab:1", kBadAddress},
        ComputeCase{"v = 3 x = v()", kFails, "Node v is not a function on line", kSyntaxError},
        ComputeCase{"v = a + 1 x = v(1)", kFails,
                    "Too many parameters for function or expression v, 0 was "
                    "expected,1 given, on line 1",
                    kSyntaxError},
        ComputeCase{"loop = loop() x = loop()", kFails,
                    "Calls are nested too deep (more than 100 calls)", kBadAddress}));

// Constant chains are computed once and kept; chains that refer to nodes follow them.
TEST_F(RivodeTest, ConstantChainsFoldAndReferencesFollow)
{
  // The whole chain of c is constant, 2 * 3 + 1 = 7. z follows y and a, giving (1 + 1) * 10 = 20.
  ASSERT_TRUE(read("a = 1 y = a + 1 z = y * 10 k = (1 + 2) * a c = 2 * 3 + 1")) << errorText();
  int value = 0;
  ASSERT_TRUE(at("c")->GetInt(value));
  EXPECT_EQ(value, 7);
  // Reading c folded its constant chain.
  EXPECT_TRUE(at("c")->expression()->folded);
  ASSERT_TRUE(at("z")->GetInt(value));
  EXPECT_EQ(value, 20);
  // Changing a reaches z through y on the next read, giving (5 + 1) * 10 = 60, so references are
  // computed anew at each read.
  at("a")->SetInt(5);
  ASSERT_TRUE(at("z")->GetInt(value));
  EXPECT_EQ(value, 60);
  // The referenced node is computed in its own place and keeps its expression.
  ASSERT_NE(at("y")->expression(), nullptr);
  EXPECT_FALSE(at("y")->expression()->folded);
  // k = (1 + 2) * a = 3 * 5 = 15. The constant group is folded, while the chain holding a stays an
  // expression.
  ASSERT_TRUE(at("k")->GetInt(value));
  EXPECT_EQ(value, 15);
  const Expression &k = *at("k")->expression();
  EXPECT_FALSE(k.folded);
  EXPECT_TRUE(k.operands[0]->folded);
}

// Precomputing folds constant chains and leaves the rest, storing nothing for them.
TEST_F(RivodeTest, PrecomputeFoldsOnlyConstantChains)
{
  // q mixes a constant group with an undefined name.
  ASSERT_TRUE(read("p = 2 * 3 + 4 q = (2 * 3) + unknown")) << errorText();
  SmallConf &p = *at("p");
  SmallConf &q = *at("q");
  // The root fills the first three context slots, and the last is left empty.
  const EvalContext context{&root, &root, &root, nullptr};
  // The true argument asks for a precompute of p, which folds it and stores 10 as its text.
  ASSERT_TRUE(computeExpression(p, true, context)) << errorText();
  EXPECT_TRUE(p.expression()->folded);
  EXPECT_EQ(p.value_text, "10");
  // Precomputing q succeeds even though unknown is undefined. It stores no value, folds only the
  // (2 * 3) operand and leaves no report.
  ASSERT_TRUE(computeExpression(q, true, context)) << errorText();
  EXPECT_FALSE(q.has_value);
  EXPECT_FALSE(q.expression()->folded);
  EXPECT_TRUE(q.expression()->operands[0]->folded);
  EXPECT_EQ(errorText(), "");
}

// Arithmetic reads its operands as numbers and leaves their spelling alone: each still
// reads back as written, and each result is spelt as the setters spell a number.
TEST_F(RivodeTest, NumbersReadAsTextAfterArithmetic)
{
  // h is 16, r is 1.5 and e is 10. So n = 16 * 2 + 1.5 = 33.5, m = 1.5 * 2 = 3, s = 33.5 - 0.5 =
  // 33 and t = 10 + 16 = 26.
  ASSERT_TRUE(read("h = 0x10 r = 1.50 e = 1e1 n = h * 2 + r m = r * 2 s = n - 0.5 t = e + h"))
      << errorText();
  int value = 0;
  ASSERT_TRUE(at("s")->GetInt(value)) << errorText();
  EXPECT_EQ(value, 33);
  ASSERT_TRUE(at("t")->GetInt(value)) << errorText();
  EXPECT_EQ(value, 26);
  // The real result 3 of m reads as an integer too.
  ASSERT_TRUE(at("m")->GetInt(value)) << errorText();
  EXPECT_EQ(value, 3);
  const std::pair<const char *, const char *> texts[] = {{"h", "0x10"}, {"r", "1.50"}, {"e", "1e1"},
                                                         {"n", "33.5"}, {"m", "3"},    {"s", "33"},
                                                         {"t", "26"}};
  // Operands keep the spelling they were read with, 0x10 and 1.50, while results are spelt as 3
  // and 33 and not with a fraction.
  for (const auto &[name, expected] : texts)
  {
    const char *text = nullptr;
    ASSERT_TRUE(at(name)->GetString(text)) << name << errorText();
    EXPECT_STREQ(text, expected) << name;
  }
}

// A value is computed in the context of its reading: local first, then parameters, outer
// and root.
TEST_F(RivodeTest, LookupsFollowTheFourContexts)
{
  // v is set in the root, l, o and p, and w only in o; n has neither.
  ASSERT_TRUE(read("v = 1 [l v = 2] [n k = 0] [o v = 3 w = 30] [p v = 4] x = v + 0 y = w + 0"))
      << errorText();
  int value = 0;
  // After the output come root, local, outer and parameters. With l as local, its v = 2 wins.
  ASSERT_TRUE(at("x")->GetInt(value, &root, at("l"), at("o"), at("p")));
  EXPECT_EQ(value, 2);
  // n has no v, so the parameters p are searched before the outer o and give 4.
  ASSERT_TRUE(at("x")->GetInt(value, &root, at("n"), at("o"), at("p")));
  EXPECT_EQ(value, 4);
  // w is missing from n and p, so the outer o gives 30.
  ASSERT_TRUE(at("y")->GetInt(value, &root, at("n"), at("o"), at("p")));
  EXPECT_EQ(value, 30);
  ASSERT_TRUE(at("x")->GetInt(value)); // local and outer default to the parent, the root
  EXPECT_EQ(value, 1);
  // Without o in the context, w is found nowhere and the read fails.
  EXPECT_FALSE(at("y")->GetInt(value));
}

// Values refused by the integer rules never reach undefined behaviour: the sanitizer run
// checks the extremes of every integer operator.
TEST_F(RivodeTest, IntegerExtremesAreDefined)
{
  // m is INT_MIN, so each field puts one operator at its extreme.
  ASSERT_TRUE(read("m = -2147483648 a = m >> 31 b = m << 1 c = m | 1 d = m * -1 e2 = m - 1 "
                   "f = int(1e10) g = m ^ -1"))
      << errorText();
  // m >> 31 fills with the sign to give -1, and m << 1 drops the only set bit to give 0. m ^ -1
  // flips every bit to give INT_MAX. m * -1, m - 1 and int(1e10) saturate.
  const std::pair<const char *, int> expected[] = {
      {"a", -1},       {"b", 0},       {"c", INT_MIN + 1}, {"d", INT_MAX},
      {"e2", INT_MIN}, {"f", INT_MAX}, {"g", INT_MAX}};
  for (const auto &[name, value] : expected)
  {
    // Shadows the fixture's read inside the loop.
    int read = 0;
    ASSERT_TRUE(at(name)->GetInt(read)) << name << errorText();
    EXPECT_EQ(read, value) << name;
  }
}

} // namespace
} // namespace orb::config::testing
