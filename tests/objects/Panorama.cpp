// Where objects land in the panorama: the quads queued on the target, no display needed.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "Fixtures.hpp"
#include "objects/Obj.hpp"

namespace orb
{
namespace
{

constexpr double pi = std::numbers::pi;

// The view the game draws: centred on row 250, a full turn spanning 5120 columns, 10,000 deep.
DisplayInfo view(AcuPos centre = {}, double heading = 0)
{
  // The fields are the viewer's position, the heading, the horizon row 250, 5120 columns for a
  // full turn, a range of 10000 and no font.
  return DisplayInfo{centre, heading, 250.0, 5120.0, 10000.0, nullptr};
}

class Panorama : public testing::Test
{
 protected:
  Panorama()
  {
    // Init prints, so its output is captured. A 1280 by 720 target puts the centre column at 640.
    test::captureStdout([&] { target->Init(1280, 720); });
  }

  // Draws one object of that kind and size at that position and returns the quads queued.
  std::vector<t_bunny_vertex> draw(ObjKind type, double size, AcuPos at, DisplayInfo info = view())
  {
    ObjConf conf = test::objConf(type, size);
    conf.texPath = "res/sprite/rock.png";
    auto o = std::make_shared<Obj>(conf, 1);
    o->position = at;
    // Clearing the queue first means the returned vertices belong only to this object.
    target->texQueue.clear();
    o->display(*target, info);
    std::vector<t_bunny_vertex> quads;
    for (const TexBatch &batch : target->texQueue)
      quads.insert(quads.end(), batch.vertices.vertex,
                   batch.vertices.vertex + batch.vertices.length);
    // Each drawn object is kept alive for as long as the fixture lasts.
    keep.push_back(o);
    return quads;
  }

  std::shared_ptr<Bpixelarray> target = std::make_shared<Bpixelarray>();
  std::vector<std::shared_ptr<Obj>> keep;
};

TEST_F(Panorama, PlacesBySizeDistanceAndBearing)
{
  struct Case
  {
    const char *what;
    ObjKind type;
    double size;
    AcuPos at;
    double heading;
    double x, y, side; // expected top-left corner and side of the square
  };
  // The side is 6 × size² / distance, so 6 × 100² / 1000 = 60 and 6 × 1000² / 10000 = 600; planets
  // are 4 times larger. The corner is the centre column 640, shifted by bearing / 2π × 5120, minus
  // half the side. For example, straight behind is 640 + 2560 - 30 = 3170. A beacon keeps its own
  // size.
  const Case cases[] = {
      {"ahead at 1000", ObjKind::Body, 100, {1000, 0, 0}, 0, 610, 220, 60},
      {"planets look four times larger", ObjKind::Planet, 100, {1000, 0, 0}, 0, 520, 130, 240},
      {"at the range", ObjKind::Body, 1000, {10000, 0, 0}, 0, 340, -50, 600},
      {"behind", ObjKind::Body, 100, {-1000, 0, 0}, 0, 3170, 220, 60},
      {"a quarter turn left", ObjKind::Body, 100, {0, -1000, 0}, 0, -670, 220, 60},
      {"45 degrees right is the edge",
       ObjKind::Body,
       100,
       {1000, 1000, 0},
       0,
       1280 - 6 * 100 / std::sqrt(2e6) * 100 / 2,
       250 - 6 * 100 / std::sqrt(2e6) * 100 / 2,
       6 * 100 / std::sqrt(2e6) * 100},
      {"heading down the y axis", ObjKind::Body, 100, {0, 1000, 0}, pi / 2, 610, 220, 60},
      {"beacon at its own size far away", ObjKind::Beacon, 48, {30000, 0, 0}, 0, 616, 226, 48},
  };
  for (const Case &c : cases)
  {
    std::vector<t_bunny_vertex> q = draw(c.type, c.size, c.at, view({}, c.heading));
    ASSERT_EQ(q.size(), 4u) << c.what;
    EXPECT_NEAR(q[0].pos.x, c.x, 1e-6) << c.what;
    EXPECT_NEAR(q[0].pos.y, c.y, 1e-6) << c.what;
    // q[0] is the top-left corner and q[2] the bottom-right, so their difference gives the side on
    // both axes.
    EXPECT_NEAR(q[2].pos.x - q[0].pos.x, c.side, 1e-6) << c.what;
    EXPECT_NEAR(q[2].pos.y - q[0].pos.y, c.side, 1e-6) << c.what;
  }
}

TEST_F(Panorama, LeavesOutWhatIsTooSmallTooNearOrTooFar)
{
  struct Case
  {
    const char *what;
    ObjKind type;
    double size;
    AcuPos at;
    double range;
  };
  // 6 × 100² / 1500 is exactly 40, so a side must exceed 40 to be drawn. Distances up to and
  // including 50 are hidden, and a view range of 50.5 hides even a beacon.
  const Case cases[] = {
      {"exactly 40 pixels", ObjKind::Body, 100, {1500, 0, 0}, 10000},
      {"nearer than 50", ObjKind::Body, 100, {40, 0, 0}, 10000},
      {"exactly 50 away", ObjKind::Body, 100, {50, 0, 0}, 10000},
      {"beyond the range", ObjKind::Body, 1000, {10001, 0, 0}, 10000},
      {"beacon of 40", ObjKind::Beacon, 40, {1000, 0, 0}, 10000},
      {"beacon with a range under 51", ObjKind::Beacon, 100, {1000, 0, 0}, 50.5},
      {"no size", ObjKind::Body, 0, {1000, 0, 0}, 10000},
  };
  for (const Case &c : cases)
  {
    DisplayInfo info = view();
    info.range = c.range;
    EXPECT_TRUE(draw(c.type, c.size, c.at, info).empty()) << c.what;
  }
}

// Relative to the viewer, the object is 1000 straight ahead, the same as the first placement case,
// so the corner is 610.
TEST_F(Panorama, ViewerPositionIsTheOrigin)
{
  std::vector<t_bunny_vertex> q =
      draw(ObjKind::Body, 100, {5000, -3000, 0}, view({4000, -3000, 0}));
  ASSERT_EQ(q.size(), 4u);
  EXPECT_NEAR(q[0].pos.x, 610, 1e-6);
}

// Two objects with the same sprite get separate canvases that hold the same image.
TEST_F(Panorama, EveryObjectKeepsItsOwnCanvas)
{
  ObjConf conf = test::objConf();
  conf.texPath = "res/sprite/rock.png";
  Obj a(conf, 1), b(conf, 2);
  EXPECT_NE(a.texture, b.texture);
  EXPECT_EQ(a.texture->GetSize().x, b.texture->GetSize().x);
  EXPECT_GT(a.texture->GetSize().x, 0);
  EXPECT_EQ(a.texture->texPath, "res/sprite/rock.png");
}

// A sprite path that does not load gives the object a picture with the fallback file's dimensions.
TEST_F(Panorama, MissingSpriteGetsTheFallbackPicture)
{
  ObjConf conf = test::objConf();
  conf.texPath = "res/sprite/nothing-here.png";
  Obj o(conf, 1);
  auto fallback = std::make_shared<Bpixelarray>();
  ASSERT_EQ(fallback->Init("res/sprite/FUCK.png"), 0);
  EXPECT_EQ(o.texture->GetSize().x, fallback->GetSize().x);
  EXPECT_EQ(o.texture->GetSize().y, fallback->GetSize().y);
}

} // namespace
} // namespace orb
