// The INI dialect: sections and keys named by paths, values up to "," or the line end,
// expressions after "$", and the errors with their lines.
#include <cerrno>
#include <climits>
#include <string>

#include "RivodeSupport.hpp"
#include "config/read/FormatReaders.hpp"

namespace orb::config::testing
{
namespace
{

class Ini : public RivodeTest
{
 protected:
  // Reads into the fixture's root. The name test.ini is the one that appears in the error reports
  // checked below.
  bool read(std::string_view code) { return readIni(code, "test.ini", root); }

  std::string text(std::string_view path)
  {
    const char *out = nullptr;
    SmallConf *node = at(path);
    return node && node->GetString(out) ? out : "<none>";
  }
  int integer(std::string_view path)
  {
    // The initial value is one a test is unlikely to expect, so a failed GetInt cannot pass by
    // chance, and the EXPECT also records the failure.
    int out = INT_MIN + 7;
    SmallConf *node = at(path);
    EXPECT_TRUE(node && node->GetInt(out)) << path;
    return out;
  }
};

TEST_F(Ini, CommentsOnlyGiveAnEmptyRoot)
{
  // Covers a # line comment, a #/ … /# block comment spanning lines, a CRLF blank line, and a last
  // comment with no newline.
  ASSERT_TRUE(read("# a comment\n#/ a block\n over lines /#  \n\r\n# last"));
  EXPECT_EQ(root.kind, SmallConf::kScope);
  EXPECT_TRUE(root.children().empty() && root.elements().empty() && !root.has_value);
}

TEST_F(Ini, KeysHoldTheirValues)
{
  // Values end at the line end or at ",". "list = 1, 2" becomes two elements while "one = 1" has
  // none. Unquoted words stay raw text, "# note" stays part of the text after "hello", yet "5 #
  // note" still reads as the integer 5.
  ASSERT_TRUE(read("top = 1\n"
                   "[s]\n"
                   "list = 1, 2\n"
                   "one = 1\n"
                   "words = hello world\n"
                   "noted = hello # note\n"
                   "five = 5 # note\r\n"
                   "quoted = \"a, b\"\n"
                   "yes = True\n"
                   "no = FALSE\n"
                   "date = 2022-05-25\n"
                   "empty =\n"
                   "next = 3\n"));
  EXPECT_EQ(integer("top"), 1);
  EXPECT_EQ(at("s")->kind, SmallConf::kScope);
  ASSERT_EQ(at("s.list")->elements().size(), 2u);
  EXPECT_EQ(integer("s.list[1]"), 2);
  EXPECT_EQ(at("s.one")->elements().size(), 0u);
  EXPECT_EQ(integer("s.one"), 1);
  EXPECT_EQ(text("s.words"), "hello world");
  EXPECT_EQ(at("s.words")->value_type, SmallConf::kRaw);
  EXPECT_EQ(text("s.noted"), "hello # note");
  EXPECT_EQ(integer("s.five"), 5);
  EXPECT_EQ(text("s.quoted"), "a, b");
  EXPECT_EQ(integer("s.yes"), 1);
  EXPECT_EQ(integer("s.no"), 0);
  EXPECT_EQ(text("s.date"), "2022-05-25");
  EXPECT_FALSE(at("s.empty")->has_value);
  EXPECT_EQ(integer("s.next"), 3);
}

TEST_F(Ini, SectionsAndKeysArePaths)
{
  // "[a.b]" makes a a plain node and b a scope. Reopening [a.b] adds to the same scope, and "[]"
  // returns to the root.
  ASSERT_TRUE(read("[a.b]\nk = 1\n[c]\nd.e = 2\nlist[2] = 3\n[a.b]\nm = 4\n[]\nroot = 5"));
  EXPECT_EQ(at("a")->kind, SmallConf::kPlain);
  EXPECT_EQ(at("a.b")->kind, SmallConf::kScope);
  EXPECT_EQ(integer("a.b.k"), 1);
  EXPECT_EQ(integer("a.b.m"), 4);
  EXPECT_EQ(integer("c.d.e"), 2);
  EXPECT_EQ(integer("c.list[2]"), 3);
  EXPECT_EQ(integer("root"), 5);
}

TEST_F(Ini, DollarStartsAnExpression)
{
  // Without "$", "2 + 3" is kept as raw text and not evaluated.
  ASSERT_TRUE(read("k = $ 2 + 3\nw = 2 + 3"));
  EXPECT_NE(at("k")->expression(), nullptr);
  EXPECT_EQ(at("w")->expression(), nullptr);
  EXPECT_EQ(text("w"), "2 + 3");
}

TEST_F(Ini, IntegersKeepTheValueWritten)
{
  // Integers too wide for an int keep their exact value as a double and their written text. A hex
  // value that fits in 32 bits reads back as that bit pattern in an int.
  ASSERT_TRUE(
      read("big = 12345678901\nneg = -3000000000\ncolour = 0xFF000000\nwide = 0x1FFFFFFFF"));
  double real = 0;
  ASSERT_TRUE(at("big")->GetDouble(real));
  EXPECT_EQ(real, 12345678901.0);
  EXPECT_EQ(text("big"), "12345678901");
  ASSERT_TRUE(at("neg")->GetDouble(real));
  EXPECT_EQ(real, -3000000000.0);
  EXPECT_EQ(integer("colour"), static_cast<int>(0xFF000000u)); // a bit pattern stays one
  ASSERT_TRUE(at("wide")->GetDouble(real));
  EXPECT_EQ(real, 8589934591.0);
}

TEST_F(Ini, EscapesWiderThanAByteAreRefused)
{
  ::testing::internal::CaptureStderr();
  errno = 0;
  EXPECT_FALSE(read("a = 1\nk = \"\\u4e2d\""));
  EXPECT_EQ(errno, kSyntaxError);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unknown escaped character. (Line 2)\n");
  SmallConf tree;
  ASSERT_TRUE(readIni("k = \"\\u41\\x42\\0103\"", "test.ini", tree));
  const char *out = nullptr;
  ASSERT_NE(tree.child("k", false), nullptr);
  ASSERT_TRUE(tree.child("k", false)->GetString(out));
  EXPECT_STREQ(out, "ABC");
}

TEST_F(Ini, LatinOneStringsAreRefusedInsteadOfMisread)
{
  ::testing::internal::CaptureStderr();
  // The byte \xE9 on its own is not a valid UTF-8 sequence, so the string is rejected with an
  // error instead of being stored.
  EXPECT_FALSE(read("k = \"caf\xE9\", x\n"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "The litteral string is not UTF-8 text. (Line 1)\n");
}

struct ErrorCase
{
  std::string code;
  const char *report; // the details on the error channel, the message in parentheses
};

// Lets gtest print a failing parameter. The code is cut to 80 characters because some cases are
// over a megabyte long.
void PrintTo(const ErrorCase &c, std::ostream *out)
{
  *out << '"' << c.code.substr(0, 80) << '"';
}

std::string repeated(const std::string &part, int times)
{
  std::string text;
  for (int i = 0; i < times; ++i)
    text += part;
  return text;
}

// A dotted path of that many parts: each part is one level of the tree it makes.
std::string path(int parts)
{
  // For example, path(3) is "a.a.a".
  return "a" + repeated(".a", parts - 1);
}

class IniError : public Ini, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(IniError, FailsWithItsReport)
{
  const ErrorCase &c = GetParam();
  errno = 0;
  EXPECT_FALSE(read(c.code));
  EXPECT_EQ(errno, kSyntaxError);
  const std::string report = errorText();
  // The report only has to contain the expected text, so it may carry more details around it.
  EXPECT_NE(report.find(c.report), std::string::npos) << report;
}

// Nesting cases: path(60000) is far past the bound, path(257) is one part past it, and x followed
// by 256 indexes is 257 parts. The "-> (nil)" and "-> false" parts tell a failure on a section
// from one on a key.
INSTANTIATE_TEST_SUITE_P(
    Constructs, IniError,
    ::testing::Values(
        ErrorCase{"k = 1\n[a\n", "-> (nil) (The ']' token was expected after scope name on line "
                                 "test.ini:3)"},
        ErrorCase{"[*.py]", "(The ']' token was expected after scope name on line test.ini:1)"},
        ErrorCase{"\n[a[2000000]]", "-> (nil) (Error while getting scope name or scope address "
                                    "on line test.ini:2)"},
        ErrorCase{"k = 1\n; comment\n", "-> false (Error while getting field name on line "
                                        "test.ini:2)"},
        ErrorCase{"list[2000000] = 1", "(Error while getting field name on line test.ini:1)"},
        ErrorCase{"[s]\nkey value\n", "(The '=' token was expected after the field name on line "
                                      "test.ini:2)"},
        ErrorCase{"k = $\n", "A value was expected on line test.ini:1"},
        ErrorCase{"\nk = 0" + repeated(",0", 1048577),
                  "(The field has too many values on line test.ini:2)"},
        ErrorCase{"@unknown x", "Cannot resolve directive on line test.ini:1"},
        ErrorCase{"[" + path(60000) + "]\nk = 1\n",
                  "-> (nil) (The nesting is too deep. Maximum is 256 on line test.ini:1)"},
        ErrorCase{path(60000) + " = 1\n",
                  "-> false (The nesting is too deep. Maximum is 256 on line test.ini:1)"},
        ErrorCase{"k = 1\n[" + path(257) + "]",
                  "(The nesting is too deep. Maximum is 256 on line test.ini:2)"},
        ErrorCase{"[s]\nx" + repeated("[0]", 256) + " = 1",
                  "(The nesting is too deep. Maximum is 256 on line test.ini:2)"}));

// The bound counts names and indexes alike, and a path right at it is read.
TEST_F(Ini, PathsOfTheMostPartsAreRead)
{
  // The section has 254 names plus one index, and the key k inside it makes 256 parts. "[]" then
  // returns to the root for a plain 256-part key.
  ASSERT_TRUE(read("[" + path(254) + "[0]]\nk = 1\n[]\n" + path(256) + " = 2\n")) << errorText();
  EXPECT_EQ(integer(path(254) + "[0].k"), 1);
  EXPECT_EQ(integer(path(256)), 2);
}

} // namespace
} // namespace orb::config::testing
