// Every reader records, for each node it writes, the file and the line it was written on.
#include <gtest/gtest.h>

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

// Keeps every tree a test creates, so TearDown deletes them even when an assertion ends the test
// early.
class Origin : public orb::config::testing::ScratchDir
{
 protected:
  void TearDown() override
  {
    for (t_bunny_configuration *tree : trees)
      bunny_delete_configuration(tree);
    ScratchDir::TearDown();
  }
  t_bunny_configuration *load(const std::string &file)
  {
    // Only the file name is given for the format, so each case's extension decides which reader
    // runs.
    t_bunny_configuration *tree =
        bunny_load_configuration(bunny_which_format(file.c_str()), file.c_str(), nullptr, "");
    trees.push_back(tree);
    return tree;
  }
  // "FILE:LINE" of the node at the path, "<none>" when it is missing or has no origin.
  static std::string where(t_bunny_configuration *tree, const char *path)
  {
    t_bunny_configuration *node = bunny_configuration_go_get_node(tree, path);
    const char *file = nullptr;
    unsigned line = 0;
    if (node == nullptr || !bunny_configuration_get_origin(node, &file, &line))
      return "<none>";
    return std::string(file) + ":" + std::to_string(line);
  }
  std::vector<t_bunny_configuration *> trees;
};

TEST_F(Origin, EveryFormatRecordsTheLineOfEachValue)
{
  struct Case
  {
    const char *file;
    const char *text;
    const char *path;
    unsigned line;
  };
  const Case cases[] = {
      {"a.dab", "[Ship\n  a = 1\n\n  b = \"x\"\n]\n", "Ship.b", 4},
      {"a.dab", "[Ship\n  a = 1\n]\n", "Ship", 1},
      {"b.dab", "list = [Data\n  1,\n  2\n]\n", "list[1]", 3},
      {"c.dab", "text = [Text\nfirst line\nsecond @(1) tail]\n", "text[2]", 3},
      {"d.dab", "table = [CSV\n  1; two\n  3;4\n]\n", "table[1][0]", 3},
      {"g.dab", "a = [CSV 1]\n\nb = [CSV\n 2;3\n]\n' after\nc = 4\n", "b[0][1]", 4},
      {"h.dab", "a = [CSV 1]\n\nb = [CSV\n 2;3\n]\n' after\nc = 4\n", "c", 7},
      {"e.dab", "\n<a n = 5>\n  <b>x</b>\n</a>\n", "a[0]", 3},
      {"f.dab", "\n<a n = 5>\n  <b>x</b>\n</a>\n", "a.n", 2},
      {"a.ini", "x = 1\n[s]\n\ny = two, three\n", "s.y", 4},
      {"a.json", "{\n \"a\": 1,\n \"b\": [\n 2,\n 3]\n}", "b[1]", 5},
      {"a.lua", "{\n x = 1,\n t = {\n  a = 2 } }", "t.a", 4},
      {"a.lisp", "(a 1)\n(b\n 2)", "[1][1]", 3},
      {"a.csv", "1;2\n3;4\n", "[1][1]", 2},
      {"a.xml", "<r>\n <a n=\"5\"/>\n <b>x</b>\n</r>", "[0][0].n", 2},
  };
  for (const Case &c : cases)
  {
    const std::string file = write(c.file, c.text);
    t_bunny_configuration *tree = load(file);
    ASSERT_NE(tree, nullptr) << c.file;
    // The recorded file must equal the path exactly as it was written and loaded.
    EXPECT_EQ(where(tree, c.path), file + ":" + std::to_string(c.line)) << c.file << " " << c.path;
  }
}

TEST_F(Origin, LaterValueRecordsTheLaterPlace)
{
  const std::string file = write("o.dab", "[Ship\n  a = 1\n  b = 2\n]\n[Ship\n  a = 3\n]\n");
  t_bunny_configuration *tree = load(file);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(where(tree, "Ship.a"), file + ":6");
  EXPECT_EQ(where(tree, "Ship.b"), file + ":3");
}

TEST_F(Origin, IncludedValuesNameTheirOwnFile)
{
  const std::string part = write("part.dab", "\n\nx = 7\n");
  const std::string main = write("main.dab", "[s\n  a = 1\n  @include \"" + part + "\"\n]\n");
  t_bunny_configuration *tree = load(main);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(where(tree, "s.a"), main + ":2");
  EXPECT_EQ(where(tree, "x"), part + ":3"); // an included file's fields join the file's root
}

TEST_F(Origin, NodesNotReadFromAFileHaveNone)
{
  // Text read from memory names no file, and a value set by a call has no line, so neither one
  // records an origin.
  t_bunny_configuration *tree = bunny_read_configuration(BC_DABSIC, "a = 1\n", nullptr);
  trees.push_back(tree);
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(where(tree, "a"), "<none>");
  ASSERT_TRUE(bunny_configuration_setf_int(tree, 2, "b"));
  EXPECT_EQ(where(tree, "b"), "<none>");
}

} // namespace
