// The functions the kit calls from its loop; `data` is the Game.
#pragma once

#include "kit/window.h"

namespace orb
{

// Escape pressed ends the loop (BUNNY_EXIT_ON_SUCCESS); every other key event goes on.
t_bunny_response key(e_bunny_event_state state, e_bunny_keysym key, void *data);
// One frame of the Game.
t_bunny_response display(void *data);
// A mouse button released clears the pressed button; any other event is a press. The button
// itself is not looked at.
t_bunny_response mouusse(e_bunny_event_state state, e_bunny_mouse_button button, void *data);
// One tick of the Game.
t_bunny_response loop(void *data);

} // namespace orb
