// Later values replace earlier ones: every form of a value written after every other, in
// one file and across an @include, with each kind of line end, read directly and through
// a dump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>

#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/write/Writer.hpp"
#include "config/configuration.h"

using orb::config::SmallConf;

namespace
{

struct Form
{
  const char *code;
  const char *value; // what w reads as; null: no value
  long cases;        // w's element count
};

// Each form of the value of w; x, s and l are defined before them.
const Form kForms[] = {
    {"w = 5", "5", 0},         {"w = 2.5", "2.5", 0},         {"w = \"str\"", "str", 0},
    {"w = x", "7", 0},         {"w = s", nullptr, 0},         {"w = l", nullptr, 2},
    {"[w = 1 a = 2]", "1", 0}, {"w = [Text hi]", "hi", 0},    {"w = [Text a (x) b]", "a 7 b", 0},
    {"w = 1, 2", nullptr, 2},  {"w = {3, 4, 5}", nullptr, 3}, {"{w 6, 7}", nullptr, 2},
    {"w = {}", nullptr, 0},    {"{w}", nullptr, 0},           {"w = [Data]", nullptr, 0},
    {"w = {= 4 1}", "4", 1},
};

// The skipped first line and a comment end at every kind of line end, or the forms after
// them would be swallowed.
constexpr std::string_view kPrelude[] = {"#!/usr/bin/env orb", "x = 7 ' what addresses read",
                                         "[s a = 1]", "l = 8, 9"};

constexpr std::string_view kEnds[] = {"\n", "\r\n", "\r"};

std::string joined(std::initializer_list<std::string_view> lines, std::string_view end)
{
  std::string text;
  for (std::string_view line : lines)
  {
    text += line;
    text += end;
  }
  return text;
}

std::string prelude(std::string_view end)
{
  std::string text;
  for (std::string_view line : kPrelude)
    text += std::string(line) + std::string(end);
  return text;
}

class Override : public ::testing::Test
{
 protected:
  void SetUp() override
  {
    orb::config::resetProcessState();
    char pattern[] = "/tmp/orb-override-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override
  {
    std::filesystem::remove_all(folder);
    orb::config::resetProcessState();
  }

  void write(const std::string &name, const std::string &text)
  {
    std::ofstream(folder / name, std::ios::binary) << text;
  }

  t_bunny_configuration *load(const std::string &name)
  {
    return bunny_load_configuration(BC_DABSIC, (folder / name).c_str(), nullptr, "");
  }

  std::filesystem::path folder;
};

// w reads as the form says, in the tree and in the tree its dump reads into.
void expectReadsAs(t_bunny_configuration *tree, const Form &form)
{
  ASSERT_NE(tree, nullptr);
  for (int pass = 0; pass < 2; ++pass)
  {
    SCOPED_TRACE(pass == 0 ? "as read" : "after a dump");
    const char *value = nullptr;
    const bool valued = bunny_configuration_getf_string(tree, &value, "w");
    EXPECT_EQ(valued, form.value != nullptr) << (valued ? value : "");
    if (valued && form.value != nullptr)
    {
      EXPECT_STREQ(value, form.value);
    }
    EXPECT_EQ(bunny_configuration_casesf(tree, "w"), form.cases);
    if (pass == 1)
      break;
    std::string dump;
    EXPECT_TRUE(orb::config::writeTree(dump, *static_cast<SmallConf *>(tree)));
    bunny_delete_configuration(tree);
    tree = bunny_read_configuration(BC_DABSIC, dump.c_str(), nullptr);
    ASSERT_NE(tree, nullptr) << dump;
  }
  bunny_delete_configuration(tree);
}

TEST_F(Override, EveryFormReplacesEveryOtherInOneFile)
{
  for (std::string_view end : kEnds)
    for (const Form &earlier : kForms)
      for (const Form &later : kForms)
      {
        const std::string text = prelude(end) + joined({earlier.code, later.code}, end);
        SCOPED_TRACE(text);
        expectReadsAs(bunny_read_configuration(BC_DABSIC, text.c_str(), nullptr), later);
      }
}

TEST_F(Override, EveryFormReplacesEveryOtherAcrossAnInclude)
{
  for (std::string_view end : kEnds)
    for (const Form &earlier : kForms)
    {
      const std::string base = "base" + std::to_string(&earlier - kForms) +
                               std::to_string(end.size()) + std::to_string(end[0]) + ".dab";
      write(base, prelude(end) + joined({earlier.code}, end));
      const std::string include = "@include \"" + (folder / base).string() + "\"";
      for (const Form &later : kForms)
      {
        const std::string mod = joined({"#!/usr/bin/env orb", include, later.code}, end);
        SCOPED_TRACE(prelude(end) + earlier.code + " then " + mod);
        expectReadsAs(bunny_read_configuration(BC_DABSIC, mod.c_str(), nullptr), later);
      }
    }
}

// A mod that empties a list of its base: the elements are gone, with their names.
TEST_F(Override, AnEmptyListInAModEmptiesTheBaseList)
{
  write("base.dab", "[Ship\n  weapons = {[light a = 1], [heavy a = 2]}\n  mass = 3\n]\n");
  write("mod.dab", "@include \"" + (folder / "base.dab").string() + "\"\n[Ship weapons = {}]\n");
  t_bunny_configuration *tree = load("mod.dab");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(bunny_configuration_casesf(tree, "Ship.weapons"), 0);
  EXPECT_EQ(
      bunny_configuration_get_child(
          bunny_configuration_get_child(bunny_configuration_get_child(tree, "Ship"), "weapons"),
          "light"),
      nullptr);
  int mass = 0;
  EXPECT_TRUE(bunny_configuration_getf_int(tree, &mass, "Ship.mass"));
  EXPECT_EQ(mass, 3);
  bunny_delete_configuration(tree);
}

} // namespace
