#include <cstdlib>
#include <ctime>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <optional>

#include "shell/CommandLine.hpp"
#include "shell/DataDir.hpp"
#include "shell/Game.hpp"
#include "shell/Layout.hpp"
#include "shell/callbacks.hpp"

int main(int argc, char **argv)
{
#ifdef __GLIBC__
  // Every game object carries its own drawing surface, whose queues reserve some 19 MB of
  // address space (almost none of it ever touched). glibc raises its thresholds for mapping and
  // for giving memory back to the size of the largest block freed, so once the first object is
  // released, freed memory below that size stays with the process, and every new world left it
  // 15 to 18 MB larger. Fixed thresholds keep the default behaviour for the whole run.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 128 * 1024);
#endif
  std::optional<orb::Options> options =
      orb::optionsFromCommandLine(argc, argv, static_cast<unsigned int>(std::time(nullptr)));
  if (!options)
  {
    std::cerr << orb::usageLine << std::endl;
    return 2;
  }
  if (!orb::enterDataDir())
    return 1;
  // Printed whatever its source, so that any game can be replayed with --seed.
  std::cout << "seed " << options->seed << std::endl;
  std::srand(options->seed);
  t_bunny_window *window = nullptr;
  {
    orb::Game game(1280, 720);
    window = game.window;
    if (!window)
    {
      std::cerr << "orb: cannot open the game window (an X display is needed)" << std::endl;
      return 1;
    }
    // Declared after the game, so released before it.
    orb::LayoutPictures pictures = orb::loadLayoutPictures();
    orb::registerLayout(game.buttons, pictures, game.font);
    game.showMenuTexts();
    if (options->autoplay)
      game.autoplay(orb::Autopilot::Plan{true, 60.0 * options->autoplayMinutes});
    bunny_set_key_response(orb::key);
    bunny_set_click_response(orb::mouusse);
    bunny_set_display_function(orb::display);
    bunny_set_loop_main_function(orb::loop);
    bunny_loop(window, 60, &game);
  }
  // The pictures are gone with the game; the window goes last.
  bunny_stop(window);
  return 0;
}
