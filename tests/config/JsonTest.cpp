// The JSON dialect: trees, the values a JSON writer means, expressions and directives where
// a value stands, and the syntax errors with their lines.
#include <cerrno>
#include <climits>
#include <string>

#include "RivodeSupport.hpp"
#include "config/read/FormatReaders.hpp"

namespace orb::config::testing
{
namespace
{

class Json : public RivodeTest
{
 protected:
  // The name test.json is the one that appears in the error reports checked below.
  bool read(std::string_view code) { return readJson(code, "test.json", root); }

  std::string text(std::string_view path)
  {
    const char *out = nullptr;
    SmallConf *node = at(path);
    return node && node->GetString(out) ? out : "<none>";
  }
  int integer(std::string_view path)
  {
    int out = INT_MIN + 7;
    SmallConf *node = at(path);
    EXPECT_TRUE(node && node->GetInt(out)) << path;
    return out;
  }
};

TEST_F(Json, ObjectsArraysAndScalarsBuildTheTree)
{
  // true and false read back as the integers 1 and 0. Empty [] and {} give an array node and a
  // scope node with no children.
  ASSERT_TRUE(read("{\"a\": 1, \"b\": [true, \"x\"], \"c\": {\"d\": [[], {}], \"e\": false}}"));
  EXPECT_EQ(root.kind, SmallConf::kScope);
  EXPECT_EQ(integer("a"), 1);
  EXPECT_EQ(at("b")->kind, SmallConf::kArray);
  EXPECT_EQ(integer("b[0]"), 1);
  EXPECT_EQ(text("b[1]"), "x");
  EXPECT_EQ(at("b[1]")->value_type, SmallConf::kString);
  EXPECT_EQ(integer("c.e"), 0);
  EXPECT_EQ(at("c.d")->elements().size(), 2u);
  EXPECT_EQ(at("c.d[0]")->kind, SmallConf::kArray);
  EXPECT_EQ(at("c.d[1]")->kind, SmallConf::kScope);
}

TEST_F(Json, EmptyObjectOrArrayGivesAnEmptyRoot)
{
  // Whitespace and both comment styles may surround an empty object or array.
  for (const char *code : {"{}", " [ ] ", "// note\n{ /* nothing */ }"})
  {
    SmallConf tree;
    ASSERT_TRUE(readJson(code, "test.json", tree)) << code;
    EXPECT_TRUE(tree.children().empty() && tree.elements().empty() && !tree.has_value) << code;
  }
  // A top-level array makes the root itself an array, so elements are reached with a bare index.
  ASSERT_TRUE(read("[1, 2]"));
  EXPECT_EQ(root.kind, SmallConf::kArray);
  EXPECT_EQ(integer("[1]"), 2);
}

TEST_F(Json, KeyWithoutColonExistsWithoutValue)
{
  // A key with no colon, such as "a", still creates a node, but that node has no value.
  ASSERT_TRUE(read("{\"a\", \"b\": 2}"));
  ASSERT_NE(at("a"), nullptr);
  EXPECT_FALSE(at("a")->has_value);
  EXPECT_EQ(integer("b"), 2);
}

TEST_F(Json, StringsReadWithJsonEscapes)
{
  ASSERT_TRUE(read(R"({"cjk": "\u4e2d", "clef": "\ud834\udd1e", "slash": "a\/b",
                      "mixed": "tab\there\n", "latin": "\u00e9", "key\u0041": 1})"));
  EXPECT_EQ(text("cjk"), "\xE4\xB8\xAD");
  EXPECT_EQ(text("clef"), "\xF0\x9D\x84\x9E");
  EXPECT_EQ(text("slash"), "a/b");
  EXPECT_EQ(text("mixed"), "tab\there\n");
  EXPECT_EQ(text("latin"), "\xC3\xA9");
  EXPECT_EQ(integer("keyA"), 1);
}

TEST_F(Json, NumbersKeepTheirTextAndTheirValue)
{
  // -2147483648 and 2147483647 are exactly the int limits. -0 reads as the integer 0, and 2.50
  // keeps its trailing zero in the text.
  ASSERT_TRUE(read("[12345678901, -2147483648, 2147483647, 4294967296, -0, 1E2, 2.50, -3.7e-1]"));
  double real = 0;
  ASSERT_TRUE(at("[0]")->GetDouble(real));
  EXPECT_EQ(real, 12345678901.0);
  EXPECT_EQ(text("[0]"), "12345678901");
  EXPECT_EQ(integer("[0]"), INT_MAX); // the nearest the tree's int holds, never the low bits
  EXPECT_EQ(at("[1]")->value_type, SmallConf::kInteger);
  EXPECT_EQ(integer("[1]"), INT_MIN);
  EXPECT_EQ(integer("[2]"), INT_MAX);
  ASSERT_TRUE(at("[3]")->GetDouble(real));
  EXPECT_EQ(real, 4294967296.0);
  EXPECT_EQ(integer("[4]"), 0);
  ASSERT_TRUE(at("[5]")->GetDouble(real));
  EXPECT_EQ(real, 100.0);
  EXPECT_EQ(text("[6]"), "2.50");
  ASSERT_TRUE(at("[7]")->GetDouble(real));
  EXPECT_DOUBLE_EQ(real, -0.37);
}

TEST_F(Json, ValuesBeyondJsonAreExpressions)
{
  // Anything outside plain JSON becomes an expression. "null" is kept as a reference whose node
  // has no value, and 010 is read as octal, giving 8.
  ASSERT_TRUE(read("{\"sum\": 1 + 2, \"word\": \"a\" # \"b\", \"ref\": other.path, \"nil\": null,"
                   " \"octal\": 010}"));
  EXPECT_NE(at("sum")->expression(), nullptr);
  EXPECT_NE(at("word")->expression(), nullptr);
  ASSERT_NE(at("ref")->expression(), nullptr);
  EXPECT_EQ(at("ref")->expression()->value.value_text, "other.path");
  ASSERT_NE(at("nil")->expression(), nullptr);
  EXPECT_TRUE(at("nil")->expression()->value.is_reference);
  EXPECT_EQ(at("nil")->expression()->value.value_text, "null");
  EXPECT_FALSE(at("nil")->has_value);
  EXPECT_EQ(integer("octal"), 8);
}

struct ErrorCase
{
  std::string code;
  const char *report; // expected on the error channel; empty: no syntax message
};

void PrintTo(const ErrorCase &c, std::ostream *out)
{
  *out << '"' << c.code.substr(0, 60) << '"';
}

class JsonError : public Json, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(JsonError, FailsWithItsReport)
{
  // stderr is captured only to keep the messages off the console. The checks use errorText
  // instead.
  const ErrorCase &c = GetParam();
  ::testing::internal::CaptureStderr();
  errno = 0;
  const bool ok = read(c.code);
  // errno is copied straight after the read so the capture calls that follow cannot change it.
  const int error = errno;
  ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, kSyntaxError);
  const std::string report = errorText();
  if (*c.report == '\0') // only the reader's own failure line, no syntax message
    EXPECT_TRUE(report.find(" on line ") == std::string::npos &&
                report.ends_with(" config -> (nil).\n"))
        << report;
  else
    EXPECT_NE(report.find(std::string("Syntax error encountered - ") + c.report + ".\n"),
              std::string::npos)
        << report;
}

INSTANTIATE_TEST_SUITE_P(
    Constructs, JsonError,
    ::testing::Values(
        ErrorCase{"{\"a\": 1,\n\"b\": 2\n", "The '}' token was expected to close the scope opened "
                                            "on line 1, on line test.json:3"},
        ErrorCase{"{\"a\":\n [1,\n 2 3]}", "The ']' token was expected to close the array opened "
                                           "on line 2, on line test.json:3"},
        ErrorCase{"{\"a\": 1,\n}", "A c-string key was expected on line test.json:2"},
        ErrorCase{"{a: 1}", "A c-string key was expected on line test.json:1"},
        ErrorCase{"{\"" + std::string(123, 'k') + "\": 1}",
                  "A c-string key was expected on line test.json:1"},
        ErrorCase{"[1,\n]", "A value was expected on line test.json:2"},
        ErrorCase{"{\"a\": }", "A value was expected on line test.json:1"},
        ErrorCase{"[\"\\ud800\"]", "A value was expected on line test.json:1"},
        ErrorCase{"[\"\\u12\"]", "A value was expected on line test.json:1"},
        ErrorCase{"[\"\\q\"]", "A value was expected on line test.json:1"},
        ErrorCase{"[\"\\u4e2d\" # 1]", "A value was expected on line test.json:1"},
        ErrorCase{std::string(300, '['), "The nesting is too deep. Maximum is 256 on line "
                                         "test.json:1"},
        ErrorCase{"1", ""}, ErrorCase{"\"x\"", ""}, ErrorCase{"\xEF\xBB\xBF{}", ""},
        ErrorCase{"", ""}));

TEST_F(Json, TextAfterTheClosingTokenIsNotLookedAt)
{
  // Parsing stops at the brace that closes the root, so the words after it raise no error.
  ASSERT_TRUE(read("{\"a\": 1} trailing ] words"));
  EXPECT_EQ(integer("a"), 1);
}

TEST_F(Json, KeyOf122BytesIsAccepted)
{
  // 122 bytes is accepted while the 123-byte key among the error cases is refused.
  const std::string key(122, 'k');
  ASSERT_TRUE(read("{\"" + key + "\": 5}"));
  EXPECT_EQ(integer(key), 5);
}

} // namespace
} // namespace orb::config::testing
