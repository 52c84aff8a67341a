// The window under the virtual display, driven from outside with xdotool.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kit/window.h"
#include "require_display.hpp"

namespace
{

// Global, so it outlives each loop and `countTicks` can reach it; the test resets it to 0 before
// every loop that counts.
int ticks = 0;

// Ends the loop on the 40th call, leaving the window open for several dozen ticks so the resize
// and pointer move made by xdotool can arrive before the position is read.
t_bunny_response countTicks(void *)
{
  return ++ticks >= 40 ? BUNNY_EXIT_ON_SUCCESS : BUNNY_GO_ON;
}

TEST(Window, StartRecordsTheSizeItWasOpenedWith)
{
  t_bunny_window *window = bunny_start(320, 200, false, "kit window");
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->width, 320u);
  EXPECT_EQ(window->height, 200u);
  EXPECT_STREQ(window->name, "kit window");
  // The test expects a loop frequency of 0 to be refused with `BUNNY_EXIT_ON_ERROR`.
  EXPECT_EQ(bunny_loop(window, 0, nullptr), BUNNY_EXIT_ON_ERROR);
  bunny_stop(window);
  // A zero width is refused with a null window.
  EXPECT_EQ(bunny_start(0, 200, false, "empty"), nullptr);
}

TEST(Window, PointerIsReportedInTheOpenedSizeAfterAResize)
{
  t_bunny_window *window = bunny_start(200, 100, false, "pointer test");
  ASSERT_NE(window, nullptr);
  // Twice as large on both axes: window pixel (100, 50) shows frame pixel (50, 25).
  int moved = std::system("xdotool search --sync --name '^pointer test$' windowsize 400 200 "
                          "mousemove --window %1 100 50 >/dev/null 2>&1");
  // `system` returns 0 only when xdotool exits with success; `--sync` makes it wait until a window
  // named exactly "pointer test" exists.
  ASSERT_EQ(moved, 0) << "xdotool could not resize the window or move the pointer";
  ticks = 0;
  bunny_set_loop_main_function(countTicks);
  EXPECT_EQ(bunny_loop(window, 60, nullptr), BUNNY_EXIT_ON_SUCCESS);
  bunny_set_loop_main_function(nullptr);
  EXPECT_EQ(bunny_get_mouse_position()->x, 50);
  EXPECT_EQ(bunny_get_mouse_position()->y, 25);
  // The recorded size stays the opened 200x100, not the 400x200 xdotool set.
  EXPECT_EQ(window->width, 200u);
  EXPECT_EQ(window->height, 100u);
  bunny_stop(window);
}

} // namespace
