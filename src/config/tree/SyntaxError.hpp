// The syntax errors of the readers, one kind per construct, and the one table that gives
// each kind its report text and labels. Readers fail through Cursor::fail with a kind; the
// text, the file and the line are added there, never at the call site.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orb::config
{

// ORDER: kSyntaxTable in SyntaxError.cpp.
enum class SyntaxError : std::uint8_t
{
  kEndOfScopeExpected,
  kValueAfterEqualsExpected,
  kValueExpected,
  kKeywordAsValue,
  kParenthesisMissing,
  kCallNotClosed,
  kPrototypeNotClosed,
  kNameExpected,
  kScopeNotClosed,
  kScopeElementNotClosed,
  kArrayFieldNotClosed,
  kArrayNotClosed,
  kCommentNotClosed,
  kSequenceNotClosed,
  kFunctionNotClosed,
  kCsvNotClosed,
  kXmlNotClosed,
  kTextNotClosed,
  kTextTokenEmpty,
  kTextTokenTooLong,
  kTextTokensIdentical,
  kTextTokensNotClosed,
  kTooManyTextTokens,
  kDirectiveTokensNotClosed,
  kInsertionNotClosed,
  kAlreadyNamed,
  kTooDeep,
  kMemoryExhausted,
  // The Lua, Lisp and XML dialects.
  kNotATable,
  kTableNotClosed,
  kListNotClosed,
  kKeyExpected,
  kKeyNotClosed,
  kFieldExpected,
  kStringNotClosed,
  kUnknownEscape,
  kDecimalEscapeTooBig,
  kCharacterCodeExpected,
  kStringTooLong,
  kRawTooLong,
  kLispListNotClosed,
  kLispValueExpected,
  kXmlDeclarationNotClosed,
  kXmlScopeNotClosed,
  kXmlValueExpected,
  kXmlPropertyExpected,
  kXmlMarkupEndExpected,
  // Told on standard error by the value reader (a malformed string); no report line.
  kBadString,
  // A directive failed; the directive or the file it loaded reported why.
  kDirectiveFailed,
  // Rivode programs
  kParameterTypeExpected,
  kFunctionInFunction,
  kReservedName,
  kNameTaken,
  kStringNameExpected,
  kVariableNameExpected,
  kDeclaredValueExpected,
  kDeclaredTypeMismatch,
  kStatementExpected,
  kIfValueExpected,
  kThenStatementExpected,
  kEndIfOrElseExpected,
  kEndIfExpected,
  kWhileValueExpected,
  kEndWhileExpected,
  kForToExpected,
  kForStepExpected,
  kEndForExpected,
  kAgainIfExpected,
  kAgainIfValueExpected,
  kUntilExpected,
  kUntilValueExpected,
  kSelectValueExpected,
  kCaseValueExpected,
  kEndSelectExpected,
  kWithAddressExpected,
  kEndWithExpected,
  kBuildAddressExpected,
  kDeleteAddressExpected,
  // Warning, the read goes on: text after the "]" that ends a file is ignored.
  kTextAfterEnd,
  // JSON.
  kJsonScopeNotClosed,
  kJsonArrayNotClosed,
  kJsonKeyExpected,
  kArrayTooLong,
  // INI: reported inside the INI reader's own line layout.
  kIniScopeName,
  kIniScopeNotClosed,
  kIniFieldName,
  kIniEqualsExpected,
  kIniTooManyValues,
  kDirectiveUnknown,
  // CSV: {line} and {token} are the row and the cell, counted from 0.
  kCsvValueExpected,
  kCsvDirectiveFailed,
  kCsvTooLong,
};
inline constexpr std::size_t kSyntaxErrorCount =
    static_cast<std::size_t>(SyntaxError::kCsvTooLong) + 1;

// What the message of a kind may name besides the file and the line where the error is.
struct SyntaxDetail
{
  std::string_view token;      // {token}: a token or keyword
  unsigned opened = 0;         // {opened}: the line where the construct opened
  std::string_view other = {}; // {other}: a second name
};

struct SyntaxRow
{
  SyntaxError kind;
  const char *labels;
  // Placeholders: {file}, {line}, {opened}, {token}, {other}. Empty: nothing is reported.
  const char *text;
  int error; // errno of the failure (0: left as the failure set it)
};

const SyntaxRow &syntaxRow(SyntaxError kind);

// The report text of a kind at a place.
std::string syntaxMessage(SyntaxError kind, std::string_view file, unsigned line,
                          const SyntaxDetail &detail = {});

// Thrown by Cursor::fail once the error is reported; the entry points of the readers catch it.
struct SyntaxFailure
{
  SyntaxError kind;
  unsigned line;
};

} // namespace orb::config
