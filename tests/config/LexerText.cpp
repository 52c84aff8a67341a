// The character-level readers, their C-style wrappers with the whitespace hook, and the
// address reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "config/read/Cursor.hpp"
#include "config/read/Lexer.hpp"
#include "base/textread.h"

namespace orb::config
{
namespace
{

// Checks the configuration lexer's text readers: the number readers on a table of inputs,
// separator skipping, line counting, strings, raw words, addresses and field names, then the
// C-style wrappers and the line-counting cursor. Each table row runs through one shared test body,
// and PrintTo makes gtest name a failing row by its input text. The wrappers share one global
// whitespace hook, so their fixture clears it after every test to keep one test's hook out of the
// next. The cursor test compares each answer with text::whichLine, whose own behaviour an earlier
// test pins down.
struct NumberCase
{
  const char *code;
  bool isReal; // readDouble accepts it
  double real;
  bool isInteger; // readInteger accepts it (tried when readDouble does not)
  int integer;
  std::size_t length; // characters consumed by the reader that accepts it
};

void PrintTo(const NumberCase &c, std::ostream *out)
{
  *out << '"' << c.code << '"';
}

class LexerNumber : public ::testing::TestWithParam<NumberCase>
{
};

TEST_P(LexerNumber, ReadsValueAndExtent)
{
  const NumberCase &c = GetParam();
  std::size_t pos = 0;
  double real = -1;
  ASSERT_EQ(text::readDouble(c.code, pos, real), c.isReal);
  if (c.isReal)
  {
    EXPECT_DOUBLE_EQ(real, c.real);
    EXPECT_EQ(pos, c.length);
    return;
  }
  // A refused real must leave the position at 0, or the integer read would start in the middle of
  // the number.
  EXPECT_EQ(pos, 0u);
  int integer = -1;
  ASSERT_EQ(text::readInteger(c.code, pos, integer), c.isInteger);
  // A refused integer must not move the position either.
  EXPECT_EQ(pos, c.isInteger ? c.length : 0u);
  if (c.isInteger)
  {
    EXPECT_EQ(integer, c.integer);
  }
}

// Some rows traced: "1.5e" and "1.5e+" stop at 3 because an exponent with no digits is not taken.
// "50%" gives 0.5. "-+-3.25" folds its signs to plus. "0c212" is base three, 2*9+1*3+2 = 23.
// "0b102" stops at the 2 with binary 10 = 2. "09" stops after the 0. "4294967297", which is
// 2^32+1, reads as 1. ".5" and "+-1" are refused by both readers.
INSTANTIATE_TEST_SUITE_P(
    Forms, LexerNumber,
    ::testing::Values(
        NumberCase{"2.50", true, 2.5, false, 0, 4}, NumberCase{"7.", true, 7, false, 0, 2},
        NumberCase{"1.5e3x", true, 1500, false, 0, 5}, NumberCase{"1.5e", true, 1.5, false, 0, 3},
        NumberCase{"1.5e+", true, 1.5, false, 0, 3}, NumberCase{"2e-2", true, 0.02, false, 0, 4},
        NumberCase{"50%", true, 0.5, false, 0, 3}, NumberCase{"-+-3.25", true, 3.25, false, 0, 7},
        NumberCase{".5", false, 0, false, 0, 0}, NumberCase{"12", false, 0, true, 12, 2},
        NumberCase{"12abc", false, 0, true, 12, 2}, NumberCase{"-0x10", false, 0, true, -16, 5},
        NumberCase{"0x", false, 0, true, 0, 1}, NumberCase{"017", false, 0, true, 15, 3},
        NumberCase{"09", false, 0, true, 0, 1}, NumberCase{"0b102", false, 0, true, 2, 4},
        NumberCase{"0b", false, 0, true, 0, 1}, NumberCase{"0c212", false, 0, true, 23, 5},
        NumberCase{"0c3", false, 0, true, 0, 1}, NumberCase{"xff", false, 0, true, 255, 3},
        NumberCase{"u7F", false, 0, true, 127, 3}, NumberCase{"xffg", false, 0, false, 0, 0},
        NumberCase{"x", false, 0, false, 0, 0}, NumberCase{"4294967297", false, 0, true, 1, 10},
        NumberCase{"99999999999999999999999", false, 0, true, -1, 23},
        NumberCase{"+-1", false, 0, false, 0, 0}, NumberCase{"abc", false, 0, false, 0, 0}));

// A ' comment runs to the line break, and [* *] comments may follow one another. The second text
// shows that an unclosed block comment consumes the rest of the text rather than failing.
TEST(LexerText, SeparatorsSkipBlanksAndBothComments)
{
  const std::string code = " \t\r\n' line\n[* block\n*]  [* again *]x";
  std::size_t pos = 0;
  text::skipSeparators(code, pos);
  EXPECT_EQ(code[pos], 'x');
  const std::string open = "  [* never closed";
  pos = 0;
  text::skipSeparators(open, pos);
  EXPECT_EQ(pos, open.size());
}

TEST(LexerText, WhichLineCountsBreaksBeforeThePosition)
{
  const std::string code = "a\nb\r\nc\rd";
  const unsigned expected[] = {1, 1, 2, 2, 2, 3, 3, 4};
  for (std::size_t pos = 0; pos < code.size(); ++pos)
    EXPECT_EQ(text::whichLine(code, pos), expected[pos]) << pos;
  EXPECT_EQ(text::whichLine(code, 1000), 4u);
}

TEST(LexerText, StringsKeepUtf8SequencesWhole)
{
  // A lead byte takes its continuation bytes along, even a quote among them.
  const std::string code = "\"\xC3\"\" rest";
  std::size_t pos = 0;
  std::string out;
  ASSERT_EQ(text::readString(code, pos, out), text::kDone);
  EXPECT_EQ(out, "\xC3\"");
  // The closing quote is byte 3 because the quote at byte 2 went with the lead byte, so pos ends
  // at 4.
  EXPECT_EQ(pos, 4u);
  // A lead byte cut off by the end of the text gives kAbsent rather than kError.
  const std::string cut = "\"\xF0";
  pos = 0;
  EXPECT_EQ(text::readString(cut, pos, out), text::kAbsent);
}

TEST(LexerText, RawWordsStopAtStopCharactersAndLineBreaks)
{
  std::string out;
  std::size_t pos = 0;
  // The stop character ends the word and is not taken, and the blank before it stays in the
  // result.
  ASSERT_EQ(text::readRaw("a b ;c", pos, ";", out), text::kDone);
  EXPECT_EQ(out, "a b ");
  pos = 0;
  // With no stop characters, a line break still ends the word.
  ASSERT_EQ(text::readRaw("line\nnext", pos, "", out), text::kDone);
  EXPECT_EQ(out, "line");
  const std::string huge(text::kMaxRaw + 1, 'r');
  pos = 0;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(text::readRaw(huge, pos, "", out), text::kError);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The raw string is too long. (Line 1)\n");
}

struct AddressCase
{
  const char *code;
  const char *address;
};

void PrintTo(const AddressCase &c, std::ostream *out)
{
  *out << '"' << c.code << '"';
}

class LexerAddress : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(LexerAddress, EndsWhereThePathEnds)
{
  std::size_t pos = 0;
  EXPECT_EQ(readAddress(GetParam().code, pos), GetParam().address);
}

// The path ends at the first character that cannot continue it. A blank ends it even before "->",
// so "a -> b" gives "a". An index that cannot be read drops back to its bracket, so "a[+]b" and
// "a[" give "a". An unclosed bracketed scope at the start yields nothing.
INSTANTIATE_TEST_SUITE_P(
    Forms, LexerAddress,
    ::testing::Values(AddressCase{"a.b.c + 1", "a.b.c"},
                      AddressCase{"Ship.weapon[2].name", "Ship.weapon[2].name"},
                      AddressCase{"w[-1][0x2]", "w[-1][0x2]"},
                      AddressCase{"a[b.c[1]]x", "a[b.c[1]]"}, AddressCase{"[].root", "[].root"},
                      AddressCase{"[.]", "[.]"}, AddressCase{"[#scope].f", "[#scope].f"},
                      AddressCase{"[#scope", ""}, AddressCase{"a->b->c", "a->b->c"},
                      AddressCase{"a -> b", "a"}, AddressCase{"@x.#y", "@x.#y"},
                      AddressCase{"_._.up", "_._.up"}, AddressCase{"a.]", "a."},
                      AddressCase{"a. b", "a"}, AddressCase{"a[+]b", "a"}, AddressCase{"a[", "a"},
                      AddressCase{"]", ""}));

TEST(LexerText, DeeplyNestedIndexesEndTheAddress)
{
  // This is 100000 unclosed "[a" indexes; the reader gives back just "a", as it does for a single
  // "a[".
  std::string code = "a";
  for (int i = 0; i < 100000; ++i)
    code += "[a";
  std::size_t pos = 0;
  EXPECT_EQ(readAddress(code, pos), "a");
}

TEST(LexerText, FieldNamesAreBounded)
{
  std::string_view name;
  std::size_t pos = 0;
  const std::string fits(kMaxFieldName, 'n');
  // A name of exactly kMaxFieldName characters, 64 by the report below, is accepted whole.
  ASSERT_EQ(getFieldName(fits, pos, name), text::kDone);
  EXPECT_EQ(name.size(), kMaxFieldName);
  pos = 0;
  ::testing::internal::CaptureStderr();
  // One character more is an error with a report, not a shortened name.
  EXPECT_EQ(getFieldName(fits + "n", pos, name), text::kError);
  // A name cannot start with a digit. This gives kAbsent, and it still reports that a name was
  // expected.
  EXPECT_EQ(getFieldName("9lives", pos, name), text::kAbsent);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "The name is too long. Max is 64. (Line 1)\nA name was expected. (Line 1)\n");
  // Neither failed call moved the position.
  EXPECT_EQ(pos, 0u);
}

// The C-style wrappers move the position only on success and go through the hook first.
class KitTextRead : public ::testing::Test
{
 protected:
  // The hook is a global, so clearing it here keeps one test's hook from running under later
  // tests.
  void TearDown() override { gl_bunny_read_whitespace = nullptr; }
};

TEST_F(KitTextRead, WrappersAdvanceOnlyOnSuccess)
{
  const char *code = "name = 12.5, 0x1F \"str\\n\" rest;stop";
  ssize_t i = 0;
  char out[16];
  ASSERT_TRUE(bunny_read_field(code, &i, out, sizeof(out)));
  EXPECT_STREQ(out, "name");
  // With no hook set, nothing skips the blank before '=', so this read fails.
  EXPECT_FALSE(bunny_read_text(code, &i, "="));
  ASSERT_TRUE(bunny_inline_skip_rerud(code, &i));
  // bunny_check_text only looks ahead, so the next read still finds the '='.
  EXPECT_TRUE(bunny_check_text(code, &i, "="));
  ASSERT_TRUE(bunny_read_char(code, &i, "= "));
  double real = 0;
  ASSERT_TRUE(bunny_read_double(code, &i, &real));
  EXPECT_DOUBLE_EQ(real, 12.5);
  EXPECT_TRUE(bunny_check_char(code, &i, ","));
  ASSERT_TRUE(bunny_read_text(code, &i, ","));
  int integer = 0;
  // The blank before 0x1F makes the integer read fail; after a skip the same read succeeds with
  // 0x1F = 31.
  EXPECT_FALSE(bunny_read_integer(code, &i, &integer));
  ASSERT_TRUE(bunny_skip_rerud(code, &i));
  ASSERT_TRUE(bunny_read_integer(code, &i, &integer));
  EXPECT_EQ(integer, 31);
  ASSERT_TRUE(bunny_skip_rerud(code, &i));
  char tiny[4];
  const ssize_t before = i;
  // "str\n" plus its terminator needs more than 4 bytes, so the read fails and, as checked next,
  // leaves i unchanged.
  EXPECT_FALSE(bunny_read_cstring(code, &i, tiny, sizeof(tiny)));
  EXPECT_EQ(i, before);
  ASSERT_TRUE(bunny_read_cstring(code, &i, out, sizeof(out)));
  // The \n escape in the text becomes a real line break.
  EXPECT_STREQ(out, "str\n");
  ASSERT_TRUE(bunny_inline_skip_rerud(code, &i));
  // The raw string stops before ';' and reads "rest".
  ASSERT_TRUE(bunny_read_rawstring(code, &i, out, sizeof(out), ";"));
  EXPECT_STREQ(out, "rest");
  EXPECT_EQ(bunny_which_line("a\nb", 2), 2);
}

TEST_F(KitTextRead, HookRunsFirstAndCanRefuse)
{
  // The hook skips underscores, then returns false when it stops on '!', which makes the wrapper
  // fail before it reads anything.
  gl_bunny_read_whitespace = [](const char *code, ssize_t *i)
  {
    while (code[*i] == '_')
      ++*i;
    return code[*i] != '!';
  };
  ssize_t i = 0;
  int value = 0;
  ASSERT_TRUE(bunny_read_integer("__42", &i, &value));
  EXPECT_EQ(value, 42);
  i = 0;
  EXPECT_FALSE(bunny_read_text("!x", &i, "!"));
  // bunny_which_line still answers at a position where the hook would refuse.
  EXPECT_EQ(bunny_which_line("!", 0), 1);
}

TEST_F(KitTextRead, ReadValueStoresIntoANode)
{
  SmallConf node;
  // Reading starts at 1, past the blank. "0b11" ends at 5, and its integer is binary 11 = 3.
  ssize_t i = 1;
  ASSERT_TRUE(bunny_read_value(" 0b11 x", &i, &node));
  EXPECT_EQ(i, 5);
  EXPECT_EQ(node.value_text, "0b11");
  EXPECT_EQ(node.integerCache(), 3);
  // From 5 the text is " x", which holds no value.
  EXPECT_FALSE(bunny_read_value(" 0b11 x", &i, &node));
  // A null text is refused.
  EXPECT_FALSE(bunny_read_value(nullptr, &i, &node));
}

// The cursor counts lines several bytes at a time and remembers where the next break is: LF,
// CR and CR LF breaks at every offset of its blocks, a CR LF split across two of them, a
// line longer than a block of the count kept for later cursors, a CR last, asks going back,
// and the count carried over from an earlier cursor of the same text, all agree with the
// plain count.
TEST(CursorLines, AgreeWithThePlainCountEverywhere)
{
  // The pieces are taken in a scrambled order so that CR, LF and CR LF land at varied offsets. At
  // k == 300 a run of 5000 characters makes one long line.
  std::string code;
  const char *const pieces[] = {"ab\n", "c\r\n", "defg\r", "\r\n\n", "hijklmnopq", "\n\r"};
  for (unsigned k = 0; code.size() < 9000; ++k)
    code += pieces[(k * 7 + k / 5) % std::size(pieces)] + std::string(k == 300 ? 5000 : 0, 'x');
  // This CR is the last byte, with no LF that could follow it.
  code += '\r';
  for (const std::size_t step : {1u, 3u, 8u, 13u, 4099u})
  {
    Cursor cursor(code, "lines");
    // The loop runs up to one step past the end of the text, so positions beyond it are checked
    // too.
    for (std::size_t pos = 0; pos <= code.size() + step; pos += step)
      ASSERT_EQ(cursor.lineAt(pos), text::whichLine(code, pos)) << "step " << step << " at " << pos;
  }
  Cursor later(code, "lines", 5000);
  EXPECT_EQ(later.lineAt(8200), text::whichLine(code, 8200));
  // Asking about an earlier position after a later one must still agree with the plain count.
  EXPECT_EQ(later.lineAt(100), text::whichLine(code, 100));
}

} // namespace
} // namespace orb::config
