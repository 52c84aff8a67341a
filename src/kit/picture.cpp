#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <list>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "kit/surface.h"

namespace
{

constexpr unsigned int maxSide = 16384;

// Textures alive on the card, each counted once however many pictures share it, and render
// targets.
std::size_t textures = 0;
std::size_t targets = 0;

kit::Picture *impl(t_bunny_picture *picture)
{
  return static_cast<kit::Picture *>(picture);
}

kit::Picture *newPicture(sf::Vector2u size)
{
  kit::Picture *picture = new (std::nothrow) kit::Picture;
  if (!picture)
  {
    errno = ENOMEM;
    return nullptr;
  }
  picture->type = BUNNY_PICTURE_BUFFER;
  picture->width = size.x;
  picture->height = size.y;
  return picture;
}

kit::Picture *newPicture(std::shared_ptr<const sf::Image> image)
{
  kit::Picture *picture = newPicture(image->getSize());
  if (picture)
    picture->image = std::move(image);
  return picture;
}

// The textures of loaded pictures, by source, while any picture holds them.
std::map<std::string, std::weak_ptr<const sf::Texture>> &uploaded()
{
  static std::map<std::string, std::weak_ptr<const sf::Texture>> textures;
  return textures;
}

// The textures of the files used last stay on the card after their pictures are gone: the next
// game loads the same files again, and decoding and uploading them anew left the process larger
// by a world's worth of pictures each time. The list is never destroyed, so that no texture
// outlives the graphics library's own state at exit.
constexpr std::size_t keptTextures = 64;

void keep(const std::shared_ptr<const sf::Texture> &texture)
{
  static auto *kept = new std::list<std::shared_ptr<const sf::Texture>>;
  kept->remove(texture);
  kept->push_front(texture);
  if (kept->size() > keptTextures)
    kept->pop_back();
}

// The texture of the file `source`, kept or held by a picture; null when there is none.
std::shared_ptr<const sf::Texture> sharedTexture(const std::string &source)
{
  auto found = uploaded().find(source);
  std::shared_ptr<const sf::Texture> texture =
      found == uploaded().end() ? nullptr : found->second.lock();
  if (texture)
    keep(texture);
  return texture;
}

std::shared_ptr<const sf::Texture> counted(std::unique_ptr<sf::Texture> texture)
{
  // Counted first: should the shared pointer fail, its deleter runs and evens the count.
  ++textures;
  return std::shared_ptr<const sf::Texture>(texture.release(),
                                            [](const sf::Texture *t)
                                            {
                                              --textures;
                                              delete t;
                                            });
}

void dropTexture(kit::Picture *picture)
{
  picture->texture.reset();
}

void dropTarget(kit::Picture *picture)
{
  if (picture->target)
    --targets;
  picture->target.reset();
}

sf::Color colorOf(t_bunny_color word)
{
  return sf::Color(word & 0xFF, (word >> 8) & 0xFF, (word >> 16) & 0xFF, (word >> 24) & 0xFF);
}

// Positions are drawn in single precision; a double beyond its range would not convert.
float toFloat(double x)
{
  constexpr double largest = std::numeric_limits<float>::max();
  return std::isnan(x) ? 0.0f : static_cast<float>(std::clamp(x, -largest, largest));
}

sf::Vertex vertexOf(const t_bunny_vertex &v, bool textured, float shift)
{
  sf::Vertex out;
  out.position = sf::Vector2f(toFloat(v.pos.x) + shift, toFloat(v.pos.y) + shift);
  out.color = textured ? sf::Color::White : colorOf(v.color);
  out.texCoords = sf::Vector2f(static_cast<float>(v.tex.x), static_cast<float>(v.tex.y));
  return out;
}

// A segment is drawn as a band one pixel wide around the line joining the centres of its end
// pixels, stretched half a pixel past each end, so that both end pixels are covered and
// horizontal and vertical lines fill exactly their row or column. (Rasterised lines leave out
// one end and, through integer coordinates, land off by one.)
void appendSegment(std::vector<sf::Vertex> &out, const t_bunny_vertex &from,
                   const t_bunny_vertex &to, bool textured)
{
  sf::Vertex a = vertexOf(from, textured, 0.5f);
  sf::Vertex b = vertexOf(to, textured, 0.5f);
  sf::Vector2f d = b.position - a.position;
  float length = std::sqrt(d.x * d.x + d.y * d.y);
  sf::Vector2f along = length > 1e-6f ? d / length : sf::Vector2f(1, 0);
  along *= 0.5f;
  sf::Vector2f across(-along.y, along.x);
  sf::Vertex corner[4] = {a, b, b, a};
  corner[0].position = a.position - along + across;
  corner[1].position = b.position + along + across;
  corner[2].position = b.position + along - across;
  corner[3].position = a.position - along - across;
  for (int i : {0, 1, 3, 1, 2, 3})
    out.push_back(corner[i]);
}

// Horizontal segments of one colour over the same columns on consecutive rows (a curtain, a
// filled band) cover exactly the rectangle of their rows: drawn as one, they cost one quad
// instead of one per row. Rows of several such bands may come interleaved; since the bands in
// the making all have one colour, the order they are drawn in cannot change a pixel.
struct Run
{
  t_bunny_vertex from;
  t_bunny_vertex to;
  double lastRow;
};

void appendRun(std::vector<sf::Vertex> &out, const Run &run)
{
  if (run.lastRow == run.from.pos.y)
  {
    appendSegment(out, run.from, run.to, false);
    return;
  }
  sf::Color color = colorOf(run.from.color);
  float left = toFloat(std::min(run.from.pos.x, run.to.pos.x));
  float right = toFloat(std::max(run.from.pos.x, run.to.pos.x)) + 1;
  float top = toFloat(run.from.pos.y);
  float bottom = toFloat(run.lastRow) + 1;
  sf::Vertex corner[4] = {sf::Vertex({left, top}, color), sf::Vertex({right, top}, color),
                          sf::Vertex({right, bottom}, color), sf::Vertex({left, bottom}, color)};
  for (int i : {0, 1, 3, 1, 2, 3})
    out.push_back(corner[i]);
}

bool extends(const Run &run, const t_bunny_vertex &from, const t_bunny_vertex &to)
{
  return run.from.pos.y == run.to.pos.y && from.pos.y == to.pos.y &&
         from.pos.y == run.lastRow + 1 && from.pos.x == run.from.pos.x &&
         to.pos.x == run.to.pos.x && to.color == from.color;
}

void drawLines(sf::RenderTarget &target, const t_bunny_vertex *v, std::size_t count, bool strip,
               bool textured, const sf::RenderStates &states)
{
  constexpr std::size_t openRuns = 8; // bands looked at for the next row
  std::vector<sf::Vertex> bands;
  bands.reserve(count * 6);
  if (strip || textured)
  {
    for (std::size_t i = 0; i + 1 < count; i += strip ? 1 : 2)
      appendSegment(bands, v[i], v[i + 1], textured);
  }
  else
  {
    std::vector<Run> runs; // all of one colour
    for (std::size_t i = 0; i + 1 < count; i += 2)
    {
      const t_bunny_vertex &from = v[i];
      const t_bunny_vertex &to = v[i + 1];
      if (!runs.empty() && (from.color != runs.front().from.color || to.color != from.color))
      {
        for (const Run &run : runs)
          appendRun(bands, run);
        runs.clear();
      }
      auto open = runs.end() - std::min(runs.size(), openRuns);
      auto found =
          std::find_if(open, runs.end(), [&](const Run &run) { return extends(run, from, to); });
      if (found != runs.end())
        found->lastRow = from.pos.y;
      else
        runs.push_back({from, to, from.pos.y});
    }
    for (const Run &run : runs)
      appendRun(bands, run);
  }
  target.draw(bands.data(), bands.size(), sf::Triangles, states);
}

void drawQuads(sf::RenderTarget &target, const t_bunny_vertex *v, std::size_t count, bool textured,
               const sf::RenderStates &states)
{
  std::size_t quads = count / 4;
  if (quads == 0)
    return;
  std::vector<sf::Vertex> triangles;
  triangles.reserve(quads * 6);
  for (std::size_t q = 0; q < quads; ++q)
  {
    const t_bunny_vertex *p = v + q * 4;
    for (int corner : {0, 1, 3, 1, 2, 3})
      triangles.push_back(vertexOf(p[corner], textured, 0));
  }
  target.draw(triangles.data(), triangles.size(), sf::Triangles, states);
}

void drawFan(sf::RenderTarget &target, const t_bunny_vertex *v, std::size_t count, bool textured,
             const sf::RenderStates &states)
{
  if (count < 3)
    return;
  std::vector<sf::Vertex> fan;
  fan.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    fan.push_back(vertexOf(v[i], textured, 0));
  target.draw(fan.data(), fan.size(), sf::TriangleFan, states);
}

} // namespace

namespace kit
{

const sf::Texture *textureOf(t_bunny_picture *picture)
{
  Picture *p = impl(picture);
  if (p->target)
  {
    if (p->targetDirty)
    {
      p->target->display();
      p->targetDirty = false;
    }
    return &p->target->getTexture();
  }
  if (p->texture)
    return p->texture.get();
  if (!displayAvailable())
  {
    errno = ENXIO;
    return nullptr;
  }
  if (!p->source.empty())
    if (auto shared = sharedTexture(p->source))
    {
      p->texture = std::move(shared);
      p->image.reset();
      return p->texture.get();
    }
  auto texture = std::make_unique<sf::Texture>();
  if (!texture->loadFromImage(*p->image))
  {
    errno = ENOMEM;
    return nullptr;
  }
  p->texture = counted(std::move(texture));
  p->image.reset();
  if (!p->source.empty())
  {
    std::erase_if(uploaded(), [](const auto &entry) { return entry.second.expired(); });
    uploaded()[p->source] = p->texture;
    keep(p->texture);
  }
  return p->texture.get();
}

sf::RenderTarget *renderTarget(t_bunny_buffer *buffer)
{
  if (!buffer)
  {
    errno = EINVAL;
    return nullptr;
  }
  if (buffer->type == BUNNY_WINDOW_BUFFER)
    return &static_cast<Window *>(buffer)->window;
  Picture *p = impl(static_cast<t_bunny_picture *>(buffer));
  if (p->target)
    return p->target.get();
  const sf::Texture *before = textureOf(p);
  if (!before)
    return nullptr;
  auto target = std::make_unique<sf::RenderTexture>();
  if (!target->create(p->width, p->height))
  {
    errno = ENOMEM;
    return nullptr;
  }
  // The picture's pixels so far become the target's, exactly (no blending).
  sf::Sprite sprite(*before);
  target->draw(sprite, sf::RenderStates(sf::BlendNone));
  dropTexture(p);
  // Drawn into, it no longer shows its file: nothing of it is shared from now on.
  p->source.clear();
  p->target = std::move(target);
  p->targetDirty = true;
  ++targets;
  return p->target.get();
}

void touched(t_bunny_buffer *buffer)
{
  if (buffer->type == BUNNY_PICTURE_BUFFER)
    impl(static_cast<t_bunny_picture *>(buffer))->targetDirty = true;
}

} // namespace kit

t_bunny_picture *bunny_new_picture(unsigned int width, unsigned int height)
{
  if (width == 0 || height == 0 || width > maxSide || height > maxSide)
  {
    errno = EINVAL;
    return nullptr;
  }
  auto image = std::make_unique<sf::Image>();
  image->create(width, height, sf::Color::Transparent);
  return newPicture(std::move(image));
}

namespace
{

// The game gives every object its own picture, loaded from its file: a hundred rocks would
// decode the same file a hundred times and put a hundred copies of it on the card. Pictures of
// one file share its decoded pixels and its texture while any picture holds them, under a key
// made of the path and of the file's size and modification time, so a file changed on disk is
// decoded afresh. The key is empty, with errno saying why, when the path is no regular file.
std::string sourceKey(const char *path)
{
  struct stat st;
  if (stat(path, &st) != 0)
    return {}; // stat's own errno: ENOENT, EACCES...
  if (!S_ISREG(st.st_mode))
  {
    errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL; // a FIFO or a device would block or never end
    return {};
  }
  return std::string(path) + '\0' + std::to_string(st.st_size) + '\0' +
         std::to_string(st.st_mtim.tv_sec) + '.' + std::to_string(st.st_mtim.tv_nsec);
}

// The decoded pixels of the file under `key`; null, with errno set, when it is no picture.
std::shared_ptr<const sf::Image> decode(const std::string &key, const char *path)
{
  static std::map<std::string, std::weak_ptr<const sf::Image>> decoded;
  if (auto shared = decoded[key].lock())
    return shared;
  auto image = std::make_shared<sf::Image>();
  if (!image->loadFromFile(path))
  {
    errno = EINVAL;
    return nullptr;
  }
  std::erase_if(decoded, [](const auto &entry) { return entry.second.expired(); });
  decoded[key] = image;
  return image;
}

bool fitsTheCard(sf::Vector2u size)
{
  return size.x > 0 && size.y > 0 && size.x <= maxSide && size.y <= maxSide;
}

} // namespace

t_bunny_picture *bunny_load_picture(const char *path)
{
  kit::quietBackend();
  if (!path)
  {
    errno = EINVAL;
    return nullptr;
  }
  const std::string key = sourceKey(path);
  if (key.empty())
    return nullptr;
  kit::Picture *picture = nullptr;
  // Already on the card: no need to decode it again.
  if (auto texture = sharedTexture(key))
  {
    picture = newPicture(texture->getSize());
    if (picture)
      picture->texture = std::move(texture);
  }
  else
  {
    std::shared_ptr<const sf::Image> image = decode(key, path);
    if (!image)
      return nullptr;
    if (!fitsTheCard(image->getSize()))
    {
      errno = EINVAL;
      return nullptr;
    }
    picture = newPicture(std::move(image));
  }
  if (!picture)
    return nullptr;
  picture->source = key;
  // On the card at once when there is one: the process reaches its size when a world is loaded,
  // not the first time each sprite comes into view in the middle of play. Should the upload
  // fail, the pixels stay and the first drawing tries again.
  if (!picture->texture && kit::displayAvailable())
    kit::textureOf(picture);
  return picture;
}

void bunny_delete_clipable(t_bunny_picture *picture)
{
  if (!picture)
    return;
  kit::Picture *p = impl(picture);
  dropTexture(p);
  dropTarget(p);
  delete p;
}

void _bunny_delete_clipable(t_bunny_picture *picture)
{
  bunny_delete_clipable(picture);
}

bool bunny_set_geometry_vertices(t_bunny_buffer *target, e_bunny_geometry geometry,
                                 const t_bunny_vertex *vertices, std::size_t count,
                                 t_bunny_picture *texture)
{
  if (geometry != BGY_LINES && geometry != BGY_LINE_STRIP && geometry != BGY_TRIANGLE_FAN &&
      geometry != BGY_QUADS)
  {
    errno = EINVAL;
    return false;
  }
  if (count == 0)
    return true;
  if (!vertices)
  {
    errno = EINVAL;
    return false;
  }
  sf::RenderTarget *out = kit::renderTarget(target);
  if (!out)
    return false;
  sf::RenderStates states(sf::BlendNone);
  std::unique_ptr<sf::Texture> copy;
  if (texture)
  {
    const sf::Texture *source = kit::textureOf(texture);
    if (!source)
      return false;
    // Sampling a render target while drawing into it is undefined: draw from a copy.
    if (texture == target)
    {
      copy = std::make_unique<sf::Texture>(*source);
      source = copy.get();
    }
    states = sf::RenderStates(sf::BlendAlpha);
    states.texture = source;
  }
  bool textured = texture != nullptr;
  switch (geometry)
  {
  case BGY_LINES:
  case BGY_LINE_STRIP:
    drawLines(*out, vertices, count, geometry == BGY_LINE_STRIP, textured, states);
    break;
  case BGY_TRIANGLE_FAN:
    drawFan(*out, vertices, count, textured, states);
    break;
  case BGY_QUADS:
    drawQuads(*out, vertices, count, textured, states);
    break;
  }
  kit::touched(target);
  return true;
}

bool bunny_clear_buffer(t_bunny_buffer *target, t_bunny_color color)
{
  sf::RenderTarget *out = kit::renderTarget(target);
  if (!out)
    return false;
  out->clear(colorOf(color));
  kit::touched(target);
  return true;
}

bool bunny_blit(t_bunny_buffer *target, t_bunny_picture *picture, const t_bunny_position *position)
{
  if (!picture)
  {
    errno = EINVAL;
    return false;
  }
  int x = position ? position->x : 0;
  int y = position ? position->y : 0;
  int w = static_cast<int>(picture->width);
  int h = static_cast<int>(picture->height);
  t_bunny_vertex quad[4] = {
      {{double(x), double(y)}, {0, 0}, 0},
      {{double(x) + w, double(y)}, {w, 0}, 0},
      {{double(x) + w, double(y) + h}, {w, h}, 0},
      {{double(x), double(y) + h}, {0, h}, 0},
  };
  return bunny_set_geometry_vertices(target, BGY_QUADS, quad, 4, picture);
}

bool bunny_read_pixels(t_bunny_picture *picture, t_bunny_color *pixels, std::size_t count)
{
  if (!picture || !pixels || count < std::size_t(picture->width) * picture->height)
  {
    errno = EINVAL;
    return false;
  }
  kit::Picture *p = impl(picture);
  sf::Image copy;
  const sf::Image *image = p->image.get();
  if (!image)
  {
    const sf::Texture *texture = kit::textureOf(p);
    if (!texture)
      return false;
    copy = texture->copyToImage();
    image = &copy;
  }
  const sf::Uint8 *bytes = image->getPixelsPtr();
  std::size_t n = std::size_t(picture->width) * picture->height;
  for (std::size_t i = 0; i < n; ++i)
  {
    const sf::Uint8 *px = bytes + i * 4;
    pixels[i] = t_bunny_color(px[0]) | t_bunny_color(px[1]) << 8 | t_bunny_color(px[2]) << 16 |
                t_bunny_color(px[3]) << 24;
  }
  return true;
}

std::size_t bunny_texture_count(void)
{
  return textures;
}
std::size_t bunny_render_target_count(void)
{
  return targets;
}
