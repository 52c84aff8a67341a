// Input events as the kit sees them, and their dispatch to the game's callbacks. Kept apart
// from the window so that the held-key table, the pointer and the callbacks are tested without
// a display.
#pragma once

#include "kit/window.h"

namespace kit
{

enum class EventType
{
  Key,
  Button,
  Move,
  Close
};

struct Event
{
  EventType type;
  e_bunny_event_state state; // Key and Button
  int code;                  // key code or mouse button
  int x;                     // Button and Move: pointer, in opened-window coordinates
  int y;
};

// Updates the held-key table or the pointer, then calls the matching callback. A close
// request ends the loop (BUNNY_EXIT_ON_CLOSE); an event without callback goes on.
t_bunny_response dispatch(const Event &event, void *data);

// The callbacks bunny_loop calls itself (null when unset).
t_bunny_display displayFunction();
t_bunny_loop loopFunction();

// Sets the pointer position without an event (the first window start).
void setMousePosition(int x, int y);

} // namespace kit
