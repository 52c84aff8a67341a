#include "kit/surface.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <SFML/System/Err.hpp>
#include <SFML/Window/Context.hpp>

// Xlib last: its macros (None, Status, Bool) clash with names in the SFML headers.
#include <X11/Xlib.h>

namespace kit
{

// Made once a display is known to be there, and never released (still reachable at exit).
const sf::Context *keptContext = nullptr;

namespace
{

// An X server busy with other clients' connections can refuse one for a moment: with a
// display named, it is asked again for up to a second before the game gives up.
Display *openDisplay()
{
  Display *display = XOpenDisplay(nullptr);
  const char *name = std::getenv("DISPLAY");
  for (int tries = 0; display == nullptr && name != nullptr && *name != '\0' && tries < 20; ++tries)
  {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    display = XOpenDisplay(nullptr);
  }
  return display;
}

} // namespace

bool displayAvailable()
{
  // The probe's connection, and one graphics context, stay for the life of the process.
  // Otherwise, each time the last picture or window went, the context would go with its X
  // connection and its driver: an X server that sees a connection close and the next one open
  // in the same instant can drop the new one, and a driver unloaded before the sanitizers'
  // leak check leaves its own process-lifetime allocations unnamed, past the suppressions.
  static Display *const probe = openDisplay();
  if (probe && !keptContext)
    keptContext = new sf::Context;
  return probe != nullptr;
}

void quietBackend()
{
  sf::err().rdbuf(nullptr);
}

} // namespace kit
