// What a file cannot make a reader build: lists past the bound on elements end the read with
// a report that names the bound, in every format, instead of running out of memory.
#include <cerrno>
#include <string>

#include "RivodeSupport.hpp"
#include "config/read/DialectReaders.hpp"
#include "config/read/FormatReaders.hpp"

namespace orb::config::testing
{
namespace
{

using Reader = bool (*)(std::string_view code, const char *file, SmallConf &root);

// One more item than an array may hold.
constexpr std::size_t kItems = kMaxElementIndex + 2;

std::string times(std::string_view item, std::size_t count)
{
  std::string text;
  text.reserve(item.size() * count);
  for (std::size_t i = 0; i < count; ++i)
    text += item;
  return text;
}

TEST_F(RivodeTest, ListsPastTheElementBoundNameIt)
{
  struct Case
  {
    Reader reader;
    const char *file;
    std::string code;
    const char *report;
  };
  const Case cases[] = {
      {readRivode, "test.dab", "x = 0" + times(",0", kItems - 1),
       "The array is too long. Maximum is 1048577 elements on line test.dab:1"},
      {readJson, "test.json", "[0" + times(",0", kItems - 1) + "]",
       "The array is too long. Maximum is 1048577 elements on line test.json:1"},
      {readLua, "test.lua", "{l = [0" + times(",0", kItems - 1) + "]}",
       "The array is too long. Maximum is 1048577 elements on line test.lua:1"},
      {readLisp, "test.lisp", "(" + times("0 ", kItems) + ")",
       "The array is too long. Maximum is 1048577 elements on line test.lisp:1"},
      {readXml, "test.xml", "<r>" + times("<a/>", kItems) + "</r>",
       "The array is too long. Maximum is 1048577 elements on line test.xml:1"},
      {readCsv, "test.csv", times("0\n", kItems),
       "Too many rows or cells were found on line 1048577, column 0"},
  };
  for (const Case &c : cases)
  {
    SCOPED_TRACE(c.file);
    SmallConf tree;
    errno = 0;
    EXPECT_FALSE(c.reader(c.code, c.file, tree));
    EXPECT_EQ(errno, kSyntaxError);
    const std::string errors = errorText();
    EXPECT_NE(errors.find(c.report), std::string::npos) << errors.substr(0, 400);
    EXPECT_EQ(errors.find("Memory exhausted"), std::string::npos);
  }
}

} // namespace
} // namespace orb::config::testing
