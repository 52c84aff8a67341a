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

} // namespace orb
