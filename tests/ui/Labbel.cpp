/*
 * Checks the scale a Labbel works out in its constructor from its box, text and font. It also
 * checks that copies share the font, that over-long text is replaced when drawn, and what the text
 * dump contains. The fonts are sized canvases from Fixtures, 127 cells of 10 by 14 unless stated
 * otherwise.
 */
#include "ui/Labbel.hpp"

#include <gtest/gtest.h>

#include "Fixtures.hpp"

namespace orb
{
namespace
{

struct ScaleCase
{
  const char *what;
  std::string text;
  AcuPos box;
  double scaleX;
  double scaleY;
};

class LabbelScale : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(LabbelScale, FollowsTheBox)
{
  const ScaleCase &c = GetParam();
  auto font = test::gameSizedFont();
  Labbel l("g", "l", Pos(3, 4), c.box, true, c.text, font);
  EXPECT_DOUBLE_EQ(l.scale.x, c.scaleX) << c.what;
  EXPECT_DOUBLE_EQ(l.scale.y, c.scaleY) << c.what;
}

// " Play " is 6 bytes at 10 pixels a cell, so 60 wide and 14 high, and a 100 by 30 box stretches
// it by 100/60 and 30/14. A box lower than 14 keeps y at 1. Text wider than its box gets the x
// scale listed here, 2 with a 30 high box and 1 with a 5 high one, instead of shrinking.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabbelScale,
    ::testing::Values(
        ScaleCase{"fits: stretched on each axis to cover the box",
                  " Play ",
                  {100, 30, 0},
                  100.0 / 60.0,
                  30.0 / 14.0},
        ScaleCase{"fits in width, box lower than a cell", " Play ", {100, 10, 0}, 100.0 / 60.0, 1},
        ScaleCase{"too wide, box high enough", std::string(20, 'x'), {100, 30, 0}, 2, 30.0 / 14.0},
        ScaleCase{"too wide and too low", "abcdef", {5, 5, 0}, 1, 1},
        ScaleCase{"exactly one cell per byte", "ab", {20, 14, 0}, 1, 1},
        ScaleCase{"empty text keeps the starting scale", "", {100, 30, 0}, 1, 1},
        ScaleCase{"negative box width", "ab", {-5, 30, 0}, 2, 30.0 / 14.0}));

// An empty Bpixelarray has no size to measure cells from, so the scale stays at 1 by 1.
TEST(Labbel, FontWithoutPictureKeepsTheStartingScale)
{
  auto font = std::make_shared<Bpixelarray>();
  Labbel l("g", "l", Pos(0, 0), AcuPos{100, 30, 0}, true, " Play ", font);
  EXPECT_DOUBLE_EQ(l.scale.x, 1);
  EXPECT_DOUBLE_EQ(l.scale.y, 1);
}

// 100 pixels across 127 cells leaves less than one pixel per cell, so nothing is measured and the
// scale stays at 1.
TEST(Labbel, FontNarrowerThanTheCellRowCannotBeMeasured)
{
  auto font = test::sizedCanvas(100, 14);
  Labbel l("g", "l", Pos(0, 0), AcuPos{100, 30, 0}, true, " Play ", font);
  EXPECT_DOUBLE_EQ(l.scale.x, 1);
  EXPECT_DOUBLE_EQ(l.scale.y, 1);
}

TEST(Labbel, SharesItsFontWithCopies)
{
  auto font = test::gameSizedFont();
  Labbel l("g", "l", Pos(0, 0), AcuPos{100, 30, 0}, true, "x", font);
  Labbel copy = l;
  EXPECT_EQ(copy.font.get(), font.get());
  // Three owners: the local pointer, the label and its copy, so the copy shares the one canvas.
  EXPECT_EQ(font.use_count(), 3);
}

TEST(Labbel, DrawingReplacesAnOverLongTextWhateverTheTarget)
{
  auto font = test::gameSizedFont();
  // 201 bytes is over the limit, and the text is replaced even though the target has no picture.
  Labbel l("g", "l", Pos(0, 0), AcuPos{10, 10, 0}, true, std::string(201, 'x'), font);
  auto noPicture = std::make_shared<Bpixelarray>();
  l.draw(*noPicture);
  EXPECT_EQ(l.text, "text is too big");
}

TEST(LabbelDump, ListsEveryMemberThenTheArgument)
{
  auto font = test::gameSizedFont();
  Labbel l("outGame", "play", Pos(10, 590), AcuPos{100, 30, 0}, true, " Play ", font);
  // The scale prints as 100/60 and 30/14 to six places, and the font's size follows the text
  // directly.
  EXPECT_EQ(l << "END", "------------\nplay\npos: 10.000000 | 590.000000\n"
                        "size: 1.666667 | 2.142857\nprint1\ntext:  Play 1270, 14\n"
                        "------------\nEND");
}

TEST(LabbelDump, DefaultLabelHasNoFontPicture)
{
  // In a default label, NULL stands where the font size would be, directly after the text.
  Labbel l;
  EXPECT_EQ(l << "", "------------\nDefault\npos: 0.000000 | 0.000000\n"
                     "size: 1.000000 | 1.000000\nprint0\n"
                     "text: Default Constructor UwUNULL\n------------\n");
}

} // namespace
} // namespace orb
