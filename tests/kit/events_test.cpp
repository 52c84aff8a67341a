// Dispatch of input events: the held-key table, the pointer and the callbacks.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "kit/events.h"

namespace
{

// One callback call as the callback saw it. `code` holds either a key or a mouse button.
struct Seen
{
  e_bunny_event_state state;
  int code;
  bool held; // the table entry when the callback ran
  t_bunny_position mouse;
};

std::vector<Seen> seen;

t_bunny_response onKey(e_bunny_event_state state, e_bunny_keysym key, void *)
{
  // Bounds check before indexing, because tests send codes outside 0..`BKS_LAST`. An out-of-range
  // key is recorded with `held` false.
  bool held = key >= 0 && key < BKS_LAST && bunny_get_keyboard()[key];
  seen.push_back({state, key, held, *bunny_get_mouse_position()});
  return BUNNY_GO_ON;
}

t_bunny_response onClick(e_bunny_event_state state, e_bunny_mouse_button button, void *data)
{
  // The click callback answers with the response `data` points to, so a test chooses what
  // `dispatch` returns; `held` means nothing for buttons.
  seen.push_back({state, button, false, *bunny_get_mouse_position()});
  return data ? *static_cast<t_bunny_response *>(data) : BUNNY_GO_ON;
}

class Dispatch : public testing::Test
{
 protected:
  void SetUp() override
  {
    seen.clear();
    // The key table and the pointer are process-wide, so each test starts with every key released
    // and the pointer at (0, 0).
    std::fill(bunny_get_keyboard(), bunny_get_keyboard() + BKS_LAST, false);
    kit::setMousePosition(0, 0);
    bunny_set_key_response(onKey);
    bunny_set_click_response(onClick);
  }
  void TearDown() override
  {
    // Unregisters the callbacks so later suites don't call into `onKey` and `onClick` and fill
    // `seen`.
    bunny_set_key_response(nullptr);
    bunny_set_click_response(nullptr);
  }
};

TEST_F(Dispatch, KeyTableIsSetBeforeTheCallbackAndClearedOnRelease)
{
  kit::dispatch({kit::EventType::Key, GO_DOWN, BKS_Z, 0, 0}, nullptr);
  EXPECT_TRUE(bunny_get_keyboard()[BKS_Z]);
  kit::dispatch({kit::EventType::Key, GO_UP, BKS_Z, 0, 0}, nullptr);
  EXPECT_FALSE(bunny_get_keyboard()[BKS_Z]);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(seen[0].held);
  EXPECT_EQ(seen[0].state, GO_DOWN);
  EXPECT_FALSE(seen[1].held);
  EXPECT_EQ(seen[1].state, GO_UP);
}

TEST_F(Dispatch, UnmappedKeysReachTheCallbackButNeverTheTable)
{
  // Codes: negative, far negative, exactly `BKS_LAST` (one past the last entry), just beyond it,
  // and 2^30.
  for (int code : {-1, -1000, int(BKS_LAST), BKS_LAST + 1, 1 << 30})
  {
    seen.clear();
    EXPECT_EQ(kit::dispatch({kit::EventType::Key, GO_DOWN, code, 0, 0}, nullptr), BUNNY_GO_ON);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].code, code);
  }
  // None of those codes may have set any table entry.
  EXPECT_EQ(std::count(bunny_get_keyboard(), bunny_get_keyboard() + BKS_LAST, true), 0);
}

TEST_F(Dispatch, PointerFollowsMovesAndButtonsBeforeTheClickCallback)
{
  kit::dispatch({kit::EventType::Move, GO_DOWN, 0, 10, 20}, nullptr);
  EXPECT_EQ(bunny_get_mouse_position()->x, 10);
  EXPECT_EQ(bunny_get_mouse_position()->y, 20);
  EXPECT_TRUE(seen.empty());

  // A button event carries its own position: the pointer moves to (300, 400) before `onClick`
  // reads it.
  kit::dispatch({kit::EventType::Button, GO_DOWN, BMB_RIGHT, 300, 400}, nullptr);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, BMB_RIGHT);
  EXPECT_EQ(seen[0].mouse.x, 300);
  EXPECT_EQ(seen[0].mouse.y, 400);
}

TEST_F(Dispatch, CallbackAnswerIsReturnedAndCloseEnds)
{
  t_bunny_response answer = BUNNY_EXIT_ON_SUCCESS;
  EXPECT_EQ(kit::dispatch({kit::EventType::Button, GO_UP, BMB_LEFT, 0, 0}, &answer),
            BUNNY_EXIT_ON_SUCCESS);
  // Close ends the loop with `BUNNY_EXIT_ON_CLOSE` even though no close callback exists.
  EXPECT_EQ(kit::dispatch({kit::EventType::Close, GO_DOWN, 0, 0, 0}, nullptr), BUNNY_EXIT_ON_CLOSE);
}

TEST_F(Dispatch, WithoutCallbacksEventsGoOn)
{
  bunny_set_key_response(nullptr);
  bunny_set_click_response(nullptr);
  EXPECT_EQ(kit::dispatch({kit::EventType::Key, GO_DOWN, BKS_ESCAPE, 0, 0}, nullptr), BUNNY_GO_ON);
  // The table and pointer are still updated when no callback is set.
  EXPECT_TRUE(bunny_get_keyboard()[BKS_ESCAPE]);
  EXPECT_EQ(kit::dispatch({kit::EventType::Button, GO_DOWN, BMB_LEFT, 5, 6}, nullptr), BUNNY_GO_ON);
  EXPECT_EQ(bunny_get_mouse_position()->x, 5);
}

} // namespace
