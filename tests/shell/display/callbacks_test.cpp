// The four callbacks as main registers them, fed by the kit's own loop from real window events:
// xdotool presses the mouse and the keys on the game's window under the virtual display, and
// bunny_loop polls and dispatches them.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/Game.hpp"
#include "shell/Layout.hpp"
#include "shell/callbacks.hpp"

namespace orb
{
namespace
{

struct KeySeen
{
  e_bunny_event_state state;
  e_bunny_keysym key;
  bool held; // the held-key table as the callback saw it
  t_bunny_response answer;
};

struct ClickSeen
{
  e_bunny_event_state state;
  int x;
  int y;
  std::string pressed; // the button the manager holds pressed after the callback
  bool shopOpen;
};

Game *game = nullptr;
std::vector<KeySeen> keys;
std::vector<ClickSeen> clicks;
int ticks = 0;

// Each records what the registered callback did, then answers as it answered.
t_bunny_response seeKey(e_bunny_event_state state, e_bunny_keysym code, void *data)
{
  t_bunny_response answer = key(state, code, data);
  bool held = code >= 0 && code < BKS_LAST && bunny_get_keyboard()[code];
  keys.push_back({state, code, held, answer});
  return answer;
}

t_bunny_response seeClick(e_bunny_event_state state, e_bunny_mouse_button button, void *data)
{
  t_bunny_response answer = mouusse(state, button, data);
  const t_bunny_position *at = bunny_get_mouse_position();
  clicks.push_back({state, at->x, at->y, game->buttons.clickedButon, game->menus->shopOpen});
  return answer;
}

// Gives up after half a minute of ticks should the events never come.
t_bunny_response countTicks(void *data)
{
  if (++ticks > 60 * 30)
    return BUNNY_EXIT_ON_ERROR;
  return loop(data);
}

TEST(Callbacks, RealEventsReachTheGameThroughTheKitLoop)
{
  ::testing::internal::CaptureStdout();
  // A size of its own, so that the script finds this window among others titled "test".
  auto owned = std::make_unique<Game>(1024, 640);
  ::testing::internal::GetCapturedStdout();
  game = owned.get();
  t_bunny_window *window = game->window;
  ASSERT_NE(window, nullptr) << "this test needs the virtual display";
  LayoutPictures pictures = loadLayoutPictures();
  registerLayout(game->buttons, pictures, game->font);
  bunny_set_key_response(seeKey);
  bunny_set_click_response(seeClick);
  bunny_set_display_function(display);
  bunny_set_loop_main_function(countTicks);

  // Press and release on the shop third, then on empty space, then A, then Escape. Runs beside
  // the loop; the loop waits for it.
  int started =
      std::system("(for _ in $(seq 300); do"
                  "  for w in $(xdotool search --name '^test$' 2>/dev/null); do"
                  "    eval \"$(xdotool getwindowgeometry --shell \"$w\")\";"
                  "    if [ \"$WIDTH\" = 1024 ] && [ \"$HEIGHT\" = 640 ]; then"
                  "      exec xdotool mousemove --window \"$w\" 900 300 mousedown 1 mouseup 1"
                  "        mousemove --window \"$w\" 100 100 mousedown 1 mouseup 1"
                  "        keydown a keyup a key Escape;"
                  "    fi;"
                  "  done; sleep 0.1;"
                  "done) >/dev/null 2>&1 &");
  ASSERT_EQ(started, 0);
  ::testing::internal::CaptureStdout();
  t_bunny_response result = bunny_loop(window, 60, game);
  ::testing::internal::GetCapturedStdout();

  bunny_set_key_response(nullptr);
  bunny_set_click_response(nullptr);
  bunny_set_display_function(nullptr);
  bunny_set_loop_main_function(nullptr);
  pictures = LayoutPictures{};
  owned.reset();
  bunny_stop(window);

  ASSERT_EQ(result, BUNNY_EXIT_ON_SUCCESS)
      << "the loop ends on the Escape press, not by timing out";
  ASSERT_EQ(clicks.size(), 4u);
  const ClickSeen shopPress = clicks[0], shopRelease = clicks[1], emptyPress = clicks[2];
  EXPECT_EQ(shopPress.state, GO_DOWN);
  EXPECT_EQ(shopPress.x, 900);
  EXPECT_EQ(shopPress.y, 300);
  EXPECT_EQ(shopPress.pressed, "shop");
  EXPECT_TRUE(shopPress.shopOpen);
  EXPECT_EQ(shopRelease.state, GO_UP);
  EXPECT_EQ(shopRelease.pressed, "") << "a release forgets the pressed button";
  EXPECT_EQ(emptyPress.x, 100);
  EXPECT_EQ(emptyPress.pressed, "");
  EXPECT_TRUE(emptyPress.shopOpen) << "a press on empty space changes nothing";

  // The Escape press ends the loop before its own release is dispatched.
  ASSERT_EQ(keys.size(), 3u);
  const KeySeen expected[] = {{GO_DOWN, BKS_A, true, BUNNY_GO_ON},
                              {GO_UP, BKS_A, false, BUNNY_GO_ON},
                              {GO_DOWN, BKS_ESCAPE, true, BUNNY_EXIT_ON_SUCCESS}};
  for (std::size_t i = 0; i < keys.size(); ++i)
  {
    EXPECT_EQ(keys[i].state, expected[i].state) << i;
    EXPECT_EQ(keys[i].key, expected[i].key) << i;
    EXPECT_EQ(keys[i].held, expected[i].held) << i;
    EXPECT_EQ(keys[i].answer, expected[i].answer) << i;
  }
  EXPECT_GT(ticks, 0);
}

} // namespace
} // namespace orb
