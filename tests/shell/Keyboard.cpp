// Which keyboard keys the game's tick sees held, through the kit's events.
#include <gtest/gtest.h>

#include "kit/events.h"
#include "shell/Keyboard.hpp"

namespace orb
{
namespace
{

// Feeds a key event through the kit's dispatcher as the window would, with no game attached, so
// heldKeys() reflects only what the dispatcher recorded.
void send(e_bunny_event_state state, int code)
{
  kit::dispatch({kit::EventType::Key, state, code, 0, 0}, nullptr);
}

TEST(Keyboard, EachGameKeyHoldsItsOwnControlUntilReleased)
{
  struct Case
  {
    int code;
    // The HeldKeys member this key should set, so one loop can check all nine bindings.
    bool HeldKeys::*control;
  };
  const Case cases[] = {{BKS_Z, &HeldKeys::thrustAhead}, {BKS_S, &HeldKeys::thrustBack},
                        {BKS_Q, &HeldKeys::thrustLeft},  {BKS_D, &HeldKeys::thrustRight},
                        {BKS_A, &HeldKeys::turnLeft},    {BKS_E, &HeldKeys::turnRight},
                        {BKS_X, &HeldKeys::stopTurn},    {BKS_I, &HeldKeys::zoomIn},
                        {BKS_O, &HeldKeys::zoomOut}};
  for (const Case &c : cases)
  {
    HeldKeys expected;
    // Only this control is set and the rest keep their defaults, so the equality also proves that
    // no other control moved.
    expected.*c.control = true;
    send(GO_DOWN, c.code);
    EXPECT_EQ(heldKeys(), expected) << c.code;
    send(GO_UP, c.code);
    EXPECT_EQ(heldKeys(), HeldKeys{}) << c.code;
  }
}

TEST(Keyboard, OtherKeysHoldNothingAndKeysCombine)
{
  // These keys are released again at the end, so no held state leaks into another test.
  for (int code : {BKS_SPACE, BKS_W, BKS_ESCAPE, BKS_UP})
    send(GO_DOWN, code);
  EXPECT_EQ(heldKeys(), HeldKeys{});
  send(GO_DOWN, BKS_Z);
  send(GO_DOWN, BKS_E);
  EXPECT_EQ(heldKeys(), (HeldKeys{.thrustAhead = true, .turnRight = true}));
  for (int code : {BKS_SPACE, BKS_W, BKS_ESCAPE, BKS_UP, BKS_Z, BKS_E})
    send(GO_UP, code);
  EXPECT_EQ(heldKeys(), HeldKeys{});
}

} // namespace
} // namespace orb
