// Dumps read back as the same tree: the cases modders met, and every file and fixture we
// have, dumped, read again and compared value by value at every path.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/write/Writer.hpp"
#include "config/configuration.h"
#include "base/log.h"

using orb::config::SmallConf;
using orb::config::writeTree;

namespace
{

class RoundTrip : public ::testing::Test
{
 protected:
  void SetUp() override { orb::config::resetProcessState(); }
  void TearDown() override { orb::config::resetProcessState(); }
};

SmallConf *readText(const std::string &code)
{
  return static_cast<SmallConf *>(bunny_read_configuration(BC_DABSIC, code.c_str(), nullptr));
}

// The readers tell syntax errors on standard error; files and fixtures that are meant to
// fail would bury the test's own output.
class QuietStandardError
{
 public:
  QuietStandardError() : saved(::dup(2))
  {
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::close(null);
  }
  ~QuietStandardError()
  {
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
  }
  QuietStandardError(const QuietStandardError &) = delete;
  QuietStandardError &operator=(const QuietStandardError &) = delete;

 private:
  int saved;
};

// Raw words have no spelling of their own in data and are written as strings: the text is
// the same, which is what a read gives.
int valueClass(const SmallConf &node)
{
  return node.value_type == SmallConf::kRaw ? int(SmallConf::kString) : int(node.value_type);
}

// Compares the values of read with those of original at every path. With whole, both hold
// the same paths; otherwise read may lack what the writer refused, but holds nothing the
// original does not. Reading computes references the same way in both trees.
void expectSameValues(SmallConf &original, SmallConf &read, const std::string &path, bool whole)
{
  SCOPED_TRACE("at '" + path + "'");
  const char *a = nullptr, *b = nullptr;
  const bool va = original.GetString(a), vb = read.GetString(b);
  if (whole || vb)
  {
    ASSERT_EQ(va, vb);
    if (va)
    {
      // A number is written back as the number it is: its spelling may differ ("9" computed
      // from an expression, an integer too wide for an int kept as a real), never its value.
      double na = 0, nb = 0;
      if (!(original.GetDouble(na) && read.GetDouble(nb) && na == nb))
      {
        EXPECT_STREQ(a, b);
      }
      EXPECT_EQ(valueClass(*original.resolved()), valueClass(*read.resolved()));
      double da = 0, db = 0;
      ASSERT_EQ(original.GetDouble(da), read.GetDouble(db));
      EXPECT_TRUE(da == db || (std::isnan(da) && std::isnan(db)));
    }
  }
  std::size_t named = 0;
  for (SmallConf *child : read.children())
  {
    if (child->name[0] == '.')
      continue;
    ++named;
    SmallConf *other = original.children().find(child->name);
    ASSERT_NE(other, nullptr) << "invented child " << child->name;
    expectSameValues(*other, *child, path + "." + child->name, whole);
  }
  if (whole)
  {
    std::size_t originalNamed = 0;
    for (SmallConf *child : original.children())
      originalNamed += child->name[0] != '.';
    EXPECT_EQ(named, originalNamed);
  }
  if (whole)
    ASSERT_EQ(original.elements().size(), read.elements().size());
  else
    ASSERT_LE(read.elements().size(), original.elements().size());
  for (std::size_t i = 0; i < read.elements().size(); ++i)
    expectSameValues(*original.elements()[i], *read.elements()[i],
                     path + "[" + std::to_string(i) + "]", whole);
}

// Loads a tree twice with load (which returns null when it does not load): one copy is
// dumped and read back, the other is compared with what was read. Returns whether the
// dump was complete; false too when the tree does not load.
template <typename Load>
bool dumpReadsBack(Load load)
{
  SmallConf *dumped = nullptr;
  {
    QuietStandardError quiet;
    dumped = load();
  }
  if (dumped == nullptr)
    return false;
  std::string dump;
  bool complete = false;
  {
    QuietStandardError quiet;
    complete = writeTree(dump, *dumped);
  }
  bunny_delete_configuration(dumped);
  SmallConf *read = readText(dump);
  EXPECT_NE(read, nullptr) << dump;
  SmallConf *original = load();
  EXPECT_NE(original, nullptr);
  if (read != nullptr && original != nullptr)
  {
    SCOPED_TRACE(dump);
    expectSameValues(*original, *read, "", complete);
  }
  bunny_delete_configuration(read);
  bunny_delete_configuration(original);
  return complete;
}

// Every configuration file of a folder that loads, each with the format of its name.
std::size_t roundTripFolder(const std::filesystem::path &folder)
{
  std::size_t loaded = 0;
  if (!std::filesystem::is_directory(folder))
    return loaded;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
  {
    const std::string file = entry.path().string();
    const int format = bunny_which_format(file.c_str());
    if (!entry.is_regular_file() || format >= BC_CUSTOM)
      continue;
    SCOPED_TRACE(file);
    bool loads = false;
    dumpReadsBack(
        [&]
        {
          auto *tree =
              static_cast<SmallConf *>(bunny_load_configuration(format, file.c_str(), nullptr, ""));
          loads = tree != nullptr;
          return tree;
        });
    loaded += loads;
  }
  return loaded;
}

// The string literals of a C++ source, adjacent ones joined as the compiler joins them.
std::vector<std::string> stringLiterals(const std::string &source)
{
  std::vector<std::string> literals;
  bool adjacent = false;
  for (std::size_t p = 0; p < source.size();)
  {
    const char c = source[p];
    if (source.compare(p, 2, "//") == 0)
    {
      p = source.find('\n', p);
      continue;
    }
    if (source.compare(p, 2, "/*") == 0)
    {
      p = source.find("*/", p);
      p = p == std::string::npos ? p : p + 2;
      continue;
    }
    std::string text;
    if (source.compare(p, 2, "R\"") == 0)
    {
      const std::size_t open = source.find('(', p);
      const std::string close = ")" + source.substr(p + 2, open - p - 2) + "\"";
      const std::size_t end = source.find(close, open);
      text = source.substr(open + 1, end - open - 1);
      p = end + close.size();
    }
    else if (c == '"' || c == '\'')
    {
      for (++p; p < source.size() && source[p] != c; ++p)
      {
        if (source[p] != '\\')
        {
          text += source[p];
          continue;
        }
        const char e = source[++p];
        static const std::string letters = "abfnrtv", bytes = "\a\b\f\n\r\t\v";
        if (letters.find(e) != std::string::npos)
        {
          text += bytes[letters.find(e)];
        }
        else if (e == 'x' || (e >= '0' && e <= '7'))
        {
          const bool hex = e == 'x';
          std::size_t digits = 0;
          unsigned value = 0;
          for (p += hex;
               digits < (hex ? 2 : 3) && std::isxdigit(source[p]) && (hex || source[p] <= '7');
               ++p, ++digits)
            value = value * (hex ? 16 : 8) + std::stoul(std::string(1, source[p]), nullptr, 16);
          text += static_cast<char>(value);
          --p;
        }
        else
        {
          text += e;
        }
      }
      ++p;
      if (c == '\'')
      {
        adjacent = false;
        continue;
      }
    }
    else
    {
      if (c != ' ' && c != '\n')
        adjacent = false;
      ++p;
      continue;
    }
    if (adjacent)
      literals.back() += text;
    else
      literals.push_back(text);
    adjacent = true;
  }
  return literals;
}

std::string slurp(const std::filesystem::path &file)
{
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct DumpCase
{
  const char *code;
  const char *path;
  const char *value; // null: the path holds no value
  long cases;        // element count at the path
};

// The shapes modders met, each read, dumped, read again, and asked for at its path.
TEST_F(RoundTrip, EveryShapeReadsBackAtItsPath)
{
  const DumpCase rows[] = {
      {"= [Text a (5) b]", ".", "a 5 b", 0},
      {"= [Text a (5) b] x = 1", "x", "1", 0},
      {"l = {[= [Text a (5) b]]}", "l[0]", "a 5 b", 0},
      {"t = [Text a (5) b]", "t", "a 5 b", 0},
      {"l = {{inner 1, 2}}", "l.inner[1]", "2", 0},
      {"l = {{inner 1, 2}}", "l[0]", nullptr, 2},
      {"l = {{= 5 1, 2}}", "l[0]", "5", 2},
      {"l = {{= 5 1, 2}}", "l[0][1]", "2", 0},
      {"l = {{inner = 5 (-1), 2}}", "l.inner[0]", "-1", 0},
      {"l = {{inner = 5 (-1), 2}}", "l.inner", "5", 2},
      {"l = {{= 5 (e), -1}} e = 3", "l[0][0]", "3", 0},
      {"l = {[named g = 1], [= 3 f = 2]}", "l.named.g", "1", 0},
      {"l = {[named g = 1], [= 3 f = 2]}", "l[1]", "3", 0},
      {"l = {[inner a = 1]} [l {inner = 5 1, 2}]", "l.inner.a", "1", 0},
      {"l = {[inner a = 1]} [l {inner = 5 1, 2}]", "l[0]", "5", 2},
      {"l = {{x = y}} y = 4", "l.x", "4", 0},
      {"l = {[].y} y = 4", "l[0]", "4", 0},
      {"l = {1, @y} y = 4", "l[1]", nullptr, 0},
      {"x = [].y y = 4", "x", "4", 0},
      {"[s a = 1] t = s", "t", nullptr, 0},
      {"l = 1, 2 t = l", "t", nullptr, 2},
      {"{s = 1 2, 3} [s a = 4]", "s", "1", 2},
      {"{s = 1 2, 3} [s a = 4]", "s.a", "4", 0},
      {"s = {= 1 (e), -1} e = 8", "s[0]", "8", 0},
      {"x const! solid = 2", "x", "2", 0},
      {"<a>ab</a> <a>cd<b/></a>", "a[1]", "cd", 0},
      {"x = \"\\x01\\x41 z\\\\\\\"\"", "x",
       "\x01"
       "A z\\\"",
       0},
  };
  for (const DumpCase &row : rows)
  {
    SCOPED_TRACE(std::string(row.code) + " at " + row.path);
    SmallConf *tree = readText(row.code);
    ASSERT_NE(tree, nullptr);
    std::string dump;
    EXPECT_TRUE(writeTree(dump, *tree));
    bunny_delete_configuration(tree);
    SCOPED_TRACE(dump);
    SmallConf *read = readText(dump);
    ASSERT_NE(read, nullptr);
    tree = readText(row.code);
    expectSameValues(*tree, *read, "", true);
    bunny_delete_configuration(tree);
    bunny_delete_configuration(read);
    read = readText(dump);
    const char *value = nullptr;
    const bool valued = bunny_configuration_getf_string(read, &value, "%s", row.path);
    EXPECT_EQ(valued, row.value != nullptr);
    if (valued && row.value != nullptr)
    {
      EXPECT_STREQ(value, row.value);
    }
    EXPECT_EQ(bunny_configuration_casesf(read, "%s", row.path), row.cases);
    bunny_delete_configuration(read);
  }
}

// A value the writer cannot compute, or an address that would not read back alone, is left
// out and named, never replaced by another; its node stays, empty.
TEST_F(RoundTrip, AValueThatCannotBeComputedIsLeftOutAndNamed)
{
  std::FILE *errors = std::tmpfile();
  ASSERT_NE(errors, nullptr);
  bunny_set_error_descriptor(fileno(errors));
  SmallConf *tree = readText(
      "a = 1\nx = nowhere + 1\n[s y = nowhere + 2 z = 3]\nl = 4, nowhere + 5\np = a.[* note *]");
  ASSERT_NE(tree, nullptr);
  std::string dump;
  EXPECT_FALSE(writeTree(dump, *tree));
  bunny_delete_configuration(tree);
  bunny_set_error_descriptor(-1);
  EXPECT_EQ(dump, "a = 1\nl = {\n  4,\n  {}\n}\n[p\n]\n[s\n  [y\n  ]\n  z = 3\n]\n[x\n]\n");
  std::fflush(errors);
  std::rewind(errors);
  std::string reports;
  for (int c; (c = std::fgetc(errors)) != EOF;)
    reports += static_cast<char>(c);
  std::fclose(errors);
  for (const char *where : {"x node", "s.y node", "l[1] node", "p node"})
    EXPECT_NE(reports.find(where), std::string::npos) << where << " in " << reports;
}

// The property: every data file of the game, every fixture of the configuration tests and
// every corpus file that loads, dumped and read back, holds the same values at every path.
TEST_F(RoundTrip, EveryFileAndFixtureThatLoadsReadsBack)
{
  const std::filesystem::path source = ORB_SOURCE_DIR;
  EXPECT_GT(roundTripFolder(source / "res"), 10u);
  roundTripFolder(source / "tests" / "corpus");

  std::size_t fixtures = 0;
  for (const auto &entry : std::filesystem::directory_iterator(source / "tests" / "config"))
  {
    if (entry.path().extension() != ".cpp")
      continue;
    for (const std::string &literal : stringLiterals(slurp(entry.path())))
    {
      SCOPED_TRACE(entry.path().filename().string() + ": " + literal);
      bool loads = false;
      dumpReadsBack(
          [&]
          {
            SmallConf *tree = readText(literal);
            loads = tree != nullptr;
            return tree;
          });
      fixtures += loads;
      orb::config::resetProcessState();
    }
  }
  EXPECT_GT(fixtures, 200u);
}

} // namespace
