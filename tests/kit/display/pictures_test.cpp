// What the kit draws, read back from the pictures themselves.
#include <cerrno>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../tga.hpp"
#include "kit/picture.h"
#include "require_display.hpp"

namespace
{

struct Picture
{
  t_bunny_picture *p;
  // Owns the picture from construction to destruction; copying is deleted so two wrappers never
  // delete the same picture.
  Picture(unsigned w, unsigned h) : p(bunny_new_picture(w, h)) {}
  // The load can fail and leave `p` null, so tests that load check `p` before using it.
  explicit Picture(const std::filesystem::path &path) : p(bunny_load_picture(path.c_str())) {}
  ~Picture() { bunny_delete_clipable(p); }
  Picture(const Picture &) = delete;
  Picture &operator=(const Picture &) = delete;

  // Reads back every pixel in row-major order, `width * height` entries. It records a test
  // failure, rather than aborting, if the read is refused.
  std::vector<t_bunny_color> pixels() const
  {
    std::vector<t_bunny_color> out(std::size_t(p->width) * p->height);
    EXPECT_TRUE(bunny_read_pixels(p, out.data(), out.size()));
    return out;
  }
  // Reads the whole picture again on each call, then indexes row `y`, column `x`. Tests that check
  // several pixels pay for one full read per pixel.
  t_bunny_color at(int x, int y) const { return pixels()[std::size_t(y) * p->width + x]; }
  // The picture as text, one character per pixel: '#' for `ink`, '.' for anything else.
  std::string mask(t_bunny_color ink) const
  {
    std::string out;
    std::vector<t_bunny_color> px = pixels();
    for (unsigned y = 0; y < p->height; ++y)
    {
      for (unsigned x = 0; x < p->width; ++x)
        out += px[y * p->width + x] == ink ? '#' : '.';
      out += '\n';
    }
    return out;
  }
};

// Builds a vertex from a position, a texture coordinate and a colour. The colour defaults to 0,
// which is also the value the tests expect on pixels nothing has drawn.
t_bunny_vertex at(double x, double y, t_bunny_color color = 0, int tx = 0, int ty = 0)
{
  return {{x, y}, {tx, ty}, color};
}

// One untextured quad over the whole picture, from corner (0,0) to corner (width,height).
// Untextured drawing replaces pixels rather than blending, so every pixel ends up exactly `color`.
void fill(Picture &pic, t_bunny_color color)
{
  double w = pic.p->width, h = pic.p->height;
  t_bunny_vertex quad[4] = {at(0, 0, color), at(w, 0, color), at(w, h, color), at(0, h, color)};
  ASSERT_TRUE(bunny_set_geometry_vertices(pic.p, BGY_QUADS, quad, 4, nullptr));
}

// As the blending test reads them back, the low byte holds red, the next byte green, the next blue
// and the top byte alpha. Red is therefore 0xFF0000FF and blue 0xFFFF0000.
constexpr t_bunny_color red = 0xFF0000FF;
constexpr t_bunny_color blue = 0xFFFF0000;
constexpr t_bunny_color white = 0xFFFFFFFF;

// The second fill has alpha 0x40 and goes over opaque blue. Every pixel must hold the new value
// with its alpha unchanged, with no trace of the blue beneath.
TEST(Geometry, UntexturedDrawingReplacesPixelsAlphaIncluded)
{
  Picture pic(4, 4);
  fill(pic, blue);
  fill(pic, 0x400000FF);
  for (t_bunny_color c : pic.pixels())
    EXPECT_EQ(c, 0x400000FFu);
}

// The texture is half-transparent red over an opaque blue target, and the vertices carry opaque
// green.
TEST(Geometry, TexturedDrawingBlendsAndIgnoresVertexColours)
{
  Picture target(4, 4);
  Picture texture(1, 1);
  fill(target, blue);
  fill(texture, 0x800000FF); // half-transparent red
  // Texture coordinates run from 0 to 1, the size in pixels of the 1 by 1 texture, so the whole
  // texture stretches over the 4 by 4 quad.
  t_bunny_vertex quad[4] = {at(0, 0, 0xFF00FF00), at(4, 0, 0xFF00FF00, 1, 0),
                            at(4, 4, 0xFF00FF00, 1, 1), at(0, 4, 0xFF00FF00, 0, 1)};
  ASSERT_TRUE(bunny_set_geometry_vertices(target.p, BGY_QUADS, quad, 4, texture.p));
  t_bunny_color c = target.at(2, 2);
  // Blending by the texture's alpha of about one half gives red 255 × 0.5 ≈ 128, blue 255 × (1 −
  // 0.5) ≈ 127 and green 0 from both sources. The result is opaque, so the green vertex colour
  // plays no part.
  EXPECT_NEAR(int(c & 0xFF), 128, 1);
  EXPECT_EQ((c >> 8) & 0xFF, 0u) << "vertex colour leaked into a textured quad";
  EXPECT_NEAR(int((c >> 16) & 0xFF), 127, 1);
  EXPECT_EQ(c >> 24, 0xFFu);
}

TEST(Geometry, QuadIsSplitAlongP1P3)
{
  // A dart-shaped quad: the split (P0,P1,P3) + (P1,P2,P3) covers the notch at (12, 6); the
  // other diagonal would leave it out.
  Picture pic(24, 24);
  // Traced: the triangle (0,0),(20,0),(0,20) holds every point with x + y ≤ 20, so (12,6), with a
  // sum of 18, is inside. Under the other split, (12,6) lies below the y = 4 peak of
  // (0,0),(20,0),(10,4) and right of x = 10 in (0,0),(10,4),(0,20), so neither triangle holds it.
  t_bunny_vertex quad[4] = {at(0, 0, red), at(20, 0, red), at(10, 4, red), at(0, 20, red)};
  ASSERT_TRUE(bunny_set_geometry_vertices(pic.p, BGY_QUADS, quad, 4, nullptr));
  EXPECT_EQ(pic.at(12, 6), red);
  EXPECT_EQ(pic.at(2, 2), red);
  // Here x + y = 30, outside both triangles, so the pixel keeps the picture's initial value.
  EXPECT_EQ(pic.at(15, 15), 0u);
}

struct LineCase
{
  // Becomes the suffix of the generated test name.
  const char *name;
  e_bunny_geometry geometry;
  std::vector<t_bunny_vertex> vertices;
  // Eight columns by five rows, each row ending in '\n', as `Picture::mask` builds it for white.
  std::string mask; // 8 by 5
};

class Lines : public testing::TestWithParam<LineCase>
{
};

// Segments include both endpoints. From (2,3) to (6,3) lights columns 2 through 6, which is five
// pixels.
TEST_P(Lines, CoverBothEndPixels)
{
  const LineCase &c = GetParam();
  Picture pic(8, 5);
  ASSERT_TRUE(bunny_set_geometry_vertices(pic.p, c.geometry, c.vertices.data(), c.vertices.size(),
                                          nullptr));
  EXPECT_EQ(pic.mask(white), c.mask);
}

// Each case pairs a vertex list with the white mask it must produce. For BGY_LINES, vertices are
// taken two at a time, so a third lone vertex draws nothing. A later segment overwrites an earlier
// one: the red 2–3 segment turns those columns of the white row to '.'. Red rows are absent from
// the white mask. The strip's five vertices join consecutively, so repeating the first one closes
// the box.
INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    testing::Values(LineCase{"horizontal",
                             BGY_LINES,
                             {at(2, 3, white), at(6, 3, white)},
                             "........\n........\n........\n..#####.\n........\n"},
                    LineCase{"vertical",
                             BGY_LINES,
                             {at(1, 0, white), at(1, 4, white)},
                             ".#......\n.#......\n.#......\n.#......\n.#......\n"},
                    LineCase{"two_rows_without_gap",
                             BGY_LINES,
                             {at(0, 1, white), at(3, 1, white), at(4, 1, white), at(7, 1, white)},
                             "........\n########\n........\n........\n........\n"},
                    LineCase{"single_pixel",
                             BGY_LINES,
                             {at(5, 2, white), at(5, 2, white)},
                             "........\n........\n.....#..\n........\n........\n"},
                    LineCase{"odd_vertex_is_ignored",
                             BGY_LINES,
                             {at(0, 0, white), at(2, 0, white), at(7, 4, white)},
                             "###.....\n........\n........\n........\n........\n"},
                    LineCase{"rows_of_one_extent_and_colour",
                             BGY_LINES,
                             {at(1, 0, white), at(5, 0, white), at(5, 1, white), at(1, 1, white),
                              at(1, 2, red), at(5, 2, red), at(1, 3, white), at(5, 3, white),
                              at(2, 4, white), at(3, 4, white)},
                             ".#####..\n.#####..\n........\n.#####..\n..##....\n"},
                    LineCase{"interleaved_bands",
                             BGY_LINES,
                             {at(0, 0, white), at(1, 0, white), at(5, 0, white), at(7, 0, white),
                              at(0, 1, white), at(1, 1, white), at(5, 1, white), at(7, 1, white),
                              at(0, 2, white), at(1, 2, white), at(5, 2, white), at(7, 2, white)},
                             "##...###\n##...###\n##...###\n........\n........\n"},
                    LineCase{"colour_change_keeps_the_order",
                             BGY_LINES,
                             {at(0, 0, white), at(7, 0, white), at(2, 0, red), at(3, 0, red),
                              at(0, 1, white), at(7, 1, white)},
                             "##..####\n########\n........\n........\n........\n"},
                    LineCase{"strip_closes_its_box",
                             BGY_LINE_STRIP,
                             {at(1, 1, white), at(6, 1, white), at(6, 3, white), at(1, 3, white),
                              at(1, 1, white)},
                             "........\n.######.\n.#....#.\n.######.\n........\n"}),
    [](const testing::TestParamInfo<LineCase> &info) { return std::string(info.param.name); });

// The fan pivots on the first vertex and makes triangles (P0,P1,P2) and (P0,P2,P3). Together these
// cover the whole 6 by 6 square, so all 36 pixels are red.
TEST(Geometry, TriangleFanFillsAroundTheHub)
{
  Picture pic(6, 6);
  t_bunny_vertex fan[4] = {at(0, 0, red), at(6, 0, red), at(6, 6, red), at(0, 6, red)};
  ASSERT_TRUE(bunny_set_geometry_vertices(pic.p, BGY_TRIANGLE_FAN, fan, 4, nullptr));
  EXPECT_EQ(pic.mask(red), std::string(6, '#') + "\n" + std::string(6, '#') + "\n" +
                               std::string(6, '#') + "\n" + std::string(6, '#') + "\n" +
                               std::string(6, '#') + "\n" + std::string(6, '#') + "\n");
}

TEST(Geometry, UnknownGeometryAndOverlongArraysAreRefusedOrClamped)
{
  Picture pic(4, 4);
  t_bunny_vertex v[4] = {at(0, 0, red), at(4, 0, red), at(4, 4, red), at(0, 4, red)};
  // Each of these values must be refused with EINVAL. `errno` is cleared first so a value left
  // over from an earlier call cannot pass the check.
  for (int kind : {0, 3, 4, 7, -1})
  {
    errno = 0;
    EXPECT_FALSE(
        bunny_set_geometry_vertices(pic.p, static_cast<e_bunny_geometry>(kind), v, 4, nullptr));
    EXPECT_EQ(errno, EINVAL);
  }
  // The array claims 1000 vertices but holds 4. The call must still succeed and draw the quad,
  // since the corner pixel (3,3) turns red.
  s_bunny_vertex_array<4> array{1000, {v[0], v[1], v[2], v[3]}};
  EXPECT_TRUE(bunny_set_geometry(pic.p, BGY_QUADS, &array, nullptr));
  EXPECT_EQ(pic.at(3, 3), red);
  // A null target picture is refused.
  EXPECT_FALSE(bunny_set_geometry_vertices(nullptr, BGY_QUADS, v, 4, nullptr));
  // Positions far outside the picture, or not numbers at all, are clamped, not converted
  // past the range of single precision; none of them reaches the middle of the picture.
  t_bunny_vertex far[4] = {at(1e300, 0, blue), at(-1e300, 0, blue), at(NAN, 1e39, blue),
                           at(0, -1e39, blue)};
  // Both calls must succeed. The red left by the clamped quad above must still show at the centre
  // afterwards.
  EXPECT_TRUE(bunny_set_geometry_vertices(pic.p, BGY_LINES, far, 4, nullptr));
  EXPECT_TRUE(bunny_set_geometry_vertices(pic.p, BGY_QUADS, far, 4, nullptr));
  EXPECT_EQ(pic.at(2, 2), red);
}

TEST(Pictures, DrawingIntoALoadedPictureKeepsItsPixelsExactly)
{
  fixture::TempDir dir;
  // The source mixes alphas of 0, 0x01, 0x7F, 0x80 and 0xFF, so a load that altered or
  // premultiplied alpha would not read back equal.
  std::vector<t_bunny_color> source = {0x00000000, 0x7F102030, 0xFF0000FF, 0x01FFFFFF,
                                       0xFFFF0000, 0x80808080, 0x00FFFFFF, 0xFF00FF00};
  fixture::writeTga(dir.path() / "p.tga", 4, 2, source);
  Picture pic(dir.path() / "p.tga");
  ASSERT_NE(pic.p, nullptr);
  EXPECT_EQ(pic.pixels(), source);
  // A 1 by 1 quad from (3,1) to (4,2) covers only row 1, column 3. That is index 1 × 4 + 3 = 7 of
  // the 4 by 2 source.
  t_bunny_vertex quad[4] = {at(3, 1, white), at(4, 1, white), at(4, 2, white), at(3, 2, white)};
  ASSERT_TRUE(bunny_set_geometry_vertices(pic.p, BGY_QUADS, quad, 4, nullptr));
  source[7] = white;
  EXPECT_EQ(pic.pixels(), source);
}

TEST(Pictures, BecomeTexturesWhenDrawnAndTargetsWhenDrawnInto)
{
  // Counts are taken as a baseline because other tests may have left textures or targets alive.
  std::size_t textures = bunny_texture_count();
  std::size_t targets = bunny_render_target_count();
  {
    Picture sprite(2, 2);
    Picture canvas(8, 8);
    // Creating a picture makes no texture or render target; only drawing with it does.
    EXPECT_EQ(bunny_texture_count(), textures);
    EXPECT_EQ(bunny_render_target_count(), targets);
    ASSERT_TRUE(bunny_blit(canvas.p, sprite.p, nullptr));
    EXPECT_EQ(bunny_texture_count(), textures + 1) << "the sprite, drawn";
    EXPECT_EQ(bunny_render_target_count(), targets + 1) << "the canvas, drawn into";
  }
  // Destroying both pictures releases the texture and the render target that drawing created.
  EXPECT_EQ(bunny_texture_count(), textures);
  EXPECT_EQ(bunny_render_target_count(), targets);
}

TEST(Pictures, LoadedFromOneFileTheyShareOneTextureUntilOneIsDrawnInto)
{
  fixture::TempDir dir;
  const std::vector<t_bunny_color> source{red, blue, blue, red};
  fixture::writeTga(dir.path() / "rock.tga", 2, 2, source);
  std::size_t textures = bunny_texture_count();
  {
    Picture canvas(8, 8);
    Picture first(dir.path() / "rock.tga");
    // A loaded picture adds one texture straight away, before it is drawn.
    EXPECT_EQ(bunny_texture_count(), textures + 1) << "on the card from its load";
    ASSERT_TRUE(bunny_blit(canvas.p, first.p, nullptr));
    {
      Picture second(dir.path() / "rock.tga");
      Picture third(dir.path() / "rock.tga");
      ASSERT_TRUE(bunny_blit(canvas.p, second.p, nullptr));
      ASSERT_TRUE(bunny_blit(canvas.p, third.p, nullptr));
      // The second and third loads of the same file reuse the first's texture instead of adding
      // their own.
      EXPECT_EQ(bunny_texture_count(), textures + 1) << "three pictures of one file, drawn";
      // Drawn into, the third no longer shows the file; the others still do.
      fill(third, red);
      // Drawing into `third` gives it its own pixels, while `second` keeps reading the shared file
      // image.
      EXPECT_EQ(third.pixels(), std::vector<t_bunny_color>(4, red));
      EXPECT_EQ(second.pixels(), source);
    }
    EXPECT_EQ(first.pixels(), source);
    Picture later(dir.path() / "rock.tga");
    ASSERT_TRUE(bunny_blit(canvas.p, later.p, nullptr));
    EXPECT_EQ(later.pixels(), source);
    EXPECT_EQ(bunny_texture_count(), textures + 1) << "a picture loaded after the upload";
  }
  // With every picture of the file gone, its texture stays counted so a later load can reuse it.
  EXPECT_EQ(bunny_texture_count(), textures + 1) << "kept for the file's next pictures";
  Picture canvas(8, 8);
  Picture again(dir.path() / "rock.tga");
  ASSERT_TRUE(bunny_blit(canvas.p, again.p, nullptr));
  EXPECT_EQ(again.pixels(), source);
  EXPECT_EQ(bunny_texture_count(), textures + 1) << "found on the card, not uploaded again";
}

TEST(Pictures, OnlyTheTexturesOfTheLastSixtyFourFilesStayOnTheCardWithoutPictures)
{
  fixture::TempDir dir;
  Picture canvas(8, 8);
  const std::size_t textures = bunny_texture_count();
  // Seventy distinct files, each loaded, drawn and destroyed in turn. Once its picture is
  // destroyed, each file's texture is kept only as a cached entry.
  for (int i = 0; i < 70; ++i)
  {
    const std::filesystem::path file = dir.path() / (std::to_string(i) + ".tga");
    fixture::writeTga(file, 1, 1, {red});
    Picture sprite(file);
    ASSERT_TRUE(bunny_blit(canvas.p, sprite.p, nullptr));
  }
  // At most 64 more textures than at the start survive. The lower bound of 64 counts the whole
  // total, including any textures left from earlier work.
  EXPECT_LE(bunny_texture_count(), textures + 64);
  EXPECT_GE(bunny_texture_count(), 64u);
}

TEST(Pictures, BlitCopiesUnscaledAtThePosition)
{
  Picture sprite(2, 2);
  fill(sprite, red);
  Picture canvas(6, 5);
  t_bunny_position where{3, 2};
  // The top-left corner of the sprite lands at (3,2), so columns 3–4 of rows 2–3 turn red at the
  // sprite's own size.
  ASSERT_TRUE(bunny_blit(canvas.p, sprite.p, &where));
  EXPECT_EQ(canvas.mask(red), "......\n......\n...##.\n...##.\n......\n");
  // A null position means the origin. The 2 by 2 copy covers (0,0) through (1,1), which leaves
  // (2,2) unchanged.
  ASSERT_TRUE(bunny_blit(canvas.p, sprite.p, nullptr));
  EXPECT_EQ(canvas.at(0, 0), red);
  EXPECT_EQ(canvas.at(2, 2), 0u);
}

TEST(Pictures, APictureCanBeDrawnOntoItself)
{
  Picture pic(4, 1);
  t_bunny_vertex left[4] = {at(0, 0, red), at(2, 0, red), at(2, 1, red), at(0, 1, red)};
  ASSERT_TRUE(bunny_set_geometry_vertices(pic.p, BGY_QUADS, left, 4, nullptr));
  t_bunny_position shift{2, 0};
  // Source and target are the same picture. Copying the red left half two pixels to the right must
  // make every pixel red, so the read of the source must not be spoiled by the write.
  ASSERT_TRUE(bunny_blit(pic.p, pic.p, &shift));
  EXPECT_EQ(pic.mask(red), "####\n");
}

} // namespace
