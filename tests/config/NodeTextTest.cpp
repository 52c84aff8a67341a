// The text of a tree node: in place up to fifteen bytes, on the heap beyond, always
// terminated, NUL bytes kept.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "config/tree/NodeText.hpp"

using orb::config::NodeText;

namespace
{

// Everything a reader of the text can see agrees with the expected bytes.
void expectHolds(const NodeText &text, std::string_view expected)
{
  EXPECT_EQ(text.size(), expected.size());
  EXPECT_EQ(text.empty(), expected.empty());
  EXPECT_EQ(text.view(), expected);
  // Reading through c_str with an explicit length compares embedded NUL bytes too, so both routes
  // to the bytes must agree.
  EXPECT_EQ(std::string_view(text.c_str(), text.size()), expected);
  // The byte just past the size must be NUL in both storage forms, even when the text itself holds
  // NUL bytes.
  EXPECT_EQ(text.c_str()[text.size()], '\0');
  EXPECT_GE(text.capacity(), text.size());
}

struct TextCase
{
  const char *label;
  std::string text;
};

// The sizes straddle the in-place limit the labels name (fifteen in place, sixteen on the heap),
// and NUL bytes appear in both forms, so no reader may stop at the first NUL.
const TextCase kCases[] = {
    {"empty", ""},
    {"one byte", "a"},
    {"four", "abcd"},
    {"seven", "abcdefg"},
    {"eight", "abcdefgh"},
    {"fourteen", "abcdefghijklmn"},
    {"fifteen, the last in place", "abcdefghijklmno"},
    {"sixteen, the first on the heap", "abcdefghijklmnop"},
    {"long", std::string(1000, 'x') + "end"},
    {"NUL inside, in place", std::string("a\0b", 3)},
    {"NUL inside, on the heap", std::string("0123456789\0abcdefghij", 21)},
    {"only NUL bytes", std::string(15, '\0')},
};

TEST(NodeText, HoldsEachSizeAcrossCopiesAndMoves)
{
  for (const TextCase &c : kCases)
  {
    SCOPED_TRACE(c.label);
    NodeText text(c.text);
    expectHolds(text, c.text);

    NodeText copy(text);
    expectHolds(copy, c.text);
    expectHolds(text, c.text);
    // Above kInPlace the copy must own a heap buffer of its own rather than share the source's.
    if (text.size() > NodeText::kInPlace)
    {
      EXPECT_NE(copy.c_str(), text.c_str());
    }

    NodeText moved(std::move(copy));
    expectHolds(moved, c.text);
    expectHolds(copy, ""); // a text moved from is left empty

    // The long starting value puts this target on the heap, and the short one below keeps its
    // target in place, so assignment is checked into both forms for every case.
    NodeText assigned("something else entirely, long enough for the heap");
    assigned = text;
    expectHolds(assigned, c.text);
    NodeText move_assigned("short");
    move_assigned = std::move(assigned);
    expectHolds(move_assigned, c.text);
    expectHolds(assigned, "");

    NodeText cleared(c.text);
    cleared.clear();
    expectHolds(cleared, "");
    cleared = c.text;
    expectHolds(cleared, c.text);
  }
}

TEST(NodeText, AssignsAndAppendsPartsOfItself)
{
  for (const TextCase &c : kCases)
  {
    SCOPED_TRACE(c.label);
    NodeText text(c.text);
    const NodeText &same = text;
    text = same;
    expectHolds(text, c.text);
    NodeText moved(c.text);
    NodeText &alias = moved;
    // Self-move through a reference must keep the bytes, unlike an ordinary move, which leaves the
    // source empty.
    moved = std::move(alias);
    expectHolds(moved, c.text);

    if (c.text.size() < 2)
      continue;
    // The view starts one byte into the text's own buffer, so the source and the destination
    // overlap.
    text.assign(text.view().substr(1));
    expectHolds(text, std::string_view(c.text).substr(1));

    NodeText doubled(c.text);
    // For "abcd" the first append gives eight bytes, still in place, and the second gives sixteen,
    // the first heap size, so the appended view may lie in storage that is being replaced.
    doubled.append(doubled.view());
    expectHolds(doubled, c.text + c.text);
    doubled += doubled.view();
    expectHolds(doubled, c.text + c.text + c.text + c.text);
  }
}

// Growing one byte at a time crosses from in place to the heap and keeps every byte.
TEST(NodeText, GrowsByteByByteAndShrinksWithinItsRoom)
{
  NodeText text;
  std::string expected;
  for (int i = 0; i < 100; ++i)
  {
    // Every third byte, starting with the first, is NUL: i = 0 gives NUL, 1 gives 'b', 2 gives
    // 'c', and 3 gives NUL again.
    const char c = static_cast<char>(i % 3 == 0 ? '\0' : 'a' + i % 26);
    text += c;
    expected.push_back(c);
    ASSERT_EQ(text.view(), expected) << "after " << i + 1 << " bytes";
    ASSERT_EQ(text.c_str()[text.size()], '\0');
  }
  // After growing to 100 bytes, assigning five bytes keeps the room already allocated instead of
  // shrinking it.
  const std::size_t room = text.capacity();
  text = "short";
  expectHolds(text, "short");
  EXPECT_EQ(text.capacity(), room);

  NodeText reserved("ab");
  reserved.reserve(40);
  EXPECT_GE(reserved.capacity(), 40u);
  expectHolds(reserved, "ab");
  const char *before = reserved.c_str();
  // Thirty-four bytes bring the size to 36, within the 40 reserved, so the buffer must not move.
  reserved += "cdefghijklmnopqrstuvwxyz0123456789";
  EXPECT_EQ(reserved.c_str(), before);
  expectHolds(reserved, "abcdefghijklmnopqrstuvwxyz0123456789");
}

TEST(NodeText, ComparesAndJoinsLikeItsBytes)
{
  const NodeText a("abc");
  const NodeText b("abd");
  const NodeText nul(std::string_view("abc\0", 4));
  EXPECT_TRUE(a == "abc");
  EXPECT_TRUE("abc" == a);
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(a < b);
  // Comparison goes by bytes and length: "abc" is a prefix of the four-byte "abc" plus NUL, so it
  // orders first, and that four-byte text is unequal to the literal.
  EXPECT_TRUE(a < nul);
  EXPECT_TRUE(nul != "abc");
  EXPECT_TRUE(b > std::string("abc"));
  EXPECT_EQ(a + "!", "abc!");
  EXPECT_EQ("<" + a, "<abc");
  EXPECT_TRUE(a.starts_with('a'));
}

// Text past what the size fields hold is refused before anything is read or allocated.
TEST(NodeText, RefusesTextBeyondItsBound)
{
  const char byte = 'x';
  // The view claims kMaxSize + 1 bytes over a single char, so the bound has to be checked from the
  // length alone.
  const std::string_view huge(&byte, NodeText::kMaxSize + 1);
  NodeText text("kept");
  EXPECT_THROW(text.assign(huge), std::bad_alloc);
  expectHolds(text, "kept");
  // This length alone is under the bound, but 4 + (kMaxSize - 1) exceeds it, so the check must use
  // the sum of the old and new sizes.
  const std::string_view almost(&byte, NodeText::kMaxSize - 1);
  EXPECT_THROW(text.append(almost), std::bad_alloc);
  expectHolds(text, "kept");
  EXPECT_THROW(text.reserve(NodeText::kMaxSize + 1), std::bad_alloc);
  expectHolds(text, "kept");
}

} // namespace
