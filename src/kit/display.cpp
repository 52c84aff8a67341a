#include "kit/surface.h"

#include <SFML/System/Err.hpp>

// Xlib last: its macros (None, Status, Bool) clash with names in the SFML headers.
#include <X11/Xlib.h>

namespace kit
{

bool displayAvailable()
{
  static const bool available = [] {
    Display *display = XOpenDisplay(nullptr);
    if (!display)
      return false;
    XCloseDisplay(display);
    return true;
  }();
  return available;
}

void quietBackend()
{
  sf::err().rdbuf(nullptr);
}

} // namespace kit
