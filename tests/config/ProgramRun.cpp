// Rivode functions: statements read and run, calls with their parameter checks, recursion
// and loops bounded, the native functions a program registered.
#include <cerrno>
#include <string>

#include "config/eval/Evaluate.hpp"
#include "config/eval/Program.hpp"
#include "config/read/ProgramReader.hpp"
#include "config/tree/ProcessState.hpp"
#include "RivodeSupport.hpp"
#include "base/native.h"

namespace orb::config::testing
{
namespace
{

// Fixture for running function bodies: define reads a prototype and a body into a child of the
// root, and compute reads an expression as the value of x and returns it as an integer. value
// wraps compute for tests that expect success. Tests then check results, errno and errorText().
class ProgramTest : public RivodeTest
{
 protected:
  // Declares a function at the root from its prototype and body texts.
  bool define(std::string_view name, std::string_view prototype, std::string_view body)
  {
    // A null child, or a prototype read that ends in kError, makes define fail before the body is
    // read.
    SmallConf *function = root.child(name, true);
    std::size_t pos = 0;
    if (function == nullptr || readPrototype(prototype, pos, "test.dab", *function) == text::kError)
      return false;
    // The body is a separate text, so it is read from its own start. The offset where the
    // prototype ended means nothing for it.
    pos = 0;
    // Only kDone counts as success, so any other status from the body reader fails define, not
    // only kError.
    return readFunctionBody(body, pos, "test.dab", *function) == text::kDone;
  }

  // The value of an expression written in the root, read as an integer.
  bool compute(const std::string &expression, int &out)
  {
    // Each compute writes x again in the root. Because of &&, GetInt is reached only when the read
    // succeeded.
    return read("x = " + expression) && at("x")->GetInt(out);
  }

  int value(const std::string &expression)
  {
    // -999 is what a failed compute returns, next to the failed EXPECT_TRUE that prints the
    // expression and the error text.
    int out = -999;
    EXPECT_TRUE(compute(expression, out)) << expression << "\n" << errorText();
    return out;
  }
};

TEST_F(ProgramTest, ThenFormReturnsEarly)
{
  // f(2) takes the early Return 1 of the one-line Then form. f(0) skips it and reaches Return 2.
  ASSERT_TRUE(define("f", "(int x)", "If x > 1 Then Return 1\nReturn 2")) << errorText();
  EXPECT_EQ(value("f(2)"), 1);
  EXPECT_EQ(value("f(0)"), 2);
}

// A value computed by a call is computed again, by a new call, at each read.
TEST_F(ProgramTest, EveryReadCallsAgain)
{
  ASSERT_TRUE(define("add", "(real x, real y)", "Return x + y")) << errorText();
  // x holds the call, not a stored result. Each of the three reads calls add(3.5, 2) again and
  // gets 5.5.
  ASSERT_TRUE(read("a = 3.5 b = 2 x = add(a, b)")) << errorText();
  for (int i = 0; i < 3; ++i)
  {
    double sum = 0;
    ASSERT_TRUE(at("x")->GetDouble(sum)) << i << errorText();
    EXPECT_EQ(sum, 5.5);
  }
}

TEST_F(ProgramTest, ElseIfChainsPickOneBranch)
{
  // Branches are tested in order and one is taken: 5 > 0 gives 1, 0 matches the Else If and gives
  // 0, and -3 falls to Else and gives -1.
  ASSERT_TRUE(define("sign", "(int x)",
                     "If x > 0\n Return 1\nElse If x == 0\n Return 0\nElse\n Return -1\nEndIf"))
      << errorText();
  EXPECT_EQ(value("sign(5)"), 1);
  EXPECT_EQ(value("sign(0)"), 0);
  EXPECT_EQ(value("sign(-3)"), -1);
}

TEST_F(ProgramTest, ForLoopSumsItsTurns)
{
  // In the form For init To condition Step update, i takes 0, 1 and 2, so s = 0 + 1 + 2 = 3.
  ASSERT_TRUE(define("f", "()",
                     "int s = 0\nint i\nFor i = 0 To i < 3 Step i += 1\n s += i\nEndFor\n"
                     "Return s"))
      << errorText();
  EXPECT_EQ(value("f()"), 3);
  // Variables start again from their declared values at each call.
  EXPECT_EQ(value("f() + f()"), 6);
}

TEST_F(ProgramTest, LoopsBreakContinueAndRunAtLeastOnce)
{
  // While 1 never ends by itself. Break at i == 3 leaves the loop, so w() returns 3 * 10 = 30.
  ASSERT_TRUE(define(
      "w", "()", "int i = 0\nWhile 1\n i += 1\n If i == 3\n  Break\n EndIf\nWEnd\nReturn i * 10"))
      << errorText();
  EXPECT_EQ(value("w()"), 30);
  // Until is tested after the body: Until 1 stops after one turn, so n = 1.
  ASSERT_TRUE(define("r", "()", "int n = 0\nRepeat\n n += 1\nUntil 1\nReturn n")) << errorText();
  EXPECT_EQ(value("r()"), 1);
  // AgainIf is also tested after the body, so AgainIf 0 still lets the body run once.
  ASSERT_TRUE(define("d", "()", "int n = 0\nDo\n n += 1\nAgainIf 0\nReturn n")) << errorText();
  EXPECT_EQ(value("d()"), 1);
  // This is the comma form of For closed by Next. Continue skips even i, so s = 1 + 3 + 5 = 9.
  ASSERT_TRUE(define("c", "()",
                     "int s = 0\nint i\nFor i = 0, i < 6, i += 1\n If i % 2 == 0 Then Continue\n"
                     " s += i\nNext\nReturn s"))
      << errorText();
  EXPECT_EQ(value("c()"), 9);
  // The Brake line before the loop is accepted and leaves the While free to count i up to 5.
  ASSERT_TRUE(define("b", "()", "int i = 0\nBrake\nWhile i < 5\n i += 1\nEndWhile\nReturn i"))
      << errorText();
  EXPECT_EQ(value("b()"), 5);
}

TEST_F(ProgramTest, LastInstructionIsTheValue)
{
  // With no Return, the value of the last instruction is the result: x * 2 with 21 gives 42.
  ASSERT_TRUE(define("f", "(int x)", "x * 2")) << errorText();
  EXPECT_EQ(value("f(21)"), 42);
  // Leave ends g without a value, so g() + 1 has nothing on its left and the computation fails.
  ASSERT_TRUE(define("g", "()", "Leave")) << errorText();
  int out = 5;
  EXPECT_FALSE(compute("g() + 1", out)); // no value to add to
}

TEST_F(ProgramTest, SelectTestsCasesInOrder)
{
  // Cases are tested in order. 7 matches only is > 5 and gives 30. 4 matches none and falls past
  // EndSelect to Return 0. 2 matches the second case and gives 20.
  ASSERT_TRUE(define("f", "(int v)",
                     "Select v\nCase 1\n Return 10\nCase 2\n Return 20\nCase is > 5\n Return 30\n"
                     "EndSelect\nReturn 0"))
      << errorText();
  EXPECT_EQ(value("f(7)"), 30);
  EXPECT_EQ(value("f(4)"), 0);
  EXPECT_EQ(value("f(2)"), 20);
  // A string case against the integer 1 is no match and no error, so g returns 2.
  ASSERT_TRUE(define("g", "(int v)", "Select v\nCase \"a\"\n Return 1\nEndSelect\nReturn 2"));
  EXPECT_EQ(value("g(1)"), 2);
  ASSERT_TRUE(define("h", "(int v)", "Select v\nCase v # \"a\"\n Return 1\nEndSelect\nReturn 2"));
  int out = 0;
  EXPECT_FALSE(compute("h(1)", out));
  EXPECT_NE(errorText().find("An integer or an expression returning an integer was expected as "
                             "select case statement on line test.dab:2"),
            std::string::npos)
      << errorText();
}

TEST_F(ProgramTest, PrintsGoToTheirStreams)
{
  // A bare list of values goes to stdout with no separator and ends in a newline. A line starting
  // with ! goes to stderr. $n prints n alone.
  ASSERT_TRUE(define("f", "(int n)", "\"count \", n, \" \", 1.5\n!\"warn\", n\n$n\nReturn n"))
      << errorText();
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(value("f(3)"), 3);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "count 3 1.5\n3\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "warn3\n");
}

TEST_F(ProgramTest, WithBuildAndDeleteWorkOnTheTree)
{
  // ship.speed starts at 4, so the With block in f doubles it to 8.
  ASSERT_TRUE(read("[ship speed = 4]")) << errorText();
  // With makes [].ship the context for bare names such as speed. Build creates made.list[2] with
  // the value 7. Deleting the missing [].never does not stop f, which still returns 8.
  ASSERT_TRUE(define("f", "()",
                     "With [].ship\n speed *= 2\nEndWith\nBuild [].made.list[2], 7\n"
                     "Delete [].gone\nDelete [].never\nReturn [].ship.speed"))
      << errorText();
  // gone is created after f is defined but before the call, so Delete [].gone has something to
  // remove. The check on at("gone") confirms it.
  root.child("gone", true)->SetInt(1);
  EXPECT_EQ(value("f()"), 8);
  ASSERT_NE(at("made.list[2]"), nullptr);
  int seven = 0;
  ASSERT_TRUE(at("made.list[2]")->GetInt(seven));
  EXPECT_EQ(seven, 7);
  EXPECT_EQ(at("gone"), nullptr);
  // define accepts With on an unresolvable address. The failure comes only when g runs.
  ASSERT_TRUE(define("g", "()", "With nowhere\n 1\nEndWith"));
  int out = 0;
  EXPECT_FALSE(compute("g()", out));
  EXPECT_NE(errorText().find("Undefined variable or unresolvable address nowhere"),
            std::string::npos);
}

// Each part of a built path is a level of the tree: paths are bounded as nesting is.
TEST_F(ProgramTest, BuildingALongPathIsRefused)
{
  // "[].a" followed by 59999 copies of ".a" makes 60000 parts, far past the 256 bound.
  std::string path = "[].a";
  for (int i = 1; i < 60000; ++i)
    path += ".a";
  ASSERT_TRUE(define("f", "()", "Build " + path + ", 1\nReturn 1")) << errorText();
  int out = 0;
  // errno is cleared so that the kBadAddress checked below can only come from this call.
  errno = 0;
  EXPECT_FALSE(compute("f()", out));
  EXPECT_EQ(errno, kBadAddress);
  EXPECT_NE(errorText().find("(more than 256 parts)"), std::string::npos);
  // The report quotes the start of the path, which is matched here.
  EXPECT_NE(errorText().find("Cannot build [].a.a"), std::string::npos);
}

// A program that deletes or replaces what the expression calling it still holds leaves
// nothing dangling: deleted nodes live until the outermost computation ends.
TEST_F(ProgramTest, DeletingWhatIsBeingReadIsSafe)
{
  ASSERT_TRUE(read("[s a = 5]")) << errorText();
  ASSERT_TRUE(define("wipe", "()", "Delete [].s\nReturn 5")) << errorText();
  // [].s.a is read before wipe() deletes s. The comparison still sees 5 == 5 and gives 1, and s is
  // gone afterwards.
  EXPECT_EQ(value("[].s.a == wipe()"), 1);
  EXPECT_EQ(at("s"), nullptr);
  ASSERT_TRUE(read("[s a = 5]")) << errorText();
  // over replaces s with the scalar 3, which removes s.a while the left side of the comparison
  // still holds it.
  ASSERT_TRUE(define("over", "()", "[].s = 3\nReturn 5")) << errorText();
  EXPECT_EQ(value("[].s.a == over()"), 1);
  EXPECT_EQ(at("s.a"), nullptr);
  int out = 0;
  // Left to right, wipe() deletes s first, so [].s.a no longer resolves and the sum fails.
  EXPECT_FALSE(compute("wipe() + [].s.a", out));
}

// Executing a tree computes its values one after the other: a program that deletes or
// replaces nodes the walk has yet to reach leaves nothing dangling on the walk's stack (found
// by fuzzing; the text is the finding, kept as it was).
TEST_F(ProgramTest, ExecutingATreeSurvivesProgramsThatDeleteWhatComesNext)
{
  // The text is kept byte for byte, with its malformed lines and control character. Functions f
  // and g delete, build and overwrite nodes while the tree is being executed.
  const char *text =
      "[ship speed = 4]\n"
      "f() = [Function\n"
      " string t = \"a\"\n"
      " real r = 1.5\n"
      " With [].ship\n"
      "  speed *= 2\n"
      " EndWith\n"
      " Build [].made.list[2], 7\n"
      " Delete [].ship\n"
      " t #= \"b\"\n"
      " \"print \", t\n"
      " !\"err\"\n"
      "*Ret] t n s y ut s u = 3 in t v = 2 i]n[ Continuein(urn []^^.made.listK2] + r\n"
      "]\n"
      "x = f()\n"
      "[a [b c = 1]]\n"
      "g() = [Function\n"
      " [\x0b"
      "].a = [].a.b\n"
      " [].a.b |<|= 3\n"
      "]\n"
      "y = g()\n";
  ASSERT_TRUE(read(text)) << errorText();
  // This runs every value of the tree in turn. Afterwards the only check is that f's Delete
  // [].ship took effect.
  bunny_configuration_execute(&root, nullptr, nullptr);
  EXPECT_EQ(at("ship"), nullptr);
}

TEST_F(ProgramTest, ParametersAreCheckedAgainstThePrototype)
{
  // a has no default, b defaults to 10. f(3) is 30, f(3, 2) is 6, named arguments in any order
  // give 4 * 2 = 8, and positional then named gives 5 * 3 = 15.
  ASSERT_TRUE(define("f", "(int a, int b = 10, string label = \"n\")", "a * b")) << errorText();
  EXPECT_EQ(value("f(3)"), 30);
  EXPECT_EQ(value("f(3, 2)"), 6);
  EXPECT_EQ(value("f(b = 2, a = 4)"), 8);
  EXPECT_EQ(value("f(5, b = 3)"), 15);
  struct Bad
  {
    const char *call;
    const char *report;
  };
  // Each bad call fails with kSyntaxError. The cases are a missing a, a fourth argument for three
  // parameters, and an unknown name c.
  for (const Bad &bad :
       {Bad{"f()", "Missing parameters for function f, parameter 0 (a) on line 1"},
        Bad{"f(1, 2, \"x\", 4)",
            "Too many parameters for function or expression f, 3 was expected,4 given, on line 1"},
        Bad{"f(a = 1, c = 2)", "Unknown parameter c sent to function f on line 1"}})
  {
    int out = 0;
    // errno is cleared for each case, so a stale code from an earlier case cannot pass the check.
    errno = 0;
    EXPECT_FALSE(compute(bad.call, out)) << bad.call;
    EXPECT_EQ(errno, kSyntaxError) << bad.call;
    EXPECT_NE(errorText().find(bad.report), std::string::npos) << errorText();
  }
}

// Numbers take the type their parameter declares, so that a real parameter compares with
// a real default whatever the caller wrote.
TEST_F(ProgramTest, ParametersTakeTheirDeclaredTypes)
{
  // Every parameter is real, so 175 becomes real and compares with the real default high = 100,
  // which gives 100. 17.5 * 10 gives the same, and -3 is below low and gives 0.
  ASSERT_TRUE(define("clamp", "(real v, real low = 0, real high = 100)",
                     "If v < low Then Return low\nIf v > high Then Return high\nReturn v"))
      << errorText();
  EXPECT_EQ(value("clamp(175)"), 100);
  EXPECT_EQ(value("clamp(17.5 * 10)"), 100);
  EXPECT_EQ(value("clamp(-3)"), 0);
  ASSERT_TRUE(define("kind", "(int i, string s)", "Return (i # \"\") == \"\" ? 0 : s # \"!\""));
  ASSERT_TRUE(read("x = kind(2.9, 7)")) << errorText();
  const char *text = nullptr;
  errno = 0;
  EXPECT_FALSE(at("x")->GetString(text)); // i became the integer 2: no concatenation
  // A string parameter turns the integer 7 into the text "7", so the concatenation gives "7!".
  ASSERT_TRUE(define("text", "(string s)", "Return s # \"!\"")) << errorText();
  ASSERT_TRUE(read("x = text(7)")) << errorText();
  ASSERT_TRUE(at("x")->GetString(text)) << errorText();
  EXPECT_STREQ(text, "7!");
}

// A call leaves its result in the function node, which reads as that value until the next
// call; the prototype stays, so the function can be called again.
TEST_F(ProgramTest, TheFunctionNodeKeepsItsLastResult)
{
  // The function is defined inline, with its prototype in the name. Reading x runs f(21) and
  // leaves 42 in f. Reading y then leaves 10.
  ASSERT_TRUE(read("f(int a) = [Function Return a * 2] x = f(21) y = f(5)")) << errorText();
  int out = 0;
  ASSERT_TRUE(at("x")->GetInt(out)) << errorText();
  EXPECT_EQ(out, 42);
  ASSERT_TRUE(at("f")->GetInt(out)) << errorText();
  EXPECT_EQ(out, 42);
  ASSERT_TRUE(at("y")->GetInt(out)) << errorText();
  EXPECT_EQ(out, 10);
  ASSERT_TRUE(at("f")->GetInt(out)) << errorText();
  EXPECT_EQ(out, 10);
  // The prototype child survives the calls and is the only child f keeps.
  EXPECT_TRUE(at("f")->Access(".prototype"));
  EXPECT_EQ(at("f")->children().size(), 1u) << "no parameters node is left behind";
}

TEST_F(ProgramTest, NodeParametersCarryWholeTrees)
{
  ASSERT_TRUE(read("list = 4, 5, 6")) << errorText();
  // A node parameter receives the whole list: NbrCases gives 3 and l[2] gives 6, so 3 * 100 + 6 =
  // 306.
  ASSERT_TRUE(define("count", "(node l)", "Return NbrCases(l) * 100 + l[2]")) << errorText();
  EXPECT_EQ(value("count(list)"), 306);
}

TEST_F(ProgramTest, RecursionWorksAndIsBounded)
{
  // fact(10) nests ten calls, well within the bound, and gives 3628800.
  ASSERT_TRUE(define("fact", "(int n)", "If n <= 1 Then Return 1\nReturn n * fact(n - 1)"))
      << errorText();
  EXPECT_EQ(value("fact(10)"), 3628800);
  // forever has no base case, so it stops at the depth bound of 100 calls with kBadAddress.
  ASSERT_TRUE(define("forever", "(int n)", "Return forever(n + 1)")) << errorText();
  int out = 0;
  errno = 0;
  EXPECT_FALSE(compute("forever(0)", out));
  EXPECT_EQ(errno, kBadAddress);
  EXPECT_NE(errorText().find("Calls are nested too deep (more than 100 calls)"), std::string::npos);
}

// A loop reads its variables once per turn: each read finds the node the tree holds at that
// turn, even when the loop replaced or deleted the one an earlier turn read.
TEST_F(ProgramTest, ReadsInALoopFollowTheTreeAsItChanges)
{
  ASSERT_TRUE(read("v = 1")) << errorText();
  // Turn one adds the first v = 1, then deletes v and builds it again as 10. Turns two and three
  // read the new node, so s = 1 + 10 + 10 = 21.
  ASSERT_TRUE(define("replace", "()",
                     "int s = 0\nint i\nFor i = 0 To i < 3 Step i += 1\n s += v\n"
                     " Delete [].v\n Build [].v, 10\nEndFor\nReturn s"))
      << errorText();
  EXPECT_EQ(value("replace()"), 21);
  // Turn one reads v and deletes it. Turn two finds no v, so the call fails with kBadAddress and
  // the report names v.
  ASSERT_TRUE(define("vanish", "()",
                     "int s = 0\nint i\nFor i = 0 To i < 3 Step i += 1\n s += v\n"
                     " Delete [].v\nEndFor\nReturn s"))
      << errorText();
  int out = 0;
  errno = 0;
  EXPECT_FALSE(compute("vanish()", out));
  EXPECT_EQ(errno, kBadAddress);
  EXPECT_NE(errorText().find("Undefined variable or unresolvable address v"), std::string::npos);
}

TEST_F(ProgramTest, ExecutionBudgetStopsEndlessLoops)
{
  ASSERT_TRUE(define("spin", "()", "While 1\nWEnd")) << errorText();
  // An empty endless loop uses up the 1000 steps. The failure is ECANCELED, and the report quotes
  // the budget.
  setExecutionBudget(1000);
  int out = 0;
  errno = 0;
  EXPECT_FALSE(compute("spin()", out));
  EXPECT_EQ(errno, ECANCELED);
  EXPECT_NE(errorText().find("The computation ran out of its 1000 steps"), std::string::npos);
}

// Values each computed from two of the one before cost twice as much at each line: the
// budget counts computations too.
TEST_F(ProgramTest, ExecutionBudgetStopsComputationsThatDoubleAtEachStep)
{
  // Each v_i is v_{i-1} + v_{i-1}. v10 is 1024 and fits the budget. A v60 computed that way would
  // need far more than 100000 steps, so it is cancelled.
  std::string code = "v0 = 1";
  for (int i = 1; i <= 60; ++i)
    code +=
        " v" + std::to_string(i) + " = v" + std::to_string(i - 1) + " + v" + std::to_string(i - 1);
  ASSERT_TRUE(read(code)) << errorText();
  setExecutionBudget(100000);
  int out = 0;
  ASSERT_NE(root.child("v10", false), nullptr);
  ASSERT_TRUE(root.child("v10", false)->GetInt(out)) << errorText();
  EXPECT_EQ(out, 1024);
  // The budget is set again so that reading v60 gets the full 100000 steps.
  setExecutionBudget(100000);
  errno = 0;
  ASSERT_NE(root.child("v60", false), nullptr);
  EXPECT_FALSE(root.child("v60", false)->GetInt(out));
  EXPECT_EQ(errno, ECANCELED);
}

// Assigning single values adds no node: a loop may do it more times than the bound on the
// nodes one computation copies.
TEST_F(ProgramTest, LongLoopsAreNotBoundedByCopies)
{
  // count(300000) runs 300000 turns of s += 1 and i += 1, and the result must equal n.
  ASSERT_TRUE(define("count", "(int n)",
                     "int s = 0\nint i\nFor i = 0 To i < n Step i += 1\n  s += 1\nEndFor\n"
                     "Return s"))
      << errorText();
  EXPECT_EQ(value("count(300000)"), 300000) << errorText();
}

// An integer read goes down nested single elements once: going down again from each level
// computed the innermost value once per level.
TEST_F(ProgramTest, NestedSingleElementsAreComputedOnce)
{
  // 100 braces nest single elements around nothing + 1. nothing is undefined, so the read must
  // fail with kBadAddress within 50 steps, not run out of budget with ECANCELED.
  ASSERT_TRUE(read("x = " + std::string(100, '{') + "nothing + 1" + std::string(100, '}')))
      << errorText();
  setExecutionBudget(50);
  int out = 0;
  errno = 0;
  EXPECT_FALSE(at("x")->GetInt(out));
  EXPECT_EQ(errno, kBadAddress) << errorText();
}

TEST_F(ProgramTest, AssignmentsFollowTheirOperators)
{
  // a = 6 | 1 = 7. b = 3 << 2 = 12, later 12 / 4 = 3. r = 0.5 + 7 = 7.5, because a is already 7. z
  // starts at 0, so z += 2 gives 2. The total is 7000 + 300 + 75 + 2.
  ASSERT_TRUE(define("f", "()",
                     "int a = 6\nint b = 3\nreal r = 0.5\nstring s = \"x\"\nint z\n"
                     "a |= 1\nb <<= 2\ns #= \"y\"\nr += a\nz += 2\nb /= 4\n"
                     "Return a * 1000 + b * 100 + r * 10 + z"))
      << errorText();
  EXPECT_EQ(value("f()"), 7000 + 300 + 75 + 2);
  // The chained assignment gives b the value 9 and then gives it to a, so a + b = 18.
  ASSERT_TRUE(define("g", "()", "int a = 1\nint b = 2\na = b = 9\nReturn a + b")) << errorText();
  EXPECT_EQ(value("g()"), 18);
  // After the two |<|= appends, NbrCases reports 2 cases in a.
  ASSERT_TRUE(define("h", "()", "int a = 1\na |<|= 5\na |<|= 6\nReturn NbrCases(a)"))
      << errorText();
  EXPECT_EQ(value("h()"), 2);
  struct Bad
  {
    const char *body;
    const char *report;
    int error;
  };
  // Each body is read without error and fails only when run, with its errno. Doubling a string in
  // an endless loop, with #= or with = s # s, stops at the text length bound instead of growing
  // without end.
  for (const Bad &bad :
       {Bad{"string s = \"a\"\ns += 1", "Operator '+=' expect numeric types", kBadAddress},
        Bad{"real r = 1.5\nr |= 1", "Operator '|=' expect integer types", kBadAddress},
        Bad{"int i = 1\ni #= \"a\"", "Operator '#=' expect string types", kBadAddress},
        Bad{"(1) = 2", "A variable was expected as lvalue for assignation", kBadAddress},
        Bad{"int i = 1\ni /= 0", "Integer division by zero", EDOM},
        Bad{"string s = \"ab\"\nWhile 1\n s #= s\nWEnd",
            "A text longer than 524283 bytes cannot be made", E2BIG},
        Bad{"string s = \"ab\"\nWhile 1\n s = s # s\nWEnd",
            "A text longer than 524283 bytes cannot be made", E2BIG},
        Bad{"unknown = 1", "Undefined variable or unresolvable address unknown", kBadAddress}})
  {
    ASSERT_TRUE(define("bad", "()", bad.body)) << bad.body << errorText();
    int out = 0;
    errno = 0;
    EXPECT_FALSE(compute("bad()", out)) << bad.body;
    EXPECT_EQ(errno, bad.error) << bad.body;
    EXPECT_NE(errorText().find(bad.report), std::string::npos) << bad.body << errorText();
  }
}

// Deep copies between nodes of which one holds the other fail as lone addresses do.
TEST_F(ProgramTest, DeepCopiesRefuseContainment)
{
  ASSERT_TRUE(read("[a [b c = 1]]")) << errorText();
  // Deep copies with =, {=} and [=], in either direction between a and a.b, are refused because
  // one node holds the other.
  for (const char *body : {"[].a = [].a.b", "[].a.b = [].a", "[].a {=} [].a.b", "[].a.b [=] [].a"})
  {
    ASSERT_TRUE(define("f", "()", body)) << errorText();
    int out = 0;
    errno = 0;
    EXPECT_FALSE(compute("f()", out)) << body;
    EXPECT_EQ(errno, kBadAddress) << body;
    EXPECT_NE(errorText().find("one holds the other"), std::string::npos) << body;
  }
  // A node copied onto itself is not refused, and it keeps c = 1.
  ASSERT_TRUE(define("g", "()", "[].a.b = [].a.b\nReturn [].a.b.c")) << errorText();
  EXPECT_EQ(value("g()"), 1);
}

// An assignment cannot replace the value whose computation is calling it.
TEST_F(ProgramTest, AssigningTheValueBeingComputedFails)
{
  // Computing x = f() + 1 runs f, whose [].x = 5 targets the x being computed, so the computation
  // fails with a self-reference report.
  ASSERT_TRUE(define("f", "()", "[].x = 5\nReturn 1")) << errorText();
  int out = 0;
  EXPECT_FALSE(compute("f() + 1", out));
  EXPECT_NE(errorText().find("The value of x refers back to itself"), std::string::npos)
      << errorText();
}

// This native is called through Link. It accepts exactly one integer then one real and writes
// their product as a real, so 3 and 1.5 give 4.5. Any other shape returns false.
bool twice(std::size_t count, const t_bunny_native_value *parameters, t_bunny_native_value *result)
{
  if (count != 2 || parameters[0].type != BNT_INTEGER || parameters[1].type != BNT_REAL)
    return false;
  result->value.real = parameters[0].value.integer * parameters[1].value.real;
  return true;
}

// Link reaches only what the program registered under the function's name.
TEST_F(ProgramTest, LinkCallsOnlyRegisteredNatives)
{
  // The type after the parameter list is the return type. The body Link sends each call to the
  // native registered under the same name.
  ASSERT_TRUE(define("twice", "(int a, real b) real", "Link")) << errorText();
  ASSERT_TRUE(define("system", "(string command)", "Link")) << errorText();
  int out = 0;
  EXPECT_FALSE(compute("system(\"true\")", out));
  EXPECT_NE(errorText().find("No native function system is registered"), std::string::npos);
  // Before registration, twice fails just as system does.
  EXPECT_FALSE(compute("twice(3, 1.5)", out));
  ASSERT_TRUE(bunny_register_native("twice", twice));
  double real = 0;
  ASSERT_TRUE(read("x = twice(3, 1.5)"));
  EXPECT_TRUE(at("x")->GetDouble(real)) << errorText();
  EXPECT_EQ(real, 4.5);
  // Registering null removes the entry, so bunny_get_native finds nothing.
  ASSERT_TRUE(bunny_register_native("twice", nullptr));
  EXPECT_EQ(bunny_get_native("twice"), nullptr);
  // define accepts five parameters, but the call fails because natives take at most four.
  ASSERT_TRUE(define("many", "(int a, int b, int c, int d, int e)", "Link")) << errorText();
  EXPECT_FALSE(compute("many(1, 2, 3, 4, 5)", out));
  EXPECT_NE(errorText().find("Too many parameters for a bunny plugin function. Maximum is 4."),
            std::string::npos)
      << errorText();
}

TEST_F(ProgramTest, ExecuteRunsAFunctionIntoItsNode)
{
  ASSERT_TRUE(define("f", "()", "Return 6 * 7")) << errorText();
  // executeFunction runs f with a null second argument and leaves 6 * 7 = 42 in f's node.
  ASSERT_TRUE(executeFunction(*at("f"), nullptr)) << errorText();
  int out = 0;
  ASSERT_TRUE(at("f")->GetInt(out));
  EXPECT_EQ(out, 42);
}

// One body that must fail to read, and text its report must contain.
struct BodyError
{
  const char *body;
  const char *report;
};

// gtest prints a parameter through PrintTo. Quoting only the body names each failing case by its
// text.
void PrintTo(const BodyError &c, std::ostream *out)
{
  *out << '"' << c.body << '"';
}

class ProgramSyntax : public RivodeTest, public ::testing::WithParamInterface<BodyError>
{
};

// Each body is read straight into f. It must return kError, set kSyntaxError, attach no function
// to f, and produce the listed report.
TEST_P(ProgramSyntax, FailsWithItsMessage)
{
  SmallConf *function = root.child("f", true);
  std::size_t pos = 0;
  errno = 0;
  EXPECT_EQ(readFunctionBody(GetParam().body, pos, "test.dab", *function), text::kError);
  EXPECT_EQ(errno, kSyntaxError);
  EXPECT_EQ(function->function(), nullptr);
  EXPECT_NE(errorText().find(GetParam().report), std::string::npos) << errorText();
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ProgramSyntax,
    ::testing::Values(
        BodyError{"int is = 1", "Name is is reserved as keyword on line test.dab:1"},
        BodyError{"string s\nstring s", "Variable name s already taken on line test.dab:2"},
        BodyError{"string", "Expected variable name after type 'string' on line test.dab:1"},
        BodyError{"int i =", "Expected value after '=' token in variable assignment"},
        BodyError{"int i = 1.5", "The value of i is not of its declared type"},
        BodyError{"If", "A value or expression was expected after 'if' on line test.dab:1"},
        BodyError{"If 1 Then", "A value or expression was expected after 'then'"},
        BodyError{"If 1\n 2", "EndIf or Else/Else If was expected at the end of a If statement"},
        BodyError{"If 1\nElse\n 2", "The EndIf token was expected on line test.dab:3"},
        BodyError{"While\n", "A value or expression was expected after 'while'"},
        BodyError{"While 1\n 2", "EndWhile or WEnd was expected"},
        BodyError{"For i = 0 i < 3", "Expected 'to' or ',' after the 'for' first parameter"},
        BodyError{"For i = 0 To i < 3 i += 1", "Expected 'Step' or ',' after the 'for' second"},
        BodyError{"For i = 0 To i < 3 Step i += 1\n 1", "EndFor or Next was expected"},
        BodyError{"Do\n 1", "AgainIf was expected"},
        BodyError{"Do\n 1\nAgainIf", "A value or expression was expected after 'againif'"},
        BodyError{"Repeat\n 1", "Until was expected"},
        BodyError{"Repeat\n 1\nUntil", "A value or expression was expected after 'until'"},
        BodyError{"Select", "A value or expression was expected after 'select'"},
        BodyError{"Select 1\nCase", "A value or expression was expected after 'case'"},
        BodyError{"Select 1\n 2", "The EndSelect token was expected"},
        BodyError{"With\n", "An address was expected after 'with'"},
        BodyError{"With a\n 1", "The EndWith token was expected"},
        BodyError{"Delete", "A value or expression was expected after 'delete'"},
        BodyError{"Build\n", "An address was expected after 'build' on line test.dab:2"},
        BodyError{"\"a\",", "An expression or value was expected on line test.dab:1"},
        BodyError{"EndIf", "An expression or value was expected on line test.dab:1"}));

// Bodies nested without end stop at the nesting bound instead of exhausting the stack.
TEST_F(RivodeTest, DeeplyNestedBodiesAreRefused)
{
  // The two bodies are 5000 nested If ... Then on one line and 5000 While openings with no end.
  // Both must stop at the nesting bound. The second pass reuses the child f.
  std::string body;
  for (int i = 0; i < 5000; ++i)
    body += "If 1 Then ";
  body += "Return 1";
  std::string blocks;
  for (int i = 0; i < 5000; ++i)
    blocks += "While 1\n";
  for (const std::string &code : {body, blocks})
  {
    SmallConf *function = root.child("f", true);
    std::size_t pos = 0;
    EXPECT_EQ(readFunctionBody(code, pos, "test.dab", *function), text::kError);
    EXPECT_NE(errorText().find("The nesting is too deep"), std::string::npos);
  }
}

} // namespace
} // namespace orb::config::testing
