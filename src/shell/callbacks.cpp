/*
 * Adapts the kit's four callbacks to the Game passed as data. Display and tick forward to it, a
 * mouse press or release updates its buttons, and only Escape pressed ends the loop.
 */
#include "shell/callbacks.hpp"

#include "shell/Game.hpp"

namespace orb
{

t_bunny_response key(e_bunny_event_state state, e_bunny_keysym key, void *)
{
  if (key == BKS_ESCAPE && state == GO_DOWN)
    return BUNNY_EXIT_ON_SUCCESS;
  return BUNNY_GO_ON;
}

t_bunny_response display(void *data)
{
  static_cast<Game *>(data)->display();
  return BUNNY_GO_ON;
}

t_bunny_response mouusse(e_bunny_event_state state, e_bunny_mouse_button, void *data)
{
  Game *game = static_cast<Game *>(data);
  // Releasing clears the pressed state; pressing runs manageClick.
  if (state == GO_UP)
    game->buttons.unClick();
  else
    game->manageClick();
  return BUNNY_GO_ON;
}

t_bunny_response loop(void *data)
{
  static_cast<Game *>(data)->loop();
  return BUNNY_GO_ON;
}

} // namespace orb
