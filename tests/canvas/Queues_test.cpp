// Queuing shapes, lines and points into a canvas never allocates: the queues are embedded, and a
// frame queues tens of thousands of them. Every allocation of this test program is counted, so
// every replaceable form but the aligned ones is replaced, to pair with its own release.
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "canvas/Bpixelarray.hpp"

namespace
{

thread_local std::size_t allocations = 0;

void *allocate(std::size_t size)
{
  ++allocations;
  if (void *p = std::malloc(size == 0 ? 1 : size))
    return p;
  throw std::bad_alloc();
}

} // namespace

void *operator new(std::size_t size)
{
  return allocate(size);
}
void *operator new[](std::size_t size)
{
  return allocate(size);
}
void *operator new(std::size_t size, const std::nothrow_t &) noexcept
{
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void *operator new[](std::size_t size, const std::nothrow_t &) noexcept
{
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
  std::free(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
  std::free(p);
}
void operator delete(void *p) noexcept
{
  std::free(p);
}
void operator delete[](void *p) noexcept
{
  std::free(p);
}
void operator delete(void *p, std::size_t) noexcept
{
  std::free(p);
}
void operator delete[](void *p, std::size_t) noexcept
{
  std::free(p);
}

namespace
{

using orb::AcuPos;
using orb::Bpixelarray;
using orb::Pos;

// This suite runs as if on a machine without X, whatever the environment says.
const bool displayRemoved = unsetenv("DISPLAY") == 0;

struct QueueCase
{
  const char *what;
  std::function<void(Bpixelarray &, const std::vector<AcuPos> &)> queue;
};

TEST(Queues, QueuingNeverAllocates)
{
  ASSERT_TRUE(displayRemoved);
  const QueueCase cases[] = {
      {"rectangle by position and size",
       [](Bpixelarray &c, const std::vector<AcuPos> &) {
         c.rectangle(AcuPos{1, 2}, AcuPos{3, 4}, 0xFF0000FF);
       }},
      {"rectangle by corners", [](Bpixelarray &c, const std::vector<AcuPos> &corners)
       { c.rectangle(corners, 0xFF00FF00); }},
      {"line",
       [](Bpixelarray &c, const std::vector<AcuPos> &) {
         c.setLine(AcuPos{0, 0}, AcuPos{5, 5}, 0xFFFFFFFF);
       }},
      {"point", [](Bpixelarray &c, const std::vector<AcuPos> &) { c.placePixel(Pos(3, 3), 1); }},
  };
  auto canvas = std::make_shared<Bpixelarray>();
  testing::internal::CaptureStdout();
  ASSERT_EQ(canvas->Init(16, 16), 0);
  testing::internal::GetCapturedStdout();
  const std::vector<AcuPos> corners = {{0, 0}, {5, 0}, {5, 5}, {0, 5}};
  for (const QueueCase &c : cases)
  {
    const std::uint64_t queued =
        canvas->shapeQueue.length + canvas->lineQueue.length + canvas->pixelQueue.length;
    const std::size_t before = allocations;
    for (int i = 0; i < 100; ++i)
      c.queue(*canvas, corners);
    const std::size_t made = allocations - before;
    EXPECT_EQ(made, 0u) << c.what;
    EXPECT_GT(canvas->shapeQueue.length + canvas->lineQueue.length + canvas->pixelQueue.length,
              queued)
        << c.what << " queued nothing";
  }
}

} // namespace
