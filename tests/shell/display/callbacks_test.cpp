// The four callbacks as main registers them, fed by the kit's own loop from real window events:
// xdotool presses the mouse and the keys on the game's window under the virtual display, and
// bunny_loop polls and dispatches them.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The process that sends the events, and how it ended once it has.
pid_t sender = -1;
int senderStatus = -1;
int ticksSinceSent = 0;

bool senderEnded()
{
  if (sender > 0 && ::waitpid(sender, &senderStatus, WNOHANG) == sender)
    sender = -1;
  return sender < 0;
}

// Once the sender has ended, what it sent is queued at the server: the loop gives up when ten
// seconds of ticks go by after that without the Escape press ending it.
t_bunny_response countTicks(void *data)
{
  ++ticks;
  if (senderEnded() && ++ticksSinceSent > 60 * 10)
    return BUNNY_EXIT_ON_ERROR;
  return loop(data);
}

// Press and release on the shop third, then on empty space, then A, then Escape, on the window
// of this size once it shows (other tests may have windows titled "test" on the display);
// status 1 when it never does.
pid_t startSender()
{
  static const char script[] =
      "for _ in $(seq 600); do"
      "  for w in $(xdotool search --name '^test$' 2>/dev/null); do"
      "    eval \"$(xdotool getwindowgeometry --shell \"$w\")\";"
      "    if [ \"$WIDTH\" = 1024 ] && [ \"$HEIGHT\" = 640 ]; then"
      "      exec xdotool mousemove --window \"$w\" 900 300 mousedown 1 mouseup 1"
      "        mousemove --window \"$w\" 100 100 mousedown 1 mouseup 1"
      "        keydown a keyup a key Escape;"
      "    fi;"
      "  done; sleep 0.1;"
      "done; exit 1";
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  char shell[] = "/bin/sh", dash[] = "-c";
  char *argv[] = {shell, dash, const_cast<char *>(script), nullptr};
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, shell, &quiet, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&quiet);
  return failed ? -1 : pid;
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

  // The sender runs beside the loop, which waits for its events.
  sender = startSender();
  ASSERT_GT(sender, 0) << "cannot start the shell that sends the events";
  ::testing::internal::CaptureStdout();
  t_bunny_response result = bunny_loop(window, 60, game);
  ::testing::internal::GetCapturedStdout();
  // Escape is its last event, so after it the sender is ending, if it has not already; a loop
  // that ended otherwise stops it.
  if (sender > 0 && result != BUNNY_EXIT_ON_SUCCESS)
    ::kill(sender, SIGTERM);
  if (sender > 0 && ::waitpid(sender, &senderStatus, 0) == sender)
    sender = -1;

  bunny_set_key_response(nullptr);
  bunny_set_click_response(nullptr);
  bunny_set_display_function(nullptr);
  bunny_set_loop_main_function(nullptr);
  pictures = LayoutPictures{};
  owned.reset();
  bunny_stop(window);

  ASSERT_TRUE(WIFEXITED(senderStatus) && WEXITSTATUS(senderStatus) == 0)
      << "xdotool did not find the window or could not send the events (status "
      << senderStatus << ")";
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
