// The report texts of syntax errors are pinned by the readers' tests, each fed the input that
// makes it. What no input can reach on purpose is pinned here: how a text takes the place,
// the opening line and the tokens, and the report of memory running out.
#include <gtest/gtest.h>

#include <cerrno>

#include "config/tree/Report.hpp"
#include "config/tree/SyntaxError.hpp"

namespace orb::config::testing
{
namespace
{

using enum SyntaxError;

TEST(SyntaxTable, MessagesTakeTheirPlaceAndTokens)
{
  const SyntaxDetail detail{.token = "T", .opened = 3, .other = "U"};
  EXPECT_EQ(syntaxMessage(kXmlScopeNotClosed, "f.xml", 7, detail),
            "A closing markup was expected to close the XML scope 'T' opened on line 3, on line "
            "f.xml:7");
  EXPECT_EQ(syntaxMessage(kFunctionInFunction, "f.dab", 7, detail),
            "A function (T) cannot be declared inside another function (U).");
  EXPECT_EQ(syntaxMessage(kCsvTooLong, "f.csv", 7, detail),
            "Too many rows or cells were found on line 7, column T");
  EXPECT_EQ(syntaxMessage(kTooDeep, "a {line} b", 7), "The nesting is too deep. Maximum is 256 "
                                                      "on line a {line} b:7")
      << "a file name is not read for placeholders";
}

TEST(SyntaxTable, MemoryRunningOutIsNoSyntaxError)
{
  EXPECT_EQ(syntaxMessage(kMemoryExhausted, "f.dab", 7),
            "Memory exhausted while processing line f.dab:7");
  EXPECT_EQ(syntaxRow(kMemoryExhausted).error, ENOMEM);
  EXPECT_STREQ(syntaxRow(kMemoryExhausted).labels, kLabelsResourceSyntax);
}

} // namespace
} // namespace orb::config::testing
