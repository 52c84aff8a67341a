#include "shell/Game.hpp"

namespace orb
{

Game::Game(int width, int height)
    : window(bunny_start(static_cast<unsigned int>(width), static_cast<unsigned int>(height), false,
                         "test")),
      // The menus play no sound; the sound library is made after them.
      menus(std::make_shared<OutGame>(nullptr)), canvas(std::make_shared<Bpixelarray>()),
      font(std::make_shared<Bpixelarray>())
{
  canvas->Init(static_cast<unsigned int>(width), static_cast<unsigned int>(height));
  font->Init("res/font.png");
  // Every sound is loaded now, so that no sound is first read from disk in the middle of play.
  audio = std::make_shared<Audio>();
}

void Game::display()
{
  canvas->Clear(0xFF000000);
  Pos size = canvas->GetSize();
  if (!playing)
  {
    menus->display(canvas);
    buttons.print(*canvas, Pos(*bunny_get_mouse_position()), "", "");
  }
  if (!window)
    return;
  // Stretch the whole canvas over the window at the size it was opened with; the kit keeps
  // that size as the window's coordinates when the player resizes it. The frame is drawn once:
  // the canvas has the window's opened size, so a second, unscaled copy at the origin would
  // cover the very same pixels and double the cost of presenting.
  double w = window->width;
  double h = window->height;
  s_bunny_vertex_array<4> frame{4,
                                {{{0, 0}, {0, 0}, 0xFFFF00FF},
                                 {{w, 0}, {size.x, 0}, 0xFF000000},
                                 {{w, h}, {size.x, size.y}, 0xFFFF00FF},
                                 {{0, h}, {0, size.y}, 0xFF000000}}};
  bunny_set_geometry(window, BGY_QUADS, &frame, canvas->GetClip());
  bunny_display(window);
}

void Game::loop()
{
  if (!playing)
    menus->loop();
}

void Game::manageClick()
{
  std::string word = buttons.checkClick(Pos(*bunny_get_mouse_position()));
  if (playing)
    return;
  // The layout has no "shop" or "option" group: those calls find none and change nothing.
  if (word == "OpenShop")
  {
    buttons.show("shop");
    buttons.hide("option");
    menus->openShop();
    menus->closeOption();
  }
  else if (word == "OpenOption")
  {
    buttons.show("option");
    buttons.hide("shop");
    menus->openOption();
    menus->closeShop();
  }
}

} // namespace orb
