// Textured quads gathered into batches by source file, one kit call per batch.
#include <algorithm>
#include <cmath>
#include <limits>

#include "canvas/Bpixelarray.hpp"
#include "canvas/quad.hpp"

namespace orb
{

void rotatedQuad(const AcuPos &position, const AcuPos &size, float angle,
                 const t_bunny_picture *texture, t_bunny_vertex out[4])
{
  double hx = size.x * 0.5;
  double hy = size.y * 0.5;
  double cx = position.x + hx;
  double cy = position.y + hy;
  double sa = std::sin(angle);
  double ca = std::cos(angle);
  int w = static_cast<int>(texture->width);
  int h = static_cast<int>(texture->height);
  const double corner[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  const int tex[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (int i = 0; i < 4; ++i)
  {
    double dx = corner[i][0];
    double dy = corner[i][1];
    out[i] = {{cx + dx * ca - dy * sa, cy + dx * sa + dy * ca}, {tex[i][0], tex[i][1]}, 0xFFFFFFFF};
  }
}

double truncated(double x)
{
  if (std::isnan(x))
    return 0;
  return std::trunc(
      std::clamp<double>(x, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// A batch takes a quad while it has room for one (249 quads). Sprites of one file share a
// batch, since every object loads its own canvas of its file; canvases created by size have no
// file, so theirs are told apart by picture.
TexBatch &Bpixelarray::batchFor(const Bpixelarray &source)
{
  TexBatch *chosen = nullptr;
  for (TexBatch &batch : texQueue)
    if (batch.name == source.texPath && batch.vertices.length <= TexBatch::capacity - 4 &&
        (!source.texPath.empty() || batch.texture == source.picture))
      chosen = &batch;
  if (chosen)
    return *chosen;
  if (texQueue.size() >= texBatchLimit)
    displayTex();
  return texQueue.emplace_back(source.texPath, source.picture);
}

void Bpixelarray::preparedTex(const Bpixelarray &source, const AcuPos &position, const AcuPos &size,
                              const float &angle)
{
  if (!picture || !source.picture)
    return;
  TexBatch &batch = batchFor(source);
  rotatedQuad(position, size, angle, source.picture, batch.vertices.vertex + batch.vertices.length);
  batch.vertices.length += 4;
}

void Bpixelarray::preparedTex(const Bpixelarray &source, std::vector<AcuPos> corners)
{
  if (!picture || !source.picture || corners.size() < 4)
    return;
  TexBatch &batch = batchFor(source);
  int w = static_cast<int>(source.picture->width);
  int h = static_cast<int>(source.picture->height);
  const int tex[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  t_bunny_vertex *out = batch.vertices.vertex + batch.vertices.length;
  for (int i = 0; i < 4; ++i)
    out[i] = {{corners[i].x, corners[i].y}, {tex[i][0], tex[i][1]}, 0xFFFFFFFF};
  batch.vertices.length += 4;
}

void Bpixelarray::displayTex()
{
  if (picture)
    for (const TexBatch &batch : texQueue)
      if (batch.vertices.length != 0)
        bunny_set_geometry(picture, BGY_QUADS, &batch.vertices, batch.texture);
  texQueue.clear();
}

} // namespace orb
