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

#include "config/eval/Expression.hpp"
#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "base/log.h"

namespace orb::config::testing
{

using enum Family;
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
    for (SmallConf *child : node.children())
      out += (out.size() > 1 ? "," : "") + hex(child->name) + ":" + render(*child);
    return out + '}';
  }
  if (node.kind == SmallConf::kArray)
  {
    out += '[';
    for (SmallConf *element : node.elements())
      out += (out.size() > 1 ? "," : "") + render(*element);
    return out + ']';
  }
  if (node.expression() && node.expression()->family == kLeaf &&
      node.expression()->value.is_reference)
    return node.expression()->value.value_text == "null" ? "null" : "address";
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

// Why the dialect refuses a file, from the report of the error and the line it names.
std::string refusal(const std::string &report, const std::string &printed, const fs::path &file)
{
  if (report.find("A correct value was expected") != std::string::npos)
    return printed.find("not UTF-8") != std::string::npos ? "quoted text not UTF-8"
                                                          : "quoted cell followed by more";
  const std::size_t at = report.rfind(file.string() + ":");
  if (at == std::string::npos)
    return "unreported";
  const unsigned number = std::stoul(report.substr(at + file.string().size() + 1));
  std::ifstream in(file, std::ios::binary);
  std::string line;
  for (unsigned k = 0; k < number && std::getline(in, line); ++k)
  {
  }
  line.erase(0, line.find_first_not_of(" \t"));
  if (report.find("after scope name") != std::string::npos ||
      report.find("scope name or scope address") != std::string::npos)
    return "section name not a path";
  if (report.find("'=' token") != std::string::npos)
    return "key without '='";
  if (report.find("getting field name") != std::string::npos)
    return line.starts_with(";")              ? "';' comment"
           : line.starts_with("\xEF\xBB\xBF") ? "byte order mark"
                                              : "key not a path";
  return "other: " + report;
}

class Corpus : public ::testing::Test
{
 protected:
  void SetUp() override
  {
    resetProcessState();
    errors = std::tmpfile();
    ASSERT_NE(errors, nullptr);
    bunny_set_error_descriptor(fileno(errors));
  }
  void TearDown() override
  {
    resetProcessState();
    std::fclose(errors);
  }

  // What the error channel received since the last call.
  std::string takeErrors()
  {
    std::fflush(errors);
    std::string text;
    std::rewind(errors);
    char chunk[512];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof(chunk), errors)) > 0;)
      text.append(chunk, n);
    std::fclose(errors);
    errors = std::tmpfile();
    bunny_set_error_descriptor(fileno(errors));
    return text;
  }

  // "loads", or the rule that refuses the file.
  std::string outcome(int format, const fs::path &file)
  {
    takeErrors();
    SmallConf *tree = load(format, file);
    const std::string report = takeErrors();
    bunny_delete_configuration(tree);
    return tree ? "loads" : refusal(report, printed, file);
  }

  std::FILE *errors = nullptr;
  std::string printed; // standard error of the last load

  // Loads a file with the reader of format; the messages on standard error are dropped.
  SmallConf *load(int format, const fs::path &file)
  {
    ::testing::internal::CaptureStderr();
    auto *tree =
        static_cast<SmallConf *>(bunny_load_configuration(format, file.c_str(), nullptr, ""));
    printed = ::testing::internal::GetCapturedStderr();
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

// The dialect's comments start with "#" (";" starts none), and section and key names are
// paths of the tree (no globs, spaces, quotes, "/" or "-"); every key has "=".
TEST_F(Corpus, IniFilesLoadOrAreRefusedByARuleOfTheDialect)
{
  const std::map<std::string, std::string> refused = {
      {"boost/boost.gitmodules", "section name not a path"},
      {"editorconfig-core-test/cli/cli.in", "section name not a path"},
      {"editorconfig-core-test/filetree/parent_directory/parent_directory.in",
       "section name not a path"},
      {"editorconfig-core-test/filetree/path_separator.in", "';' comment"},
      {"editorconfig-core-test/filetree/root_mixed/root_file.in", "section name not a path"},
      {"editorconfig-core-test/glob/braces.in", "';' comment"},
      {"editorconfig-core-test/glob/brackets.in", "';' comment"},
      {"editorconfig-core-test/glob/question.in", "';' comment"},
      {"editorconfig-core-test/glob/star.in", "';' comment"},
      {"editorconfig-core-test/glob/star_star.in", "';' comment"},
      {"editorconfig-core-test/glob/utf8char.in", "';' comment"},
      {"editorconfig-core-test/parser/basic.in", "section name not a path"},
      {"editorconfig-core-test/parser/bom.in", "byte order mark"},
      {"editorconfig-core-test/parser/comments.in", "';' comment"},
      {"editorconfig-core-test/parser/crlf.in", "';' comment"},
      {"editorconfig-core-test/parser/empty_values.in", "';' comment"},
      {"editorconfig-core-test/parser/leading_slash.in", "section name not a path"},
      {"editorconfig-core-test/parser/limits.in", "';' comment"},
      {"editorconfig-core-test/parser/whitespace.in", "';' comment"},
      {"editorconfig-core-test/properties/lowercase_names.in", "';' comment"},
      {"editorconfig-core-test/properties/lowercase_values.in", "';' comment"},
      {"inih/examples/test.ini", "';' comment"},
      {"inih/tests/bad_comment.ini", "key without '='"},
      {"inih/tests/bad_multi.ini", "key without '='"},
      {"inih/tests/bad_section.ini", "section name not a path"},
      {"inih/tests/bom.ini", "byte order mark"},
      {"inih/tests/long_line.ini", "section name not a path"},
      {"inih/tests/multi_line.ini", "key without '='"},
      {"inih/tests/name_only_after_error.ini", "';' comment"},
      {"inih/tests/no_value.ini", "key without '='"},
      {"inih/tests/normal.ini", "';' comment"},
      {"php/php.ini-development", "';' comment"},
      {"tiled/org.mapeditor.Tiled.desktop", "section name not a path"},
      {"tiled/tiled.editorconfig", "section name not a path"},
  };
  unsigned files = 0, loaded = 0;
  for (const fs::path &file : filesOf(kCorpus / "ini"))
  {
    const std::string name = fs::relative(file, kCorpus / "ini").string();
    if (file.filename().string().starts_with("LICENSE") || name == "SOURCE.txt")
      continue;
    ++files;
    const auto rule = refused.find(name);
    const std::string result = outcome(BC_INI, file);
    EXPECT_EQ(result, rule == refused.end() ? "loads" : rule->second) << name;
    loaded += result == "loads";
  }
  EXPECT_EQ(files, 51u);
  EXPECT_EQ(loaded, 17u);
}

TEST_F(Corpus, IniFilesThatLoadHoldTheirValues)
{
  SmallConf *unit = load(BC_INI, kCorpus / "ini/node_exporter/node_exporter.service");
  ASSERT_NE(unit, nullptr);
  const char *text = nullptr;
  ASSERT_TRUE(bunny_configuration_getf_string(unit, &text, "Service.ExecStart"));
  EXPECT_STREQ(text, "/usr/sbin/node_exporter --web.systemd-socket $OPTIONS");
  ASSERT_TRUE(bunny_configuration_getf_string(unit, &text, "Service.Environment"));
  EXPECT_STREQ(text, "OPTIONS=");
  bunny_delete_configuration(unit);

  SmallConf *twice = load(BC_INI, kCorpus / "ini/inih/tests/duplicate_sections.ini");
  ASSERT_NE(twice, nullptr);
  ASSERT_TRUE(bunny_configuration_getf_string(twice, &text, "section1.single2"));
  EXPECT_STREQ(text, "qrs"); // a section met again is the same node; the later value stays
  bunny_delete_configuration(twice);

  SmallConf *meta = load(BC_INI, kCorpus / "ini/editorconfig-core-test/meta/meta.in");
  ASSERT_NE(meta, nullptr);
  int answer = 0;
  ASSERT_TRUE(bunny_configuration_getf_int(meta, &answer, "meta.c.answer"));
  EXPECT_EQ(answer, 42);
  bunny_delete_configuration(meta);
}

// Cells are separated by ";": the comma-separated files load with one cell per row. A
// quoted cell is a string of the data language, which must end the cell: the standard
// quoting ("" inside quotes, a quoted cell among commas) is refused, and so is quoted text
// that is not UTF-8. issue-1138 ends at the "]" of its first cell, as a "[CSV" section does.
TEST_F(Corpus, CsvFilesLoadOrAreRefusedByARuleOfTheDialect)
{
  const std::map<std::string, std::string> refused = {
      {"csv-edge-cases/csvs/newlines.csv", "quoted cell followed by more"},
      {"csv-edge-cases/csvs/newlines_crlf.csv", "quoted cell followed by more"},
      {"csv-edge-cases/csvs/quotes_and_newlines.csv", "quoted cell followed by more"},
      {"frictionless-semicolon/issue-811.csv", "quoted text not UTF-8"},
  };
  unsigned files = 0, loaded = 0;
  for (const fs::path &file : filesOf(kCorpus / "csv"))
  {
    const std::string name = fs::relative(file, kCorpus / "csv").string();
    if (file.extension() != ".csv")
      continue;
    ++files;
    const auto rule = refused.find(name);
    const std::string result = outcome(BC_CSV, file);
    EXPECT_EQ(result, rule == refused.end() ? "loads" : rule->second) << name;
    loaded += result == "loads";
  }
  EXPECT_EQ(files, 21u);
  EXPECT_EQ(loaded, 17u);
}

TEST_F(Corpus, CsvFilesThatLoadHoldTheirValues)
{
  const fs::path folder = kCorpus / "csv/frictionless-semicolon";
  SmallConf *countries = load(BC_CSV, folder / "country-2.csv");
  ASSERT_NE(countries, nullptr);
  const char *text = nullptr;
  int number = 0;
  ASSERT_TRUE(bunny_configuration_getf_string(countries, &text, "[0][0]"));
  EXPECT_STREQ(text, "# Author: the scientist"); // no comments in the dialect
  ASSERT_TRUE(bunny_configuration_getf_string(countries, &text, "[2][2]"));
  EXPECT_STREQ(text, "Britain");
  ASSERT_TRUE(bunny_configuration_getf_int(countries, &number, "[2][3]"));
  EXPECT_EQ(number, 67);
  EXPECT_FALSE(bunny_configuration_getf_string(countries, &text, "[2][1]")); // empty cell
  bunny_delete_configuration(countries);

  SmallConf *vix = load(BC_CSV, folder / "vix.csv");
  ASSERT_NE(vix, nullptr);
  double real = 0;
  ASSERT_TRUE(bunny_configuration_getf_double(vix, &real, "[1][1]"));
  EXPECT_DOUBLE_EQ(real, 17.49);
  ASSERT_TRUE(bunny_configuration_getf_string(vix, &text, "[1][0]"));
  EXPECT_STREQ(text, "2004-01-05T00:00:00Z");
  bunny_delete_configuration(vix);

  SmallConf *accents = load(BC_CSV, folder / "table-with-accents.csv");
  ASSERT_NE(accents, nullptr);
  EXPECT_EQ(bunny_configuration_casesf(accents, "."), 639);
  ASSERT_TRUE(bunny_configuration_getf_string(accents, &text, "[1][4]"));
  EXPECT_STREQ(text, "0,611553068"); // decimal commas stay text
  bunny_delete_configuration(accents);

  SmallConf *commas = load(BC_CSV, kCorpus / "csv/csv-edge-cases/csvs/simple.csv");
  ASSERT_NE(commas, nullptr);
  ASSERT_TRUE(bunny_configuration_getf_string(commas, &text, "[1][0]"));
  EXPECT_STREQ(text, "1,2,3");
  bunny_delete_configuration(commas);
}

} // namespace
} // namespace orb::config::testing
