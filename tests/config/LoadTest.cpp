// Formats, loading files and texts, the search list, the text and byte readers, and the
// file loader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "config/tree/ProcessState.hpp"
#include "config/tree/SmallConf.hpp"
#include "config/configuration.h"
#include "ScratchDir.hpp"
#include "base/file.h"

using orb::config::SmallConf;
namespace fs = std::filesystem;

namespace
{

// Tests the C loading interface: choosing a format from a file name, loading files and reading
// texts into new or given trees, the directory search list and include lookup, and the whole-file
// loaders. The ScratchDir fixture provides dir and write, which creates a file under dir and
// returns its path. Loads keep file stacks in processState. After each load checked here, even a
// failed one, fileRead holds one entry and filePath one.
class Load : public orb::config::testing::ScratchDir
{
 protected:
};

TEST(Formats, EndingsSelectTheirRow)
{
  // Endings are compared case-sensitively, so "a.DAB" gets 12, as a name with no ending, an empty
  // name and a null name do. ".dab" counts as an ending and "dab" does not. Several endings share
  // one format, such as .txt, .hpp and .c.
  const struct
  {
    const char *name;
    int format;
  } rows[] = {
      {"a.dab", 1}, {"a.DAB", 12},   {"x.sic", 1},    {"x.rivode", 1}, {"a.tmx", 5},  {"a", 12},
      {"a.ini", 0}, {"s.dabseq", 2}, {"f.dabfun", 3}, {"e.expr", 4},   {"a.xml", 5},  {"a.lua", 6},
      {"a.csv", 7}, {"a.json", 8},   {"a.lisp", 9},   {"a.el", 9},     {"a.txt", 10}, {"a.hpp", 10},
      {"a.c", 10},  {"a.bin", 11},   {"a.dat", 11},   {".dab", 1},     {"dab", 12},   {"", 12},
  };
  for (const auto &row : rows)
    EXPECT_EQ(bunny_which_format(row.name), row.format) << row.name;
  EXPECT_EQ(bunny_which_format(nullptr), 12);
}

TEST_F(Load, MissingFileLeavesTheSearchListAlone)
{
  // The list is copied before the load so it can be compared afterwards.
  auto paths = orb::config::processState().filePath;
  errno = 0;
  // A missing file fails with ENOENT, leaves the search list as it was and ends with one fileRead
  // entry.
  EXPECT_EQ(bunny_load_configuration(1, (dir / "none.dab").c_str(), nullptr, ""), nullptr);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(orb::config::processState().filePath, paths);
  EXPECT_EQ(orb::config::processState().fileRead.size(), 1u);
}

TEST_F(Load, RivodeFileIntoANewOrAGivenTree)
{
  std::string file = write("a.dab", "x = 5\n");
  auto *tree = static_cast<SmallConf *>(bunny_load_configuration(1, file.c_str(), nullptr, ""));
  ASSERT_NE(tree, nullptr);
  // A tree the loader creates is marked as a file root.
  EXPECT_TRUE(tree->file_root);
  int value = 0;
  EXPECT_TRUE(bunny_configuration_getf_int(tree, &value, "x"));
  EXPECT_EQ(value, 5);
  std::string second = write("b.dab", "y = 6\n");
  // Given a tree, the loader adds to it and returns that same pointer.
  EXPECT_EQ(bunny_load_configuration(1, second.c_str(), tree, ""), tree);
  EXPECT_TRUE(bunny_configuration_getf_int(tree, &value, "y"));
  EXPECT_EQ(value, 6);
  bunny_delete_configuration(tree);
}

TEST_F(Load, SyntaxErrorKeepsWhatAGivenTreeRead)
{
  std::string file = write("bad.dab", "a = 1\n[b\n c = 2\n");
  errno = 0;
  // With no tree given, a syntax error returns null and sets errno to kSyntaxError.
  EXPECT_EQ(bunny_load_configuration(1, file.c_str(), nullptr, ""), nullptr);
  EXPECT_EQ(errno, orb::config::kSyntaxError);
  auto *tree = static_cast<SmallConf *>(bunny_new_configuration());
  // With a tree given, the call still returns null, but "a", read before the unclosed "[b", stays
  // in the tree.
  EXPECT_EQ(bunny_load_configuration(1, file.c_str(), tree, ""), nullptr);
  EXPECT_TRUE(tree->Access("a"));
  bunny_delete_configuration(tree);
  EXPECT_EQ(orb::config::processState().fileRead.size(), 1u);
  EXPECT_EQ(orb::config::processState().filePath.size(), 1u);
}

TEST_F(Load, BytesBecomeIntegerElements)
{
  // Each byte becomes an integer element read as unsigned, so 0xff gives 255, not -1.
  std::string file = write("d.bin", std::string("\x00\x7f\xff", 3));
  auto *tree = static_cast<SmallConf *>(bunny_load_configuration(11, file.c_str(), nullptr));
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->elements().size(), 3u);
  const int expected[] = {0, 127, 255};
  for (int i = 0; i < 3; ++i)
  {
    int value = -1;
    EXPECT_TRUE(bunny_configuration_getf_int(tree, &value, "[%d]", i));
    EXPECT_EQ(value, expected[i]);
  }
  bunny_delete_configuration(tree);
  errno = 0;
  // The byte format cannot be read from a text, so this gives EINVAL.
  EXPECT_EQ(bunny_read_configuration(11, "abc", nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
}

TEST_F(Load, BigDataFilesAreRefused)
{
  std::string file = write("big.dat", "");
  // A 2 MiB file is refused by the byte format with EFBIG.
  ASSERT_EQ(truncate(file.c_str(), 2 * 1024 * 1024), 0);
  errno = 0;
  EXPECT_EQ(bunny_load_configuration(11, file.c_str(), nullptr), nullptr);
  EXPECT_EQ(errno, EFBIG);
}

TEST_F(Load, TextIsTheRootString)
{
  // Format 10 keeps the whole text as the root string. The parentheses and the ' are not read as
  // syntax.
  const char *text = "line one\n(not inserted) ' not a comment\n";
  auto *tree = static_cast<SmallConf *>(bunny_read_configuration(10, text, nullptr));
  ASSERT_NE(tree, nullptr);
  const char *read = nullptr;
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &read, "."));
  EXPECT_STREQ(read, text);
  bunny_delete_configuration(tree);

  std::string file = write("t.txt", "keep\nall of it");
  tree = static_cast<SmallConf *>(bunny_load_configuration(10, file.c_str(), nullptr, ""));
  ASSERT_NE(tree, nullptr);
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &read, "."));
  EXPECT_STREQ(read, "keep\nall of it");
  bunny_delete_configuration(tree);
}

TEST_F(Load, FormatsNoReaderTakesFailCleanly)
{
  // The byte format is read from files only; indexes past the table have no reader at all.
  for (int format : {11, 12, 40, -1})
  {
    errno = 0;
    EXPECT_EQ(bunny_read_configuration(format, "x = 1", nullptr), nullptr) << format;
    EXPECT_EQ(errno, EINVAL) << format;
  }
}

t_bunny_configuration *hooked(int format, const char *code, t_bunny_configuration *config)
{
  // SetInt after SetString leaves the format number as the value, which the test reads back as the
  // text "13".
  static_cast<SmallConf *>(config)->SetString(code);
  static_cast<SmallConf *>(config)->SetInt(format);
  return config;
}

TEST_F(Load, HookReadsCustomFormats)
{
  // Format 13 has no reader of its own, so the call goes to the hook. The hook is cleared straight
  // after so that a failed assertion cannot leave it set.
  gl_bunny_my_read_configuration = hooked;
  auto *tree = static_cast<SmallConf *>(bunny_read_configuration(13, "text", nullptr));
  gl_bunny_my_read_configuration = nullptr;
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->value_text, "13");
  bunny_delete_configuration(tree);
}

TEST_F(Load, SearchListFindsTheLastDirectoryFirst)
{
  write("first/w.dab", "");
  write("second/w.dab", "");
  char found[1024];
  // The directories are pushed in order, so second is searched before first.
  ASSERT_TRUE(bunny_configuration_push_path((dir / "first").c_str()));
  ASSERT_TRUE(bunny_configuration_push_path((dir / "second").c_str()));
  ASSERT_TRUE(bunny_configuration_resolve_path("w.dab", found, sizeof(found)));
  EXPECT_EQ(std::string(found), (dir / "second/w.dab").string());
  char tiny[8];
  // The found path does not fit in 8 bytes, so resolving fails instead of cutting the path short.
  EXPECT_FALSE(bunny_configuration_resolve_path("w.dab", tiny, sizeof(tiny)));
  EXPECT_FALSE(bunny_configuration_resolve_path("none.dab", found, sizeof(found)));
}

TEST_F(Load, IncludedFilesAreLookedForNextToTheirIncluder)
{
  write("ships/w.dab", "where = \"ships\"\n");
  write("w.dab", "where = \"top\"\n");
  // ships holds s.dab and a w.dab, and another w.dab sits at the top. The include must find the
  // one beside s.dab.
  std::string ship = write("ships/s.dab", "@include \"w.dab\"\n");
  auto *tree = static_cast<SmallConf *>(bunny_load_configuration(1, ship.c_str(), nullptr, ""));
  ASSERT_NE(tree, nullptr);
  const char *where = nullptr;
  EXPECT_TRUE(bunny_configuration_getf_string(tree, &where, "where"));
  EXPECT_STREQ(where, "ships");
  bunny_delete_configuration(tree);
  EXPECT_EQ(orb::config::processState().filePath.size(), 1u);
}

TEST_F(Load, FilesIncludingThemselvesFail)
{
  // One file includes itself, and two others include each other, so loading b goes b, a, b.
  std::string self = write("self.dab", "@include \"self.dab\"\n");
  write("a.dab", "@include \"b.dab\"\n");
  std::string b = write("b.dab", "@include \"a.dab\"\n");
  // Each load fails with ELOOP and leaves both file stacks at one entry.
  for (const std::string &file : {self, b})
  {
    errno = 0;
    EXPECT_EQ(bunny_load_configuration(1, file.c_str(), nullptr, ""), nullptr) << file;
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(orb::config::processState().fileRead.size(), 1u);
    EXPECT_EQ(orb::config::processState().filePath.size(), 1u);
  }
}

TEST_F(Load, FileLoaderReadsRegularFilesOnly)
{
  std::string fifo = (dir / "fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string big = write("big", "");
  ASSERT_EQ(truncate(big.c_str(), static_cast<off_t>(BUNNY_MAX_FILE_SIZE) + 1), 0);
  // A directory gives EISDIR, a FIFO and the character device /dev/zero give EINVAL, and one byte
  // over BUNNY_MAX_FILE_SIZE gives EFBIG.
  const struct
  {
    std::string file;
    int error;
  } rows[] = {
      {dir.string(), EISDIR},
      {fifo, EINVAL},
      {"/dev/zero", EINVAL},
      {big, EFBIG},
      {(dir / "none").string(), ENOENT},
  };
  // The loader into pages of the text's own refuses what the plain one does.
  for (auto load : {bunny_load_file, bunny_load_file_pages})
    for (const auto &row : rows)
    {
      void *data = reinterpret_cast<void *>(1);
      // size starts at 7 so the check afterwards shows that a refused load writes nothing to it.
      size_t size = 7;
      errno = 0;
      EXPECT_FALSE(load(row.file.c_str(), &data, &size)) << row.file;
      EXPECT_EQ(errno, row.error) << row.file;
      EXPECT_EQ(size, 7u);
    }
  std::string small = write("small", "abc");
  void *data = nullptr;
  size_t size = 0;
  ASSERT_TRUE(bunny_load_file(small.c_str(), &data, &size));
  EXPECT_EQ(size, 3u);
  // The data is terminated after its 3 bytes, so it reads as a C string.
  EXPECT_STREQ(static_cast<char *>(data), "abc");
  bunny_delete_file(data);
}

// Pages given back leave the ones after them as they were; the end is still terminated.
TEST_F(Load, FilePagesGivenBackLeaveTheRest)
{
  // The lengths cover an empty file, one byte short of a page, exactly one page, and several pages
  // with a tail.
  const size_t page = bunny_file_page_size();
  for (size_t length : {size_t{0}, page - 1, page, 5 * page + 3})
  {
    std::string text(length, 'x');
    // The bytes cycle through 23 letters and are never zero, so a page that came back zero-filled
    // would fail the comparisons.
    for (size_t k = 0; k < length; ++k)
      text[k] = static_cast<char>('a' + k % 23);
    const std::string file = write("paged", text);
    void *data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(bunny_load_file_pages(file.c_str(), &data, &size)) << length;
    ASSERT_EQ(size, length);
    // kept is the length rounded down to whole pages: 5*page+3 gives 5*page, and a single page
    // gives page.
    const size_t kept = length / page * page;
    // The pages from offset page up to kept are given back. When kept is at most one page, that
    // range is empty.
    bunny_release_file_pages(data, page < kept ? page : kept, kept);
    const char *bytes = static_cast<const char *>(data);
    // The first page, and the tail from kept onwards, must still hold the text.
    EXPECT_EQ(std::string(bytes, std::min(length, page)), text.substr(0, page)) << length;
    EXPECT_EQ(std::string(bytes + kept, length - kept), text.substr(kept)) << length;
    EXPECT_EQ(bytes[length], '\0');
    // What a reader still held of them would fault, not read as zeros.
    if (kept > page)
    {
      // Only the 5*page+3 case gives any page back, so only that case reads a released byte.
      const volatile char *given = bytes + page;
      EXPECT_DEATH(static_cast<void>(*given), "");
    }
    bunny_delete_file_pages(data, size);
  }
}

} // namespace
