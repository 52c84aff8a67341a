// INI, JSON and CSV files through the loader, with directives that pull files of other
// formats into them.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "ScratchDir.hpp"

using orb::config::SmallConf;
namespace fs = std::filesystem;

namespace
{

class FormatLoad : public orb::config::testing::ScratchDir
{
 protected:
  static std::string text(t_bunny_configuration *tree, const char *path)
  {
    const char *out = nullptr;
    return bunny_configuration_getf_string(tree, &out, "%s", path) ? out : "<none>";
  }
};

TEST_F(FormatLoad, JsonInsertsAnIniFileWhereAFieldStands)
{
  write("part.ini", "x = 1\n[s]\ny = two\n");
  const std::string file = write(
      "main.json", "{\"a\": {@insert \"part.ini\", \"b\": 2}, \"list\": [1, @push \"part.csv\"]}");
  write("part.csv", "7;8\n9\n");
  t_bunny_configuration *tree =
      bunny_load_configuration(bunny_which_format(file.c_str()), file.c_str(), nullptr, "");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(text(tree, "a.x"), "1");
  EXPECT_EQ(text(tree, "a.s.y"), "two");
  EXPECT_EQ(text(tree, "a.b"), "2");
  EXPECT_EQ(bunny_configuration_casesf(tree, "list"), 3); // 1, then the two rows pushed
  EXPECT_EQ(text(tree, "list[1][1]"), "8");
  EXPECT_EQ(text(tree, "list[2][0]"), "9");
  bunny_delete_configuration(tree);
}

TEST_F(FormatLoad, IniAndCsvLoadJsonThroughDirectives)
{
  write("cell.json", "{\"hp\": 40}");
  write("more.json", "{\"extra\": true}");
  const std::string ini =
      write("main.ini", "[s]\n@include \"more.json\"\nk = @insert \"cell.json\"\n");
  t_bunny_configuration *tree = bunny_load_configuration(BC_INI, ini.c_str(), nullptr, "");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(text(tree, "extra"), "1"); // "@include" loads at the root
  EXPECT_EQ(text(tree, "s.k.hp"), "40");
  bunny_delete_configuration(tree);

  const std::string csv = write("main.csv", "a;@insert \"cell.json\"\n");
  tree = bunny_load_configuration(BC_CSV, csv.c_str(), nullptr, "");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(text(tree, "[0][1].hp"), "40");
  bunny_delete_configuration(tree);
}

TEST_F(FormatLoad, IniSectionReplacedByAnIncludedFileIsFoundAgain)
{
  write("list.dab", "list = 1, 2\n");
  const std::string ini = write("main.ini", "[list[0]]\n@include \"list.dab\"\nk = 3\n");
  t_bunny_configuration *tree = bunny_load_configuration(BC_INI, ini.c_str(), nullptr, "");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(text(tree, "list[0].k"), "3");
  EXPECT_EQ(text(tree, "list[1]"), "2");
  bunny_delete_configuration(tree);
}

// A directive deep in a list loads a file at the root that replaces the root's elements,
// among them the lists being read: they are taken out of the tree but stay valid until the
// whole read is over, and the reading goes on into them.
TEST_F(FormatLoad, ListsReplacedByAnIncludedFileStayValidUntilTheReadEnds)
{
  write("reset.dab", "= 3, 4\n");
  for (const auto &[name, content] :
       {std::pair{"main.lisp", "(1 (2 (@include \"reset.dab\" 5) 6) 7)"},
        std::pair{"main.json", "[[1, [2, @include \"reset.dab\", 5]], 6]"},
        std::pair{"main.dab", "= {1, {2, {@include \"reset.dab\", 5}}}"}})
  {
    const std::string file = write(name, content);
    t_bunny_configuration *tree =
        bunny_load_configuration(bunny_which_format(name), file.c_str(), nullptr, "");
    ASSERT_NE(tree, nullptr) << name;
    EXPECT_EQ(text(tree, "[0]"), "3") << name;
    EXPECT_EQ(text(tree, "[1]"), "4") << name;
    bunny_delete_configuration(tree);
  }
}

TEST_F(FormatLoad, ASyntaxErrorFailsTheLoadAndDeletesTheTreeItMade)
{
  for (const auto &[name, content] :
       {std::pair{"bad.json", "{\"a\": [1, 2}"}, std::pair{"bad.ini", "[a\n"},
        std::pair{"bad.csv", "\"a\"b\n"}})
  {
    const std::string file = write(name, content);
    errno = 0;
    EXPECT_EQ(bunny_load_configuration(bunny_which_format(name), file.c_str(), nullptr, ""),
              nullptr)
        << name;
    EXPECT_EQ(errno, 10001) << name;
  }
}

// Files saved with the old line ending: a comment ends at a lone CR as at a LF, and what
// follows it on the next line is read.
TEST_F(FormatLoad, ALoneCarriageReturnEndsAComment)
{
  struct Case
  {
    int format;
    const char *code;
    const char *k = "k"; // paths of the values 1 and 2
    const char *j = "j";
  };
  for (const Case &c :
       {Case{BC_INI, "# c\rk = 1\rj = 2\r"}, Case{BC_INI, "k = 1 # c\rj = 2"},
        Case{BC_JSON, "{\"k\": 1, // c\r\"j\": 2}"}, Case{BC_DABSIC, "' c\rk = 1\rj = 2"},
        Case{BC_LUA, "{ -- c\rk = 1, j = 2 }"},
        Case{BC_LISP, "; c\r(k 1) (j 2)", "[0][1]", "[1][1]"}})
  {
    SCOPED_TRACE(c.code);
    t_bunny_configuration *tree = bunny_read_configuration(c.format, c.code, nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(text(tree, c.k), "1");
    EXPECT_EQ(text(tree, c.j), "2");
    bunny_delete_configuration(tree);
  }
}

} // namespace
