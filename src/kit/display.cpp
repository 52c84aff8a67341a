#include "kit/surface.h"

#include <SFML/System/Err.hpp>
#include <cstdlib>

// Xlib last: its macros (None, Status, Bool) clash with names in the SFML headers.
#include <X11/Xlib.h>

namespace kit
{

bool displayAvailable()
{
  // The probe's connection stays open for the life of the process: an X server that sees a
  // connection close and the next one open in the same instant can drop the new one, and the
  // graphics connection follows right after this probe.
  static Display *const probe = XOpenDisplay(nullptr);
  return probe != nullptr;
}

void quietBackend()
{
  if (!getenv("ORB_NOISY")) sf::err().rdbuf(nullptr);
}

} // namespace kit
