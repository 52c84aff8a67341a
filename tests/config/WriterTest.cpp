// Writers: strings and values, and dumps of whole trees that read back the same.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/write/Writer.hpp"
#include "config/configuration.h"

using orb::config::SmallConf;
using orb::config::writeString;
using orb::config::writeTree;
using orb::config::writeValue;

namespace
{

// Each test starts and ends with resetProcessState, so process state left by one test cannot reach
// the next.
class Writer : public ::testing::Test
{
 protected:
  void SetUp() override { orb::config::resetProcessState(); }
  void TearDown() override { orb::config::resetProcessState(); }
};

TEST_F(Writer, StringsEscapeWhatTheReaderWouldChange)
{
  // Each row gives the bytes, the flag passed to writeString and the exact text expected. With the
  // flag false, control bytes and bytes from 0x7F up become uppercase \xHH escapes. After "\x01",
  // the 'z' stays plain because it is not a hex digit, but "a1" is written as "\x61\x31" so the
  // reader cannot take them into the \x01 escape. With the flag true, UTF-8 bytes pass unchanged
  // while a newline and a quote are still escaped.
  const struct
  {
    std::string text;
    bool escape;
    const char *written;
  } rows[] = {
      {"plain", false, R"("plain")"},
      {"a\"b\\c'd", false, R"("a\"b\\c'd")"},
      {"\a\b\t\n\v\f\r", false, R"("\a\b\t\n\v\f\r")"},
      {std::string("\x01z", 2), false, R"("\x01z")"},
      {std::string("\x01"
                   "a1",
                   3),
       false, R"("\x01\x61\x31")"},
      {std::string("\0", 1), false, R"("\x00")"},
      {"\x7f\xc3\xa9", false, R"("\x7F\xC3\xA9")"},
      {"\xc3\xa9", true, "\"\xc3\xa9\""},
      {"\n\"", true, R"("\n\"")"},
  };
  for (const auto &row : rows)
  {
    std::string out;
    writeString(out, row.text, row.escape);
    EXPECT_EQ(out, row.written);
  }
}

// The writer keeps the number's own spelling (hex, binary, percent, trailing zero, exponent) when
// reading that spelling back gives the same value. A boolean comes out as "1".
TEST_F(Writer, ValuesKeepTheirSpellingWhenItReadsBackTheSame)
{
  const struct
  {
    const char *code;
    const char *written;
  } rows[] = {
      {"x = 0x1F", "0x1F"}, {"x = 50%", "50%"},     {"x = 2.50", "2.50"}, {"x = 1.5e3", "1.5e3"},
      {"x = true", "1"},    {"x = \"s\"", "\"s\""}, {"x = -7", "-7"},     {"x = 0b101", "0b101"},
  };
  for (const auto &row : rows)
  {
    SCOPED_TRACE(row.code);
    // Parses the line in the BC_DABSIC dialect. A null result means the text was refused, so the
    // row stops there before the tree is used.
    auto *tree = static_cast<SmallConf *>(bunny_read_configuration(BC_DABSIC, row.code, nullptr));
    ASSERT_NE(tree, nullptr);
    std::string out;
    ASSERT_TRUE(writeValue(out, *tree->children().find("x"), false, false, false));
    EXPECT_EQ(out, row.written);
    bunny_delete_configuration(tree);
  }
}

// A computed real reads back with the same value, type and text ("20/3." reads 6.66667 and
// holds 6.666666666666667; "0.5+0.5" reads 1 and is a real).
TEST_F(Writer, RealsReadBackExactly)
{
  // The values cover fractions with no exact binary form, the extremes of range, the smallest
  // subnormal 5e-324, negative zero and whole numbers, which must still read back as reals and not
  // integers.
  const double reals[] = {0.1,           1.0 / 3, 1e300, -2.5e-300, 5e-324,
                          123456789.125, 3.0,     -0.0,  20 / 3.,   1e6};
  for (double real : reals)
  {
    SmallConf node;
    node.SetDouble(real);
    std::string out;
    ASSERT_TRUE(writeValue(out, node, false, false, false));
    std::string code = "x = " + out;
    auto *tree =
        static_cast<SmallConf *>(bunny_read_configuration(BC_DABSIC, code.c_str(), nullptr));
    ASSERT_NE(tree, nullptr) << code;
    SmallConf *x = tree->children().find("x");
    double read = 0;
    ASSERT_TRUE(x->GetDouble(read));
    // The bits are compared rather than using ==, so -0.0 written as 0 would fail here even though
    // -0.0 == 0.0.
    EXPECT_EQ(std::memcmp(&read, &real, sizeof(real)), 0) << code;
    EXPECT_EQ(x->value_type, SmallConf::kReal) << code;
    const char *before = nullptr, *after = nullptr;
    // The node's own text before writing must equal the text of the node read back, as well as its
    // value and type.
    ASSERT_TRUE(node.GetString(before) && x->GetString(after));
    EXPECT_STREQ(after, before) << code;
    bunny_delete_configuration(tree);
  }
  // A NaN has no spelling the reader accepts, so writeValue returns false and leaves the output
  // empty.
  SmallConf nan;
  nan.SetDouble(std::numeric_limits<double>::quiet_NaN());
  std::string out;
  EXPECT_FALSE(writeValue(out, nan, false, false, false));
  EXPECT_EQ(out, "");
}

// Same named children, elements, value types and values at every path.
void expectSameTree(SmallConf &a, SmallConf &b, const std::string &path)
{
  // Recursive comparison: paths grow as ".name" and "[i]", so a failure traces to the exact node.
  // Names starting with '.' are skipped on both sides.
  SCOPED_TRACE(path);
  const char *ta = nullptr, *tb = nullptr;
  bool va = a.GetString(ta), vb = b.GetString(tb);
  ASSERT_EQ(va, vb);
  if (va)
  {
    EXPECT_EQ(a.resolved()->value_type, b.resolved()->value_type);
    // Only whether value_text is empty is compared here. The text itself is compared just below,
    // and only for string and raw values.
    EXPECT_EQ(a.resolved()->value_text.size() == 0, b.resolved()->value_text.size() == 0);
    double da = 0, db = 0;
    ASSERT_EQ(a.GetDouble(da), b.GetDouble(db));
    if (a.resolved()->value_type == SmallConf::kString ||
        a.resolved()->value_type == SmallConf::kRaw)
      EXPECT_EQ(std::string(a.resolved()->value_text), std::string(b.resolved()->value_text));
    else
      EXPECT_TRUE(da == db || (std::isnan(da) && std::isnan(db)));
  }
  std::size_t named = 0;
  for (SmallConf *child : a.children())
  {
    if (child->name[0] == '.')
      continue;
    ++named;
    SmallConf *other = b.children().find(child->name);
    ASSERT_NE(other, nullptr) << child->name;
    expectSameTree(*child, *other, path + "." + child->name);
  }
  // Counting b's named children separately catches names present in b but not in a, which the
  // lookup loop above cannot see.
  std::size_t other_named = 0;
  for (SmallConf *child : b.children())
    other_named += child->name[0] != '.';
  EXPECT_EQ(named, other_named);
  ASSERT_EQ(a.elements().size(), b.elements().size());
  for (std::size_t i = 0; i < a.elements().size(); ++i)
    expectSameTree(*a.elements()[i], *b.elements()[i], path + "[" + std::to_string(i) + "]");
}

// Writes the whole tree, reads the dump back in the same dialect, then compares both trees node by
// node. The dump goes into the failure message when it is refused.
void expectDumpReadsBack(SmallConf &tree)
{
  std::string dump;
  ASSERT_TRUE(writeTree(dump, tree));
  auto *again =
      static_cast<SmallConf *>(bunny_read_configuration(BC_DABSIC, dump.c_str(), nullptr));
  ASSERT_NE(again, nullptr) << dump;
  expectSameTree(tree, *again, "");
  bunny_delete_configuration(again);
}

TEST_F(Writer, DumpOfEveryShapeReadsBack)
{
  // The source gives the root its own value and mixes a real with a trailing zero, escapes, empty
  // scopes, lists, nested arrays, objects inside an array, a reference and a quoted "]" inside a
  // bracket form. The dump must spell each of these so they read back the same.
  const char *code = R"(
= "root value"
plain = 5
real = 2.50
text = "tab\tquote\"back\\slash\x01\xc3\xa9"
empty_scope = {}
[empty]
list = 1, -2, 3.5, "four"
one = {7}
[scope = 9
  inner = -1
  {array = 4 1, -2}
  nested = {1, {2, 3}, {}}
  {objects [a = 1], [named b = 2], [ = 3 c = 4]}
]
ref = scope.inner
n = 1
e = 2
seq = [Sequence move [1] "]" ]
)";
  auto *tree = static_cast<SmallConf *>(bunny_read_configuration(BC_DABSIC, code, nullptr));
  ASSERT_NE(tree, nullptr);
  expectDumpReadsBack(*tree);
  bunny_delete_configuration(tree);
}

TEST_F(Writer, DumpOfEveryDataFileReadsBack)
{
  std::size_t files = 0;
  // Walks "res" under the working directory. The count checked at the end keeps the test from
  // passing when no .dab file is found.
  for (const auto &entry : std::filesystem::recursive_directory_iterator("res"))
  {
    if (entry.path().extension() != ".dab")
      continue;
    SCOPED_TRACE(entry.path().string());
    ++files;
    auto *tree = static_cast<SmallConf *>(
        bunny_load_configuration(BC_DABSIC, entry.path().c_str(), nullptr, ""));
    ASSERT_NE(tree, nullptr);
    expectDumpReadsBack(*tree);
    bunny_delete_configuration(tree);
  }
  EXPECT_GT(files, 0u);
}

TEST_F(Writer, NamesWithoutASpellingAreLeftOutAndReported)
{
  // A space, a leading digit and a 65-character name each leave their child unwritten. The
  // '.'-prefixed child is also absent from the dump. writeTree returns false yet still writes the
  // good child.
  SmallConf root;
  root.child("good", true)->SetInt(1);
  root.child("bad name", true)->SetInt(2);
  root.child("9lives", true)->SetInt(3);
  root.child(std::string(65, 'a'), true)->SetInt(4);
  root.child(".annotation", true)->SetInt(5);
  std::string dump;
  EXPECT_FALSE(writeTree(dump, root));
  EXPECT_EQ(dump, "good = 1\n");
}

// The C-style call gives the same text in memory the caller frees, and tells whether all of
// the tree was written.
TEST_F(Writer, PublicCallWritesTheSameText)
{
  SmallConf root;
  root.child("good", true)->SetInt(1);
  bool complete = false;
  // The second argument receives whether the whole tree was written. The returned buffer is
  // released with std::free.
  char *text = bunny_configuration_write(&root, &complete);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "good = 1\n");
  EXPECT_TRUE(complete);
  std::free(text);

  root.child("bad name", true)->SetInt(2);
  text = bunny_configuration_write(&root, &complete);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "good = 1\n");
  EXPECT_FALSE(complete);
  std::free(text);

  // errno is cleared first, so the EINVAL checked next can only come from the null tree passed
  // here.
  errno = 0;
  EXPECT_EQ(bunny_configuration_write(nullptr, &complete), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

} // namespace
