// The kit's pictures and drawing: pictures, untextured and textured geometry, blits.
// A picture keeps its pixels in memory until it is first drawn (then it lives on the graphics
// card as a texture) or drawn into (then it becomes a render target), so that loading and
// keeping pictures needs no display. Single-threaded, like the rest of the kit.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

struct s_bunny_position
{
  int x;
  int y;
};
typedef s_bunny_position t_bunny_position;

struct s_bunny_accurate_position
{
  double x;
  double y;
};
typedef s_bunny_accurate_position t_bunny_accurate_position;

struct s_bunny_accurate_area
{
  double x;
  double y;
  double w;
  double h;
};
typedef s_bunny_accurate_area t_bunny_accurate_area;

// Colour words: red in bits 0-7, green 8-15, blue 16-23, alpha 24-31.
typedef std::uint32_t t_bunny_color;

// What pictures and windows share as drawing targets. width and height are read-only for the
// game; type tells the kit which of the two it holds.
enum e_bunny_buffer_type
{
  BUNNY_WINDOW_BUFFER,
  BUNNY_PICTURE_BUFFER
};

struct s_bunny_buffer
{
  e_bunny_buffer_type type;
  unsigned int width;
  unsigned int height;
};
typedef s_bunny_buffer t_bunny_buffer;

struct s_bunny_picture : s_bunny_buffer
{
};
typedef s_bunny_picture t_bunny_picture;
typedef s_bunny_picture t_bunny_clipable;

// One vertex: where it lands on the target (pixels), which texel it takes from the texture
// (pixels of the texture; used only with a texture) and its colour (used only without one).
// Trivially default-constructible on purpose: large queues of these cost no memory until used.
struct s_bunny_vertex
{
  t_bunny_accurate_position pos;
  t_bunny_position tex;
  t_bunny_color color;
};
typedef s_bunny_vertex t_bunny_vertex;

// A vertex array with room for Capacity vertices, of which the first `length` count. A length
// beyond the capacity is clamped when drawn, never read past the end.
template <std::size_t Capacity>
struct s_bunny_vertex_array
{
  static constexpr std::size_t capacity = Capacity;
  std::uint64_t length;
  t_bunny_vertex vertex[Capacity];
};

enum e_bunny_geometry
{
  BGY_LINES = 1,        // separate segments, vertex pairs; both end pixels are covered
  BGY_LINE_STRIP = 2,   // connected segments
  BGY_TRIANGLE_FAN = 5, // the first vertex is the hub
  BGY_QUADS = 6         // every four vertices P0..P3 are triangles (P0,P1,P3) and (P1,P2,P3)
};

// A new picture of width by height, every pixel 0 (transparent black), unsmoothed. Null with
// errno set when the size is 0 or larger than 16384 on a side (EINVAL) or memory runs out.
t_bunny_picture *bunny_new_picture(unsigned int width, unsigned int height);

// A picture with the image's size and pixels; null with errno set when the file cannot be read
// or decoded. Needs no display.
t_bunny_picture *bunny_load_picture(const char *path);

// Releases a picture; null is accepted and ignored.
void bunny_delete_clipable(t_bunny_picture *picture);
void _bunny_delete_clipable(t_bunny_picture *picture);

// Draws the first `count` vertices into the target at once. Without a texture every vertex has
// its colour and the pixels drawn replace the target's, alpha included; with a texture the
// colours are ignored and the texels are blended over the target by their alpha. Returns false
// (errno set) for an unknown geometry, a bad target, or when drawing needs a display and there
// is none.
bool bunny_set_geometry_vertices(t_bunny_buffer *target, e_bunny_geometry geometry,
                                 const t_bunny_vertex *vertices, std::size_t count,
                                 t_bunny_picture *texture);

template <std::size_t Capacity>
bool bunny_set_geometry(t_bunny_buffer *target, e_bunny_geometry geometry,
                        const s_bunny_vertex_array<Capacity> *array, t_bunny_picture *texture)
{
  std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(array->length, Capacity));
  return bunny_set_geometry_vertices(target, geometry, array->vertex, count, texture);
}

// Fills the whole target with the colour, alpha included, as a quad over it without texture
// would, only faster.
bool bunny_clear_buffer(t_bunny_buffer *target, t_bunny_color color);

// Draws the whole picture unscaled with its top-left corner at `position` (the origin when
// null), blended by its alpha.
bool bunny_blit(t_bunny_buffer *target, t_bunny_picture *picture, const t_bunny_position *position);

// Copies the picture's current pixels (width * height colour words, row by row) into `pixels`,
// which holds `count` words. False when count is too small or the pixels cannot be read.
bool bunny_read_pixels(t_bunny_picture *picture, t_bunny_color *pixels, std::size_t count);

// How many pictures currently live as textures and as render targets on the graphics card.
std::size_t bunny_texture_count(void);
std::size_t bunny_render_target_count(void);
