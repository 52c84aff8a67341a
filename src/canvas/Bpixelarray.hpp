// The game's drawing surface: one kit picture plus queues of vertices waiting to be drawn.
// The frame canvas, every sprite and the font are canvases. A canvas is large (its queues are
// embedded) but costs memory only for the part of each queue that is actually written, so it
// must live on the heap (std::make_shared) and is never copied.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "canvas/Pos.hpp"
#include "kit/picture.h"

namespace orb
{

// Textured quads from one source file, drawn with one kit call.
struct TexBatch
{
  // A batch takes quads while it holds at most 994 vertices: 249 quads, 996 vertices.
  static constexpr std::size_t capacity = 996;

  // Sets the length only: the vertices are written as quads are queued.
  TexBatch(const std::string &batchName, t_bunny_picture *batchTexture)
      : name(batchName), texture(batchTexture)
  {
    vertices.length = 0;
  }

  std::string name;         // texPath of the source canvas that opened it
  t_bunny_picture *texture; // borrowed from that source canvas
  s_bunny_vertex_array<capacity> vertices;
};

class Bpixelarray
{
 public:
  static constexpr std::size_t shapeCapacity = 45000;
  static constexpr std::size_t lineCapacity = 500000;
  static constexpr std::size_t pixelCapacity = 40000;
  // Batches pending before displayTex is forced: a bound on what a frame may queue.
  static constexpr std::size_t texBatchLimit = 1024;

  Bpixelarray();
  ~Bpixelarray();
  Bpixelarray(const Bpixelarray &) = delete;
  Bpixelarray &operator=(const Bpixelarray &) = delete;

  // Loads the picture from `path`, or the fallback "res/sprite/FUCK.png" when it cannot be
  // read; texPath becomes `path` either way. 0 on success, 1 when neither could be loaded (the
  // canvas then has no picture).
  int Init(const std::string &path);
  // Creates an empty (transparent) picture of that size. 0 on success, 1 on failure.
  int Init(unsigned int width, unsigned int height);

  // Immediate drawing.
  void Clear(unsigned int color);
  // Draws any quads still queued in shapeQueue first, then the disc, so the fan never takes a
  // queued vertex as its hub.
  void circle(AcuPos centre, int radius, int segments, unsigned int color);
  void Blit(const Bpixelarray &source, AcuPos position, AcuPos size);
  void Blit(const Bpixelarray &source, AcuPos position, AcuPos size, float angle);
  void Blit(const Bpixelarray &source, Pos position, AcuPos size, int identifier);
  void print_char(const std::shared_ptr<Bpixelarray> &font, char c, AcuPos position, double scale);
  // Draws the text centred on `position`, which is left where the drawing ended.
  void drawText(const std::shared_ptr<Bpixelarray> &font, const std::string &text, AcuPos &position,
                double scale);
  // Quads of four vertices each, textured from the source's picture (texture coordinates in its
  // pixels), drawn in one go; nothing when either canvas has no picture.
  void drawQuads(const Bpixelarray &source, std::span<const t_bunny_vertex> quads);

  // Queued drawing. The users flush shapeQueue (quads) and lineQueue (lines) themselves; a
  // queue that is full is flushed into the picture before the new vertices are queued (or, for
  // a canvas without picture, the new vertices are dropped). pixelQueue is never flushed: a
  // point that does not fit is refused with the warning "placePixel AHHHHHHH".
  void rectangle(AcuPos position, AcuPos size, unsigned int color, unsigned int unused = 0);
  void rectangle(const std::vector<AcuPos> &corners, unsigned int color, unsigned int unused = 0);
  void setLine(AcuPos from, AcuPos to, unsigned int color);
  void placePixel(Pos position, unsigned int color);
  // Draw what shapeQueue or lineQueue holds into the picture and empty it; a canvas without
  // picture keeps its queue.
  void flushShapes();
  void flushLines();

  // Queues the source's picture as a quad at position, stretched to size and turned by angle
  // radians (clockwise on screen) about its centre, in the batch of the source's texPath.
  // The source must stay alive until displayTex.
  void preparedTex(const Bpixelarray &source, const AcuPos &position, const AcuPos &size,
                   const float &angle);
  // Same with the four corners given (at least four; fewer queue nothing).
  void preparedTex(const Bpixelarray &source, std::vector<AcuPos> corners);
  // Draws every batch in the order opened, then empties texQueue.
  void displayTex();

  // Copies the picture's pixels, row by row, into `pixels`, which holds width times height of
  // them; false without a picture or when they cannot be read.
  bool readPixels(std::span<t_bunny_color> pixels) const;
  // (width, height) of the picture, (-1, -1) without one.
  Pos GetSize() const;
  t_bunny_picture *GetClip() const;
  t_bunny_picture *getPicture() const;

  s_bunny_vertex_array<shapeCapacity> shapeQueue;
  s_bunny_vertex_array<lineCapacity> lineQueue;
  s_bunny_vertex_array<pixelCapacity> pixelQueue;
  std::deque<TexBatch> texQueue; // a deque: batches are large and never move once opened
  std::string texPath;
  t_bunny_picture *picture = nullptr;

 private:
  TexBatch &batchFor(const Bpixelarray &source);
  // Appends one filled quad to shapeQueue, flushing a full queue first; never allocates.
  void queueQuad(const std::array<AcuPos, 4> &corners, unsigned int color);
};

} // namespace orb
