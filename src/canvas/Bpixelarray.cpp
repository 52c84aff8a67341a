/*
 * Implements the canvas over one kit picture. Clears, discs, blits, glyphs, text and quad spans
 * are drawn straight into the picture with bunny_set_geometry. Rectangles and lines are collected
 * in fixed-size vertex queues, and flushShapes and flushLines each draw one queue in a single
 * call. Init loads or creates the picture and empties the queues, and the immediate draws do
 * nothing when either canvas lacks a picture. circle reuses shapeQueue's storage, so it draws
 * pending quads first and leaves the queue empty. Textured quads cover the whole source picture,
 * with texture coordinates in its pixels and a white vertex colour.
 */
#include "canvas/Bpixelarray.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

#include "canvas/quad.hpp"

namespace orb
{

namespace
{

const char *const fallbackPicture = "res/sprite/FUCK.png";

// An untextured vertex: texture coordinates are zero and only the colour tints it.
t_bunny_vertex vertex(double x, double y, unsigned int color)
{
  return {{x, y}, {0, 0}, color};
}

// A textured vertex in opaque white, so the texture shows unchanged.
t_bunny_vertex texel(double x, double y, int tx, int ty)
{
  return {{x, y}, {tx, ty}, 0xFFFFFFFF};
}

// The colour a framed Blit gives an identifier: a scramble of it, brightened by its top byte.
unsigned int frameColor(int identifier)
{
  // The arithmetic is unsigned 32-bit and wraps. For example, identifier 0 gives l = 1008 * 10000
  // + 2346 = 10082346 and m = 0, so the channels are red 42, green 216 and blue 153, which makes
  // 0xFF99D82A.
  std::uint32_t id = static_cast<std::uint32_t>(identifier);
  std::uint32_t l = (id + 24) * (id + 42) * 10000u + (id + 69) * (id + 34);
  double m = (l >> 24) / 3.0;
  // m can reach 85, so a channel sum can pass 255; the mask wraps it instead of saturating.
  unsigned int red = static_cast<unsigned int>(static_cast<int>((l & 0xFF) + m)) & 0xFF;
  unsigned int green = static_cast<unsigned int>(static_cast<int>(((l >> 8) & 0xFF) + m)) & 0xFF;
  unsigned int blue = static_cast<unsigned int>(static_cast<int>(((l >> 16) & 0xFF) + m)) & 0xFF;
  return red | green << 8 | blue << 16 | 0xFF000000u;
}

} // namespace

Bpixelarray::Bpixelarray()
{
  // Only the lengths: the queues' storage stays untouched, so an idle canvas costs little.
  shapeQueue.length = 0;
  lineQueue.length = 0;
  pixelQueue.length = 0;
}

Bpixelarray::~Bpixelarray()
{
  // The picture is owned by the canvas, so pointers from GetClip or getPicture die with it.
  _bunny_delete_clipable(picture);
}

int Bpixelarray::Init(const std::string &path)
{
  // The old picture is released before loading, so a failed load leaves the canvas with no picture
  // rather than the previous one.
  _bunny_delete_clipable(picture);
  picture = bunny_load_picture(path.c_str());
  if (!picture)
    picture = bunny_load_picture(fallbackPicture);
  if (!picture)
    return 1;
  // The queues are emptied only on success, and texPath keeps the requested path even when the
  // fallback was loaded.
  shapeQueue.length = 0;
  lineQueue.length = 0;
  pixelQueue.length = 0;
  texPath = path;
  return 0;
}

int Bpixelarray::Init(unsigned int width, unsigned int height)
{
  if (picture)
  {
    // Debug output only.
    std::cout << "supram" << width << "| " << height << std::endl;
    _bunny_delete_clipable(picture);
    picture = nullptr;
  }
  std::cout << "try creation Bp" << std::endl;
  // texPath is not touched here, so a canvas first loaded from a file keeps that file's name.
  picture = bunny_new_picture(width, height);
  if (!picture)
    return 1;
  std::cout << "création " << width << "| " << height << std::endl;
  shapeQueue.length = 0;
  lineQueue.length = 0;
  pixelQueue.length = 0;
  return 0;
}

void Bpixelarray::Clear(unsigned int color)
{
  if (picture)
    bunny_clear_buffer(picture, color);
}

void Bpixelarray::circle(AcuPos centre, int radius, int segments, unsigned int color)
{
  if (!picture)
    return;
  // The disc is built in shapeQueue's storage, so pending quads are drawn first or the fan would
  // overwrite them.
  flushShapes();
  // The hub and the closing point take two vertices of the queue.
  segments = std::clamp(segments, 2, static_cast<int>(shapeCapacity) - 2);
  double step = 6.283185307179586 / segments;
  shapeQueue.vertex[0] = vertex(centre.x, centre.y, color);
  // The loop runs to segments inclusive, so the last point repeats the first and closes the fan.
  // sin drives x and cos drives y, so the ring starts directly below the centre on screen; with 4
  // segments the points are below, right, above, left and below again.
  for (int i = 0; i <= segments; ++i)
    shapeQueue.vertex[i + 1] = vertex(centre.x + std::sin(i * step) * radius,
                                      centre.y + std::cos(i * step) * radius, color);
  shapeQueue.length = static_cast<std::uint64_t>(segments) + 2;
  bunny_set_geometry(picture, BGY_TRIANGLE_FAN, &shapeQueue, nullptr);
  // Emptied again so that later rectangles do not redraw the disc.
  shapeQueue.length = 0;
}

void Bpixelarray::flushShapes()
{
  if (picture && shapeQueue.length > 0)
  {
    // Every four consecutive vertices form one filled quad.
    bunny_set_geometry(picture, BGY_QUADS, &shapeQueue, nullptr);
    shapeQueue.length = 0;
  }
}

void Bpixelarray::flushLines()
{
  if (picture && lineQueue.length > 0)
  {
    // Vertices pair up, each pair being one segment.
    bunny_set_geometry(picture, BGY_LINES, &lineQueue, nullptr);
    lineQueue.length = 0;
  }
}

void Bpixelarray::rectangle(AcuPos position, AcuPos size, unsigned int color, unsigned int)
{
  double x2 = position.x + size.x;
  double y2 = position.y + size.y;
  // The corners run top-left, top-right, bottom-right, bottom-left on screen; a negative size
  // mirrors them. The last argument is ignored.
  queueQuad({{{position.x, position.y}, {x2, position.y}, {x2, y2}, {position.x, y2}}}, color);
}

void Bpixelarray::rectangle(const std::vector<AcuPos> &corners, unsigned int color, unsigned int)
{
  if (corners.size() < 4)
    return;
  // Corners beyond the fourth are ignored.
  queueQuad({corners[0], corners[1], corners[2], corners[3]}, color);
}

void Bpixelarray::queueQuad(const std::array<AcuPos, 4> &corners, unsigned int color)
{
  // More than capacity - 4 means fewer than four free slots. For example, at 44997 only three
  // remain, so the queue is drawn first.
  if (shapeQueue.length > shapeCapacity - 4)
    flushShapes();
  // Still full only when there is no picture to flush into; the quad is then dropped.
  if (shapeQueue.length > shapeCapacity - 4)
    return;
  for (std::size_t i = 0; i < 4; ++i)
    shapeQueue.vertex[shapeQueue.length + i] = vertex(corners[i].x, corners[i].y, color);
  shapeQueue.length += 4;
}

void Bpixelarray::setLine(AcuPos from, AcuPos to, unsigned int color)
{
  // Same rule as queueQuad, for the two vertices of a segment.
  if (lineQueue.length > lineCapacity - 2)
    flushLines();
  if (lineQueue.length > lineCapacity - 2)
    return;
  lineQueue.vertex[lineQueue.length] = vertex(from.x, from.y, color);
  lineQueue.vertex[lineQueue.length + 1] = vertex(to.x, to.y, color);
  lineQueue.length += 2;
}

void Bpixelarray::placePixel(Pos position, unsigned int color)
{
  // Negative coordinates are rejected before the unsigned casts, so they cannot wrap into range.
  if (!picture || position.x < 0 || position.y < 0 ||
      static_cast<unsigned int>(position.x) >= picture->width ||
      static_cast<unsigned int>(position.y) >= picture->height)
    return;
  // pixelQueue is never drawn or emptied here, so points accumulate until the capacity is reached.
  if (pixelQueue.length >= pixelCapacity)
  {
    std::cout << "placePixel AHHHHHHH" << std::endl;
    return;
  }
  pixelQueue.vertex[pixelQueue.length] = vertex(position.x, position.y, color);
  ++pixelQueue.length;
}

void Bpixelarray::Blit(const Bpixelarray &source, AcuPos position, AcuPos size)
{
  if (!picture || !source.picture)
    return;
  double x2 = position.x + size.x;
  double y2 = position.y + size.y;
  int w = static_cast<int>(source.picture->width);
  int h = static_cast<int>(source.picture->height);
  s_bunny_vertex_array<4> quad{4,
                               {texel(position.x, position.y, 0, 0), texel(x2, position.y, w, 0),
                                texel(x2, y2, w, h), texel(position.x, y2, 0, h)}};
  // Shapes and lines still queued are not flushed, so they are drawn over this quad when their
  // queue is flushed later.
  bunny_set_geometry(picture, BGY_QUADS, &quad, source.picture);
}

void Bpixelarray::Blit(const Bpixelarray &source, AcuPos position, AcuPos size, float angle)
{
  if (!picture || !source.picture)
    return;
  s_bunny_vertex_array<4> quad;
  quad.length = 4;
  // The rectangle is turned by angle radians about its own centre.
  rotatedQuad(position, size, angle, source.picture, quad.vertex);
  bunny_set_geometry(picture, BGY_QUADS, &quad, source.picture);
}

void Bpixelarray::Blit(const Bpixelarray &source, Pos position, AcuPos size, int identifier)
{
  if (!picture || !source.picture)
    return;
  unsigned int color = frameColor(identifier);
  double x = position.x;
  double y = position.y;
  // Only the far corner needs truncating; the near corner comes from an integer Pos.
  double x2 = truncated(x + size.x);
  double y2 = truncated(y + size.y);
  int w = static_cast<int>(source.picture->width);
  int h = static_cast<int>(source.picture->height);
  s_bunny_vertex_array<4> quad{
      4, {texel(x, y, 0, 0), texel(x2, y, w, 0), texel(x2, y2, w, h), texel(x, y2, 0, h)}};
  bunny_set_geometry(picture, BGY_QUADS, &quad, source.picture);
  // Two closed outlines, on the edge and one pixel inside it, make a two-pixel frame in
  // frameColor(identifier).
  for (double inset : {0.0, 1.0})
  {
    double l = x + inset, t = y + inset, r = x2 - inset, b = y2 - inset;
    // The fifth vertex repeats the first so the line strip closes the rectangle.
    s_bunny_vertex_array<5> frame{5,
                                  {vertex(l, t, color), vertex(r, t, color), vertex(r, b, color),
                                   vertex(l, b, color), vertex(l, t, color)}};
    bunny_set_geometry(picture, BGY_LINE_STRIP, &frame, nullptr);
  }
}

void Bpixelarray::print_char(const std::shared_ptr<Bpixelarray> &font, char c, AcuPos position,
                             double scale)
{
  if (!picture || !font || !font->picture)
    return;
  // Glyphs are 10 by 14 pixel cells laid side by side in the font's top row. For example, 'A' (65)
  // samples x 650 to 660; the signed char cast gives bytes above 127 negative columns.
  int code = static_cast<signed char>(c);
  double x2 = position.x + 10 * scale;
  double y2 = position.y + 14 * scale;
  s_bunny_vertex_array<4> quad{
      4,
      {texel(position.x, position.y, 10 * code, 0), texel(x2, position.y, 10 * code + 10, 0),
       texel(x2, y2, 10 * code + 10, 14), texel(position.x, y2, 10 * code, 14)}};
  bunny_set_geometry(picture, BGY_QUADS, &quad, font->picture);
}

void Bpixelarray::drawText(const std::shared_ptr<Bpixelarray> &font, const std::string &text,
                           AcuPos &position, double scale)
{
  // Empty text draws nothing and only raises position by 8.
  if (text.empty())
  {
    position.y -= 8;
    return;
  }
  // A line after a break counts one more than its characters.
  std::size_t lines = 1, length = 0, longest = 0;
  for (char c : text)
  {
    if (c == '\n')
    {
      longest = std::max(longest, length);
      ++lines;
      // After a break the count restarts at 1. For example, "ab\ncd" gives 2 lines with longest 3,
      // so position moves left by 15 and up by 16.
      length = 1;
    }
    else
      ++length;
  }
  longest = std::max(longest, length);
  // The centring uses unscaled 10 by 16 cells, while the drawing below advances by 10 * scale and
  // 16 * scale.
  position.x -= static_cast<double>(longest * 10) / 2;
  position.y -= static_cast<double>(lines * 16) / 2;

  std::size_t column = 0;
  for (char c : text)
  {
    if (c == '\n')
    {
      // Returns to the start of the line by undoing this line's advances, then moves down one
      // line.
      position.x -= static_cast<double>(column) * 10 * scale;
      position.y += 16 * scale;
      column = 0;
      continue;
    }
    print_char(font, c, position, scale);
    position.x += 10 * scale;
    ++column;
  }
}

Pos Bpixelarray::GetSize() const
{
  if (!picture)
    return Pos(-1, -1);
  return Pos(static_cast<std::int32_t>(picture->width), static_cast<std::int32_t>(picture->height));
}

void Bpixelarray::drawQuads(const Bpixelarray &source, std::span<const t_bunny_vertex> quads)
{
  if (picture && source.picture && !quads.empty())
    bunny_set_geometry_vertices(picture, BGY_QUADS, quads.data(), quads.size(), source.picture);
}

bool Bpixelarray::readPixels(std::span<t_bunny_color> pixels) const
{
  // Without a picture it answers false without calling the kit.
  return picture && bunny_read_pixels(picture, pixels.data(), pixels.size());
}

t_bunny_picture *Bpixelarray::GetClip() const
{
  return picture;
}

t_bunny_picture *Bpixelarray::getPicture() const
{
  return picture;
}

} // namespace orb
