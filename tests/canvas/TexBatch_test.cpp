// Batching of textured quads, without drawing them.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

#include <gtest/gtest.h>

#include "../kit/tga.hpp"
#include "canvas/Bpixelarray.hpp"

namespace
{

using orb::AcuPos;
using orb::Bpixelarray;

// This suite runs as if on a machine without X, whatever the environment says.
const bool displayRemoved = unsetenv("DISPLAY") == 0;

// Each test gets a fresh 64 by 64 target and its own directory for sprite files.
class Batches : public testing::Test
{
 protected:
  fixture::TempDir dir;
  std::shared_ptr<Bpixelarray> target = std::make_shared<Bpixelarray>();

  void SetUp() override
  {
    ASSERT_TRUE(displayRemoved);
    testing::internal::CaptureStdout();
    ASSERT_EQ(target->Init(64, 64), 0);
    testing::internal::GetCapturedStdout();
  }

  // A sprite loaded from its own file of w by h pixels.
  std::shared_ptr<Bpixelarray> sprite(const std::string &name, int w = 2, int h = 2)
  {
    fixture::writeTga(dir.path() / name, w, h, std::vector<std::uint32_t>(w * h, 0xFFFFFFFF));
    auto s = std::make_shared<Bpixelarray>();
    EXPECT_EQ(s->Init((dir.path() / name).string()), 0);
    return s;
  }

  // Queues times unturned 4 by 4 quads of source, the i-th at x = i.
  void queue(const Bpixelarray &source, int times)
  {
    for (int i = 0; i < times; ++i)
      target->preparedTex(source, AcuPos{double(i), 0}, AcuPos{4, 4}, 0.0f);
  }

  // The vertex count of each batch, in queue order.
  std::vector<std::uint64_t> lengths() const
  {
    std::vector<std::uint64_t> out;
    for (const orb::TexBatch &b : target->texQueue)
      out.push_back(b.vertices.length);
    return out;
  }
};

TEST_F(Batches, A249thQuadClosesABatch)
{
  auto a = sprite("a.tga");
  // A batch takes at most 249 quads, 249 * 4 = 996 vertices; the next quad opens a second batch.
  queue(*a, 249);
  EXPECT_EQ(lengths(), (std::vector<std::uint64_t>{996}));
  queue(*a, 1);
  EXPECT_EQ(lengths(), (std::vector<std::uint64_t>{996, 4}));
}

TEST_F(Batches, CanvasesOfOneFileShareABatch)
{
  auto a1 = sprite("a.tga");
  auto a2 = std::make_shared<Bpixelarray>();
  ASSERT_EQ(a2->Init(a1->texPath), 0);
  auto b = sprite("b.tga");
  queue(*a1, 1);
  queue(*b, 1);
  queue(*a2, 1);
  // The a2 quad joins the a.tga batch though the b.tga batch came after it, so batches keep the
  // order their files first appeared in.
  ASSERT_EQ(lengths(), (std::vector<std::uint64_t>{8, 4}));
  EXPECT_EQ(target->texQueue[0].name, a1->texPath);
  EXPECT_EQ(target->texQueue[0].texture, a1->GetClip());
  EXPECT_EQ(target->texQueue[1].name, b->texPath);
}

TEST_F(Batches, CanvasesCreatedBySizeKeepTheirOwnPicture)
{
  testing::internal::CaptureStdout();
  auto red = std::make_shared<Bpixelarray>();
  auto blue = std::make_shared<Bpixelarray>();
  red->Init(2, 2);
  blue->Init(2, 2);
  testing::internal::GetCapturedStdout();
  queue(*red, 1);
  queue(*blue, 1);
  queue(*red, 1);
  // Canvases made by size each get their own batch, matched by picture: red, blue, red gives 8 and
  // 4.
  ASSERT_EQ(lengths(), (std::vector<std::uint64_t>{8, 4}));
  EXPECT_EQ(target->texQueue[0].texture, red->GetClip());
  EXPECT_EQ(target->texQueue[1].texture, blue->GetClip());
}

TEST_F(Batches, NothingIsQueuedWithoutPictures)
{
  auto none = std::make_shared<Bpixelarray>();
  queue(*none, 3);
  // A source without picture queues nothing, whichever form of preparedTex is used.
  target->preparedTex(*none, {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_TRUE(target->texQueue.empty());

  auto a = sprite("a.tga");
  // A target without picture queues nothing either.
  none->preparedTex(*a, AcuPos{0, 0}, AcuPos{1, 1}, 0.0f);
  EXPECT_TRUE(none->texQueue.empty());
  target->preparedTex(*a, {{0, 0}, {1, 0}, {1, 1}}); // three corners are not a quad
  EXPECT_TRUE(target->texQueue.empty());
}

TEST_F(Batches, QueueOfBatchesIsBounded)
{
  auto a = sprite("a.tga");
  for (std::size_t i = 0; i <= Bpixelarray::texBatchLimit; ++i)
  {
    // A new name each time forces a new batch for every quad.
    a->texPath = "file" + std::to_string(i);
    queue(*a, 1);
    ASSERT_LE(target->texQueue.size(), Bpixelarray::texBatchLimit);
  }
  // A full queue is drawn and emptied before the new batch is added, which leaves one batch after
  // texBatchLimit + 1 quads.
  EXPECT_EQ(target->texQueue.size(), 1u) << "the full queue was drawn and emptied";
}

struct QuadCase
{
  const char *name;
  AcuPos position;
  AcuPos size;
  float angle;
  double corners[4][2];
};

TEST_F(Batches, QuadCornersAndTexels)
{
  const double pi = std::numbers::pi;
  // Corners run clockwise from the top-left, turned about the quad's centre: the quarter turn
  // moves (0, 0) to (15, 5) around centre (5, 10).
  const QuadCase cases[] = {
      {"unturned", {3, 4}, {10, 20}, 0.0f, {{3, 4}, {13, 4}, {13, 24}, {3, 24}}},
      {"quarter_turn", {0, 0}, {10, 20}, float(pi / 2), {{15, 5}, {15, 15}, {-5, 15}, {-5, 5}}},
      {"half_turn", {0, 0}, {10, 20}, float(pi), {{10, 20}, {0, 20}, {0, 0}, {10, 0}}},
  };
  auto a = sprite("a.tga", 7, 5);
  for (const QuadCase &c : cases)
  {
    target->texQueue.clear();
    target->preparedTex(*a, c.position, c.size, c.angle);
    ASSERT_EQ(lengths(), (std::vector<std::uint64_t>{4}));
    const t_bunny_vertex *v = target->texQueue[0].vertices.vertex;
    // Texel coordinates are in the sprite's pixels, 7 by 5, not scaled to one.
    const int texels[4][2] = {{0, 0}, {7, 0}, {7, 5}, {0, 5}};
    for (int i = 0; i < 4; ++i)
    {
      EXPECT_NEAR(v[i].pos.x, c.corners[i][0], 1e-5) << c.name << " corner " << i;
      EXPECT_NEAR(v[i].pos.y, c.corners[i][1], 1e-5) << c.name << " corner " << i;
      EXPECT_EQ(v[i].tex.x, texels[i][0]);
      EXPECT_EQ(v[i].tex.y, texels[i][1]);
    }
  }
  target->texQueue.clear();
  // Only the first four of five corners are used.
  target->preparedTex(*a, {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 9}});
  ASSERT_EQ(lengths(), (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(target->texQueue[0].vertices.vertex[3].pos.x, 7);
  EXPECT_EQ(target->texQueue[0].vertices.vertex[3].tex.y, 5);
}

TEST_F(Batches, DisplayTexEmptiesTheQueue)
{
  auto a = sprite("a.tga");
  // 300 quads fill two batches; calling displayTex again on the emptied queue keeps it empty.
  queue(*a, 300);
  target->displayTex();
  EXPECT_TRUE(target->texQueue.empty());
  target->displayTex();
  EXPECT_TRUE(target->texQueue.empty());
}

} // namespace
