/*
 * Keeps the callbacks set through the bunny_set_* functions, a held-key table and the last pointer
 * position in file-local state. dispatch applies an event to the table or pointer before calling
 * its callback, so a callback reading bunny_get_keyboard or bunny_get_mouse_position already sees
 * it. The display and loop callbacks are only handed out, through displayFunction and
 * loopFunction.
 */
#include "kit/events.h"

namespace
{

struct Responses
{
  t_bunny_key key = nullptr;
  t_bunny_click click = nullptr;
  t_bunny_display display = nullptr;
  t_bunny_loop loop = nullptr;
};

Responses responses;
// At namespace scope, so every key starts released, and the pointer from bunny_get_keyboard sees
// each later change.
bool keyboard[BKS_LAST];
t_bunny_position mouse;

} // namespace

void bunny_set_key_response(t_bunny_key callback)
{
  responses.key = callback;
}
void bunny_set_click_response(t_bunny_click callback)
{
  responses.click = callback;
}
void bunny_set_display_function(t_bunny_display callback)
{
  responses.display = callback;
}
void bunny_set_loop_main_function(t_bunny_loop callback)
{
  responses.loop = callback;
}

bool *bunny_get_keyboard(void)
{
  return keyboard;
}

const t_bunny_position *bunny_get_mouse_position(void)
{
  return &mouse;
}

namespace kit
{

t_bunny_display displayFunction()
{
  return responses.display;
}
t_bunny_loop loopFunction()
{
  return responses.loop;
}

void setMousePosition(int x, int y)
{
  mouse.x = x;
  mouse.y = y;
}

t_bunny_response dispatch(const Event &event, void *data)
{
  switch (event.type)
  {
  case EventType::Key:
    // A code outside 0 to BKS_LAST-1 leaves the table alone but still reaches the key callback.
    if (event.code >= 0 && event.code < BKS_LAST)
      keyboard[event.code] = event.state == GO_DOWN;
    if (responses.key)
      return responses.key(event.state, static_cast<e_bunny_keysym>(event.code), data);
    return BUNNY_GO_ON;
  case EventType::Button:
    setMousePosition(event.x, event.y);
    if (responses.click)
      return responses.click(event.state, static_cast<e_bunny_mouse_button>(event.code), data);
    return BUNNY_GO_ON;
  case EventType::Move:
    setMousePosition(event.x, event.y);
    return BUNNY_GO_ON;
  case EventType::Close:
    return BUNNY_EXIT_ON_CLOSE;
  }
  return BUNNY_GO_ON;
}

} // namespace kit
