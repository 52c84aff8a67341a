// What canvases draw, read back from their pictures.
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../kit/display/require_display.hpp"
#include "canvas/Bpixelarray.hpp"

namespace
{

using orb::AcuPos;
using orb::Bpixelarray;
using orb::Pos;

constexpr unsigned int red = 0xFF0000FF;
constexpr unsigned int green = 0xFF00FF00;
constexpr unsigned int blue = 0xFFFF0000;
constexpr unsigned int yellow = 0xFF00FFFF;

// Creates a w by h test canvas that has a picture, checking that Init returns 0. A colour of 0
// skips the Clear, so such a canvas keeps whatever Init left; the tests below expect that to read
// back as 0 everywhere.
std::shared_ptr<Bpixelarray> canvas(unsigned w, unsigned h, unsigned int color = 0)
{
  auto c = std::make_shared<Bpixelarray>();
  // Anything Init writes to stdout is captured here and dropped on the next line, so it stays out
  // of the test output.
  testing::internal::CaptureStdout();
  EXPECT_EQ(c->Init(w, h), 0);
  testing::internal::GetCapturedStdout();
  if (color)
    c->Clear(color);
  return c;
}

// Reads the whole picture back in row-major order, one t_bunny_color per pixel, and expects the
// read to succeed.
std::vector<t_bunny_color> pixels(const Bpixelarray &c)
{
  Pos size = c.GetSize();
  // The width is widened to size_t before the multiplication, so the product is not computed in
  // the narrower type of Pos.
  std::vector<t_bunny_color> out(std::size_t(size.x) * size.y);
  EXPECT_TRUE(bunny_read_pixels(c.GetClip(), out.data(), out.size()));
  return out;
}

// Each call reads back the entire picture and picks one pixel. That is affordable only because the
// test canvases are small.
t_bunny_color at(const Bpixelarray &c, int x, int y)
{
  // Row-major index y * width + x: on a 10-wide canvas, pixel (3, 4) is element 43.
  return pixels(c)[std::size_t(y) * c.GetSize().x + x];
}

// Draws the quads waiting in the canvas's shape queue onto its own picture, for cases where
// nothing else has emptied the queue yet.
void flushShapes(Bpixelarray &c)
{
  ASSERT_TRUE(bunny_set_geometry(c.GetClip(), BGY_QUADS, &c.shapeQueue, nullptr));
  // Emptying the queue after the draw means a later flush or a queued shape can't draw these quads
  // a second time.
  c.shapeQueue.length = 0;
}

TEST(Canvas, ClearSetsEveryPixelAlphaIncluded)
{
  // Two of these colours have an alpha byte other than 0xFF. They must come back unchanged rather
  // than blended over the red background, which shows that Clear writes whole words.
  for (unsigned int color : {0xFF000000u, 0x00FFFFFFu, 0x80402010u})
  {
    auto c = canvas(16, 9, red);
    c->Clear(color);
    for (t_bunny_color p : pixels(*c))
      ASSERT_EQ(p, color);
  }
}

TEST(Canvas, QueuedRectangleAppearsOnlyAfterTheFlush)
{
  auto c = canvas(10, 10);
  // The rectangle at (2, 3) of size (4, 5) covers x 2..5 and y 3..7. The checks read two of its
  // corners, then the pixels just past its right and bottom edges.
  c->rectangle(AcuPos{2, 3}, AcuPos{4, 5}, green, 0);
  EXPECT_EQ(at(*c, 3, 4), 0u);
  flushShapes(*c);
  EXPECT_EQ(at(*c, 2, 3), green);
  EXPECT_EQ(at(*c, 5, 7), green);
  EXPECT_EQ(at(*c, 6, 7), 0u);
  EXPECT_EQ(at(*c, 5, 8), 0u);
}

TEST(Canvas, FullQueuesAreDrawnBeforeMoreIsQueued)
{
  auto c = canvas(8, 8);
  // Each rectangle queues four vertices, so shapeCapacity / 4 rectangles fill the queue exactly,
  // as the assertion below checks.
  for (std::size_t i = 0; i < Bpixelarray::shapeCapacity / 4; ++i)
    c->rectangle(AcuPos{0, 0}, AcuPos{1, 1}, red);
  ASSERT_EQ(c->shapeQueue.length, Bpixelarray::shapeCapacity);
  EXPECT_EQ(at(*c, 0, 0), 0u);
  // The queue is full at this point, so this rectangle first makes the queued red quads get drawn.
  // It then sits alone in the queue, which gives a length of 4.
  c->rectangle(AcuPos{1, 0}, AcuPos{1, 1}, green);
  EXPECT_EQ(c->shapeQueue.length, 4u);
  EXPECT_EQ(at(*c, 0, 0), red);

  // A line takes two vertices, so lineCapacity / 2 lines fill the line queue, just as the
  // rectangles filled the shape queue.
  for (std::size_t i = 0; i < Bpixelarray::lineCapacity / 2; ++i)
    c->setLine(AcuPos{0, 2}, AcuPos{7, 2}, blue);
  ASSERT_EQ(c->lineQueue.length, Bpixelarray::lineCapacity);
  // The overflowing line draws the row at y = 2 and is then the only line left queued, so (0, 3)
  // is still empty.
  c->setLine(AcuPos{0, 3}, AcuPos{7, 3}, blue);
  EXPECT_EQ(c->lineQueue.length, 2u);
  EXPECT_EQ(at(*c, 7, 2), blue);
  EXPECT_EQ(at(*c, 0, 3), 0u);
}

TEST(Canvas, CircleWithOneSegmentDrawsNothing)
{
  auto c = canvas(20, 20);
  // With one segment there is no area to fill. Nothing is drawn, and nothing is left in the shape
  // queue either.
  c->circle(AcuPos{10, 10}, 8, 1, red);
  for (t_bunny_color p : pixels(*c))
    ASSERT_EQ(p, 0u);
  EXPECT_EQ(c->shapeQueue.length, 0u);
}

TEST(Canvas, CircleIsADiscAndDrawsPendingQuadsAsQuads)
{
  auto c = canvas(40, 20);
  // This green quad is still queued when the circle is drawn. The checks below show it is drawn as
  // a quad of its own, and that the queue ends up empty.
  c->rectangle(AcuPos{30, 0}, AcuPos{10, 5}, green);
  c->circle(AcuPos{10, 10}, 8, 64, red);
  EXPECT_EQ(c->shapeQueue.length, 0u);
  EXPECT_EQ(at(*c, 10, 10), red);
  EXPECT_EQ(at(*c, 10, 3), red);
  EXPECT_EQ(at(*c, 3, 10), red);
  // (3, 3) lies about 9.9 pixels from the centre (10, 10), so it falls outside the radius of 8.
  // (10, 3) and (3, 10) lie 7 away and are inside.
  EXPECT_EQ(at(*c, 3, 3), 0u) << "outside the disc";
  EXPECT_EQ(at(*c, 35, 2), green);
  EXPECT_EQ(at(*c, 25, 6), 0u) << "no fan from a queued vertex";
}

TEST(Canvas, BlitStretchesTheWholeSource)
{
  auto source = canvas(2, 2);
  source->rectangle(AcuPos{0, 0}, AcuPos{1, 1}, red);
  source->rectangle(AcuPos{1, 0}, AcuPos{1, 1}, green);
  source->rectangle(AcuPos{0, 1}, AcuPos{1, 1}, blue);
  source->rectangle(AcuPos{1, 1}, AcuPos{1, 1}, yellow);
  flushShapes(*source);
  auto c = canvas(12, 12);
  // The 2 by 2 source, stretched over 10 by 10 at (1, 1), turns each source pixel into a 5 by 5
  // block and leaves a one-pixel empty border.
  c->Blit(*source, AcuPos{1, 1}, AcuPos{10, 10});
  const unsigned int quadrant[2][2] = {{red, green}, {blue, yellow}};
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x)
    {
      bool inside = x >= 1 && x < 11 && y >= 1 && y < 11;
      // Maps a pixel inside the blit back to its source quadrant: x = 6 gives (6 - 1) / 5 = 1, the
      // right column. Everything outside the 1..10 range is expected to stay 0.
      unsigned int expected = inside ? quadrant[(y - 1) / 5][(x - 1) / 5] : 0u;
      ASSERT_EQ(at(*c, x, y), expected) << x << ", " << y;
    }
}

TEST(Canvas, BlitWithoutPicturesDoesNothing)
{
  // A Bpixelarray that was never given Init has no picture. It is used both as a source and as a
  // target below.
  auto none = std::make_shared<Bpixelarray>();
  auto c = canvas(4, 4);
  c->Blit(*none, AcuPos{0, 0}, AcuPos{4, 4});
  c->Blit(*none, AcuPos{0, 0}, AcuPos{4, 4}, 1.0f);
  // Between them, these three calls use the plain, the float-angle and the Pos-with-int overloads
  // of Blit. None of them may touch the target.
  c->Blit(*none, Pos(0, 0), AcuPos{4, 4}, 7);
  none->Blit(*c, AcuPos{0, 0}, AcuPos{4, 4});
  for (t_bunny_color p : pixels(*c))
    ASSERT_EQ(p, 0u);
}

TEST(Canvas, QuadsTakeTheirTexelsFromTheSourcesPixels)
{
  auto source = canvas(2, 1);
  source->rectangle(AcuPos{0, 0}, AcuPos{1, 1}, red);
  source->rectangle(AcuPos{1, 0}, AcuPos{1, 1}, green);
  flushShapes(*source);
  // Two quads, each one texel of the source stretched over a 3 by 2 block, drawn side by side
  // in the other order.
  const t_bunny_vertex quads[] = {{{0, 0}, {1, 0}, 0xFFFFFFFF}, {{3, 0}, {2, 0}, 0xFFFFFFFF},
                                  {{3, 2}, {2, 1}, 0xFFFFFFFF}, {{0, 2}, {1, 1}, 0xFFFFFFFF},
                                  {{3, 0}, {0, 0}, 0xFFFFFFFF}, {{6, 0}, {1, 0}, 0xFFFFFFFF},
                                  {{6, 2}, {1, 1}, 0xFFFFFFFF}, {{3, 2}, {0, 1}, 0xFFFFFFFF}};
  auto c = canvas(6, 3);
  c->drawQuads(*source, quads);
  std::vector<t_bunny_color> read(6 * 3);
  // readPixels fills the caller's vector of 6 * 3 colours, and reports whether there was a picture
  // to read.
  ASSERT_TRUE(c->readPixels(read));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      ASSERT_EQ(read[std::size_t(y) * 6 + x], y == 2 ? 0u : x < 3 ? green : red) << x << ", " << y;

  // Without a picture on either side nothing is drawn, and there is nothing to read.
  auto none = std::make_shared<Bpixelarray>();
  auto clean = canvas(6, 3);
  clean->drawQuads(*none, quads);
  none->drawQuads(*source, quads);
  // A canvas without a picture has nothing to read, so readPixels returns false and leaves the
  // vector as it was.
  EXPECT_FALSE(none->readPixels(read));
  for (t_bunny_color p : pixels(*clean))
    ASSERT_EQ(p, 0u);
}

// Pairs an identifier passed to the framed Blit with the frame colour the test expects for it.
struct FrameCase
{
  int identifier;
  unsigned int color;
};

TEST(Canvas, FramedBlitDrawsTwoRingsInTheIdentifiersColour)
{
  // 0: l = 0x0099D82A, nothing to add; 100: l = 0x0A7F1CF6, each byte raised by 10 / 3.
  for (FrameCase f : {FrameCase{0, 0xFF99D82A}, FrameCase{100, 0xFF821FF9}})
  {
    auto source = canvas(1, 1, green);
    auto c = canvas(12, 12);
    // An int as the last argument selects the framed Blit. Here the area starts at (1, 1) and
    // spans 9.7 by 9.2, so pixel (10, 10) still lies on its outer ring.
    c->Blit(*source, Pos(1, 1), AcuPos{9.7, 9.2}, f.identifier);
    EXPECT_EQ(at(*c, 1, 1), f.color) << f.identifier;
    EXPECT_EQ(at(*c, 10, 10), f.color) << f.identifier;
    // (2, 5) lies one pixel inside the left edge, on the second ring. (5, 5) lies further in,
    // where the one-pixel green source is stretched.
    EXPECT_EQ(at(*c, 2, 5), f.color) << "inner ring";
    EXPECT_EQ(at(*c, 5, 5), green) << "the picture inside";
    EXPECT_EQ(at(*c, 11, 5), 0u);
  }
}

TEST(Canvas, RotatedBlitTurnsClockwise)
{
  auto source = canvas(10, 20);
  source->rectangle(AcuPos{0, 0}, AcuPos{10, 10}, red);
  source->rectangle(AcuPos{0, 10}, AcuPos{10, 10}, green);
  flushShapes(*source);
  auto c = canvas(50, 50);
  c->Blit(*source, AcuPos{20, 20}, AcuPos{10, 20}, float(std::numbers::pi / 2));
  // Centre (25, 30): the top (red) half turns to the right, the bottom (green) to the left.
  EXPECT_EQ(at(*c, 30, 30), red);
  EXPECT_EQ(at(*c, 20, 30), green);
  // After a quarter turn the 10 by 20 source spans 20 wide and 10 tall around (25, 30), so y runs
  // from 25 to 35. Pixels (25, 23) and (25, 37) lie outside that range.
  EXPECT_EQ(at(*c, 25, 23), 0u);
  EXPECT_EQ(at(*c, 25, 37), 0u);
}

// A font whose every cell is filled with a colour naming its character.
unsigned int cellColor(char c)
{
  // The character's byte goes into the second byte, under an opaque alpha. Every character
  // therefore gets its own colour, and none of them equals an empty 0 pixel.
  return 0xFF000000u | static_cast<unsigned char>(c) << 8 | 0x11;
}

std::shared_ptr<Bpixelarray> codedFont()
{
  // Lays out 127 cells of 10 by 14 in one row, with character c starting at x = 10 * c. This makes
  // the font 1270 pixels wide.
  auto font = canvas(1270, 14);
  for (int c = 0; c < 127; ++c)
    font->rectangle(AcuPos{10.0 * c, 0}, AcuPos{10, 14}, cellColor(static_cast<char>(c)));
  flushShapes(*font);
  return font;
}

TEST(Canvas, PrintCharDrawsTheGlyphCellScaled)
{
  auto font = codedFont();
  auto c = canvas(60, 60);
  // At scale 2 the 10 by 14 cell becomes 20 by 28, so from (5, 6) it covers x 5..24 and y 6..33.
  // The checks below read its far corner and the pixels just past it.
  c->print_char(font, 'Q', AcuPos{5, 6}, 2.0);
  EXPECT_EQ(at(*c, 5, 6), cellColor('Q'));
  EXPECT_EQ(at(*c, 24, 33), cellColor('Q'));
  EXPECT_EQ(at(*c, 25, 33), 0u);
  EXPECT_EQ(at(*c, 24, 34), 0u);
}

TEST(Canvas, DrawTextPlacesEachGlyph)
{
  auto font = codedFont();
  auto c = canvas(200, 200);
  AcuPos position{100, 100};
  // The position is passed by reference. Afterwards it holds (105, 100), the right edge of the
  // last line's 'c' cell, which starts at x 95 and is 10 wide.
  c->drawText(font, "a\nbc", position, 1.0);
  EXPECT_EQ(position.x, 105);
  EXPECT_EQ(position.y, 100);
  struct Glyph
  {
    char c;
    int x, y;
  };
  // These are the expected top-left corners: glyphs sit 10 pixels apart, and the first line sits
  // 16 pixels above the second.
  for (Glyph g : {Glyph{'a', 85, 84}, Glyph{'b', 85, 100}, Glyph{'c', 95, 100}})
  {
    EXPECT_EQ(at(*c, g.x, g.y), cellColor(g.c)) << g.c;
    // (x + 9, y + 13) is the last pixel of a 10 by 14 cell, so this checks that the whole cell was
    // drawn.
    EXPECT_EQ(at(*c, g.x + 9, g.y + 13), cellColor(g.c)) << g.c;
  }
  EXPECT_EQ(at(*c, 84, 84), 0u);
  EXPECT_EQ(at(*c, 95, 84), 0u);
  EXPECT_EQ(at(*c, 105, 100), 0u);
  // The 'a' cell ends at y 97 and the next line starts at y 100. y 98 therefore falls in the gap
  // between the lines.
  EXPECT_EQ(at(*c, 85, 98), 0u) << "two pixels between lines";
}

TEST(Canvas, LaterBatchesCoverEarlierOnes)
{
  auto a = canvas(4, 4, red);
  a->texPath = "a.png";
  auto b = canvas(4, 4, blue);
  b->texPath = "b.png";
  auto c = canvas(20, 20);
  // preparedTex only queues the quad. The three calls use two files, and the two quads of a.png
  // end up in one batch, as the size check below shows.
  c->preparedTex(*a, AcuPos{0, 0}, AcuPos{10, 10}, 0.0f);
  c->preparedTex(*b, AcuPos{5, 5}, AcuPos{10, 10}, 0.0f);
  c->preparedTex(*a, AcuPos{5, 5}, AcuPos{10, 10}, 0.0f);
  ASSERT_EQ(c->texQueue.size(), 2u);
  EXPECT_EQ(at(*c, 2, 2), 0u) << "nothing drawn before displayTex";
  c->displayTex();
  EXPECT_TRUE(c->texQueue.empty());
  EXPECT_EQ(at(*c, 2, 2), red);
  // B's batch is queued after A's batch and covers it, even over A's second quad, which was queued
  // after B's quad. Batches are drawn in the order they were first queued.
  EXPECT_EQ(at(*c, 7, 7), blue) << "B covers A's second quad";
  // (14, 14) lies under both B's quad and A's second quad, and blue wins there too.
  EXPECT_EQ(at(*c, 14, 14), blue);
}

TEST(Canvas, TwoBatchesOfOneFileAreBothDrawn)
{
  auto a = canvas(1, 1, red);
  a->texPath = "a.png";
  auto c = canvas(250, 1);
  for (int i = 0; i < 250; ++i)
    c->preparedTex(*a, AcuPos{double(i), 0}, AcuPos{1, 1}, 0.0f);
  // One file still yields two batches here, because 250 quads overflow a single batch. The check
  // after displayTex shows that the overflow batch is drawn as well.
  ASSERT_EQ(c->texQueue.size(), 2u);
  c->displayTex();
  for (t_bunny_color p : pixels(*c))
    ASSERT_EQ(p, red);
}

TEST(Canvas, QuarterTurnedSprite)
{
  auto source = canvas(10, 20);
  source->rectangle(AcuPos{0, 0}, AcuPos{10, 10}, red);
  source->rectangle(AcuPos{0, 10}, AcuPos{10, 10}, green);
  flushShapes(*source);
  auto c = canvas(30, 30);
  c->preparedTex(*source, AcuPos{10, 5}, AcuPos{10, 20}, float(std::numbers::pi / 2));
  c->displayTex();
  // Turned about (15, 15): x from 5 to 25, y from 10 to 20, red on the right.
  EXPECT_EQ(at(*c, 24, 15), red);
  EXPECT_EQ(at(*c, 6, 15), green);
  EXPECT_EQ(at(*c, 15, 9), 0u);
  // The turned sprite spans y 10 to 20 with 20 exclusive, so (15, 20) is just below it and (15, 9)
  // just above.
  EXPECT_EQ(at(*c, 15, 20), 0u);
  EXPECT_EQ(at(*c, 4, 15), 0u);
}

} // namespace
