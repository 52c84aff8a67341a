// Real-world files written by other people (tests/corpus, one folder per set with its
// licence) read by the JSON, INI and CSV readers: which load, and for each kind of file the
// dialect refuses, the rule that refuses it. Every file is read under the sanitizers too,
// which is how a crash or a leak on any of them shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "config/Expression.hpp"
#include "config/SmallConf.hpp"
#include "config/configuration.h"

namespace orb::config::testing
{
namespace
{

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(ORB_SOURCE_DIR) / "tests/corpus";

std::string hex(std::string_view bytes)
{
  std::string out;
  char pair[3];
  for (unsigned char c : bytes)
  {
    std::snprintf(pair, sizeof(pair), "%02x", c);
    out += pair;
  }
  return out;
}

// The tree in the form tests/config/json_expected.py gives the values a JSON user expects.
std::string render(SmallConf &node)
{
  std::string out;
  if (node.kind == SmallConf::kScope)
  {
    out += '{';
    for (SmallConf *child : node.children)
      out += (out.size() > 1 ? "," : "") + hex(child->name) + ":" + render(*child);
    return out + '}';
  }
  if (node.kind == SmallConf::kArray)
  {
    out += '[';
    for (SmallConf *element : node.elements)
      out += (out.size() > 1 ? "," : "") + render(*element);
    return out + ']';
  }
  if (node.expression && node.expression->family == kLeaf && node.expression->value.is_reference)
    return node.expression->value.value_text == "null" ? "null" : "address";
  if (node.has_value && node.value_type == SmallConf::kString)
    return "s:" + hex(node.value_text);
  double real = 0;
  if (node.has_value && node.GetDouble(real))
  {
    char number[64];
    std::snprintf(number, sizeof(number), "n:%.17g", real);
    return number;
  }
  return "?";
}

std::vector<fs::path> filesOf(const fs::path &folder, const std::string &prefix = "")
{
  std::vector<fs::path> files;
  for (const auto &entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().filename().string().starts_with(prefix))
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

class Corpus : public ::testing::Test
{
 protected:
  void SetUp() override { SmallConf::ResetState(); }
  void TearDown() override { SmallConf::ResetState(); }

  // Loads a file with the reader of format; the messages on standard error are dropped.
  SmallConf *load(int format, const fs::path &file)
  {
    ::testing::internal::CaptureStderr();
    auto *tree =
        static_cast<SmallConf *>(bunny_load_configuration(format, file.c_str(), nullptr, ""));
    ::testing::internal::GetCapturedStderr();
    return tree;
  }
};

TEST_F(Corpus, JsonTestSuiteAcceptedFilesGiveTheValuesAJsonUserExpects)
{
  std::ifstream expected(kCorpus / "json/expected-y.txt");
  std::string line;
  unsigned right = 0, refused = 0, files = 0;
  while (std::getline(expected, line))
  {
    ++files;
    const std::string name = line.substr(0, line.find('\t'));
    const std::string value = line.substr(line.find('\t') + 1);
    SmallConf *tree = load(BC_JSON, kCorpus / "json/test_parsing" / name);
    if (value == "scalar") // the dialect's texts start with an object or an array
    {
      EXPECT_EQ(tree, nullptr) << name;
      refused += tree == nullptr;
    }
    else
    {
      ASSERT_NE(tree, nullptr) << name;
      EXPECT_EQ(render(*tree), value) << name;
      right += render(*tree) == value;
    }
    bunny_delete_configuration(tree);
  }
  EXPECT_EQ(files, 95u);
  EXPECT_EQ(right, 87u);
  EXPECT_EQ(refused, 8u);
}

// The n_ texts the dialect accepts are its own extensions: expressions and addresses where
// a value stands ([1:2], [fals], [NaN]), the data language's numbers (+1, 2., 012, 0x42),
// comments, strings that span lines or hold control bytes, text after the closing token,
// and a key without value. The i_ texts it refuses are lone surrogates, UTF-16, a byte
// order mark and 500 nested arrays (beyond the nesting bound).
TEST_F(Corpus, JsonTestSuiteRejectedAndUndecidedFilesNeverCrash)
{
  for (const auto &[prefix, files, accepted] :
       {std::tuple{"n_", 188u, 41u}, std::tuple{"i_", 35u, 20u}})
  {
    unsigned read = 0, loaded = 0;
    for (const fs::path &file : filesOf(kCorpus / "json/test_parsing", prefix))
    {
      ++read;
      SmallConf *tree = load(BC_JSON, file);
      loaded += tree != nullptr;
      bunny_delete_configuration(tree);
    }
    EXPECT_EQ(read, files) << prefix;
    EXPECT_EQ(loaded, accepted) << prefix;
  }
}

} // namespace
} // namespace orb::config::testing
