// Compiled functions against the statement walker: each program runs both ways on a fresh
// tree and must give the same value, type, errno, report lines, and the same value kept by
// the function node.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/eval/Compiled.hpp"
#include "config/eval/Evaluate.hpp"
#include "config/eval/Expression.hpp"
#include "config/eval/Program.hpp"
#include "config/tree/Paths.hpp"
#include "RivodeSupport.hpp"

namespace orb::config::testing
{
namespace
{

// Lookup reports name nodes by address ("0x5581..."), which differ from one tree to the next:
// each is written "0x?".
std::string maskAddresses(const std::string &text)
{
  // Copies text and replaces each "0x" with "0x?", dropping the hex digits that follow. "at 0x55ab
  // end" becomes "at 0x? end". Numbers written as 0x10 inside a report are masked the same way.
  std::string masked;
  std::size_t i = 0;
  while (i < text.size())
  {
    if (text.compare(i, 2, "0x") != 0)
    {
      masked += text[i++];
      continue;
    }
    masked += "0x?";
    i += 2;
    while (i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])))
      ++i;
  }
  return masked;
}

// Runs a case on the walker, then in the compiled form where it compiles: whether it
// compiled aside, both give the same outcome.
template <typename Run>
void expectWalkerAgrees(Run run, bool compiles)
{
  // The walker runs first and must never produce a compiled form. The compiled run's flag is
  // checked against the expected one and then copied into walked, so the full comparison below
  // covers only the remaining fields.
  auto walked = run(true);
  const auto compiled = run(false);
  EXPECT_FALSE(walked.compiled);
  EXPECT_EQ(compiled.compiled, compiles) << compiled;
  walked.compiled = compiled.compiled;
  EXPECT_EQ(compiled, walked);
}

// One function program. Its call is appended as "x = call" after the function definitions, and
// budget is handed to setExecutionBudget before anything is read.
struct Program
{
  const char *name;
  std::string functions; // defines f
  const char *call;      // computed into x
  bool compiles;         // whether f has a compiled form after the run
  std::size_t budget = 0;
};

// Everything one run can observe about x and f, plus g when the program has one. type stays -1
// when the run stopped before reading x. The defaulted == compares every field, so any difference
// shows up.
struct Outcome
{
  bool read = false;
  bool has = false;
  int type = -1;
  std::string text;
  int error = 0;
  std::string report;
  bool functionHas = false;
  std::string functionText;
  std::string calleeText; // what a function g, when there is one, kept of its last call
  bool compiled = false;

  bool operator==(const Outcome &) const = default;
};

// Lets gtest print a parameter by its name instead of by its bytes.
void PrintTo(const Program &program, std::ostream *out)
{
  *out << program.name;
}

// A recursive f whose return nests operators that deep around its call: the levels run out
// long before the calls do.
std::string nestedRecursion(int depth)
{
  // With depth 2 this builds "Return n + (n * (f(n + 1)))". Each level wraps the recursive call in
  // one more operator, alternating + and *.
  std::string text = "f(int n) = [Function\n Return ";
  for (int i = 0; i < depth; ++i)
    text += i % 2 == 0 ? "n + (" : "n * (";
  text += "f(n + 1)";
  text.append(static_cast<std::size_t>(depth), ')');
  return text + "\n]\n";
}

std::ostream &operator<<(std::ostream &out, const Outcome &o)
{
  return out << "read " << o.read << " has " << o.has << " type " << o.type << " text '" << o.text
             << "' errno " << o.error << " f '" << o.functionText << "' (" << o.functionHas
             << ") g '" << o.calleeText << "' report [" << o.report << "]";
}

class CompiledRun : public RivodeTest, public ::testing::WithParamInterface<Program>
{
 protected:
  void TearDown() override
  {
    // The walker switch is turned off before the base tear-down, so no later test in this process
    // is left running on the walker.
    forceWalker(false);
    RivodeTest::TearDown();
  }

  Outcome run(bool walker)
  {
    // Each run resets the process state and sends error reports to the fixture's errors file. Only
    // the report text written after before is kept, so earlier runs don't leak into this outcome.
    resetProcessState();
    bunny_set_error_descriptor(fileno(errors));
    forceWalker(walker);
    const std::size_t before = errorText().size();
    SmallConf tree;
    Outcome outcome;
    // The tree is built fresh for each run from the same source text, so the walker run and the
    // compiled run start from identical nodes.
    const std::string code = GetParam().functions + "x = " + GetParam().call;
    EXPECT_TRUE(readRivode(code, "test.dab", tree)) << errorText();
    setExecutionBudget(GetParam().budget);
    SmallConf *x = tree.child("x", false);
    // child(..., false) only looks up the nodes, so a program that fails to define f or x ends the
    // run with a failure instead of creating them.
    SmallConf *f = tree.child("f", false);
    if (x == nullptr || f == nullptr || f->function() == nullptr)
    {
      ADD_FAILURE() << "the program defines no f or x";
      return outcome;
    }
    // errno is cleared just before the read of x, so outcome.error records only what that read
    // left behind.
    errno = 0;
    const char *text = nullptr;
    outcome.read = x->GetString(text);
    outcome.error = errno;
    outcome.has = x->has_value;
    outcome.type = x->value_type;
    outcome.text = x->has_value ? x->value_text.str() : "";
    outcome.report = maskAddresses(errorText().substr(before));
    outcome.functionHas = f->has_value;
    outcome.functionText = f->has_value ? f->value_text.str() : "";
    // Only programs that define g have one. Elsewhere calleeText stays empty on both sides, and
    // the comparison still holds.
    if (const SmallConf *g = tree.child("g", false); g != nullptr && g->has_value)
      outcome.calleeText = g->value_text.str();
    // Whether f holds a compiled form is checked only after the call, so a function that fell back
    // to the walker during the run shows up as false.
    outcome.compiled = f->function()->compiled != nullptr;
    return outcome;
  }
};

TEST_P(CompiledRun, GivesWhatTheWalkerGives)
{
  expectWalkerAgrees([this](bool walker) { return run(walker); }, GetParam().compiles);
}

// The walker switch is process state: a reset turns it off with the rest.
TEST_F(RivodeTest, ResetTurnsTheWalkerSwitchOff)
{
  // The switch is turned on and then reset. f(4) giving 8 together with a non-null compiled form
  // shows the reset turned the walker switch off.
  forceWalker(true);
  resetProcessState();
  ASSERT_TRUE(read("f(int n) = [Function\n Return n * 2\n]\nx = f(4)\n"));
  int value = 0;
  ASSERT_TRUE(at("x")->GetInt(value));
  EXPECT_EQ(value, 8);
  ASSERT_NE(at("f")->function(), nullptr);
  EXPECT_NE(at("f")->function()->compiled, nullptr);
}

// Each program runs through GivesWhatTheWalkerGives, and test names are taken from the name field.
// No expected values are written down: the walker run is the reference, so a case checks agreement
// on results, errors, reports and the values kept by f and g. Only TreeAddressesStayOnTheWalker
// expects f to have no compiled form afterwards. The cases that set a fifth field run against that
// execution budget.
INSTANTIATE_TEST_SUITE_P(
    Programs, CompiledRun,
    ::testing::Values(
        Program{"IntegersAndReals",
                "f(int a, real b) = [Function\n Return a * 2 + b / 4 - a % 3 + 2 ** 3\n]\n",
                "f(7, 2.5)", true},
        Program{"IntegerDivisionTruncates",
                "f(int a) = [Function\n Return a / 2 + -7 / 2 + a % -4\n]\n", "f(7)", true},
        Program{"RealsKeepTheirPrecision",
                "f(real a) = [Function\n real r = 0.1\n r *= a\n r /= 3\n Return r * 1000000\n]\n",
                "f(1.2345678)", true},
        Program{"ParametersTakeTheirDeclaredTypes",
                "g(int i, real r, string s) = [Function\n Return s # \":\" # (i + r # \"\")\n]\n"
                "f(real v) = [Function\n Return g(v, 2, v * 3)\n]\n",
                "f(7.9)", true},
        Program{"CallsConvertBetweenCompiledFunctions",
                "g(int i, real r) = [Function\n Return i * 10 + r\n]\n"
                "f(real v) = [Function\n Return g(v, 2) + g(v * 2, v)\n]\n",
                "f(7.9)", true},
        Program{"TypedVariables",
                "f() = [Function\n int i = 3\n real r = 0.5\n int z\n real q\n"
                " r += i\n i += r\n z += 2\n q += 1\n i = r\n Return i + z + q\n]\n",
                "f()", true},
        Program{"StringsCompareAndJoin",
                "f(string s) = [Function\n string t = \"ab\"\n t #= s\n"
                " If t > \"abb\" && t != \"x\" Then Return t # \"!\"\n Return \"no\"\n]\n",
                "f(\"c\")", true},
        Program{"MixedTypesNeverCompareEqual",
                "f(int i, real r, string s) = [Function\n int n = 0\n If i < r Then n += 1\n"
                " If i == r Then n += 10\n If i > r Then n += 100\n If i <= s Then n += 1000\n"
                " If i >= r Then n += 10000\n If r != i Then n += 100000\n Return n\n]\n",
                "f(2, 2, \"2\")", true},
        Program{"LogicBinaryAndShifts",
                "f(int a, int b) = [Function\n"
                " Return (a && b || 0 ^^ 1) * 100 + (a | b & 6 ^ 1) + (a << 3 >> 1) * 1000\n]\n",
                "f(5, 3)", true},
        Program{"TernaryChains",
                "f(int a) = [Function\n Return a > 1 ? \"big\" : a < 0 ? \"neg\" : \"small\"\n]\n",
                "f(0) # f(-3) # f(9)", true},
        Program{"ForWithContinue",
                "f(int n) = [Function\n int s = 0\n int i\n For i = 0 To i < n Step i += 1\n"
                "  If i % 3 == 0 Then Continue\n  s += i\n EndFor\n Return s * 1000 + i\n]\n",
                "f(50)", true},
        Program{"WhileWithBreak",
                "f() = [Function\n int i = 0\n While 1\n  i += 2\n  If i > 17\n   Break\n  EndIf\n"
                " WEnd\n Return i\n]\n",
                "f()", true},
        Program{"RepeatAndDo",
                "f() = [Function\n int a = 0\n int b = 0\n Repeat\n  a += 1\n Until a >= 5\n"
                " Do\n  b += 1\n  If b == 2 Then Continue\n AgainIf b < 4\n Return a * 10 + b\n]\n",
                "f()", true},
        Program{"NestedLoopsBreakTheInnerOne",
                "f() = [Function\n int s = 0\n int i\n int j\n For i = 0 To i < 4 Step i += 1\n"
                "  For j = 0 To j < 10 Step j += 1\n   If j == i Then Break\n   s += 1\n  EndFor\n"
                " EndFor\n Return s\n]\n",
                "f()", true},
        Program{"ElseIfChains",
                "f(int a) = [Function\n If a == 1\n  Return 10\n Else If a == 2\n  Return 20\n"
                " Else\n  Return 30\n EndIf\n]\n",
                "f(1) + f(2) * 10 + f(3) * 100", true},
        Program{"LastComputationIsTheValue",
                "f(int a) = [Function\n int b = 2\n a * b\n b += a\n]\n", "f(4)", true},
        Program{"ReturnWithoutValueKeepsTheLast", "f(int a) = [Function\n a + 1\n Return\n]\n",
                "f(4)", true},
        Program{"Recursion",
                "f(int n) = [Function\n If n < 2 Then Return n\n Return f(n - 1) + f(n - 2)\n]\n",
                "f(15)", true},
        Program{"DivisionByZero", "f(int a) = [Function\n Return 1 / (a - a)\n]\n", "f(3)", true},
        Program{"RealDivisionByZero", "f(real a) = [Function\n Return 1 / (a - a)\n]\n", "f(3)",
                true},
        Program{"CompoundDivisionByZero",
                "f(int a) = [Function\n int i = 1\n i %= a - a\n Return i\n]\n", "f(3)", true},
        Program{"StringInArithmetic", "f(string s) = [Function\n Return s + 1\n]\n", "f(\"2\")",
                true},
        Program{"StringAsCondition", "f(string s) = [Function\n If s Then Return 1\n Return 2\n]\n",
                "f(\"3\") + f(\"0\")", true},
        Program{"WordAsCondition", "f(string s) = [Function\n If s Then Return 1\n]\n", "f(\"w\")",
                true},
        Program{"UnsetVariableRead", "f() = [Function\n int z\n Return z + 1\n]\n", "f()", true},
        Program{"UnsetStringJoined", "f() = [Function\n string z\n z #= \"a\"\n Return z\n]\n",
                "f()", true},
        Program{"IntegerOperatorOnReal", "f() = [Function\n real r = 1.5\n r |= 1\n Return r\n]\n",
                "f()", true},
        Program{"RunawayRecursion", "f(int n) = [Function\n Return f(n + 1)\n]\n", "f(0)", true},
        Program{"RunawayRecursionThroughALoop",
                "f(int n) = [Function\n int s = 0\n int i\n For i = 0 To i < 2 Step i += 1\n"
                "  s += f(n + 1)\n EndFor\n Return s\n]\n",
                "f(0)", true},
        Program{"RunawayRecursionThroughAConditionAndAnAssignment",
                "f(int n) = [Function\n int m\n If f(n + 1) * 2 > 0 Then m = f(n + 2)\n"
                " Return m\n]\n",
                "f(0)", true},
        Program{"LevelsRunOutWithinACompiledRun", nestedRecursion(40), "f(0)", true},
        Program{"CompoundAdditionsSaturate",
                "f(int a) = [Function\n int s = 2147483000\n int t = -2147483000\n"
                " s += a\n s += a\n t -= a\n t -= a\n Return s - t\n]\n",
                "f(1000)", true},
        Program{"CompoundAdditionsMixIntegersAndReals",
                "f(real r) = [Function\n int i = 3\n i += r\n i -= 1\n r += i\n Return i + r\n]\n",
                "f(0.5)", true},
        Program{"EndlessLoopAgainstTheBudget",
                "f() = [Function\n int i = 0\n While 1\n  i += 1\n WEnd\n]\n", "f()", true, 500},
        Program{"RecursionAgainstTheBudget",
                "f(int n) = [Function\n If n < 2 Then Return n\n Return f(n - 1) + f(n - 2)\n]\n",
                "f(20)", true, 3000},
        Program{"CopiesOfVariablesAreBounded",
                "g() = [Function\n int a = 1\n int b = 2\n int c = 3\n Return a\n]\n"
                "f(int n) = [Function\n int s = 0\n int i\n For i = 0 To i < n Step i += 1\n"
                "  s += g()\n EndFor\n Return s\n]\n",
                "f(70000)", true},
        Program{"CallOfAMissingFunction", "f(int n) = [Function\n Return n + nothing(n)\n]\n",
                "f(1)", true},
        Program{"CallOfAFunctionThatStaysOnTheWalker",
                "g(int n) = [Function\n Build [].made, n\n Return n * 2\n]\n"
                "f(int n) = [Function\n Return g(n) + 1\n]\n",
                "f(4)", true},
        Program{"ArgumentsFromTheTree",
                "a = 3.5\nb = 2\nf(real x, int y) = [Function\n Return x * y\n]\n", "f(a + 1, b)",
                true},
        Program{"ArgumentComputedByAFunction",
                "g(int n) = [Function\n Return n + 1\n]\nc = g(4)\n"
                "f(int x) = [Function\n Return x * 3\n]\n",
                "f(c)", true},
        Program{"DefaultParameters", "f(int a, int b = 10) = [Function\n Return a * b\n]\n",
                "f(3) + f(3, 2)", true},
        Program{"TooManyArguments", "f(int a) = [Function\n Return a\n]\n", "f(1, 2)", true},
        Program{"NothingReturned", "f(int a) = [Function\n If a > 5 Then Return a\n]\n", "f(1)",
                true},
        Program{"TreeAddressesStayOnTheWalker",
                "a = 5\nf(int n) = [Function\n Return n + [].a\n]\n", "f(1)", false},
        Program{"CallsOfNoneToThreeParameters",
                "g0() = [Function\n Return 5\n]\ng1(real a) = [Function\n Return a / 2\n]\n"
                "g3(int a, string s, real r) = [Function\n Return s # (a * r # \"\")\n]\n"
                "f(int n) = [Function\n Return g3(g0() + n, \"v\", g1(n)) # g0()\n]\n",
                "f(3)", true},
        // g keeps what its last call returned, also when the run fails after it.
        Program{"CalleeKeepsItsLastValue",
                "g(int n) = [Function\n Return n * 10\n]\n"
                "f(int n) = [Function\n int s\n s = g(1) + g(n) + g(2)\n Return s / (n - n)\n]\n",
                "f(4)", true},
        Program{"CalleeKeepsTheOutermostRecursion",
                "g(int n) = [Function\n If n < 1 Then Return 0\n Return g(n - 1) + n\n]\n"
                "f(int n) = [Function\n Return g(n) * 2\n]\n",
                "f(6)", true},
        Program{"RecursionToTheCallBound",
                "g(int n) = [Function\n If n < 1 Then Return 0\n Return g(n - 1) + 1\n]\n"
                "f(int n) = [Function\n Return g(n)\n]\n",
                "f(97)", true},
        Program{"RecursionPastTheCallBound",
                "g(int n) = [Function\n If n < 1 Then Return 0\n Return g(n - 1) + 1\n]\n"
                "f(int n) = [Function\n Return g(n)\n]\n",
                "f(98)", true},
        Program{"ArgumentThatFails",
                "g(int n) = [Function\n Return n\n]\nf(int n) = [Function\n Return g(n / 0)\n]\n",
                "f(4)", true},
        Program{"ParameterSpeltOtherwise", "f(int n) = [Function\n Return n\n]\n", "f(0x10)", true},
        // The copy of a call's value into the function node replaces its visible children.
        Program{"FunctionNodeWithChildren", "f(int a) = [Function\n Return a * 2\n]\n[f k = 1\n]\n",
                "f.k + f(3) + f.k", true}),
    [](const ::testing::TestParamInfo<Program> &info) { return std::string(info.param.name); });

// Node expressions against the walker: the tree is read, the node x read, the tree changed
// (when the case says how), x read twice more; each read must give the same value, type,
// text, errno and reports both ways, and the tree written out the same nodes.
struct NodeCase
{
  // One tree case. change, when set, runs between the first read and the second. path names the
  // node that is read, "x" by default or "s.x" for the cases that nest it.
  const char *name;
  const char *tree; // defines x, or s.x
  bool compiles;    // whether x's expression has a compiled form after the reads
  void (*change)(SmallConf &root) = nullptr;
  const char *path = "x";
  std::size_t budget = 0;
};

void PrintTo(const NodeCase &c, std::ostream *out)
{
  *out << c.name;
}

// seen gathers one line for each of the three reads. written holds the whole tree as written out
// at the end, so changes made by the reads are compared too.
struct Reads
{
  std::string seen; // each read: whether it succeeded, errno, type and text
  std::string report;
  std::string written;
  bool compiled = false;

  bool operator==(const Reads &) const = default;
};

std::ostream &operator<<(std::ostream &out, const Reads &r)
{
  return out << r.seen << "report [" << r.report << "]\nwritten [" << r.written << "]";
}

class CompiledExpression : public RivodeTest, public ::testing::WithParamInterface<NodeCase>
{
 protected:
  void TearDown() override
  {
    forceWalker(false);
    RivodeTest::TearDown();
  }

  // The path is resolved again on every read, because a change such as ExpressionReplaced reads
  // new source into the tree between reads.
  void readX(SmallConf &tree, Reads &reads)
  {
    SmallConf *contexts[] = {&tree};
    SmallConf *x = resolvePath(GetParam().path, contexts);
    if (x == nullptr)
    {
      reads.seen += "no x\n";
      return;
    }
    errno = 0;
    double number = 0;
    // x is read as a real and then as a string, with errno cleared before each. The real is
    // printed through std::to_string to six decimals, while the text is compared in full.
    const bool real = x->GetDouble(number);
    const int realError = errno;
    errno = 0;
    const char *text = nullptr;
    const bool read = x->GetString(text);
    reads.seen += std::to_string(real) + " " + std::to_string(realError) + " " +
                  (real ? std::to_string(number) : "") + " / " + std::to_string(read) + " " +
                  std::to_string(errno) + " " + std::to_string(x->has_value) + " " +
                  std::to_string(x->value_type) + " '" + (read ? text : "") + "'\n";
    // This is overwritten on every read, so only the state after the last read is kept for
    // comparison with compiles.
    reads.compiled = x->expression() != nullptr && x->expression()->compiled != nullptr;
  }

  Reads run(bool walker)
  {
    resetProcessState();
    bunny_set_error_descriptor(fileno(errors));
    forceWalker(walker);
    const std::size_t before = errorText().size();
    SmallConf tree;
    Reads reads;
    EXPECT_TRUE(readRivode(GetParam().tree, "test.dab", tree)) << errorText();
    setExecutionBudget(GetParam().budget);
    readX(tree, reads);
    if (GetParam().change != nullptr)
      GetParam().change(tree);
    readX(tree, reads);
    readX(tree, reads);
    bool complete = false;
    // The written text is copied into reads and then released with std::free. The complete flag is
    // not checked.
    if (char *written = bunny_configuration_write(&tree, &complete))
    {
      reads.written = written;
      std::free(written);
    }
    reads.report = maskAddresses(errorText().substr(before));
    return reads;
  }
};

TEST_P(CompiledExpression, GivesWhatTheWalkerGives)
{
  expectWalkerAgrees([this](bool walker) { return run(walker); }, GetParam().compiles);
}

// Kept at namespace scope so the address given to Bind stays valid after the change lambda
// returns, through the later reads and the write-out.
double boundValue = 0;

// Each case runs through the same walker and compiled comparison as the programs above. The cases
// whose compiles field is false expect x to have no compiled expression after the three reads.
// Cases with a change, a path or a budget set the trailing fields in that order.
INSTANTIATE_TEST_SUITE_P(
    Expressions, CompiledExpression,
    ::testing::Values(
        NodeCase{"Arithmetic", "a = 3.5 b = 2 c = 9\nx = a * 2 + b - c / 3\n", true},
        NodeCase{"IntegersStayIntegers", "a = 7 b = -2\nx = a / 2 + a % b * 3 ** 2\n", true},
        NodeCase{"RealsSpeltAsTheSetterSpellsThem", "a = 0.1 b = 1e300\nx = a * 3 + a / 7\n", true},
        NodeCase{"Overflow", "a = 2000000000 b = 1e300\nx = a * a - b * b\n", true},
        NodeCase{"SpeltNumbers", "a = 0x10 b = \"12abc\"\nx = a + 1 + b\n", true},
        NodeCase{"ConstantsFoldedFirst", "a = 2\nx = a + 3 * 4 - (5 - 1)\n", true},
        NodeCase{"IntegerDivisionByZero", "a = 1\nx = a / 0 + 1\n", true},
        NodeCase{"ConstantDivisionByZero", "a = 1\nx = a + 1 / 0\n", false},
        NodeCase{"UndefinedVariable", "x = a + 1\n", true},
        NodeCase{"TextInArithmetic", "s = \"t\"\nx = s * 2\n", true},
        NodeCase{"Concatenation", "s = \"ab\" t = \"\"\nx = s # t # \"c\"\n", true},
        NodeCase{"NumberInConcatenation", "s = \"ab\" n = 3\nx = s # n\n", true},
        NodeCase{"LogicBitsAndShifts",
                 "a = 5 b = 3 r = 2.5\nx = (a && b || r) + (a | b & 6 ^ 1) + (a << 3 >> 1)\n",
                 true},
        NodeCase{"RealInBitOperator", "a = 5 r = 2.5\nx = a | r\n", true},
        NodeCase{"TextInLogic", "a = 5 s = \"q\"\nx = a && s\n", true},
        NodeCase{"VariablesComputedFirst", "a = 2\nb = a * 3\nc = b + a\nx = c * b + 1\n", true},
        NodeCase{"VariablesThatLoop", "a = x + 1\nx = a * 2\n", true},
        NodeCase{"ItselfAsVariable", "x = x + 1\n", true},
        NodeCase{"SingleElementsAndScopes", "a = {4} b = {2.5} [s v = 1]\nx = a * b + s\n", true},
        NodeCase{"ValueOfTwoElements", "a = {4, 5}\nx = a + 1\n", true},
        NodeCase{"TextBlockVariable", "t = [Text 12 ]\nx = t + 1\n", true},
        NodeCase{"WalkerOnlyFamilies", "a = 2\nx = a < 3 ? a : 3\n", false},
        NodeCase{"CallOfAFunction",
                 "f(int n) = [Function\n Return n * 2\n]\na = 2\nx = f(a) + 1\n", true},
        NodeCase{"CallsOfNoneToThreeParameters",
                 "g0() = [Function\n Return 4\n]\ng1(int n) = [Function\n Return n + 1\n]\n"
                 "g2(real a, real b) = [Function\n Return a * b\n]\n"
                 "g3(int a, string s, real r) = [Function\n Return s # a # r\n]\n"
                 "a = 3.5 b = 2 s = \"t\"\nx = g0() + g1(b) * g2(a, b + 1) # g3(b, s, a)\n",
                 true},
        NodeCase{"CallIsTheWholeExpression",
                 "add(real x, real y) = [Function\n Return x + y\n]\na = 3.5 b = 0x10\n"
                 "x = add(a, b)\n",
                 true},
        NodeCase{"ParameterKeepsItsSpelling",
                 "f(int n) = [Function\n Return n\n]\na = 0x10\nx = f(a)\n", true},
        NodeCase{"CallReturnsNothing",
                 "f(int n) = [Function\n If n > 5 Then Return n\n]\na = 1\nx = f(a) + 1\n",
                 true},
        NodeCase{"RecursionToTheCallBound",
                 "f(int n) = [Function\n If n < 2 Then Return n\n Return f(n - 1) + 1\n]\n"
                 "x = f(100)\n",
                 true},
        NodeCase{"RecursionPastTheCallBound",
                 "f(int n) = [Function\n If n < 2 Then Return n\n Return f(n - 1) + 1\n]\n"
                 "x = f(101) * 2\n",
                 true},
        NodeCase{"ArgumentThatFails",
                 "f(int n) = [Function\n Return n\n]\na = 1 z = 0\nx = f(a / z) + 1\n", true},
        NodeCase{"ArgumentThatIsUndefined", "f(int n) = [Function\n Return n\n]\nx = f(q) + 1\n",
                 true},
        NodeCase{"UndefinedFunction", "a = 1\nx = nothing(a) + 1\n", true},
        NodeCase{"NodeThatIsNoFunction", "a = 1\nx = a(2) + 1\n", true},
        NodeCase{"CalleeOnTheWalker",
                 "k = 3\ng(int n) = [Function\n Return n * [].k\n]\nx = g(4) * 3\n",
                 true},
        NodeCase{"CalleeReturnsATree",
                 "arr = {1, 2}\ng() = [Function\n Return [].arr\n]\nx = g()\n", true},
        NodeCase{"CalleeWithChildren",
                 "f(int a) = [Function\n Return a * 2\n]\n[f k = 1\n]\nx = f(3) + f.k\n", true},
        NodeCase{"CalleeReplacedBetweenReads",
                 "f(int a) = [Function\n Return a * 2\n]\nb = 4\nx = f(b) + 1\n", true,
                 [](SmallConf &root)
                 { readRivode("f(int a) = [Function\n Return a * 3\n]\n", "other.dab", root); }},
        NodeCase{"ParameterTypeChangedBetweenReads",
                 "f(real a) = [Function\n Return a / 2\n]\nb = 3\nx = f(b) + 1\n", true,
                 [](SmallConf &root)
                 {
                   // Finds the child named ".prototype" under f, looked up without creating it.
                   SmallConf *prototype =
                       root.child("f", false)->children().find(".prototype");
                   // Overwrites the first element of f's prototype with 0 between the reads. Both
                   // runs must then react to the altered prototype in the same way.
                   prototype->elements()[0]->SetInt(0);
                 }},
        NodeCase{"ArgumentChangesBetweenReads",
                 "f(real a) = [Function\n Return a * 2\n]\nb = 4\nx = f(b) + 1\n", true,
                 [](SmallConf &root) { root.child("b", false)->SetString("w"); }},
        NodeCase{"CallsAgainstTheBudget",
                 "f(int n) = [Function\n If n < 2 Then Return n\n Return f(n - 1) + f(n - 2)\n]\n"
                 "x = f(12) + 1\n",
                 true, nullptr, "x", 200},
        NodeCase{"LeafStaysOnTheWalker", "a = 2\nx = a\n", false},
        NodeCase{"VariableChangesBetweenReads", "a = 2 b = 0.5\nx = a * b\n", true,
                 [](SmallConf &root) { root.child("a", false)->SetDouble(7.25); }},
        NodeCase{"NearerVariableAppears", "a = 10\n[s x = a * 2\n]\n", true,
                 [](SmallConf &root) { root.child("s", false)->child("a", true)->SetInt(3); },
                 "s.x"},
        NodeCase{"NearerVariableRemoved", "a = 10\n[s a = 1 x = a * 2\n]\n", true,
                 [](SmallConf &root) { root.child("s", false)->Remove("a"); }, "s.x"},
        NodeCase{"VariableRemoved", "a = 10\nx = a * 2\n", true,
                 [](SmallConf &root) { root.Remove("a"); }},
        NodeCase{"ExpressionReplaced", "a = 10 b = 4\nx = a * 2\n", true,
                 [](SmallConf &root) { readRivode("x = a - b", "other.dab", root); }},
        NodeCase{"BoundVariable", "a = 10\nx = a * 2\n", true,
                 [](SmallConf &root)
                 {
                   boundValue = 1.5;
                   // The node is bound to boundValue while it holds 1.5.
                   root.child("a", false)->Bind(&boundValue);
                   // The variable changes after the Bind, so reads that took the value at bind
                   // time would see 1.5, while reads that follow the variable would see 2.5. Both
                   // runs must see the same one.
                   boundValue = 2.5;
                 }},
        NodeCase{"NodeWithChildren", "[x y = 1 z = {1, 2}\n]\na = 3\nx = a + 1\n", true},
        NodeCase{"BudgetSpent", "a = 1 b = 2\nc = a + b\nx = c * a + b\n", true, nullptr, "x", 3}),
    [](const ::testing::TestParamInfo<NodeCase> &info) { return std::string(info.param.name); });

} // namespace
} // namespace orb::config::testing
