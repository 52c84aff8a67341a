// Radar blips and beacon labels, read back from the pictures they are drawn into.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "../Fixtures.hpp"
#include "kit/picture.h"
#include "objects/Obj.hpp"

namespace orb
{
namespace
{

constexpr double pi = std::numbers::pi;
// Pixels hold alpha in the top byte, so the tests compare against alpha << 24 | blue.
constexpr std::uint32_t blue = 0x00FF0000;

std::shared_ptr<Bpixelarray> canvas(unsigned width, unsigned height)
{
  auto c = std::make_shared<Bpixelarray>();
  // Init prints, so its output is captured, and it returns 0 on success.
  test::captureStdout([&] { EXPECT_EQ(c->Init(width, height), 0); });
  return c;
}

// Reads the whole picture, width × height pixels, in the row-major order that at() indexes.
std::vector<std::uint32_t> pixels(const Bpixelarray &c)
{
  Pos size = c.GetSize();
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.x) * size.y);
  EXPECT_TRUE(bunny_read_pixels(c.picture, out.data(), out.size()));
  return out;
}

class Radar : public testing::Test
{
 protected:
  // The radar of the game: the square (0, 360, 360, 360), centred on (180, 540).
  static DisplayRadarInfo radar(double heading, double zoom)
  {
    // The fields are the viewer's position, the heading, the zoom in pixels per world unit, and
    // the square as x, y, width and height.
    return DisplayRadarInfo{{0, 0, 0}, heading, zoom, {0, 360, 360, 360}};
  }

  // Draws one blip and answers the pixels of the whole canvas.
  std::vector<std::uint32_t> blip(AcuPos at, double size, double visibility, DisplayRadarInfo info)
  {
    auto target = canvas(400, 800);
    Obj o(test::objConf(ObjKind::Body, size), 1);
    o.position = at;
    o.visibility = visibility;
    o.displayRadar(*target, info);
    return pixels(*target);
  }

  static std::uint32_t at(const std::vector<std::uint32_t> &p, int x, int y)
  {
    // The row length of 400 must match the canvas width used in blip.
    return p[static_cast<std::size_t>(y) * 400 + x];
  }

  static int drawn(const std::vector<std::uint32_t> &p)
  {
    // Counts the non-zero pixels; the tests expect a new canvas to read back all zero.
    return static_cast<int>(
        std::count_if(p.begin(), p.end(), [](std::uint32_t c) { return c != 0; }));
  }
};

TEST_F(Radar, BlipIsABlueDiscWhoseAlphaIsTheVisibility)
{
  // Heading -pi/2 leaves the world unturned: the blip is at (180 + 40, 540 - 60).
  std::vector<std::uint32_t> p = blip({400, -600, 0}, 100, 0.5, radar(-pi / 2, 0.1));
  // At zoom 0.1, (400, -600) becomes (40, -60) from the centre (180, 540). Visibility 0.5 gives
  // alpha 127, since 127.5 is truncated.
  EXPECT_EQ(at(p, 220, 480), 127u << 24 | blue);
  EXPECT_EQ(at(p, 223, 480), 127u << 24 | blue);
  EXPECT_EQ(at(p, 220, 483), 127u << 24 | blue);
  EXPECT_EQ(at(p, 228, 480), 0u);
  EXPECT_EQ(at(p, 220, 472), 0u);
  // A disc of radius 5.
  EXPECT_GT(drawn(p), 60);
  EXPECT_LT(drawn(p), 110);
}

// For each heading, an object 1000 units along that direction is expected 100 pixels straight
// above the centre, at (180, 440).
TEST_F(Radar, HeadingPointsUp)
{
  struct Case
  {
    AcuPos at;
    double heading;
  };
  const Case cases[] = {
      {{1000, 0, 0}, 0},
      {{0, 1000, 0}, pi / 2},
      {{-1000, 0, 0}, pi},
  };
  for (const Case &c : cases)
  {
    std::vector<std::uint32_t> p = blip(c.at, 40, 1.0, radar(c.heading, 0.1));
    EXPECT_EQ(at(p, 180, 440), 255u << 24 | blue) << c.heading;
  }
}

// The square reaches 180 pixels from the centre, which is 1800 units at zoom 0.1. A blip at 1800
// lies on the border and is left out, while 1790, at 179 pixels, is drawn. Zero or negative
// visibility draws nothing.
TEST_F(Radar, DrawsOnlyStrictlyInsideTheSquareAndOnlyWhatIsVisible)
{
  struct Case
  {
    const char *what;
    AcuPos at;
    double visibility;
    bool shown;
  };
  const Case cases[] = {
      {"on the left border", {-1800, 0, 0}, 1, false},
      {"just inside the left border", {-1790, 0, 0}, 1, true},
      {"on the bottom border", {0, 1800, 0}, 1, false},
      {"just inside the bottom border", {0, 1790, 0}, 1, true},
      {"on the top border", {0, -1800, 0}, 1, false},
      {"on the right border", {1800, 0, 0}, 1, false},
      {"far away", {1e9, 1e9, 0}, 1, false},
      {"not lit", {0, 0, 0}, 0, false},
      {"faded below zero", {0, 0, 0}, -0.5, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(drawn(blip(c.at, 40, c.visibility, radar(-pi / 2, 0.1))) > 0, c.shown) << c.what;
}

// Visibility 1.5 still gives alpha 255 instead of wrapping. A blip of size 2 at zoom 0.05 still
// draws a few pixels.
TEST_F(Radar, BrightnessBeyondFullIsOpaqueAndTinyBlipsStillShow)
{
  std::vector<std::uint32_t> p = blip({0, 0, 0}, 2, 1.5, radar(-pi / 2, 0.05));
  EXPECT_EQ(at(p, 180, 540), 255u << 24 | blue);
  EXPECT_LT(drawn(p), 12);
}

TEST(BeaconLabel, NamesTheTargetAndItsDistanceAboveTheSprite)
{
  auto font = std::make_shared<Bpixelarray>();
  ASSERT_EQ(font->Init("res/font.png"), 0);
  ObjConf conf = test::objConf(ObjKind::Beacon, 56);
  conf.name = "earth";
  conf.texPath = "res/sprite/balise.png";
  Obj beacon(conf, 1);
  beacon.position = {1234.567, 0, 0};

  auto target = canvas(1280, 720);
  // Here the font is set, unlike the Panorama view, and at 1234.567 straight ahead a side of 56
  // puts the corner at (612, 222).
  beacon.display(*target, DisplayInfo{{0, 0, 0}, 0, 250, 5120, 10000, font});
  // display only queues the sprite; displayTex draws the queue into the picture that is read back.
  target->displayTex();

  // The same picture drawn by hand: the sprite centred on column 640, the label 25 pixels to
  // the right of its corner and 20 above it.
  auto expected = canvas(1280, 720);
  AcuPos label{612 + 25, 222 - 20, 0};
  // The distance is written with two decimals followed by m, so 1234.567 appears as 1234.57m.
  expected->drawText(font, "earth 1234.57m", label, 1.0);
  expected->preparedTex(*beacon.texture, AcuPos{612, 222, 0}, AcuPos{56, 56, 0}, 0.0f);
  expected->displayTex();
  auto spriteOnly = canvas(1280, 720);
  spriteOnly->preparedTex(*beacon.texture, AcuPos{612, 222, 0}, AcuPos{56, 56, 0}, 0.0f);
  spriteOnly->displayTex();

  std::vector<std::uint32_t> got = pixels(*target);
  EXPECT_TRUE(got == pixels(*expected));
  // The picture must differ from one without the label, so the label is shown to be drawn.
  EXPECT_FALSE(got == pixels(*spriteOnly));
}

} // namespace
} // namespace orb
