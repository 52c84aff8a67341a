/*
 * Draws labels with plain white fonts onto black targets and reads the pixels back. It checks how
 * far text reaches at a given scale and when over-long text is replaced. It also checks that high
 * bytes or a missing font picture put nothing but font colours on the target.
 */
#include <gtest/gtest.h>

#include "Pixels.hpp"
#include "ui/Labbel.hpp"

namespace orb
{
namespace
{

using test::black;
using test::white;

TEST(LabbelDrawing, FittingTextCoversItsBoxExactly)
{
  auto font = test::filled(1270, 14, white);
  // " Play " is 60 by 14 pixels, and scaled by 100/60 and 30/14 it covers x 10 to 109 and y 20 to
  // 49; the probes test inside it and one pixel past each edge.
  Labbel l("g", "l", Pos(10, 20), AcuPos{100, 30, 0}, true, " Play ", font);
  auto target = test::blackTarget(128, 64);
  l.draw(*target);
  struct Probe
  {
    int x, y;
    std::uint32_t expected;
  } probes[] = {{10, 20, white}, {109, 49, white}, {60, 35, white}, {110, 30, black},
                {60, 50, black}, {9, 30, black},   {60, 19, black}};
  for (const Probe &p : probes)
    EXPECT_EQ(test::pixelAt(*target, p.x, p.y), p.expected) << p.x << ", " << p.y;
}

TEST(LabbelDrawing, TooWideTextKeepsWholeScaleAndOverflowsTheBox)
{
  auto font = test::filled(1270, 14, white);
  // 20 cells of 10 pixels at an x scale of 2 reach x 399, past the 100 wide box, and 14 rows at
  // 30/14 end at y 29.
  Labbel l("g", "l", Pos(0, 0), AcuPos{100, 30, 0}, true, std::string(20, 'x'), font);
  auto target = test::blackTarget(420, 40);
  l.draw(*target);
  EXPECT_EQ(test::pixelAt(*target, 399, 10), white);
  EXPECT_EQ(test::pixelAt(*target, 400, 10), black);
  EXPECT_EQ(test::pixelAt(*target, 10, 29), white);
  EXPECT_EQ(test::pixelAt(*target, 10, 30), black);
}

// A font of one-pixel cells, so that the drawn width counts the glyphs.
struct LengthCase
{
  std::size_t bytes;
  bool visible;
  std::size_t textAfter;
  int drawnWidth;
};

class LabbelLength : public ::testing::TestWithParam<LengthCase>
{
};

TEST_P(LabbelLength, OverLongTextIsReplacedWhenDrawn)
{
  const LengthCase &c = GetParam();
  // 127 pixels across makes each cell 1 by 2, so a box as wide as the text gives scale 1 and the
  // drawn width equals the glyph count.
  auto font = test::filled(127, 2, white);
  Labbel l("g", "l", Pos(0, 0), AcuPos{double(c.bytes), 2, 0}, c.visible, std::string(c.bytes, 'x'),
           font);
  EXPECT_EQ(l.text.size(), c.bytes) << "nothing changes before drawing";
  auto target = test::blackTarget(256, 4);
  l.draw(*target);
  EXPECT_EQ(l.text.size(), c.textAfter);
  if (c.textAfter != c.bytes)
  {
    EXPECT_EQ(l.text, "text is too big");
  }
  if (c.drawnWidth > 0)
  {
    EXPECT_EQ(test::pixelAt(*target, c.drawnWidth - 1, 0), white);
  }
  EXPECT_EQ(test::pixelAt(*target, c.drawnWidth, 0), black);
}

// 200 bytes are drawn unchanged. 201 visible bytes become the 15 byte message, drawn 15 pixels
// wide. A hidden label draws nothing and keeps its 201 bytes. Empty text draws nothing.
INSTANTIATE_TEST_SUITE_P(Cases, LabbelLength,
                         ::testing::Values(LengthCase{200, true, 200, 200},
                                           LengthCase{201, true, 15, 15},
                                           LengthCase{201, false, 201, 0},
                                           LengthCase{0, true, 0, 0}));

TEST(LabbelDrawing, HighBytesDrawOnlyFontColours)
{
  // Cells of bytes 128 to 255 lie at negative columns; whatever the picture's edge gives
  // there, nothing but the font's own colours may appear.
  auto font = test::filled(1270, 14, white);
  std::string text;
  // Every sixteenth byte from 128 to 240 gives eight glyphs, which fill the 80 by 14 target at 10
  // pixels each.
  for (int c = 128; c < 256; c += 16)
    text += static_cast<char>(c);
  Labbel l("g", "l", Pos(0, 0), AcuPos{80, 14, 0}, true, text, font);
  auto target = test::blackTarget(80, 14);
  l.draw(*target);
  for (std::uint32_t pixel : test::pixelsOf(*target))
    ASSERT_TRUE(pixel == white || pixel == black) << std::hex << pixel;
}

TEST(LabbelDrawing, WithoutFontPictureNothingIsDrawn)
{
  auto font = std::make_shared<Bpixelarray>();
  // The empty font canvas has no picture, so every target pixel must stay black.
  Labbel l("g", "l", Pos(0, 0), AcuPos{8, 8, 0}, true, "abc", font);
  auto target = test::blackTarget(8, 8);
  l.draw(*target);
  for (std::uint32_t pixel : test::pixelsOf(*target))
    ASSERT_EQ(pixel, black);
}

} // namespace
} // namespace orb
