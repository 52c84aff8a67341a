// Everything that needs no display works without one, and what needs one fails cleanly.
#include <cerrno>
#include <cstdlib>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "kit/picture.h"
#include "kit/window.h"
#include "tga.hpp"

namespace
{

// This suite runs as if on a machine without X, whatever the environment says.
const bool displayRemoved = unsetenv("DISPLAY") == 0;

TEST(NoDisplay, StartReturnsNullWithErrno)
{
  // Checked first so a null from `bunny_start` can only come from the missing display.
  ASSERT_TRUE(displayRemoved);
  errno = 0;
  EXPECT_EQ(bunny_start(1280, 720, false, "test"), nullptr);
  // `ENXIO` is the error the kit gives for "no display" here and in
  // `DrawingFailsInsteadOfAborting`.
  EXPECT_EQ(errno, ENXIO);
}

TEST(NoDisplay, LoadingManyPicturesNeedsNoGraphicsCard)
{
  fixture::TempDir dir;
  fixture::writeTga(dir.path() / "sprite.tga", 3, 2,
                    {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0x00000000, 0x80808080, 0xFFFFFFFF});
  std::vector<t_bunny_picture *> pictures;
  // 500 loads of one file; each must succeed on its own and be deleted separately at the end.
  for (int i = 0; i < 500; ++i)
    pictures.push_back(bunny_load_picture((dir.path() / "sprite.tga").c_str()));
  for (t_bunny_picture *p : pictures)
  {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->width, 3u);
    EXPECT_EQ(p->height, 2u);
  }
  // No texture and no render target were created: loaded pictures stay in memory.
  EXPECT_EQ(bunny_texture_count(), 0u);
  EXPECT_EQ(bunny_render_target_count(), 0u);
  t_bunny_color back[6];
  // The colour words written by `writeTga` must come back unchanged, including fully transparent 0
  // and half-alpha `0x80808080`.
  ASSERT_TRUE(bunny_read_pixels(pictures.back(), back, 6));
  EXPECT_EQ(back[0], 0xFF0000FFu);
  EXPECT_EQ(back[3], 0x00000000u);
  EXPECT_EQ(back[4], 0x80808080u);
  for (t_bunny_picture *p : pictures)
    bunny_delete_clipable(p);
}

// Pictures of one file share their decoded pixels, but never past a change of the file.
TEST(NoDisplay, FileRewrittenOnDiskIsDecodedAgain)
{
  fixture::TempDir dir;
  std::filesystem::path path = dir.path() / "sprite.tga";
  fixture::writeTga(path, 1, 1, {0xFF0000FF});
  t_bunny_picture *before = bunny_load_picture(path.c_str());
  ASSERT_NE(before, nullptr);
  // Rewritten at 2x1: `after` must be decoded anew (width 2) while `before` still holds its 1x1
  // red pixel.
  fixture::writeTga(path, 2, 1, {0xFF00FF00, 0xFF00FF00});
  t_bunny_picture *after = bunny_load_picture(path.c_str());
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(after->width, 2u);
  t_bunny_color old[1];
  t_bunny_color fresh[2];
  ASSERT_TRUE(bunny_read_pixels(before, old, 1));
  ASSERT_TRUE(bunny_read_pixels(after, fresh, 2));
  EXPECT_EQ(old[0], 0xFF0000FFu);
  EXPECT_EQ(fresh[0], 0xFF00FF00u);
  bunny_delete_clipable(before);
  bunny_delete_clipable(after);
}

TEST(NoDisplay, DrawingFailsInsteadOfAborting)
{
  t_bunny_picture *target = bunny_new_picture(4, 4);
  ASSERT_NE(target, nullptr);
  t_bunny_vertex quad[4] = {{{0, 0}, {0, 0}, 0xFFFFFFFF},
                            {{4, 0}, {0, 0}, 0xFFFFFFFF},
                            {{4, 4}, {0, 0}, 0xFFFFFFFF},
                            {{0, 4}, {0, 0}, 0xFFFFFFFF}};
  errno = 0;
  EXPECT_FALSE(bunny_set_geometry_vertices(target, BGY_QUADS, quad, 4, nullptr));
  EXPECT_EQ(errno, ENXIO);
  // Blitting needs a display too and is refused the same way.
  EXPECT_FALSE(bunny_blit(target, target, nullptr));
  t_bunny_color back[16];
  ASSERT_TRUE(bunny_read_pixels(target, back, 16));
  // `back[5]` is pixel (1, 1), inside the quad; still 0 shows the failed draw left the target
  // untouched.
  EXPECT_EQ(back[5], 0u);
  bunny_delete_clipable(target);
}

struct BadPicture
{
  unsigned width;
  unsigned height;
};

TEST(NoDisplay, NewPictureRefusesBadSizes)
{
  // Sizes: zero width, zero height, width 16385, and a height of four thousand million; each must
  // fail with `EINVAL`.
  for (BadPicture bad :
       {BadPicture{0, 5}, BadPicture{5, 0}, BadPicture{16385, 1}, BadPicture{1, 4000000000u}})
  {
    errno = 0;
    EXPECT_EQ(bunny_new_picture(bad.width, bad.height), nullptr) << bad.width << "x" << bad.height;
    EXPECT_EQ(errno, EINVAL);
  }
  t_bunny_picture *p = bunny_new_picture(2, 3);
  ASSERT_NE(p, nullptr);
  // Prefilled with 1 so the zeros prove the read overwrote every entry.
  t_bunny_color back[6] = {1, 1, 1, 1, 1, 1};
  ASSERT_TRUE(bunny_read_pixels(p, back, 6));
  for (t_bunny_color c : back)
    EXPECT_EQ(c, 0u);
  // A count of 5 for a 6-pixel picture is refused.
  EXPECT_FALSE(bunny_read_pixels(p, back, 5));
  bunny_delete_clipable(p);
}

TEST(NoDisplay, LoadFailuresReturnNullWithTheReason)
{
  fixture::TempDir dir;
  std::ofstream(dir.path() / "junk.png") << "not a picture";
  std::filesystem::path fifo = dir.path() / "fifo.png";
  // A named pipe with no writer; loading it must fail with `EINVAL`.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case
  {
    std::filesystem::path path;
    int error;
  };
  for (const Case &c :
       {Case{dir.path() / "missing.png", ENOENT}, Case{dir.path() / "junk.png", EINVAL},
        Case{dir.path(), EISDIR}, Case{fifo, EINVAL}})
  {
    errno = 0;
    EXPECT_EQ(bunny_load_picture(c.path.c_str()), nullptr) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
  }
  errno = 0;
  EXPECT_EQ(bunny_load_picture(nullptr), nullptr);
  EXPECT_EQ(errno, EINVAL);
  // Deleting null is accepted by both delete entry points.
  bunny_delete_clipable(nullptr);
  _bunny_delete_clipable(nullptr);
}

TEST(NoDisplay, LoopRefusesNullWindow)
{
  EXPECT_EQ(bunny_loop(nullptr, 60, nullptr), BUNNY_EXIT_ON_ERROR);
}

} // namespace
