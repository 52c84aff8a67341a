// The syntax error table.
#include "config/tree/SyntaxError.hpp"

#include <array>
#include <cerrno>

#include "config/tree/Report.hpp"
#include "config/tree/SmallConf.hpp"

namespace orb::config
{

namespace
{

using enum SyntaxError;

// Most rows take this value as their labels; the others name kLabelsSyntax directly, so the labels
// a kind gets are read off its own row, not off its group in the enum.
constexpr const char *kLabels = kLabelsResourceSyntax;

// One row per SyntaxError kind, placed at the index equal to the kind's value so that syntaxRow
// can index without searching. The error field is the errno the failure carries: most rows use
// kSyntaxError, kMemoryExhausted uses ENOMEM, and 0 leaves errno as the failure set it. Rows with
// empty text (kNotATable, kBadString, kDirectiveFailed) give no report line. One row too many
// fails to compile. One row too few leaves a zero-filled last row of kind 0, which the order check
// below rejects.
constexpr std::array<SyntaxRow, kSyntaxErrorCount> kSyntaxTable = {{
    {kEndOfScopeExpected, kLabels, "An end of scope was expected on line {file}:{line}",
     kSyntaxError},
    {kValueAfterEqualsExpected, kLabels,
     "A scope, value or directive was expected after '=' on line {file}:{line}", kSyntaxError},
    {kValueExpected, kLabels, "A value was expected on line {file}:{line}", kSyntaxError},
    {kKeywordAsValue, kLabels,
     "A valid value was expected, found keyword '{token}' on line {file}:{line}", kSyntaxError},
    {kParenthesisMissing, kLabels, "Missing token ')' on line {file}:{line}", kSyntaxError},
    {kCallNotClosed, kLabelsSyntax,
     "The token ')' was expected to close function call on line {file}:{line}", kSyntaxError},
    {kPrototypeNotClosed, kLabelsSyntax,
     "The token ')' was expected to close the prototype on line {file}:{line}", kSyntaxError},
    {kNameExpected, kLabelsSyntax, "A name was expected line {file}:{line}", kSyntaxError},
    {kScopeNotClosed, kLabels,
     "The token ']' was expected to close the dictionnary scope on line {file}:{line}",
     kSyntaxError},
    {kScopeElementNotClosed, kLabels,
     "The token ']' was expected to close the dictionnary scope opened on line {opened}, on line "
     "{file}:{line}",
     kSyntaxError},
    {kArrayFieldNotClosed, kLabels,
     "The token '}' was expected to close the array scope on line {file}:{line}", kSyntaxError},
    {kArrayNotClosed, kLabels,
     "The token ']' or '}' was expected to close the array scope opened on line {opened}, on line "
     "{file}:{line}",
     kSyntaxError},
    {kCommentNotClosed, kLabels,
     "The token '{token}' was expected to close the commentary scope opened on line "
     "{file}:{line}",
     kSyntaxError},
    {kSequenceNotClosed, kLabels,
     "The token ']' was expected to close the sequence scope on line {file}:{line}", kSyntaxError},
    {kFunctionNotClosed, kLabels,
     "The token ']' was expected to close the function scope on line {file}:{line}", kSyntaxError},
    {kCsvNotClosed, kLabels,
     "The token ']' was expected to close the CSV scope on line {file}:{line}", kSyntaxError},
    {kXmlNotClosed, kLabels,
     "The token '</xml>' was expected to close the XML scope on line {file}:{line}", kSyntaxError},
    {kTextNotClosed, kLabels,
     "The token '{token}' was expected to close the text start on line "
     "{file}:{line}",
     kSyntaxError},
    {kTextTokenEmpty, kLabels, "Configurable token for Text scope is empty on line {file}:{line}",
     kSyntaxError},
    {kTextTokenTooLong, kLabels,
     "The configurable token for Text is too long.Maximum is 128 on line {file}:{line}",
     kSyntaxError},
    {kTextTokensIdentical, kLabels,
     "Configurable token in Text block definition cannot be identical on line {file}:{line}",
     kSyntaxError},
    {kTextTokensNotClosed, kLabels,
     "The token ')' was expected to close the text terminator chars on line "
     "{file}:{line}",
     kSyntaxError},
    {kTooManyTextTokens, kLabels,
     "The token ')' was expected to close the text terminator list on line {file}:{line}",
     kSyntaxError},
    {kDirectiveTokensNotClosed, kLabels,
     "The token ')' was expected to close the text terminator list for the directive on "
     "line {file}:{line}",
     kSyntaxError},
    {kInsertionNotClosed, kLabels,
     "The token ')' was expected after the variable insertion token and its expression on line "
     "{file}:{line}",
     kSyntaxError},
    {kAlreadyNamed, kLabels, "Setting a new name to an already named node on line {file}:{line}",
     kSyntaxError},
    {kTooDeep, kLabels, "The nesting is too deep. Maximum is 256 on line {file}:{line}",
     kSyntaxError},
    {kMemoryExhausted, kLabels, "Memory exhausted while processing line {file}:{line}", ENOMEM},
    // Not the format's opening token: the loader's failure line tells it.
    {kNotATable, kLabelsSyntax, "", kSyntaxError},
    {kTableNotClosed, kLabelsSyntax,
     "The '}' token was expected to close the scope opened on line {opened}, on line "
     "{file}:{line}",
     kSyntaxError},
    {kListNotClosed, kLabelsSyntax,
     "The ']' token was expected to close the array opened on line {opened}, on line "
     "{file}:{line}",
     kSyntaxError},
    {kKeyExpected, kLabelsSyntax,
     "An integer or a CString was expected after the '[' key token on line {file}:{line}",
     kSyntaxError},
    {kKeyNotClosed, kLabelsSyntax,
     "The token ']' was expected after opening a integer key on line {file}:{line}", kSyntaxError},
    {kFieldExpected, kLabelsSyntax,
     "A field name or integer between '[]' was expected on line {file}:{line}", kSyntaxError},
    {kStringNotClosed, kLabelsSyntax,
     "The string opened on line {opened} is not closed, on line {file}:{line}", kSyntaxError},
    {kUnknownEscape, kLabelsSyntax, "Unknown escaped character on line {file}:{line}",
     kSyntaxError},
    {kDecimalEscapeTooBig, kLabelsSyntax, "A decimal escape is above 255 on line {file}:{line}",
     kSyntaxError},
    {kCharacterCodeExpected, kLabelsSyntax,
     "A character code up to 10FFFF was expected in '\\u{' '}' on line {file}:{line}",
     kSyntaxError},
    {kStringTooLong, kLabelsSyntax,
     "The litteral string is too long. Max is 524283 on line {file}:{line}", kSyntaxError},
    {kRawTooLong, kLabelsSyntax, "The raw string is too long on line {file}:{line}", kSyntaxError},
    {kLispListNotClosed, kLabelsSyntax,
     "The ')' token was expected to close the list opened on line {opened}, on line "
     "{file}:{line}",
     kSyntaxError},
    {kLispValueExpected, kLabelsSyntax,
     "A value, list or directive was expected on line {file}:{line}", kSyntaxError},
    {kXmlDeclarationNotClosed, kLabelsSyntax,
     "Opening XML markup is not closed on line {file}:{line}", kSyntaxError},
    {kXmlScopeNotClosed, kLabelsSyntax,
     "A closing markup was expected to close the XML scope '{token}' opened on line {opened}, "
     "on line {file}:{line}",
     kSyntaxError},
    {kXmlValueExpected, kLabelsSyntax, "An expression or value was expected on line {file}:{line}",
     kSyntaxError},
    {kXmlPropertyExpected, kLabelsSyntax, "A markup property was expected line {file}:{line}",
     kSyntaxError},
    {kXmlMarkupEndExpected, kLabelsSyntax,
     "Markup end or additionnal property was expected on line {file}:{line}", kSyntaxError},
    {kBadString, kLabels, "", kSyntaxError},
    {kDirectiveFailed, kLabels, "", 0},
    {kParameterTypeExpected, kLabelsSyntax, "A parameter type was expected on line {file}:{line}",
     kSyntaxError},
    {kFunctionInFunction, kLabelsSyntax,
     "A function ({token}) cannot be declared inside another function ({other}).", kSyntaxError},
    {kReservedName, kLabelsSyntax, "Name {token} is reserved as keyword on line {file}:{line}",
     kSyntaxError},
    {kNameTaken, kLabelsSyntax, "Variable name {token} already taken on line {file}:{line}",
     kSyntaxError},
    {kStringNameExpected, kLabelsSyntax,
     "Expected variable name after type 'string' on line {file}:{line}", kSyntaxError},
    {kVariableNameExpected, kLabelsSyntax,
     "Expected variable name after type '{token}' on line {file}:{line}", kSyntaxError},
    {kDeclaredValueExpected, kLabelsSyntax,
     "Expected value after '=' token in variable assignment on line {file}:{line}", kSyntaxError},
    {kDeclaredTypeMismatch, kLabelsSyntax,
     "The value of {token} is not of its declared type on line {file}:{line}", kSyntaxError},
    {kStatementExpected, kLabelsSyntax, "An expression or value was expected on line {file}:{line}",
     kSyntaxError},
    {kIfValueExpected, kLabelsSyntax,
     "A value or expression was expected after 'if' on line {file}:{line}", kSyntaxError},
    {kThenStatementExpected, kLabelsSyntax,
     "A value or expression was expected after 'then' on line {file}:{line}", kSyntaxError},
    {kEndIfOrElseExpected, kLabelsSyntax,
     "EndIf or Else/Else If was expected at the end of a If statement on line {file}:{line}",
     kSyntaxError},
    {kEndIfExpected, kLabelsSyntax, "The EndIf token was expected on line {file}:{line}",
     kSyntaxError},
    {kWhileValueExpected, kLabelsSyntax,
     "A value or expression was expected after 'while' on line {file}:{line}", kSyntaxError},
    {kEndWhileExpected, kLabelsSyntax, "EndWhile or WEnd was expected on line {file}:{line}",
     kSyntaxError},
    {kForToExpected, kLabelsSyntax,
     "Expected 'to' or ',' after the 'for' first parameter on line {file}:{line}", kSyntaxError},
    {kForStepExpected, kLabelsSyntax,
     "Expected 'Step' or ',' after the 'for' second parameter on line {file}:{line}", kSyntaxError},
    {kEndForExpected, kLabelsSyntax, "EndFor or Next was expected on line {file}:{line}",
     kSyntaxError},
    {kAgainIfExpected, kLabelsSyntax, "AgainIf was expected on line {file}:{line}", kSyntaxError},
    {kAgainIfValueExpected, kLabelsSyntax,
     "A value or expression was expected after 'againif' on line {file}:{line}", kSyntaxError},
    {kUntilExpected, kLabelsSyntax, "Until was expected on line {file}:{line}", kSyntaxError},
    {kUntilValueExpected, kLabelsSyntax,
     "A value or expression was expected after 'until' on line {file}:{line}", kSyntaxError},
    {kSelectValueExpected, kLabelsSyntax,
     "A value or expression was expected after 'select' on line {file}:{line}", kSyntaxError},
    {kCaseValueExpected, kLabelsSyntax,
     "A value or expression was expected after 'case' on line {file}:{line}", kSyntaxError},
    {kEndSelectExpected, kLabelsSyntax, "The EndSelect token was expected on line {file}:{line}",
     kSyntaxError},
    {kWithAddressExpected, kLabelsSyntax,
     "An address was expected after 'with' on line {file}:{line}", kSyntaxError},
    {kEndWithExpected, kLabelsSyntax, "The EndWith token was expected on line {file}:{line}",
     kSyntaxError},
    {kBuildAddressExpected, kLabelsSyntax,
     "An address was expected after 'build' on line {file}:{line}", kSyntaxError},
    {kDeleteAddressExpected, kLabelsSyntax,
     "A value or expression was expected after 'delete' on line {file}:{line}", kSyntaxError},
    {kTextAfterEnd, kLabels,
     "The file ends at the ']' on line {file}:{line}; what follows it is ignored", 0},
    {kJsonScopeNotClosed, kLabelsSyntax,
     "The '}' token was expected to close the scope opened on line {opened}, on line "
     "{file}:{line}",
     kSyntaxError},
    {kJsonArrayNotClosed, kLabelsSyntax,
     "The ']' token was expected to close the array opened on line {opened}, on line "
     "{file}:{line}",
     kSyntaxError},
    {kJsonKeyExpected, kLabelsSyntax, "A c-string key was expected on line {file}:{line}",
     kSyntaxError},
    {kArrayTooLong, kLabelsSyntax,
     "The array is too long. Maximum is 1048577 elements on line {file}:{line}", kSyntaxError},
    {kIniScopeName, kLabelsSyntax,
     "Error while getting scope name or scope address on line {file}:{line}", kSyntaxError},
    {kIniScopeNotClosed, kLabelsSyntax,
     "The ']' token was expected after scope name on line {file}:{line}", kSyntaxError},
    {kIniFieldName, kLabelsSyntax, "Error while getting field name on line {file}:{line}",
     kSyntaxError},
    {kIniEqualsExpected, kLabelsSyntax,
     "The '=' token was expected after the field name on line {file}:{line}", kSyntaxError},
    {kIniTooManyValues, kLabelsSyntax, "The field has too many values on line {file}:{line}",
     kSyntaxError},
    {kDirectiveUnknown, kLabelsSyntax, "Cannot resolve directive on line {file}:{line}",
     kSyntaxError},
    {kCsvValueExpected, kLabelsSyntax,
     "A correct value was expected on line {line}, column {token}", kSyntaxError},
    {kCsvDirectiveFailed, kLabelsSyntax,
     "Cannot load required file from line {line}, column {token}", kSyntaxError},
    {kCsvTooLong, kLabelsSyntax, "Too many rows or cells were found on line {line}, column {token}",
     kSyntaxError},
}};

// True only when row k carries kind k for every k. The enum counts from 0 and kSyntaxErrorCount is
// the last kind plus one, so this makes syntaxRow(kind) return that kind's own row. Example:
// adding an enumerator just before kKeywordAsValue without adding a row moves kKeywordAsValue to 4
// while its row stays at index 3, so the loop returns false at k = 3.
constexpr bool rowsInKindOrder()
{
  // It compares the stored kind and not the text, so two rows with identical text
  // (kStatementExpected and kXmlValueExpected share one) pass as long as each sits at its own
  // kind.
  for (std::size_t k = 0; k < kSyntaxTable.size(); ++k)
    if (static_cast<std::size_t>(kSyntaxTable[k].kind) != k)
      return false;
  return true;
}
// This is evaluated at compile time, so a table out of order stops the build instead of reporting
// the wrong message at run time.
static_assert(rowsInKindOrder(), "syntax table rows must follow the order of SyntaxError");
// The kTooDeep text writes 256 literally; this ties it to kMaxDepth, so the bound cannot change
// while the message still names the old value.
static_assert(kMaxDepth == 256, "the nesting report names the bound");
// The same holds for kArrayTooLong, whose text names 1048577 as the maximum: that number must stay
// kMaxElementIndex plus one.
static_assert(kMaxElementIndex + 1 == 1048577, "the array report names the bound");

} // namespace

// Constant-time lookup by the kind's numeric value, with no bounds check. The kind must be one of
// the enumerators; a value cast from a number at or above kSyntaxErrorCount would index past the
// table.
const SyntaxRow &syntaxRow(SyntaxError kind)
{
  return kSyntaxTable[static_cast<std::size_t>(kind)];
}

std::string syntaxMessage(SyntaxError kind, std::string_view file, unsigned line,
                          const SyntaxDetail &detail)
{
  // Every row's text is a string literal, possibly empty, so building the view never reads a null
  // pointer.
  const std::string_view text = syntaxRow(kind).text;
  std::string out;
  // k is advanced only inside the body: by a placeholder's length on a match, otherwise by one
  // copied character, so the loop always moves forward.
  for (std::size_t k = 0; k < text.size();)
  {
    // The unread tail starting at k; a placeholder matches only when it begins exactly here.
    const std::string_view rest = text.substr(k);
    // Captures by reference so that a match both appends the replacement to out and moves k past
    // the placeholder; it returns whether it matched.
    auto replace = [&](std::string_view placeholder, std::string_view by)
    {
      // A miss leaves out and k untouched, so the next placeholder can be tried at the same
      // position.
      if (!rest.starts_with(placeholder))
        return false;
      out += by;
      // Skipping the whole placeholder means substituted text is never rescanned: a file name that
      // itself contains "{line}" is copied literally.
      k += placeholder.size();
      return true;
    };
    // With short-circuit order the first match wins. No placeholder is a prefix of another, so the
    // order of the tries does not change the output. The number strings are built only at
    // positions where the earlier tries failed. {opened} prints 0 when the detail leaves it at its
    // default.
    if (!replace("{file}", file) && !replace("{line}", std::to_string(line)) &&
        !replace("{opened}", std::to_string(detail.opened)) && !replace("{token}", detail.token) &&
        !replace("{other}", detail.other))
      out += text[k++];
  }
  // Placeholders the text does not contain leave their detail fields unused, so callers may pass a
  // default SyntaxDetail for kinds whose text names only the file and the line.
  return out;
}

} // namespace orb::config
