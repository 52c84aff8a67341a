// The syntax error table: every kind's text, labels and errno, as the reports print them.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "config/Report.hpp"
#include "config/SmallConf.hpp"
#include "config/SyntaxError.hpp"

namespace orb::config::testing
{
namespace
{

using enum SyntaxError;

struct Row
{
  SyntaxError kind;
  const char *message; // at line 7 of f.dab, construct opened on line 3, tokens T and U
  const char *labels = kLabelsResourceSyntax;
  int error = kSyntaxError;
};

const Row kRows[] = {
    {kEndOfScopeExpected, "An end of scope was expected on line f.dab:7"},
    {kValueAfterEqualsExpected,
     "A scope, value or directive was expected after '=' on line f.dab:7"},
    {kValueExpected, "A value was expected on line f.dab:7"},
    {kKeywordAsValue, "A valid value was expected, found keyword 'T' on line f.dab:7"},
    {kParenthesisMissing, "Missing token ')' on line f.dab:7"},
    {kCallNotClosed, "The token ')' was expected to close function call on line f.dab:7",
     kLabelsSyntax},
    {kPrototypeNotClosed, "The token ')' was expected to close the prototype on line f.dab:7",
     kLabelsSyntax},
    {kNameExpected, "A name was expected line f.dab:7", kLabelsSyntax},
    {kScopeNotClosed, "The token ']' was expected to close the dictionnary scope on line f.dab:7"},
    {kScopeElementNotClosed, "The token ']' was expected to close the dictionnary scope opened "
                             "on line 3, on line f.dab:7"},
    {kArrayFieldNotClosed, "The token '}' was expected to close the array scope on line f.dab:7"},
    {kArrayNotClosed, "The token ']' or '}' was expected to close the array scope opened on line "
                      "3, on line f.dab:7"},
    {kCommentNotClosed,
     "The token 'T' was expected to close the commentary scope opened on line f.dab:7"},
    {kSequenceNotClosed, "The token ']' was expected to close the sequence scope on line f.dab:7"},
    {kFunctionNotClosed, "The token ']' was expected to close the function scope on line f.dab:7"},
    {kCsvNotClosed, "The token ']' was expected to close the CSV scope on line f.dab:7"},
    {kXmlNotClosed, "The token '</xml>' was expected to close the XML scope on line f.dab:7"},
    {kTextNotClosed, "The token 'T' was expected to close the text start on line f.dab:7"},
    {kTextTokenEmpty, "Configurable token for Text scope is empty on line f.dab:7"},
    {kTextTokenTooLong,
     "The configurable token for Text is too long.Maximum is 128 on line f.dab:7"},
    {kTextTokensIdentical,
     "Configurable token in Text block definition cannot be identical on line f.dab:7"},
    {kTextTokensNotClosed, "The token ')' was expected to close the text terminator "
                           "chars on line f.dab:7"},
    {kTooManyTextTokens,
     "The token ')' was expected to close the text terminator list on line f.dab:7"},
    {kDirectiveTokensNotClosed, "The token ')' was expected to close the text terminator "
                                "list for the directive on line f.dab:7"},
    {kInsertionNotClosed, "The token ')' was expected after the variable insertion token and its "
                          "expression on line f.dab:7"},
    {kAlreadyNamed, "Setting a new name to an already named node on line f.dab:7"},
    {kTooDeep, "The nesting is too deep. Maximum is 256 on line f.dab:7"},
    {kMemoryExhausted, "Memory exhausted while processing line f.dab:7", kLabelsResourceSyntax,
     ENOMEM},
    {kNotATable, "", kLabelsSyntax},
    {kTableNotClosed,
     "The '}' token was expected to close the scope opened on line 3, on line f.dab:7",
     kLabelsSyntax},
    {kListNotClosed,
     "The ']' token was expected to close the array opened on line 3, on line f.dab:7",
     kLabelsSyntax},
    {kKeyExpected, "An integer or a CString was expected after the '[' key token on line f.dab:7",
     kLabelsSyntax},
    {kKeyNotClosed, "The token ']' was expected after opening a integer key on line f.dab:7",
     kLabelsSyntax},
    {kFieldExpected, "A field name or integer between '[]' was expected on line f.dab:7",
     kLabelsSyntax},
    {kStringNotClosed, "The string opened on line 3 is not closed, on line f.dab:7", kLabelsSyntax},
    {kUnknownEscape, "Unknown escaped character on line f.dab:7", kLabelsSyntax},
    {kDecimalEscapeTooBig, "A decimal escape is above 255 on line f.dab:7", kLabelsSyntax},
    {kCharacterCodeExpected,
     "A character code up to 10FFFF was expected in '\\u{' '}' on line f.dab:7", kLabelsSyntax},
    {kStringTooLong, "The litteral string is too long. Max is 524283 on line f.dab:7",
     kLabelsSyntax},
    {kRawTooLong, "The raw string is too long on line f.dab:7", kLabelsSyntax},
    {kLispListNotClosed,
     "The ')' token was expected to close the list opened on line 3, on line f.dab:7",
     kLabelsSyntax},
    {kLispValueExpected, "A value, list or directive was expected on line f.dab:7", kLabelsSyntax},
    {kXmlDeclarationNotClosed, "Opening XML markup is not closed on line f.dab:7", kLabelsSyntax},
    {kXmlScopeNotClosed,
     "A closing markup was expected to close the XML scope 'T' opened on line 3, on line f.dab:7",
     kLabelsSyntax},
    {kXmlValueExpected, "An expression or value was expected on line f.dab:7", kLabelsSyntax},
    {kXmlPropertyExpected, "A markup property was expected line f.dab:7", kLabelsSyntax},
    {kXmlMarkupEndExpected, "Markup end or additionnal property was expected on line f.dab:7",
     kLabelsSyntax},
    {kBadString, ""},
    {kDirectiveFailed, "", kLabelsResourceSyntax, 0},
    {kParameterTypeExpected, "A parameter type was expected on line f.dab:7", kLabelsSyntax},
    {kFunctionInFunction, "A function (T) cannot be declared inside another function (U).",
     kLabelsSyntax},
    {kReservedName, "Name T is reserved as keyword on line f.dab:7", kLabelsSyntax},
    {kNameTaken, "Variable name T already taken on line f.dab:7", kLabelsSyntax},
    {kStringNameExpected, "Expected variable name after type 'string' on line f.dab:7",
     kLabelsSyntax},
    {kVariableNameExpected, "Expected variable name after type 'T' on line f.dab:7", kLabelsSyntax},
    {kDeclaredValueExpected,
     "Expected value after '=' token in variable assignment on line f.dab:7", kLabelsSyntax},
    {kDeclaredTypeMismatch, "The value of T is not of its declared type on line f.dab:7",
     kLabelsSyntax},
    {kStatementExpected, "An expression or value was expected on line f.dab:7", kLabelsSyntax},
    {kIfValueExpected, "A value or expression was expected after 'if' on line f.dab:7",
     kLabelsSyntax},
    {kThenStatementExpected, "A value or expression was expected after 'then' on line f.dab:7",
     kLabelsSyntax},
    {kEndIfOrElseExpected,
     "EndIf or Else/Else If was expected at the end of a If statement on line f.dab:7",
     kLabelsSyntax},
    {kEndIfExpected, "The EndIf token was expected on line f.dab:7", kLabelsSyntax},
    {kWhileValueExpected, "A value or expression was expected after 'while' on line f.dab:7",
     kLabelsSyntax},
    {kEndWhileExpected, "EndWhile or WEnd was expected on line f.dab:7", kLabelsSyntax},
    {kForToExpected, "Expected 'to' or ',' after the 'for' first parameter on line f.dab:7",
     kLabelsSyntax},
    {kForStepExpected, "Expected 'Step' or ',' after the 'for' second parameter on line f.dab:7",
     kLabelsSyntax},
    {kEndForExpected, "EndFor or Next was expected on line f.dab:7", kLabelsSyntax},
    {kAgainIfExpected, "AgainIf was expected on line f.dab:7", kLabelsSyntax},
    {kAgainIfValueExpected, "A value or expression was expected after 'againif' on line f.dab:7",
     kLabelsSyntax},
    {kUntilExpected, "Until was expected on line f.dab:7", kLabelsSyntax},
    {kUntilValueExpected, "A value or expression was expected after 'until' on line f.dab:7",
     kLabelsSyntax},
    {kSelectValueExpected, "A value or expression was expected after 'select' on line f.dab:7",
     kLabelsSyntax},
    {kCaseValueExpected, "A value or expression was expected after 'case' on line f.dab:7",
     kLabelsSyntax},
    {kEndSelectExpected, "The EndSelect token was expected on line f.dab:7", kLabelsSyntax},
    {kWithAddressExpected, "An address was expected after 'with' on line f.dab:7", kLabelsSyntax},
    {kEndWithExpected, "The EndWith token was expected on line f.dab:7", kLabelsSyntax},
    {kBuildAddressExpected, "An address was expected after 'build' on line f.dab:7", kLabelsSyntax},
    {kDeleteAddressExpected, "A value or expression was expected after 'delete' on line f.dab:7",
     kLabelsSyntax},
    {kTextAfterEnd, "The file ends at the ']' on line f.dab:7; what follows it is ignored",
     kLabelsResourceSyntax, 0},
    {kJsonScopeNotClosed,
     "The '}' token was expected to close the scope opened on line 3, on line f.dab:7",
     kLabelsSyntax},
    {kJsonArrayNotClosed,
     "The ']' token was expected to close the array opened on line 3, on line f.dab:7",
     kLabelsSyntax},
    {kJsonKeyExpected, "A c-string key was expected on line f.dab:7", kLabelsSyntax},
    {kArrayTooLong, "The array is too long. Maximum is 1048577 elements on line f.dab:7",
     kLabelsSyntax},
    {kIniScopeName, "Error while getting scope name or scope address on line f.dab:7",
     kLabelsSyntax},
    {kIniScopeNotClosed, "The ']' token was expected after scope name on line f.dab:7",
     kLabelsSyntax},
    {kIniFieldName, "Error while getting field name on line f.dab:7", kLabelsSyntax},
    {kIniEqualsExpected, "The '=' token was expected after the field name on line f.dab:7",
     kLabelsSyntax},
    {kIniTooManyValues, "The field has too many values on line f.dab:7", kLabelsSyntax},
    {kDirectiveUnknown, "Cannot resolve directive on line f.dab:7", kLabelsSyntax},
    {kCsvValueExpected, "A correct value was expected on line 7, column T", kLabelsSyntax},
    {kCsvDirectiveFailed, "Cannot load required file from line 7, column T", kLabelsSyntax},
    {kCsvTooLong, "Too many rows or cells were found on line 7, column T", kLabelsSyntax},
};

TEST(SyntaxTable, EveryKindHasItsText)
{
  ASSERT_EQ(std::size(kRows), kSyntaxErrorCount);
  for (const Row &row : kRows)
  {
    SCOPED_TRACE(static_cast<int>(row.kind));
    EXPECT_EQ(syntaxMessage(row.kind, "f.dab", 7, {.token = "T", .opened = 3, .other = "U"}),
              row.message);
    EXPECT_STREQ(syntaxRow(row.kind).labels, row.labels);
    EXPECT_EQ(syntaxRow(row.kind).error, row.error);
  }
}

} // namespace
} // namespace orb::config::testing
