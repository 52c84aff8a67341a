// The Lisp dialect: lists, atoms (values when one stands alone, raw words otherwise),
// comments, the end at a top-level ")", syntax errors, nesting and directives.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "DialectSupport.hpp"
#include "config/configuration.h"

namespace orb::config::testing
{
namespace
{

// Tests the Lisp reader through the DialectTest fixture: read parses a text named test.lisp into
// root, and the node, text and errorText helpers look up results and reports. Top-level lists
// become array elements of a scope root. An atom becomes a raw word unless it reads as a value
// followed by a delimiter. Error rows pair a text with its full report for expectRefused, and the
// last test loads real files through the C API to exercise @insert.
class LispTest : public DialectTest
{
 protected:
  bool read(std::string_view code) { return readLisp(code, "test.lisp", root); }
};

TEST_F(LispTest, ListsOfAtoms)
{
  // Two top-level lists give two elements. "(a 1)" is element 0, and its words are raw values.
  ASSERT_TRUE(read("(a 1) (b 2)")) << errorText();
  EXPECT_EQ(root.kind, SmallConf::kScope);
  ASSERT_EQ(root.elements().size(), 2u);
  EXPECT_EQ(node("[0]").kind, SmallConf::kArray);
  EXPECT_EQ(node("[0][0]").value_type, SmallConf::kRaw);
  EXPECT_EQ(text("[0][0]"), "a");
  EXPECT_EQ(text("[1][1]"), "2");
}

struct AtomCase
{
  const char *code;
  int type;
  const char *text;
};

class LispAtom : public LispTest, public ::testing::WithParamInterface<AtomCase>
{
};

// A value counts only when a delimiter follows it; otherwise the whole atom is a word.
TEST_P(LispAtom, ReadsAsWrittenOrAsAWord)
{
  const AtomCase &c = GetParam();
  ASSERT_TRUE(read(c.code)) << errorText();
  ASSERT_FALSE(root.elements().empty());
  SmallConf &atom = *root.elements()[0];
  EXPECT_EQ(atom.value_type, c.type);
  EXPECT_EQ(atom.value_text, c.text);
}

// A quoted string is whole even with "c" right after it. "true" reads as integer 1. "4294967296"
// becomes a real and keeps its text. A leading quote is an atom on its own, so "'(a)" starts with
// "'".
INSTANTIATE_TEST_SUITE_P(Forms, LispAtom,
                         ::testing::Values(AtomCase{"5F68FEEE", SmallConf::kRaw, "5F68FEEE"},
                                           AtomCase{"-0.8)", SmallConf::kReal, "-0.8"},
                                           AtomCase{"42;c", SmallConf::kInteger, "42"},
                                           AtomCase{"1/2", SmallConf::kRaw, "1/2"},
                                           AtomCase{".5", SmallConf::kRaw, ".5"},
                                           AtomCase{"F.Cu", SmallConf::kRaw, "F.Cu"},
                                           AtomCase{"REF**", SmallConf::kRaw, "REF**"},
                                           AtomCase{"\"a b\"c", SmallConf::kString, "a b"},
                                           AtomCase{"true", SmallConf::kInteger, "1"},
                                           AtomCase{"4294967296", SmallConf::kReal, "4294967296"},
                                           AtomCase{"'(a)", SmallConf::kRaw, "'"},
                                           AtomCase{".", SmallConf::kRaw, "."}));

TEST_F(LispTest, CommentsAndTheEndOfTheRead)
{
  // ';' comments run to the end of the line. A ")" at top level ends the read, so the unbalanced
  // "(never read" after it is no error. An empty text also reads successfully.
  ASSERT_TRUE(read("; head\n(a ; note\n b)\n) (never read")) << errorText();
  ASSERT_EQ(root.elements().size(), 1u);
  EXPECT_EQ(node("[0]").elements().size(), 2u);
  EXPECT_EQ(text("[0][1]"), "b");
  ASSERT_TRUE(read("")) << errorText();
}

TEST_F(LispTest, DottedPairsKeepTheirPoint)
{
  // In a dotted pair the '.' stays an atom of its own, between the two sides.
  ASSERT_TRUE(read("((indent-tabs-mode . nil))")) << errorText();
  EXPECT_EQ(text("[0][0][0]"), "indent-tabs-mode");
  EXPECT_EQ(text("[0][0][1]"), ".");
  EXPECT_EQ(text("[0][0][2]"), "nil");
}

class LispError : public LispTest, public ::testing::WithParamInterface<DialectError>
{
};

TEST_P(LispError, FailsWithItsReport)
{
  expectRefused(readLisp, "test.lisp", GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Reports, LispError,
    ::testing::Values(DialectError{"(a\n (b)",
                                   "The ')' token was expected to close the list opened on line "
                                   "1, on line test.lisp:2"},
                      DialectError{"(a)\n(b\n\n", "The ')' token was expected to close the list "
                                                  "opened on line 2, on line test.lisp:4"},
                      DialectError{"(a\n \"never closed)",
                                   "A value, list or directive was expected on line test.lisp:2"},
                      DialectError{"(a " + std::string(524287, 'x') + ")",
                                   "The raw string is too long on line test.lisp:1"},
                      DialectError{std::string(300, '('),
                                   "The nesting is too deep. Maximum is 256 on line test.lisp:1"}));

TEST_F(LispTest, MalformedStringFailsTheRead)
{
  ::testing::internal::CaptureStderr();
  // errno is cleared first so that the check sees the value this read set.
  errno = 0;
  EXPECT_FALSE(read("(a \"\\q\")"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Unknown escaped character. (Line 1)\n");
  EXPECT_EQ(errno, kSyntaxError);
}

TEST_F(LispTest, DirectivesAddToTheList)
{
  // The process id keeps concurrent runs from sharing one directory.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("orb_lisp_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "part.lisp") << "(y 2)";
  // @insert sits inside the list l and names a file next to main.lisp.
  std::ofstream(dir / "main.lisp") << "(x 1) (l @insert \"part.lisp\")";
  auto *tree = static_cast<SmallConf *>(
      bunny_load_configuration(BC_LISP, (dir / "main.lisp").c_str(), nullptr, ""));
  // The directory is removed before the assertions, so a failing assertion does not leave it
  // behind.
  std::filesystem::remove_all(dir);
  ASSERT_NE(tree, nullptr) << errorText();
  const char *value = nullptr;
  // Root element 1 is l followed by the inserted list, two items in all. The inserted (y 2) puts
  // "2" at [1][1][1].
  EXPECT_EQ(bunny_configuration_casesf(tree, "[1]"), 2);
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &value, "[1][1][1]") &&
              std::string(value) == "2");
  bunny_delete_configuration(tree);
}

} // namespace
} // namespace orb::config::testing
