// Files other people wrote, read by the Lua, Lisp and XML dialects: which load, which rule
// of the dialect refuses the others, that the values of what loads are those written, and
// that a dump of what loads reads back the same.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "DialectSupport.hpp"
#include "config/write/Writer.hpp"
#include "config/configuration.h"

namespace orb::config::testing
{
namespace
{

namespace fs = std::filesystem;

const fs::path kCorpus = fs::path(ORB_SOURCE_DIR) / "tests" / "corpus";

std::string contents(const fs::path &file)
{
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<fs::path> filesOf(const fs::path &dir, std::initializer_list<const char *> endings)
{
  std::vector<fs::path> files;
  for (const auto &entry : fs::recursive_directory_iterator(dir))
    for (const char *ending : endings)
      if (entry.is_regular_file() && entry.path().string().ends_with(ending))
        files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

unsigned lineOf(std::string_view text, std::size_t pos)
{
  return 1 + static_cast<unsigned>(std::count(text.begin(), text.begin() + pos, '\n'));
}

// Nodes made by markups (scopes) or lists (arrays) below node, node excluded.
std::size_t countKind(const SmallConf &node, int kind)
{
  std::size_t count = 0;
  for (const SmallConf *element : node.elements())
    count += (element->kind == kind) + countKind(*element, kind);
  return count;
}

// Same values (as texts), same names, same children and elements.
void expectSameTree(SmallConf &a, SmallConf &b, const std::string &where)
{
  const char *first = nullptr;
  const char *second = nullptr;
  EXPECT_EQ(a.GetString(first), b.GetString(second)) << where;
  if (first != nullptr && second != nullptr)
  {
    EXPECT_STREQ(first, second) << where;
  }
  ASSERT_EQ(a.children().size(), b.children().size()) << where;
  for (SmallConf *child : a.children())
  {
    ASSERT_TRUE(b.Access(child->name)) << where << "." << child->name;
    expectSameTree(*child, *b.child(child->name, false), where + "." + child->name);
  }
  ASSERT_EQ(a.elements().size(), b.elements().size()) << where;
  for (std::size_t i = 0; i < a.elements().size(); ++i)
  {
    EXPECT_EQ(a.elements()[i]->name, b.elements()[i]->name) << where;
    expectSameTree(*a.elements()[i], *b.elements()[i], where + "[" + std::to_string(i) + "]");
  }
}

// orbconf's dump: a Rivode text that reads back into the same tree.
void expectDumpReadsBack(SmallConf &tree)
{
  std::string dump;
  EXPECT_TRUE(writeTree(dump, tree));
  SmallConf again;
  ASSERT_TRUE(readRivode(dump, "dump.dab", again)) << dump;
  expectSameTree(tree, again, "");
}

class DialectCorpus : public DialectTest
{
};

// Each map starts "return {": the dialect reads one table and nothing else. Without the
// "return", each is refused at its first list written "{ a, b }" (lists are "[" ... "]"),
// and the map's fields read before it hold the values of the same map saved as XML.
TEST_F(DialectCorpus, LuaMapsAreRefusedByTheirReturnAndTheirListsInBraces)
{
  const std::vector<fs::path> files = filesOf(kCorpus / "lua", {".lua"});
  ASSERT_EQ(files.size(), 7u);
  for (const fs::path &file : files)
  {
    SCOPED_TRACE(file.string());
    errno = 0;
    EXPECT_EQ(bunny_load_configuration(BC_LUA, file.c_str(), nullptr, ""), nullptr);
    EXPECT_EQ(errno, kSyntaxError);

    std::string text = contents(file);
    ASSERT_TRUE(text.starts_with("return {"));
    text.replace(0, 6, 6, ' ');
    std::size_t list = 0;
    for (std::size_t open = text.find('{'); open != std::string::npos && list == 0;
         open = text.find('{', open + 1))
    {
      const std::size_t item = text.find_first_not_of(" \t\r\n", open + 1);
      if (item != std::string::npos && !text::isNameStart(static_cast<unsigned char>(text[item])) &&
          text[item] != '[' && text[item] != '}')
        list = item;
    }
    ASSERT_NE(list, 0u);
    SmallConf map;
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(readLua(text, "map.lua", map));
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(
        errorText().find("A field name or integer between '[]' was expected on line map.lua:" +
                         std::to_string(lineOf(text, list)) + "."),
        std::string::npos)
        << errorText();

    SmallConf xml;
    const fs::path tmx =
        kCorpus / "tmx" / "sti" / "tmx" / file.filename().replace_extension(".tmx");
    ASSERT_TRUE(readXml(contents(tmx), tmx.c_str(), xml)) << errorText();
    ASSERT_FALSE(xml.elements().empty());
    SmallConf &mapElement = *xml.elements()[0];
    EXPECT_EQ(mapElement.name, "map");
    // "version" is each export's own format version, not the map's.
    std::size_t compared = 0;
    for (const char *field : {"tiledversion", "orientation", "renderorder", "width", "height",
                              "tilewidth", "tileheight", "nextlayerid", "nextobjectid"})
    {
      if (!map.Access(field) || !mapElement.Access(field))
        continue;
      const char *ours = nullptr;
      const char *theirs = nullptr;
      ASSERT_TRUE(map.child(field, false)->GetString(ours)) << field;
      ASSERT_TRUE(mapElement.child(field, false)->GetString(theirs)) << field;
      EXPECT_STREQ(ours, theirs) << field;
      ++compared;
    }
    EXPECT_GE(compared, 7u);
  }
}

// Lists outside strings and comments, counted on the text itself.
std::size_t listsWritten(std::string_view text)
{
  std::size_t lists = 0;
  for (std::size_t p = 0; p < text.size(); ++p)
  {
    if (text[p] == '"')
      for (++p; p < text.size() && text[p] != '"'; ++p)
        p += text[p] == '\\';
    else if (text[p] == ';')
      p = std::min(text.find('\n', p), text.size());
    else
      lists += text[p] == '(';
  }
  return lists;
}

// Every footprint and every Emacs file loads, with one list per list written.
TEST_F(DialectCorpus, LispFilesAllLoad)
{
  const std::vector<fs::path> files = filesOf(kCorpus / "lisp", {".kicad_mod", ".el"});
  ASSERT_EQ(files.size(), 14u);
  for (const fs::path &file : files)
  {
    SCOPED_TRACE(file.string());
    const std::string text = contents(file);
    SmallConf tree;
    ASSERT_TRUE(readLisp(text, file.c_str(), tree)) << errorText();
    EXPECT_EQ(countKind(tree, SmallConf::kArray), listsWritten(text));
    expectDumpReadsBack(tree);
  }

  SmallConf resistor;
  const fs::path r0603 =
      kCorpus / "lisp/kicad-footprints/Resistor_SMD.pretty/R_0603_1608Metric.kicad_mod";
  ASSERT_TRUE(readLisp(contents(r0603), r0603.c_str(), resistor));
  const auto word = [&](SmallConf &tree, std::string_view path)
  {
    SmallConf *contexts[] = {&tree};
    SmallConf *found = resolvePath(path, contexts);
    const char *value = nullptr;
    return found && found->GetString(value) ? std::string(value) : "(none)";
  };
  EXPECT_EQ(word(resistor, "[0][0]"), "module");
  EXPECT_EQ(word(resistor, "[0][1]"), "R_0603_1608Metric");
  EXPECT_EQ(word(resistor, "[0][3][1]"), "5F68FEEE");
  EXPECT_EQ(word(resistor, "[0][2][1]"), "F.Cu");
  SmallConf *contexts[] = {&resistor};
  SmallConf *at = resolvePath("[0][19][4][1]", contexts); // (pad 1 smd roundrect (at -0.825 0)
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->value_type, SmallConf::kReal);
  EXPECT_DOUBLE_EQ(at->real_cache, -0.825);

  SmallConf magit;
  const fs::path package = kCorpus / "lisp/magit/magit-pkg.el";
  ASSERT_TRUE(readLisp(contents(package), package.c_str(), magit));
  EXPECT_EQ(word(magit, "[0][0]"), "define-package");
  EXPECT_EQ(word(magit, "[0][1]"), "magit");
  EXPECT_EQ(word(magit, "[0][2]"), "4.0.0");
}

// Markups outside comments, counted on the text itself.
std::size_t markupsWritten(std::string_view text)
{
  std::size_t markups = 0;
  for (std::size_t p = text.find('<'); p != std::string_view::npos; p = text.find('<', p + 1))
  {
    if (text.substr(p).starts_with("<!--"))
      p = std::min(text.find("-->", p), text.size() - 1);
    else if (p + 1 < text.size() && text::isNameStart(static_cast<unsigned char>(text[p + 1])))
      ++markups;
  }
  return markups;
}

// Every map, tileset and type file loads with one element per markup written; the files of
// other XML vocabularies are refused by their names ("xml:lang", "mime-type", "xlink:href"),
// which are not names of the dialect.
TEST_F(DialectCorpus, XmlMapsLoadAndOtherVocabulariesAreRefusedByTheirNames)
{
  const std::vector<fs::path> files = filesOf(kCorpus / "tmx", {".tmx", ".tsx", ".xml", ".svg"});
  ASSERT_EQ(files.size(), 28u);
  std::size_t loaded = 0;
  for (const fs::path &file : files)
  {
    SCOPED_TRACE(file.string());
    const std::string text = contents(file);
    SmallConf tree;
    ::testing::internal::CaptureStderr();
    const bool ok = readXml(text, file.c_str(), tree);
    ::testing::internal::GetCapturedStderr();
    if (file.parent_path().filename() == "other-xml")
    {
      EXPECT_FALSE(ok);
      EXPECT_EQ(errno, kSyntaxError);
      EXPECT_NE(errorText().find("Markup end or additionnal property was expected on line " +
                                 file.string()),
                std::string::npos)
          << errorText();
      continue;
    }
    ASSERT_TRUE(ok) << errorText();
    ++loaded;
    EXPECT_EQ(countKind(tree, SmallConf::kScope), markupsWritten(text));
    expectDumpReadsBack(tree);
  }
  EXPECT_EQ(loaded, 24u);

  SmallConf map;
  const fs::path ortho = kCorpus / "tmx/sti/tmx/ortho.tmx";
  ASSERT_TRUE(readXml(contents(ortho), ortho.c_str(), map));
  SmallConf *contexts[] = {&map};
  SmallConf *data = resolvePath("[0][2][0]", contexts);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->name, "data");
  const char *value = nullptr;
  ASSERT_TRUE(data->Access("encoding") && data->child("encoding", false)->GetString(value));
  EXPECT_STREQ(value, "csv");
  ASSERT_EQ(data->elements().size(), 1u);
  ASSERT_TRUE(data->elements()[0]->GetString(value));
  EXPECT_TRUE(std::string_view(value).starts_with("1,2,3,4,5,"));
  EXPECT_TRUE(std::string_view(value).ends_with(",375,376"));
}

} // namespace
} // namespace orb::config::testing
