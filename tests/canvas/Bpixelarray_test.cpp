// Canvas behaviour that needs no display: queues, sizes, loading, text layout.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "../kit/tga.hpp"
#include "canvas/Bpixelarray.hpp"

namespace
{

using orb::AcuPos;
using orb::Bpixelarray;
using orb::Pos;

// This suite runs as if on a machine without X, whatever the environment says.
const bool displayRemoved = unsetenv("DISPLAY") == 0;

// Init by size prints on standard output; the capture swallows it, and a failed Init is reported
// without stopping the caller, which still gets the canvas.
std::shared_ptr<Bpixelarray> canvas(unsigned w, unsigned h)
{
  auto c = std::make_shared<Bpixelarray>();
  testing::internal::CaptureStdout();
  EXPECT_EQ(c->Init(w, h), 0);
  testing::internal::GetCapturedStdout();
  return c;
}

TEST(Bpixelarray, NewCanvasIsEmpty)
{
  // Checks that the namespace-scope unsetenv succeeded, so no test here reaches an X display.
  ASSERT_TRUE(displayRemoved);
  auto c = std::make_shared<Bpixelarray>();
  EXPECT_EQ(c->GetSize().x, -1);
  EXPECT_EQ(c->GetSize().y, -1);
  EXPECT_EQ(c->GetClip(), nullptr);
  EXPECT_EQ(c->getPicture(), nullptr);
  EXPECT_EQ(c->shapeQueue.length, 0u);
  EXPECT_EQ(c->lineQueue.length, 0u);
  EXPECT_EQ(c->pixelQueue.length, 0u);
  EXPECT_TRUE(c->texQueue.empty());
  EXPECT_TRUE(c->texPath.empty());
}

TEST(Bpixelarray, InitBySizeReportsOnStandardOutput)
{
  auto c = std::make_shared<Bpixelarray>();
  testing::internal::CaptureStdout();
  EXPECT_EQ(c->Init(30, 20), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "try creation Bp\ncréation 30| 20\n");
  EXPECT_EQ(c->GetSize().x, 30);
  EXPECT_EQ(c->GetSize().y, 20);

  c->setLine({0, 0}, {1, 1}, 0);
  testing::internal::CaptureStdout();
  // A zero width fails with 1 and leaves the canvas as if never initialised: no clip and size -1,
  // not the former 30 by 20.
  EXPECT_EQ(c->Init(0, 5), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "supram0| 5\ntry creation Bp\n");
  EXPECT_EQ(c->GetClip(), nullptr);
  EXPECT_EQ(c->GetSize().x, -1);
}

TEST(Bpixelarray, InitFromFile)
{
  fixture::TempDir dir;
  fixture::writeTga(dir.path() / "s.tga", 3, 2, std::vector<std::uint32_t>(6, 0xFF00FF00));
  auto c = canvas(8, 8);
  // Queued before Init only to show that a successful Init drops it.
  c->rectangle(AcuPos{0, 0}, AcuPos{1, 1}, 0);
  EXPECT_EQ(c->Init((dir.path() / "s.tga").string()), 0);
  EXPECT_EQ(c->GetSize().x, 3);
  EXPECT_EQ(c->GetSize().y, 2);
  EXPECT_EQ(c->texPath, (dir.path() / "s.tga").string());
  EXPECT_EQ(c->shapeQueue.length, 0u) << "a successful Init empties the queues";
}

TEST(Bpixelarray, MissingFileFallsBackAndKeepsTheRequestedPath)
{
  // Loaded only to learn the fallback's size; the test relies on running from a directory where
  // res/ is found.
  t_bunny_picture *fallback = bunny_load_picture("res/sprite/FUCK.png");
  ASSERT_NE(fallback, nullptr) << "the fallback picture is part of the game's files";
  auto c = std::make_shared<Bpixelarray>();
  // A missing file still initialises from the fallback picture, with texPath naming the file asked
  // for.
  EXPECT_EQ(c->Init("res/sprite/no such sprite.png"), 0);
  EXPECT_EQ(c->texPath, "res/sprite/no such sprite.png");
  EXPECT_EQ(c->GetSize().x, int(fallback->width));
  EXPECT_EQ(c->GetSize().y, int(fallback->height));
  bunny_delete_clipable(fallback);
}

TEST(Bpixelarray, WithoutFallbackInitFailsAndKeepsTheFormerPath)
{
  fixture::TempDir dir;
  fixture::writeTga(dir.path() / "s.tga", 1, 1, {0xFFFFFFFF});
  auto c = std::make_shared<Bpixelarray>();
  ASSERT_EQ(c->Init((dir.path() / "s.tga").string()), 0);
  // From a directory without res/, neither the file nor the fallback can be found.
  std::filesystem::path home = std::filesystem::current_path();
  // The working directory is restored before the checks and before dir removes the directory it
  // points to.
  std::filesystem::current_path(dir.path());
  int result = c->Init("missing.png");
  std::filesystem::current_path(home);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(c->GetClip(), nullptr);
  // A failed Init clears picture and size but keeps texPath from the last success.
  EXPECT_EQ(c->texPath, (dir.path() / "s.tga").string());
  EXPECT_EQ(c->GetSize().x, -1);
}

TEST(Bpixelarray, RectanglesAndLinesAreQueuedNotDrawn)
{
  auto c = canvas(4, 4);
  // By position and size the corners go clockwise from the position: (1, 2), (1 + 10, 2), (11, 2 +
  // 20), (1, 22).
  c->rectangle(AcuPos{1, 2}, AcuPos{10, 20}, 0xFF0000FF, 99);
  c->rectangle({{0, 0}, {5, 0}, {5, 5}, {0, 6}}, 0xFF00FF00);
  c->rectangle({{0, 0}, {5, 0}, {5, 5}}, 0xFF00FF00); // not a quad: ignored
  // Two quads of four vertices each; the three-corner call added none.
  ASSERT_EQ(c->shapeQueue.length, 8u);
  const double expected[8][2] = {{1, 2}, {11, 2}, {11, 22}, {1, 22},
                                 {0, 0}, {5, 0},  {5, 5},   {0, 6}};
  for (int i = 0; i < 8; ++i)
  {
    EXPECT_EQ(c->shapeQueue.vertex[i].pos.x, expected[i][0]) << i;
    EXPECT_EQ(c->shapeQueue.vertex[i].pos.y, expected[i][1]) << i;
    EXPECT_EQ(c->shapeQueue.vertex[i].color, i < 4 ? 0xFF0000FFu : 0xFF00FF00u);
  }
  c->setLine(AcuPos{1, 2}, AcuPos{3, 4}, 0xFFFFFFFF);
  ASSERT_EQ(c->lineQueue.length, 2u);
  EXPECT_EQ(c->lineQueue.vertex[1].pos.x, 3);
  EXPECT_EQ(c->lineQueue.vertex[1].pos.y, 4);
}

TEST(Bpixelarray, PlacePixelKeepsToThePictureAndWarnsWhenFull)
{
  auto none = std::make_shared<Bpixelarray>();
  none->placePixel(Pos(0, 0), 1);
  EXPECT_EQ(none->pixelQueue.length, 0u);

  auto c = canvas(200, 200);
  // Each point lies just outside one side of the 200 by 200 picture and is dropped.
  for (Pos outside : {Pos(-1, 0), Pos(0, -1), Pos(200, 0), Pos(0, 200)})
    c->placePixel(outside, 1);
  EXPECT_EQ(c->pixelQueue.length, 0u);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x)
      c->placePixel(Pos(x, y), 2);
  // 40000 points are enough to fill the pixel queue to its capacity.
  ASSERT_EQ(c->pixelQueue.length, Bpixelarray::pixelCapacity);
  testing::internal::CaptureStdout();
  // Once full, a new pixel prints a warning and is dropped, leaving the last queued colour 2.
  c->placePixel(Pos(5, 5), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "placePixel AHHHHHHH\n");
  EXPECT_EQ(c->pixelQueue.length, Bpixelarray::pixelCapacity);
  EXPECT_EQ(c->pixelQueue.vertex[Bpixelarray::pixelCapacity - 1].color, 2u);
}

TEST(Bpixelarray, FullQueuesOfACanvasWithoutPictureDropNewShapes)
{
  auto c = std::make_shared<Bpixelarray>();
  c->shapeQueue.length = Bpixelarray::shapeCapacity - 2;
  // Two free vertices cannot take a four-vertex rectangle, so nothing is written.
  c->rectangle(AcuPos{0, 0}, AcuPos{1, 1}, 0);
  EXPECT_EQ(c->shapeQueue.length, Bpixelarray::shapeCapacity - 2);
  c->lineQueue.length = Bpixelarray::lineCapacity;
  c->setLine(AcuPos{0, 0}, AcuPos{1, 1}, 0);
  EXPECT_EQ(c->lineQueue.length, Bpixelarray::lineCapacity);
  // A length set past the end by a careless user is never written through.
  c->shapeQueue.length = Bpixelarray::shapeCapacity + 1000;
  c->rectangle(AcuPos{0, 0}, AcuPos{1, 1}, 0);
  EXPECT_EQ(c->shapeQueue.length, Bpixelarray::shapeCapacity + 1000);
}

struct TextCase
{
  const char *text;
  double scale;
  double endX;
  double endY;
};

TEST(Bpixelarray, DrawTextLeavesThePositionWhereTheTextEnds)
{
  // Centred with 10 by 16 pixels per character whatever the scale, then advanced by the
  // scaled cell.
  const TextCase cases[] = {
      {"", 1, 100, 92},        {"a\nbc", 1, 105, 100}, {"abcd", 1, 120, 92},
      {"abcd", 2, 160, 92},    {"a\n", 1, 95, 100}, // the second line counts 1: longest 1, two
                                                    // lines
      {"\n\nxy", 1, 105, 108},
  };
  auto font = std::make_shared<Bpixelarray>();
  auto target = std::make_shared<Bpixelarray>();
  for (const TextCase &c : cases)
  {
    AcuPos at{100, 100};
    // Neither canvas was initialised; only the position arithmetic is checked. For "abcd" at scale
    // 1 the start is 100 - 4 * 10 / 2 = 80 across and 100 - 16 / 2 = 92 down, and four cells of 10
    // end at 120, 92; at scale 2 cells are 20 wide, ending at 80 + 80 = 160.
    target->drawText(font, c.text, at, c.scale);
    EXPECT_DOUBLE_EQ(at.x, c.endX) << '"' << c.text << "\" scale " << c.scale;
    EXPECT_DOUBLE_EQ(at.y, c.endY) << '"' << c.text << "\" scale " << c.scale;
  }
}

} // namespace
