#include "kit/surface.h"

#include <SFML/System/Err.hpp>
#include <SFML/Window/Context.hpp>

// Xlib last: its macros (None, Status, Bool) clash with names in the SFML headers.
#include <X11/Xlib.h>

namespace kit
{

// Made once a display is known to be there, and never released (still reachable at exit).
const sf::Context *keptContext = nullptr;

bool displayAvailable()
{
  // The probe's connection, and one graphics context, stay for the life of the process.
  // Otherwise, each time the last picture or window went, the context would go with its X
  // connection and its driver: an X server that sees a connection close and the next one open
  // in the same instant can drop the new one, and a driver unloaded before the sanitizers'
  // leak check leaves its own process-lifetime allocations unnamed, past the suppressions.
  static Display *const probe = XOpenDisplay(nullptr);
  if (probe && !keptContext)
    keptContext = new sf::Context;
  return probe != nullptr;
}

void quietBackend()
{
  sf::err().rdbuf(nullptr);
}

} // namespace kit
