// What lies behind the kit's pictures and windows. Private to the kit: only kit sources
// include it (and SFML).
#pragma once

#include <memory>
#include <string>

#include <SFML/Graphics.hpp>

#include "kit/window.h"

namespace kit
{

// SFML aborts the process when it creates a texture, render texture or window without an X
// display, so every such creation asks this first. The answer is taken once per process.
bool displayAvailable();

// Keeps the window library's own chatter off standard error, which belongs to the game.
void quietBackend();

// A picture lives in one of three forms: pixels in memory (loaded or created, no display
// needed), a texture (first drawn), or a render target (first drawn into). Pixels and textures
// are never written in place, so pictures loaded from the same file share one decoded copy and
// one texture: a hundred rocks cost the card one rock.
struct Picture : s_bunny_picture
{
  std::shared_ptr<const sf::Image> image;
  std::shared_ptr<const sf::Texture> texture;
  // Which file, as it was on disk, a loaded picture holds (empty for one made in memory or
  // drawn into): the key its pixels and texture are shared under.
  std::string source;
  std::unique_ptr<sf::RenderTexture> target;
  bool targetDirty = false; // drawn into since its texture was last brought up to date
};

struct Window : s_bunny_window
{
  sf::RenderWindow window;
  std::string title;
};

// The render target behind a buffer, turning a picture into one if needed; null (errno set)
// when that cannot be done.
sf::RenderTarget *renderTarget(t_bunny_buffer *buffer);

// The texture of a picture, uploading its pixels if needed; null (errno set) on failure.
const sf::Texture *textureOf(t_bunny_picture *picture);

// Marks a picture as drawn into.
void touched(t_bunny_buffer *buffer);

} // namespace kit
