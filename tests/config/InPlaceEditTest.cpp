// Edits in place: the exact bytes they leave, the edits they refuse, and, over the game's data
// and the real-world files of each editable format, that setting any value changes that value
// and no other byte or value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "config/write/InPlaceEdit.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "ScratchDir.hpp"

using orb::config::editFile;
using orb::config::SmallConf;
namespace fs = std::filesystem;

namespace
{

// Reads in binary mode so CR and LF bytes come back exactly as stored, which the byte-for-byte
// comparisons below depend on.
std::string read(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class InPlaceEdit : public orb::config::testing::ScratchDir
{
 protected:
  // Every file of the folder but the ones named.
  std::vector<std::string> leftovers(const std::string &except)
  {
    // Lists only the direct entries of the scratch folder, so a temporary file left next to the
    // edited one by editFile shows up here.
    std::vector<std::string> out;
    for (const fs::directory_entry &entry : fs::directory_iterator(dir))
      if (entry.path().filename() != except)
        out.push_back(entry.path().filename().string());
    return out;
  }
};

// Paths and values of every node with a value that this file wrote and a path names back.
std::map<std::string, std::string> values(const std::string &file)
{
  // The tree is walked with an explicit stack and no recursion, and the result is a sorted map, so
  // the visiting order has no effect on the result. A file that fails to load yields an empty map,
  // which then differs from any non-empty expected map.
  std::map<std::string, std::string> out;
  t_bunny_configuration *tree =
      bunny_load_configuration(bunny_which_format(file.c_str()), file.c_str(), nullptr, "");
  if (tree == nullptr)
    return out;
  std::vector<SmallConf *> todo{orb::config::asNode(tree)};
  while (!todo.empty())
  {
    SmallConf *node = todo.back();
    todo.pop_back();
    for (SmallConf *child : node->fields())
      todo.push_back(child);
    for (SmallConf *element : node->elements())
      todo.push_back(element);
    const std::string path = node->address();
    // Skips the root, nodes with no value, and expressions, whose text is not a plain value. It
    // also skips any node whose own address does not lead back to it, so every key in the map
    // names exactly the node it was read from.
    if (!node->has_value || node->parent == nullptr || node->expression() != nullptr ||
        bunny_configuration_go_get_node(tree, path.c_str()) != node)
      continue;
    // Values whose origin is another file, such as ones pulled in by a directive, are left out
    // because an edit to this file cannot reach them.
    const char *file_ = nullptr;
    if (!bunny_configuration_get_origin(node, &file_, nullptr) || file != file_)
      continue;
    out[path] = node->value_text;
  }
  bunny_delete_configuration(tree);
  return out;
}

// One edit and the exact bytes the file must hold afterwards.
struct EditCase
{
  const char *name;
  const char *file;
  const char *before;
  const char *path;
  std::optional<std::string> value; // none: delete
  const char *after;
};

TEST_F(InPlaceEdit, LeavesEveryOtherByteAsWritten)
{
  // For example, in "rivode string" the quotes inside the new value are written back escaped as
  // \". In "ini new section" the word is written quoted. In "rivode delete" the comment on the
  // deleted line goes with it.
  const EditCase cases[] = {
      {"rivode value", "a.dab", "' ship\n[Ship\n  a = 1 ' one\n\n  b = 0x10\n]\n", "Ship.a", "2.5",
       "' ship\n[Ship\n  a = 2.5 ' one\n\n  b = 0x10\n]\n"},
      {"rivode string", "a.dab", "[Ship\n  name = \"old\"\n]\n", "Ship.name", "Big \"one\"",
       "[Ship\n  name = \"Big \\\"one\\\"\"\n]\n"},
      {"rivode element", "a.dab", "w = \"a\", \"b\"  ' list\n", "w[1]", "c",
       "w = \"a\", \"c\"  ' list\n"},
      {"rivode one-line scope", "a.dab", "[S a = 1 b = 2]\n", "S.a", "7", "[S a = 7 b = 2]\n"},
      {"rivode scope after another on its line", "a.dab", "[S a = 1] [T b = 2]\n", "T.b", "5",
       "[S a = 1] [T b = 5]\n"},
      {"rivode scope reading a value outside it", "a.dab", "k = 2\n[S\n  b = k * 3\n  c = 1\n]\n",
       "S.c", "4", "k = 2\n[S\n  b = k * 3\n  c = 4\n]\n"},
      {"rivode word", "a.dab", "[S\n  on = false\n]\n", "S.on", "true", "[S\n  on = true\n]\n"},
      {"rivode new key", "a.dab", "[Ship\n    a = 1\n]\n' end\n", "Ship.c", "3",
       "[Ship\n    a = 1\n    c = 3\n]\n' end\n"},
      {"rivode new scope", "a.dab", "[Ship\n  a = 1\n]", "New.x", "1",
       "[Ship\n  a = 1\n]\n[New\n  x = 1\n]\n"},
      {"rivode delete", "a.dab", "[Ship\n  a = 1\n  b = 2 ' gone too\n  c = 3\n]\n", "Ship.b",
       std::nullopt, "[Ship\n  a = 1\n  c = 3\n]\n"},
      {"ini value", "a.ini", "# top\n[s]\nx = 1 # note\ny = two\n", "s.x", "5",
       "# top\n[s]\nx = 5 # note\ny = two\n"},
      {"ini new key", "a.ini", "[s]\nx = 1\n\n[t]\nz = 2\n", "s.y", "4",
       "[s]\nx = 1\ny = 4\n\n[t]\nz = 2\n"},
      {"ini new section", "a.ini", "[s]\nx = 1\n", "t.y", "word",
       "[s]\nx = 1\n[t]\ny = \"word\"\n"},
      {"ini delete", "a.ini", "[s]\nx = 1\ny = 2\n", "s.x", std::nullopt, "[s]\ny = 2\n"},
      {"json value", "a.json", "{\n  \"a\": {\"b\": 1, \"c\": [1, 2]},\n  \"d\": \"x\"\n}\n",
       "a.c[1]", "7", "{\n  \"a\": {\"b\": 1, \"c\": [1, 7]},\n  \"d\": \"x\"\n}\n"},
      {"json same name twice on a line", "a.json", "{\"x\": {\"v\": 1}, \"y\": {\"v\": 2}}", "y.v",
       "3", "{\"x\": {\"v\": 1}, \"y\": {\"v\": 3}}"},
      {"json new key", "a.json", "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": 2\n  }\n}\n", "b.d", "x",
       "{\n  \"a\": 1,\n  \"b\": {\n    \"c\": 2,\n    \"d\": \"x\"\n  }\n}\n"},
      {"json delete last", "a.json", "{\n  \"a\": 1,\n  \"b\": 2\n}\n", "b", std::nullopt,
       "{\n  \"a\": 1\n}\n"},
      {"json delete first", "a.json", "{\n  \"a\": 1,\n  \"b\": 2\n}\n", "a", std::nullopt,
       "{\n  \"b\": 2\n}\n"},
  };
  // Every case writes into the same scratch folder.
  for (const EditCase &c : cases)
  {
    const std::string file = write(c.file, c.before);
    const orb::config::EditOutcome outcome = editFile(file, c.path, c.value);
    EXPECT_TRUE(outcome.ok) << c.name << ": " << outcome.error;
    EXPECT_EQ(read(file), c.after) << c.name;
    EXPECT_EQ(leftovers(c.file), std::vector<std::string>{}) << c.name;
    // Removing the file gives the next case, which may use the same name, a clean folder.
    fs::remove(file);
  }
}

TEST_F(InPlaceEdit, RefusedEditsLeaveTheFileAlone)
{
  struct Refused
  {
    const char *name;
    const char *file;
    const char *text;
    const char *path;
    std::optional<std::string> value;
  };
  // Each case must fail with a non-empty error, and the file bytes must stay the same as before.
  // An example is "]" as a value on a one-line scope, which would end the scope early and change
  // how b is read.
  const Refused cases[] = {
      {"format without edits", "a.lua", "{x = 1}", "x", "2"},
      {"a whole list", "a.dab", "w = 1, 2\n", "w", "3"},
      {"a syntax error", "a.dab", "[S\n  a = 1\n", "S.a", "2"},
      {"a path of indexes to add", "a.dab", "w = 1\n", "v[3]", "2"},
      {"nothing to delete", "a.ini", "[s]\nx = 1\n", "s.y", std::nullopt},
      {"a value that would change its neighbours", "a.dab", "[S a = 1 + 2 b = 3]\n", "S.a", "]"},
  };
  for (const Refused &c : cases)
  {
    const std::string file = write(c.file, c.text);
    const orb::config::EditOutcome outcome = editFile(file, c.path, c.value);
    EXPECT_FALSE(outcome.ok) << c.name;
    EXPECT_FALSE(outcome.error.empty()) << c.name;
    EXPECT_EQ(read(file), c.text) << c.name;
    EXPECT_EQ(leftovers(c.file), std::vector<std::string>{}) << c.name;
    fs::remove(file);
  }
}

// Every value of the file set in turn: that value changes, no other, and the bytes that differ
// are one run on one line.
void checkEveryValue(const fs::path &source, const fs::path &dir, std::size_t &edits)
{
  // Works on a copy in the scratch folder so the source tree is never modified.
  const fs::path copy = dir / source.filename();
  const std::string file = copy.string();
  fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
  const std::string before = read(file);
  // The values are read once here and stay valid for every pass, because each edit is undone at
  // the end of its pass.
  const std::map<std::string, std::string> old = values(file);
  for (const auto &[path, text] : old)
  {
    // Picks a value that always differs from the current one: a value that is already 4242 becomes
    // 4243.
    const std::string value = text == "4242" ? "4243" : "4242";
    const orb::config::EditOutcome outcome = editFile(file, path, value);
    // On failure, ASSERT returns from checkEveryValue only, and edits counts only the edits that
    // succeeded.
    ASSERT_TRUE(outcome.ok) << source << " " << path << ": " << outcome.error;
    ++edits;
    // Every other path must keep its old text, and the edited path must read back as the new
    // value.
    std::map<std::string, std::string> expected = old;
    expected[path] = value;
    EXPECT_EQ(values(file), expected) << source << " " << path;
    const std::string after = read(file);
    // The common prefix and common suffix of the old and new bytes bound the single changed run.
    // For example, "a = 1\n" becoming "a = 4242\n" gives a prefix of 4 and a suffix of 1, so the
    // run is "1".
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix])
      ++prefix;
    std::size_t suffix = 0;
    // Bounding suffix by size minus prefix keeps the suffix from overlapping the prefix, for
    // example when one text is a prefix of the other.
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
      ++suffix;
    const std::string changed = before.substr(prefix, before.size() - prefix - suffix);
    // A value that itself spans lines may change several lines, so the one-line check applies only
    // to single-line values.
    if (text.find('\n') == std::string::npos)
    {
      EXPECT_EQ(changed.find('\n'), std::string::npos) << source << " " << path << ": " << changed;
    }
    // Restores the original bytes so the next path is edited in the file that the old values
    // describe.
    std::ofstream(file, std::ios::binary) << before;
  }
  fs::remove(copy);
}

TEST_F(InPlaceEdit, EveryValueOfTheGameAndCorpusFilesChangesAloneWhenSet)
{
  std::vector<fs::path> files;
  // Collects the game's .dab files under res and the .ini and .json files of the corpus.
  for (const fs::directory_entry &entry :
       fs::recursive_directory_iterator(fs::path(ORB_SOURCE_DIR) / "res"))
    if (entry.path().extension() == ".dab")
      files.push_back(entry.path());
  for (const char *format : {"ini", "json"})
    for (const fs::directory_entry &entry :
         fs::recursive_directory_iterator(fs::path(ORB_CORPUS_DIR) / format))
      if (entry.is_regular_file() && entry.path().extension() == std::string(".") + format)
        files.push_back(entry.path());
  std::size_t edits = 0;
  for (const fs::path &source : files)
    checkEveryValue(source, dir, edits);
  EXPECT_GT(edits, 300u); // the walk reached the files' values at all
}

} // namespace
