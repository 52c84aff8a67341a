// Expressions as the reader builds them: every operator spelling, priorities, calls, and
// where operators stop (whole words).
#include <algorithm>
#include <cstring>
#include <string>

#include "config/read/ExpressionReader.hpp"
#include "RivodeSupport.hpp"

namespace orb::config::testing
{

using enum Family;
using enum Cast;
namespace
{

// Chains printed with the first spelling of each operator, leaves by their text.
std::string shape(const Expression &e)
{
  // Leaves print their value text alone, without parentheses.
  if (e.family == kLeaf)
    return e.value.value_text.str();
  std::string text = "(";
  // A call prints its name and a colon, then each argument, with its label and = when it is named,
  // as in (f: size=2 name=n).
  if (e.family == kCall)
  {
    text += e.value.value_text + ":";
    for (const ExpressionPtr &argument : e.operands)
      text += " " + (argument->label.empty() ? "" : argument->label + "=") + shape(*argument);
    return text + ")";
  }
  // The operator is stored as the type of the right operand. So the first operand prints bare and
  // each later one follows its operator's first spelling: a union b inter c prints as (a u b n c).
  text += shape(*e.operands[0]);
  for (std::size_t i = 1; i < e.operands.size(); ++i)
    text += " " + std::string(operatorName(e.family, e.operands[i]->type)) + " " +
            shape(*e.operands[i]);
  return text + ")";
}

// One way to write an operator, with the family it belongs to and the operator's position in that
// family.
struct Spelling
{
  const char *text;
  int number; // of the family
  // The value the reader stores as type on the right operand of the chain.
  unsigned index;
  // Turns the family number into the reader's Family enum.
  Family family() const { return static_cast<Family>(number); }
};

// Every spelling with its family and its operator's position in the family.
const Spelling kSpellings[] = {
    {"(=)", 0, 0},
    {"(:=)", 0, 0},
    {"=", 0, 1},
    {":=", 0, 1},
    {"{=}", 0, 2},
    {"[=]", 0, 3},
    {"||=", 0, 4},
    {"^^=", 0, 5},
    {"&&=", 0, 6},
    {"|=", 0, 7},
    {"^=", 0, 8},
    {"&=", 0, 9},
    {"!|=", 0, 10},
    {"!^=", 0, 11},
    {"!&=", 0, 12},
    {"<<=", 0, 13},
    {">>=", 0, 14},
    {"!<<=", 0, 15},
    {"!>>=", 0, 16},
    {"+=", 0, 17},
    {"{+=}", 0, 18},
    {"[+=]", 0, 19},
    {"-=", 0, 20},
    {"{-=}", 0, 21},
    {"[-=]", 0, 22},
    {"*=", 0, 23},
    {"/=", 0, 24},
    {"%=", 0, 25},
    {"!%=", 0, 26},
    {"**=", 0, 27},
    {"#=", 0, 28},
    {"u=", 0, 29},
    {"union=", 0, 29},
    {"\xE2\x88\xAA\x3D", 0, 29},
    {"{u=}", 0, 30},
    {"{union=}", 0, 30},
    {"\x7B\xE2\x88\xAA\x3D\x7D", 0, 30},
    {"[u=]", 0, 31},
    {"[union=]", 0, 31},
    {"\x5B\xE2\x88\xAA\x3D\x5D", 0, 31},
    {"n=", 0, 32},
    {"inter=", 0, 32},
    {"\xE2\x88\xA9\x3D", 0, 32},
    {"{n=}", 0, 33},
    {"{inter=}", 0, 33},
    {"\x7B\xE2\x88\xA9\x3D\x7D", 0, 33},
    {"[n=]", 0, 34},
    {"[inter=]", 0, 34},
    {"\x5B\xE2\x88\xA9\x3D\x5D", 0, 34},
    {"|<|=", 0, 35},
    {"|>|=", 0, 36},
    {"!|<|=", 0, 37},
    {"!<|=", 0, 37},
    {"!|>|=", 0, 38},
    {"!>|=", 0, 38},
    {"?", 1, 0},
    {"alors", 1, 0},
    {":", 1, 1},
    {"sinon", 1, 1},
    {"||", 2, 0},
    {"or", 2, 0},
    {"ou", 2, 0},
    {"^^", 2, 1},
    {"xor", 2, 1},
    {"oux", 2, 1},
    {"&&", 3, 0},
    {"and", 3, 0},
    {"et", 3, 0},
    {"(==)", 4, 0},
    {"(vaut)", 4, 0},
    {"==", 4, 1},
    {"vaut", 4, 1},
    {"(!=)", 4, 2},
    {"(<>)", 4, 2},
    {"!=", 4, 3},
    {"<>", 4, 3},
    {"<=", 4, 4},
    {">=", 4, 5},
    {"<", 4, 6},
    {">", 4, 7},
    {"~=", 4, 8},
    {"in", 5, 0},
    {"\xE2\x88\x88", 5, 0},
    {"e", 5, 0},
    {"dans", 5, 0},
    {"{in}", 5, 1},
    {"\x7B\xE2\x88\x88\x7D", 5, 1},
    {"{e}", 5, 1},
    {"{dans}", 5, 1},
    {"[in]", 5, 2},
    {"\x5B\xE2\x88\x88\x5D", 5, 2},
    {"[e]", 5, 2},
    {"[dans]", 5, 2},
    {"out", 5, 3},
    {"dehors", 5, 3},
    {"!e", 5, 3},
    {"\xE2\x88\x89", 5, 3},
    {"\x21\xE2\x88\x88", 5, 3},
    {"{out}", 5, 4},
    {"{dehors}", 5, 4},
    {"{!e}", 5, 4},
    {"\x7B\xE2\x88\x89\x7D", 5, 4},
    {"\x7B\x21\xE2\x88\x88\x7D", 5, 4},
    {"[out]", 5, 5},
    {"[dehors]", 5, 5},
    {"[!e]", 5, 5},
    {"\x5B\xE2\x88\x89\x5D", 5, 5},
    {"\x5B\x21\xE2\x88\x88\x5D", 5, 5},
    {"|", 6, 0},
    {"^", 6, 1},
    {"!|", 6, 2},
    {"!^", 6, 3},
    {"&", 7, 0},
    {"!&", 7, 1},
    {"<<", 8, 0},
    {">>", 8, 1},
    {"!<<", 8, 2},
    {"!>>", 8, 3},
    {"+", 9, 0},
    {"{+}", 9, 1},
    {"+#", 9, 1},
    {"[+]", 9, 2},
    {"-", 9, 3},
    {"{-}", 9, 4},
    {"-#", 9, 4},
    {"[-]", 9, 5},
    {"*", 10, 0},
    {"/", 10, 1},
    {"*#", 10, 2},
    {"/#", 10, 3},
    {"%", 10, 4},
    {"!%", 10, 5},
    {"%#", 10, 6},
    {"**", 11, 0},
    {"#", 12, 0},
    {"|<|", 12, 1},
    {"|>|", 12, 2},
    {"!|<|", 12, 3},
    {"!<|", 12, 3},
    {"!|>|", 12, 4},
    {"!>|", 12, 4},
    {"u", 12, 5},
    {"union", 12, 5},
    {"\xE2\x88\xAA", 12, 5},
    {"{u}", 12, 6},
    {"{union}", 12, 6},
    {"\x7B\xE2\x88\xAA\x7D", 12, 6},
    {"[u]", 12, 7},
    {"[union]", 12, 7},
    {"\x5B\xE2\x88\xAA\x5D", 12, 7},
    {"n", 12, 8},
    {"inter", 12, 8},
    {"\xE2\x88\xA9", 12, 8},
    {"{n}", 12, 9},
    {"{inter}", 12, 9},
    {"\x7B\xE2\x88\xA9\x7D", 12, 9},
    {"[n]", 12, 10},
    {"[inter]", 12, 10},
    {"\x5B\xE2\x88\xA9\x5D", 12, 10},
    {"o", 12, 11},
    {"\xE2\x88\x98", 12, 11},
};

// Shows the text, family and index of a row in test names and failures.
void PrintTo(const Spelling &s, std::ostream *out)
{
  *out << '"' << s.text << "\" family " << s.number << " index " << s.index;
}

class ExpressionSpelling : public RivodeTest, public ::testing::WithParamInterface<Spelling>
{
};

// With blanks around, and glued to parenthesised operands.
TEST_P(ExpressionSpelling, ReadsAsItsOperator)
{
  // Each spelling is read twice, once with spaces and once glued to parenthesised operands, so a
  // word operator such as and must still split from (1) and (2).
  const Spelling &s = GetParam();
  for (const std::string &code :
       {std::string("a ") + s.text + " b", std::string("(1)") + s.text + "(2)"})
  {
    SCOPED_TRACE(code);
    SmallConf node;
    std::size_t pos = 0;
    // Reading starts at the assignment level so that every family can be reached. kDone with pos
    // at the end shows that the whole text was taken.
    ASSERT_EQ(readExpressionInto(code, pos, node, kAssignment, "test.dab"), text::kDone)
        << errorText();
    EXPECT_EQ(pos, code.size());
    ASSERT_NE(node.expression(), nullptr);
    EXPECT_EQ(node.expression()->family, s.family());
    ASSERT_EQ(node.expression()->operands.size(), 2u);
    // The first operand carries no operator, so its type stays 0.
    EXPECT_EQ(node.expression()->operands[0]->type, 0u);
    EXPECT_EQ(node.expression()->operands[1]->type, s.index);
  }
}

// Data values start at the ternary level: every operator but the assignments is read in a
// field value.
TEST_P(ExpressionSpelling, ReadsInAFieldValueUnlessAssignment)
{
  const Spelling &s = GetParam();
  // Placed in a field value, where reading starts at the ternary level.
  const std::string code = std::string("x = a ") + s.text + " b";
  if (s.family() == kAssignment)
  {
    // A spelling that is a word and "=" ("u=", "union=") reads as the value a followed by the
    // field of that name; any other fails on its line, as a value, field or name the grammar
    // cannot take there.
    const std::string_view word = std::string_view(s.text).substr(0, std::strlen(s.text) - 1);
    const bool isName =
        !word.empty() &&
        std::all_of(word.begin(), word.end(),
                    [](char c) { return text::isNameChar(static_cast<unsigned char>(c)); });
    SyntaxFailure failure{};
    // Reads straight into root with a failure record, so that the line and kind can be checked
    // when reading refuses the text.
    const bool ok = readRivode(code, "test.dab", root, failure);
    EXPECT_EQ(ok, isName) << errorText();
    if (isName)
    {
      ASSERT_NE(at("x"), nullptr);
      ASSERT_NE(at("x")->expression(), nullptr);
      // x = a u= b reads x as the plain value a and a new field u holding b.
      EXPECT_EQ(at("x")->expression()->family, kLeaf);
      EXPECT_EQ(at("x")->expression()->value.value_text, "a");
      ASSERT_NE(at(word), nullptr);
      ASSERT_NE(at(word)->expression(), nullptr);
      EXPECT_EQ(at(word)->expression()->value.value_text, "b");
    }
    else
    {
      EXPECT_EQ(errno, kSyntaxError);
      EXPECT_EQ(failure.line, 1u);
      // Which of these kinds appears depends on where the spelling stops the grammar.
      EXPECT_TRUE(failure.kind == SyntaxError::kValueExpected ||
                  failure.kind == SyntaxError::kValueAfterEqualsExpected ||
                  failure.kind == SyntaxError::kEndOfScopeExpected ||
                  failure.kind == SyntaxError::kNameExpected)
          << static_cast<int>(failure.kind);
    }
    return;
  }
  // Any other family must read as a chain in x, with the row's index on its right operand.
  ASSERT_TRUE(read(code)) << errorText();
  ASSERT_NE(at("x")->expression(), nullptr);
  EXPECT_EQ(at("x")->expression()->family, s.family());
  EXPECT_EQ(at("x")->expression()->operands.at(1)->type, s.index);
}

// Every table row runs both spelling tests.
INSTANTIATE_TEST_SUITE_P(All, ExpressionSpelling, ::testing::ValuesIn(kSpellings));

TEST(ExpressionTable, CountsAndNamesMatchTheSpellings)
{
  std::size_t spellings = 0;
  // Counts every spelling the reader knows, family by family, so a spelling added on one side
  // without the other breaks the equality.
  for (int each = 0; each < kFamilyCount; ++each)
  {
    const Family family = static_cast<Family>(each);
    for (unsigned index = 0; index < operatorCount(family); ++index)
      spellings += operatorSpellings(family, index).size();
  }
  EXPECT_EQ(spellings, std::size(kSpellings));
  // Index 3 of the + and - family is -, as in the table, and an index past the family's count
  // gives an empty name.
  EXPECT_EQ(operatorName(kLowMath, 3), "-");
  EXPECT_EQ(operatorName(kLowMath, 99), "");
}

struct ShapeCase
{
  const char *code;
  const char *shape;
};

class ExpressionShape : public RivodeTest, public ::testing::WithParamInterface<ShapeCase>
{
};

// Prefixed with x = so that the code reads as a field value.
TEST_P(ExpressionShape, GroupsByPriority)
{
  ASSERT_TRUE(read(std::string("x = ") + GetParam().code)) << errorText();
  ASSERT_NE(at("x")->expression(), nullptr);
  EXPECT_EQ(shape(*at("x")->expression()), GetParam().shape);
}

// Each row pairs an operator with one that binds tighter: ternary, ||, &&, comparisons,
// membership, |, &, shifts, + and -, * and /, **, then the # family. Operators of one level stay
// in one flat chain, as in 2 ** 3 ** 2, which leaves their order to the computation. Addresses,
// numbers with exponents and a line break inside the expression read as ordinary parts.
INSTANTIATE_TEST_SUITE_P(
    Levels, ExpressionShape,
    ::testing::Values(
        ShapeCase{"a ? b || c : d", "(a ? (b || c) : d)"},
        ShapeCase{"a || b && c", "(a || (b && c))"}, ShapeCase{"a && b < c", "(a && (b < c))"},
        ShapeCase{"a < b in c", "(a < (b in c))"}, ShapeCase{"a in b | c", "(a in (b | c))"},
        ShapeCase{"a | b & c", "(a | (b & c))"}, ShapeCase{"a & b << c", "(a & (b << c))"},
        ShapeCase{"a << b + c", "(a << (b + c))"}, ShapeCase{"a + b * c", "(a + (b * c))"},
        ShapeCase{"a * b ** c", "(a * (b ** c))"}, ShapeCase{"a ** b # c", "(a ** (b # c))"},
        ShapeCase{"a * b + c", "((a * b) + c)"}, ShapeCase{"(a + b) * c", "((a + b) * c)"},
        ShapeCase{"1 < x < 5", "(1 < x < 5)"}, ShapeCase{"2 ** 3 ** 2", "(2 ** 3 ** 2)"},
        ShapeCase{"1 - 2 + 3", "(1 - 2 + 3)"}, ShapeCase{"1-2", "(1 - 2)"},
        ShapeCase{"a<=b", "(a <= b)"}, ShapeCase{"a (==) b", "(a (==) b)"},
        ShapeCase{"a union b inter c", "(a u b n c)"},
        ShapeCase{"s.a[2] + [].t->u", "(s.a[2] + [].t->u)"}, ShapeCase{"1.5e3 * 2", "(1.5e3 * 2)"},
        ShapeCase{"f(1, b) + 1", "((f: 1 b) + 1)"}, ShapeCase{"int(2.5)", "(int: 2.5)"},
        ShapeCase{"NbrCases(t)", "(NbrCases: t)"}, ShapeCase{"f()", "(f:)"},
        ShapeCase{"f(size = 2, name = \"n\")", "(f: size=2 name=n)"},
        ShapeCase{"a\n  + b", "(a + b)"}));

TEST_F(RivodeTest, CastsAreRecognisedWithoutRegardToCase)
{
  // int and INTEGER both give kIntCast whatever their case, while another name stays a plain call
  // without cast.
  ASSERT_TRUE(read("a = int(x) b = INTEGER(x) c = Real(x) d = string(x) e = other(x)"))
      << errorText();
  EXPECT_EQ(at("a")->expression()->cast, kIntCast);
  EXPECT_EQ(at("b")->expression()->cast, kIntCast);
  EXPECT_EQ(at("c")->expression()->cast, kRealCast);
  EXPECT_EQ(at("d")->expression()->cast, kStringCast);
  EXPECT_EQ(at("e")->expression()->cast, kNoCast);
  EXPECT_EQ(at("e")->expression()->family, kCall);
}

TEST_F(RivodeTest, ConstantInParenthesesStaysAValue)
{
  // Parentheses around a constant are dropped, so x stores the text s as its value and has no
  // expression.
  ASSERT_TRUE(read("x = ((\"s\"))")) << errorText();
  EXPECT_EQ(at("x")->expression(), nullptr);
  EXPECT_EQ(at("x")->value_text, "s");
}

TEST_F(RivodeTest, ExpressionsRecordFileAndLine)
{
  ASSERT_TRUE(read("a = 1\n\nx = y +\n z")) << errorText();
  const Expression &e = *at("x")->expression();
  // The file is recorded on the chain and the line on each operand.
  EXPECT_EQ(e.file, "test.dab");
  EXPECT_EQ(e.operands[0]->line, 3u);
  EXPECT_EQ(e.operands[1]->line, 4u);
}

TEST_F(RivodeTest, ClonedExpressionIsIndependent)
{
  ASSERT_TRUE(read("x = a + 2 * b")) << errorText();
  // After x lets go of its expression, the copy still prints the same tree. It also keeps which
  // leaves are references: a is one, and the 2 inside 2 * b is not.
  ExpressionPtr copy = cloneExpression(*at("x")->expression());
  at("x")->setExpression(nullptr);
  EXPECT_EQ(shape(*copy), "(a + (2 * b))");
  EXPECT_TRUE(copy->operands[0]->value.is_reference);
  EXPECT_FALSE(copy->operands[1]->operands[0]->value.is_reference);
}

} // namespace
} // namespace orb::config::testing
