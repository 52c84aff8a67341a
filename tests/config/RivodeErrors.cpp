// Syntax errors: each construct's report, with the file and the line it names.
#include <string>

#include "RivodeSupport.hpp"

namespace orb::config::testing
{
namespace
{

// Table-driven checks of the reader's syntax failures: each ErrorCase feeds one source text to
// readRivode under the name test.dab. The parameterised test then compares the SyntaxFailure it
// fills, errno, the report written to the fixture's captured error channel, and what reached
// standard error. The remaining tests cover string errors that only reach standard error, the
// string length bound, and nodes read before a failure staying in the tree. They also cover the
// complete log layout with its labels and a log filter that silences syntax reports. RivodeTest
// gives every test a fresh root and reset process state.
struct ErrorCase
{
  std::string code;
  SyntaxError kind;
  // The line the failure names. Lines count from 1, so a leading newline in code moves the
  // expected line to 2.
  unsigned line;
  const char *report;       // expected on the error channel, file and line included
  // Empty by default, so most cases also assert that nothing at all reached standard error.
  const char *printed = ""; // expected on standard error
};

// gtest finds this overload by argument lookup in the same namespace and uses it to name a
// parameter. It shows only the source text, in quotes, instead of a byte dump of the struct.
void PrintTo(const ErrorCase &c, std::ostream *out)
{
  *out << '"' << c.code << '"';
}

// Parameterised over ErrorCase. RivodeTest supplies root and the temporary file that receives the
// error channel.
class RivodeError : public RivodeTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(RivodeError, FailsWithItsReport)
{
  const ErrorCase &c = GetParam();
  ::testing::internal::CaptureStderr();
  // Cleared first so that the check below proves readRivode set errno, rather than some earlier
  // call.
  errno = 0;
  SyntaxFailure failure{};
  // This overload also fills failure with the kind and line of the error. The fixture's read
  // helper calls the overload without it.
  const bool ok = readRivode(c.code, "test.dab", root, failure);
  // Copied at once, before GetCapturedStderr and the expectations make calls that could overwrite
  // errno.
  const int error = errno;
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_EQ(failure.kind, c.kind);
  EXPECT_EQ(failure.line, c.line);
  EXPECT_EQ(error, kSyntaxError);
  const std::string report = errorText();
  // The report is searched for, not compared whole, so text around it on the channel does not
  // matter. The expected piece is the fixed lead, then the case's report, then a period and a
  // newline.
  EXPECT_NE(report.find(std::string("Syntax error encountered - ") + c.report + ".\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(printed, c.printed);
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, RivodeError,
    ::testing::Values(
        ErrorCase{"a = 1\n b = \n", SyntaxError::kValueAfterEqualsExpected, 3,
                  "A scope, value or directive was expected after '=' on line test.dab:3"},
        ErrorCase{"[a\n b = 1\n", SyntaxError::kScopeNotClosed, 3,
                  "The token ']' was expected to close the dictionnary scope on line test.dab:3"},
        ErrorCase{"{a 1, 2\n x", SyntaxError::kArrayFieldNotClosed, 2,
                  "The token '}' was expected to close the array scope on line test.dab:2"},
        ErrorCase{"a = {1,\n 2\n x", SyntaxError::kArrayNotClosed, 3,
                  "The token ']' or '}' was expected to close the array scope "
                  "opened on line 1, on line test.dab:3"},
        ErrorCase{"w = {[a x = 1\n", SyntaxError::kScopeElementNotClosed, 2,
                  "The token ']' was expected to close the dictionnary scope "
                  "opened on line 1, on line test.dab:2"},
        ErrorCase{"x = (1 + 2\ny = 3", SyntaxError::kParenthesisMissing, 2,
                  "Missing token ')' on line test.dab:2"},
        ErrorCase{"x = 1 +\n\n", SyntaxError::kValueExpected, 3,
                  "A value was expected on line test.dab:3"},
        ErrorCase{"x = then", SyntaxError::kKeywordAsValue, 1,
                  "A valid value was expected, found keyword 'then' on line test.dab:1"},
        ErrorCase{"x = a +\n ELSE", SyntaxError::kKeywordAsValue, 2,
                  "A valid value was expected, found keyword 'ELSE' on line test.dab:2"},
        ErrorCase{"x = f(1,\n 2", SyntaxError::kCallNotClosed, 2,
                  "The token ')' was expected to close function call on line test.dab:2"},
        ErrorCase{"x = int(1, 2)", SyntaxError::kCallNotClosed, 1,
                  "The token ')' was expected to close function call on line test.dab:1"},
        ErrorCase{
            "\n[!a [b]", SyntaxError::kCommentNotClosed, 2,
            "The token ']' was expected to close the commentary scope opened on line test.dab:2"},
        ErrorCase{
            "{!a {", SyntaxError::kCommentNotClosed, 1,
            "The token '}' was expected to close the commentary scope opened on line test.dab:1"},
        ErrorCase{
            "<!a", SyntaxError::kCommentNotClosed, 1,
            "The token '>' was expected to close the commentary scope opened on line test.dab:1"},
        ErrorCase{"x = [Sequence a [b]\n", SyntaxError::kSequenceNotClosed, 2,
                  "The token ']' was expected to close the sequence scope on line test.dab:2"},
        ErrorCase{"x = [Function\n f", SyntaxError::kFunctionNotClosed, 1,
                  "The token ']' was expected to close the function scope on line test.dab:1"},
        ErrorCase{"x = {1, [CSV 1;2", SyntaxError::kCsvNotClosed, 1,
                  "The token ']' was expected to close the CSV scope on line test.dab:1"},
        ErrorCase{"f(int a = 1", SyntaxError::kPrototypeNotClosed, 1,
                  "The token ')' was expected to close the prototype on line test.dab:1"},
        ErrorCase{"f(int a, foo b) = 1", SyntaxError::kParameterTypeExpected, 1,
                  "A parameter type was expected on line test.dab:1"},
        ErrorCase{"[f(int a) g(int b) = b]", SyntaxError::kFunctionInFunction, 1,
                  "A function (g) cannot be declared inside another function (f)."},
        ErrorCase{"f() = [Function\n If 1\n]", SyntaxError::kEndIfOrElseExpected, 3,
                  "EndIf or Else/Else If was expected at the end of a If statement on line "
                  "test.dab:3"},
        ErrorCase{"x = [Text abc\n", SyntaxError::kTextNotClosed, 2,
                  "The token ']' was expected to close the text start on line test.dab:2"},
        ErrorCase{"x = [Text(a, , c) z]", SyntaxError::kTextTokenEmpty, 1,
                  "Configurable token for Text scope is empty on line test.dab:1"},
        ErrorCase{"x = [Text(a, a) z]", SyntaxError::kTextTokensIdentical, 1,
                  "Configurable token in Text block definition cannot be "
                  "identical on line test.dab:1"},
        ErrorCase{"x = [Text(a, b", SyntaxError::kTextTokensNotClosed, 1,
                  "The token ')' was expected to close the text terminator "
                  "chars on line test.dab:1"},
        ErrorCase{"x = [Text(a, b, c, d) z]", SyntaxError::kTooManyTextTokens, 1,
                  "The token ')' was expected to close the text "
                  "terminator list on line test.dab:1"},
        ErrorCase{"x = [Text(" + std::string(129, 'a') + ") z]", SyntaxError::kTextTokenTooLong, 1,
                  "The configurable token for Text is too long.Maximum is 128 on line test.dab:1"},
        ErrorCase{"x = [Text a (1 z]", SyntaxError::kInsertionNotClosed, 1,
                  "The token ')' was expected after the variable insertion "
                  "token and its expression on line test.dab:1"},
        ErrorCase{"[" + std::string(65, 'n') + "]", SyntaxError::kNameExpected, 1,
                  "A name was expected line test.dab:1",
                  "The name is too long. Max is 64. (Line 1)\n"},
        ErrorCase{"\n[ = 1]", SyntaxError::kNameExpected, 2, "A name was expected line test.dab:2",
                  "A name was expected. (Line 2)\n"},
        ErrorCase{"{ 1 }", SyntaxError::kNameExpected, 1, "A name was expected line test.dab:1",
                  "A name was expected. (Line 1)\n"},
        ErrorCase{"x = 1 2", SyntaxError::kEndOfScopeExpected, 1,
                  "An end of scope was expected on line test.dab:1"},
        ErrorCase{"w = {{n 1}, {n 2}}", SyntaxError::kAlreadyNamed, 1,
                  "Setting a new name to an already named node on line test.dab:1"},
        ErrorCase{"w = {n 1}", SyntaxError::kAlreadyNamed, 1,
                  "Setting a new name to an already named node on line test.dab:1"},
        ErrorCase{"x = " + std::string(300, '(') + "1" + std::string(300, ')'),
                  SyntaxError::kTooDeep, 1,
                  "The nesting is too deep. Maximum is 256 on line test.dab:1"},
        ErrorCase{"\n" + std::string(300, '['), SyntaxError::kNameExpected, 2,
                  "A name was expected line test.dab:2", "A name was expected. (Line 2)\n"},
        ErrorCase{std::string(300 * 3, ' ')
                      .replace(0, 0,
                               []
                               {
                                 // Builds 300 openings "[a ", each naming a scope. replace(0, 0,
                                 // ...) puts them ahead of 900 blanks, giving 1800 characters with
                                 // every scope still open.
                                 std::string s;
                                 for (int i = 0; i < 300; ++i)
                                   s += "[a ";
                                 return s;
                               }()),
                  SyntaxError::kTooDeep, 1,
                  "The nesting is too deep. Maximum is 256 on line test.dab:1"},
        ErrorCase{"x = {" + std::string(300, '{'), SyntaxError::kTooDeep, 1,
                  "The nesting is too deep. Maximum is 256 on line test.dab:1"}));

// Malformed strings are told on standard error only, with their line.
TEST_F(RivodeTest, BadStringEscapeIsPrinted)
{
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(read("a = 1\nx = \"a\\qb\""));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unknown escaped character. (Line 2)\n");
  // Even this failure, shown only on standard error, sets errno to kSyntaxError like the
  // parameterised cases.
  EXPECT_EQ(errno, kSyntaxError);
}

TEST_F(RivodeTest, StringAtItsBound)
{
  // A literal of kMaxString - 1 characters reads, and one of kMaxString characters fails with the
  // printed message. So kMaxString - 1 is the longest string accepted.
  const std::string fits = "x = \"" + std::string(text::kMaxString - 1, 'a') + "\"";
  EXPECT_TRUE(read(fits));
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(read("x = \"" + std::string(text::kMaxString, 'a') + "\""));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "The litteral string is too long. Max is 524283. (Line 1)\n");
}

TEST_F(RivodeTest, UnclosedStringIsNoValue)
{
  EXPECT_FALSE(read("x = \"open"));
  EXPECT_NE(errorText().find("A value was expected on line test.dab:1"), std::string::npos);
}

// What was read before the error stays in the tree the caller gave.
TEST_F(RivodeTest, NodesBeforeTheErrorStay)
{
  // The read fails at the trailing "c = ", after a and the scope s with its field b were already
  // read.
  EXPECT_FALSE(read("a = 1 [s b = 2] c = "));
  ASSERT_NE(at("s.b"), nullptr);
  EXPECT_EQ(at("a")->value_text, "1");
}

TEST_F(RivodeTest, CompleteLayoutNamesTheLabels)
{
  // With gl_complete_log set, the report takes the bracketed layout: FAILURE, then the labels,
  // then further bracketed fields ending in the fixed lead and the message.
  gl_complete_log = true;
  EXPECT_FALSE(read("x = "));
  const std::string report = errorText();
  // rfind with start 0 returns 0 only when the report begins with this prefix.
  EXPECT_EQ(report.rfind("FAILURE [ressource,configuration,syntax][", 0), 0u) << report;
  EXPECT_NE(report.find("][Syntax error encountered][A scope, value or directive was expected "
                        "after '=' on line test.dab:1]\n"),
            std::string::npos)
      << report;
}

TEST_F(RivodeTest, LabelFilterSilencesSyntaxReports)
{
  // The syntax reports carry the labels ressource, configuration and syntax, not graphics. With
  // this filter the failing read writes nothing on the error channel.
  bunny_set_log_filter("graphics");
  EXPECT_FALSE(read("x = "));
  EXPECT_EQ(errorText(), "");
}

} // namespace
} // namespace orb::config::testing
