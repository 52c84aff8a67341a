// The kit's window, fixed-step loop and input: the C-style face the game runs on.
// Everything here is single-threaded: call it from the thread that runs bunny_loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/picture.h"

// Results of the loop callbacks: any value below BUNNY_GO_ON ends bunny_loop at once and
// becomes its result.
enum t_bunny_response
{
  BUNNY_EXIT_ON_ERROR = 0,   // the kit could not go on (bad window, bad frequency)
  BUNNY_EXIT_ON_CLOSE = 1,   // the player closed the window
  BUNNY_EXIT_ON_SUCCESS = 2, // the game asked to stop
  BUNNY_GO_ON = 5
};

enum e_bunny_event_state
{
  GO_DOWN = 0, // pressed
  GO_UP = 1    // released
};

// Key codes are the window library's own, passed through unchanged; BKS_UNKNOWN and codes at or
// beyond BKS_LAST never index the held-key table.
enum e_bunny_keysym : int
{
  BKS_UNKNOWN = -1,
  BKS_A = 0,
  BKS_B,
  BKS_C,
  BKS_D,
  BKS_E,
  BKS_F,
  BKS_G,
  BKS_H,
  BKS_I,
  BKS_J,
  BKS_K,
  BKS_L,
  BKS_M,
  BKS_N,
  BKS_O,
  BKS_P,
  BKS_Q,
  BKS_R,
  BKS_S,
  BKS_T,
  BKS_U,
  BKS_V,
  BKS_W,
  BKS_X,
  BKS_Y,
  BKS_Z,
  BKS_0,
  BKS_1,
  BKS_2,
  BKS_3,
  BKS_4,
  BKS_5,
  BKS_6,
  BKS_7,
  BKS_8,
  BKS_9,
  BKS_ESCAPE, // 36
  BKS_LCONTROL,
  BKS_LSHIFT,
  BKS_LALT,
  BKS_LSYSTEM,
  BKS_RCONTROL,
  BKS_RSHIFT,
  BKS_RALT,
  BKS_RSYSTEM,
  BKS_MENU,
  BKS_LBRACKET,
  BKS_RBRACKET,
  BKS_SEMICOLON,
  BKS_COMMA,
  BKS_PERIOD,
  BKS_QUOTE,
  BKS_SLASH,
  BKS_BACKSLASH,
  BKS_TILDE,
  BKS_EQUAL,
  BKS_HYPHEN,
  BKS_SPACE, // 57
  BKS_ENTER,
  BKS_BACKSPACE,
  BKS_TAB,
  BKS_PAGEUP,
  BKS_PAGEDOWN,
  BKS_END,
  BKS_HOME,
  BKS_INSERT,
  BKS_DELETE,
  BKS_ADD,
  BKS_SUBTRACT,
  BKS_MULTIPLY,
  BKS_DIVIDE,
  BKS_LEFT,
  BKS_RIGHT,
  BKS_UP,
  BKS_DOWN, // 71 to 74
  BKS_NUMPAD0,
  BKS_NUMPAD1,
  BKS_NUMPAD2,
  BKS_NUMPAD3,
  BKS_NUMPAD4,
  BKS_NUMPAD5,
  BKS_NUMPAD6,
  BKS_NUMPAD7,
  BKS_NUMPAD8,
  BKS_NUMPAD9,
  BKS_F1,
  BKS_F2,
  BKS_F3,
  BKS_F4,
  BKS_F5,
  BKS_F6,
  BKS_F7,
  BKS_F8,
  BKS_F9,
  BKS_F10,
  BKS_F11,
  BKS_F12,
  BKS_F13,
  BKS_F14,
  BKS_F15,
  BKS_PAUSE,
  BKS_LAST // 101: table size
};

enum e_bunny_mouse_button : int
{
  BMB_LEFT = 0,
  BMB_RIGHT,
  BMB_MIDDLE,
  BMB_EXTRABUTTON0,
  BMB_EXTRABUTTON1,
  BMB_LAST
};

// The window is a drawing target like a picture; its width and height are the size it was
// opened with, which stay the coordinate space of drawing and of the pointer even when the
// player resizes the window (the frame is stretched to fit).
struct s_bunny_window : s_bunny_buffer
{
  const char *name;
};
typedef s_bunny_window t_bunny_window;

typedef t_bunny_response (*t_bunny_key)(e_bunny_event_state state, e_bunny_keysym key, void *data);
typedef t_bunny_response (*t_bunny_click)(e_bunny_event_state state, e_bunny_mouse_button button,
                                          void *data);
typedef t_bunny_response (*t_bunny_display)(void *data);
typedef t_bunny_response (*t_bunny_loop)(void *data);

// Style words of bunny_start_style; bunny_start uses TITLEBAR | RESIZE | CLOSE_BUTTON (7), or
// FULLSCREEN (8) when asked for full screen.
enum e_bunny_window_style : unsigned
{
  BUNNY_NO_DECORATION = 0,
  BUNNY_TITLEBAR = 1,
  BUNNY_RESIZE = 2,
  BUNNY_CLOSE_BUTTON = 4,
  BUNNY_FULLSCREEN = 8
};

// Opens a window centred on the screen, with key repeat off. Returns null with errno set when
// there is no X display (ENXIO), the size is 0 or too large (EINVAL) or memory runs out
// (ENOMEM). The first successful start records the pointer position.
t_bunny_window *bunny_start(unsigned int width, unsigned int height, bool fullscreen,
                            const char *title);
t_bunny_window *bunny_start_style(unsigned int width, unsigned int height, unsigned style,
                                  const char *title);
// Closes the window and releases it; null is accepted.
void bunny_stop(t_bunny_window *window);

// Callbacks for bunny_loop; null unsets one. Kept until changed.
void bunny_set_key_response(t_bunny_key callback);
void bunny_set_click_response(t_bunny_click callback);
void bunny_set_display_function(t_bunny_display callback);
void bunny_set_loop_main_function(t_bunny_loop callback);

// Runs the fixed-step loop at `frequency` ticks per second until a callback returns a value
// below BUNNY_GO_ON (that value is returned) or the window is closed (BUNNY_EXIT_ON_CLOSE).
// Each tick polls and dispatches every pending event, then calls the loop function; after a
// batch of catch-up ticks the display function runs unless the next tick is almost due (at
// most 21 batches in a row skip it). After a stall, no more than a quarter of a second is caught
// up. A null window or a frequency of 0 gives
// BUNNY_EXIT_ON_ERROR.
t_bunny_response bunny_loop(t_bunny_window *window, unsigned int frequency, void *data);

// The held-key table, BKS_LAST bytes indexed by key code: true while the key is held. Set on a
// press and cleared on a release before the key callback runs. Writable so that tests can hold
// keys without a window.
bool *bunny_get_keyboard(void);

// The pointer position, in the coordinates of the size the window was opened with: taken at
// the first start, then updated by every move and button event (before the click callback).
const t_bunny_position *bunny_get_mouse_position(void);

// Shows what was drawn into the window since the last display.
void bunny_display(t_bunny_window *window);
