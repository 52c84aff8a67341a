// The application: the window, the frame canvas every frame is drawn into, and the font.
#pragma once

#include <memory>

#include "audio/Audio.hpp"
#include "canvas/Bpixelarray.hpp"
#include "kit/window.h"

namespace orb
{

class Game
{
public:
  // Opens the window (null when it cannot be opened: the caller must not go on) and creates
  // the frame canvas at that size and the font from "res/font.png".
  Game(int width, int height);
  // Releases the members in reverse order; the window is left to the caller to close.
  ~Game() = default;
  Game(const Game &) = delete;
  Game &operator=(const Game &) = delete;

  // One frame: clear the canvas to opaque black, let the current screen draw, show it.
  void display();

  t_bunny_window *window;
  std::shared_ptr<Bpixelarray> canvas;
  std::shared_ptr<Bpixelarray> font;
  std::shared_ptr<Audio> audio;
};

} // namespace orb
