// The Lua dialect: tables, bracketed keys, lists, Lua strings, comments, values the Rivode
// readers would read wrong, syntax errors, nesting and directives.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "DialectSupport.hpp"
#include "config/configuration.h"

namespace orb::config::testing
{
namespace
{

class LuaTest : public DialectTest
{
 protected:
  bool read(std::string_view code) { return readLua(code, "test.lua", root); }
};

TEST_F(LuaTest, TablesKeysAndLists)
{
  // The key [3] becomes a field named "3". {} gives an empty scope and [] gives an empty array.
  ASSERT_TRUE(read("{x = 1, [3] = \"c\", list = [1, 2], t = {a = {b = 2}}, e = {}, l = []}"))
      << errorText();
  EXPECT_EQ(root.kind, SmallConf::kScope);
  EXPECT_EQ(text("x"), "1");
  EXPECT_EQ(text("3"), "c");
  EXPECT_EQ(text("list[1]"), "2");
  EXPECT_EQ(node("list").kind, SmallConf::kArray);
  EXPECT_EQ(node("t").kind, SmallConf::kScope);
  EXPECT_EQ(text("t.a.b"), "2");
  EXPECT_TRUE(node("e").children().empty());
  EXPECT_TRUE(node("l").elements().empty());
}

TEST_F(LuaTest, ListItemsOfEveryKind)
{
  // A list may hold tables, lists, strings and reals.
  ASSERT_TRUE(read("{ l = [ {n = 1}, [2, 3], \"s\", 4.5 ] }")) << errorText();
  ASSERT_EQ(node("l").elements().size(), 4u);
  EXPECT_EQ(node("l[0]").kind, SmallConf::kScope);
  EXPECT_EQ(text("l[0].n"), "1");
  EXPECT_EQ(text("l[1][1]"), "3");
  EXPECT_EQ(text("l[2]"), "s");
  EXPECT_EQ(text("l[3]"), "4.5");
}

TEST_F(LuaTest, ValuesAndTheirTypes)
{
  ASSERT_TRUE(read("{i = -12, h = 0x1F, r = 2.50, t = true, f = false, n = nil, s = 'it\\'s'}"))
      << errorText();
  EXPECT_EQ(node("i").value_type, SmallConf::kInteger);
  EXPECT_EQ(node("i").integerCache(), -12);
  // Hex keeps its written text, while the integer cache holds its value, 0x1F = 31.
  EXPECT_EQ(text("h"), "0x1F");
  EXPECT_EQ(node("h").integerCache(), 31);
  EXPECT_EQ(node("r").value_type, SmallConf::kReal);
  EXPECT_EQ(text("r"), "2.50");
  // true and false are stored as 1 and 0.
  EXPECT_EQ(text("t"), "1");
  EXPECT_EQ(text("f"), "0");
  // nil is an address, as JSON's null is: a reference to a field of that name.
  ASSERT_NE(node("n").expression(), nullptr);
  EXPECT_EQ(node("n").expression()->value.value_text, "nil");
  EXPECT_TRUE(node("n").expression()->value.is_reference);
  EXPECT_EQ(node("s").value_type, SmallConf::kString);
  EXPECT_EQ(text("s"), "it's");
}

TEST_F(LuaTest, FieldWithoutValueExists)
{
  // A bare name makes a field that has no value.
  ASSERT_TRUE(read("{ a, b = 1 }")) << errorText();
  ASSERT_TRUE(root.Access("a"));
  EXPECT_FALSE(node("a").has_value);
}

// Lua's escapes, which the Rivode string reader would read otherwise: "\012" is decimal 12
// (not octal 10), "\x41B" is "A" then "B", "\u{...}" is UTF-8.
TEST_F(LuaTest, StringsFollowLuaEscapes)
{
  // Beyond the cases above: "\65" is decimal for A, "\z" drops the blanks after it, and a
  // backslash before a line break keeps the break. A single-quoted string may also hold a double
  // quote.
  ASSERT_TRUE(read("{a = \"\\012\\x41B\\u{4e2d}\\65\\z   x\", b = 'q\"q', c = \"l\\\nm\"}"))
      << errorText();
  EXPECT_EQ(text("a"), "\x0c"
                       "AB\xe4\xb8\xad"
                       "Ax");
  EXPECT_EQ(text("b"), "q\"q");
  EXPECT_EQ(text("c"), "l\nm");
}

TEST_F(LuaTest, CommentsAreSeparators)
{
  // The #! first line is skipped. The level of --[==[ must match its close, so the "]]" inside it
  // does not end the comment.
  ASSERT_TRUE(read("#!/usr/bin/lua\n-- head\n{ x = 5 -- five\n, --[[ block\n ]] y = 1 --[==[ "
                   "]] still ]==] , z = 3\n-- last\n}"))
      << errorText();
  // "5 -- five" is 5 and a comment, never 5 minus minus five.
  EXPECT_EQ(node("x").expression(), nullptr);
  EXPECT_EQ(text("x"), "5");
  EXPECT_EQ(text("y"), "1");
  EXPECT_EQ(text("z"), "3");
}

TEST_F(LuaTest, ExpressionsAreKept)
{
  // A field that refers to another through an operator is kept as an expression, not as a plain
  // value.
  ASSERT_TRUE(read("{ a = 2, e = a + 3 -- sum\n}")) << errorText();
  EXPECT_NE(node("e").expression(), nullptr);
}

// 32 bits would keep 0 of 4294967296: the value becomes the real of what was written.
TEST_F(LuaTest, IntegersBeyond32BitsKeepTheirValue)
{
  // 0x100000000 is 2^32 = 4294967296, the same value as big written in decimal.
  ASSERT_TRUE(read("{ big = 4294967296, neg = -3000000000, hex = 0x100000000, small = 7 }"))
      << errorText();
  EXPECT_EQ(text("big"), "4294967296");
  double value = 0;
  ASSERT_TRUE(node("big").GetDouble(value));
  EXPECT_EQ(value, 4294967296.0);
  ASSERT_TRUE(node("neg").GetDouble(value));
  EXPECT_EQ(value, -3000000000.0);
  ASSERT_TRUE(node("hex").GetDouble(value));
  EXPECT_EQ(value, 4294967296.0);
  int integer = 0;
  // Read as an int, a value beyond the int range gives 2147483647.
  ASSERT_TRUE(node("big").GetInt(integer));
  EXPECT_EQ(integer, 2147483647);
  // A value that fits stays an integer.
  EXPECT_EQ(node("small").value_type, SmallConf::kInteger);
}

// Not a table: the read fails without a syntax report of its own.
TEST_F(LuaTest, OnlyATableIsRead)
{
  // A file that returns a table, an empty text and a bare assignment are all refused.
  for (const char *code : {"return { a = 1 }", "", "x = 1"})
  {
    errno = 0;
    EXPECT_FALSE(read(code)) << code;
    EXPECT_EQ(errno, kSyntaxError);
  }
  // None of the reports names a line: "on line" appears nowhere in them.
  EXPECT_EQ(errorText().find("on line"), std::string::npos) << errorText();
}

class LuaError : public LuaTest, public ::testing::WithParamInterface<DialectError>
{
};

TEST_P(LuaError, FailsWithItsReport)
{
  expectRefused(readLua, "test.lua", GetParam());
}

// A ';' between fields is not a separator, so the scope is reported as unclosed. A trailing comma,
// or bare values in a table, make the reader ask for a field name. 'it''s' is two strings, not one
// string holding a quote. "\300" is decimal 300, which is over 255.
INSTANTIATE_TEST_SUITE_P(
    Reports, LuaError,
    ::testing::Values(
        DialectError{"{\n x = 1",
                     "The '}' token was expected to close the scope opened on line 1, on line "
                     "test.lua:2"},
        DialectError{"{ [x] = 1 }",
                     "An integer or a CString was expected after the '[' key token on line "
                     "test.lua:1"},
        DialectError{"{ [1 = 2 }",
                     "The token ']' was expected after opening a integer key on line test.lua:1"},
        DialectError{"{\n 1, 2 }",
                     "A field name or integer between '[]' was expected on line test.lua:2"},
        DialectError{"{ a = 1, }",
                     "A field name or integer between '[]' was expected on line test.lua:1"},
        DialectError{"{ a = 1; b = 2 }",
                     "The '}' token was expected to close the scope opened on line 1, on line "
                     "test.lua:1"},
        DialectError{"{ a = [1,\n 2 }",
                     "The ']' token was expected to close the array opened on line 1, on line "
                     "test.lua:2"},
        DialectError{"{ a = }", "A value was expected on line test.lua:1"},
        DialectError{"{ a = 1 } { b = 2 }", "An end of scope was expected on line test.lua:1"},
        DialectError{"{ a = 'x\n' }", "The string opened on line 1 is not closed, on line "
                                      "test.lua:1"},
        DialectError{"{ a = \"\\q\" }", "Unknown escaped character on line test.lua:1"},
        DialectError{"{ a = '" + std::string(524283, 'x') + "' }",
                     "The litteral string is too long. Max is 524283 on line test.lua:1"},
        DialectError{"{ a = \"\\300\" }", "A decimal escape is above 255 on line test.lua:1"},
        DialectError{"{ a = \"\\u{110000}\" }",
                     "A character code up to 10FFFF was expected in '\\u{' '}' on line "
                     "test.lua:1"},
        DialectError{"{ a = 'it''s' }", "The '}' token was expected to close the scope opened on "
                                        "line 1, on line test.lua:1"},
        DialectError{"{ a = " + std::string(300, '[') + std::string(300, ']') + " }",
                     "The nesting is too deep. Maximum is 256 on line test.lua:1"},
        DialectError{[]
                     {
                       // This builds 300 nested "{a=" tables, over the limit of 256 like the 300
                       // brackets above.
                       std::string s;
                       for (int i = 0; i < 300; ++i)
                         s += "{a=";
                       return s;
                     }(),
                     "The nesting is too deep. Maximum is 256 on line test.lua:1"}));

TEST_F(LuaTest, DirectivesStandWhereFieldsAndItemsDo)
{
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("orb_lua_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "part.lua") << "{ y = 2 }";
  // @insert stands where a field would, with a comment after it. @push stands where a list item
  // would and adds the items of a Rivode file.
  std::ofstream(dir / "main.lua")
      << "{ @insert \"part.lua\" -- fields of part.lua\n, x = 1, l = [0, @push \"items.dab\"] }";
  // This file is read as the two items 7 and 8.
  std::ofstream(dir / "items.dab") << "= 7, 8";
  auto *tree = static_cast<SmallConf *>(
      bunny_load_configuration(BC_LUA, (dir / "main.lua").c_str(), nullptr, ""));
  std::filesystem::remove_all(dir);
  ASSERT_NE(tree, nullptr) << errorText();
  const char *value = nullptr;
  // The fields of part.lua join the root beside x.
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &value, "y") && std::string(value) == "2");
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &value, "x") && std::string(value) == "1");
  // l holds 0, then 7 and 8 from items.dab: three items, with "8" at index 2.
  EXPECT_EQ(bunny_configuration_casesf(tree, "l"), 3);
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &value, "l[2]") && std::string(value) == "8");
  bunny_delete_configuration(tree);
}

} // namespace
} // namespace orb::config::testing
