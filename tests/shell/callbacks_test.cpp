/*
 * Checks that the key callback asks the kit to exit only when Escape goes down. A release, any
 * other key, the unknown key and a code past BKS_LAST all let the loop go on.
 */
#include <gtest/gtest.h>

#include "shell/callbacks.hpp"

namespace
{

struct KeyCase
{
  e_bunny_event_state state;
  e_bunny_keysym key;
  t_bunny_response expected;
};

TEST(Callbacks, OnlyEscapePressedStops)
{
  const KeyCase cases[] = {
      {GO_DOWN, BKS_ESCAPE, BUNNY_EXIT_ON_SUCCESS},
      {GO_UP, BKS_ESCAPE, BUNNY_GO_ON},
      {GO_DOWN, BKS_A, BUNNY_GO_ON},
      {GO_DOWN, BKS_SPACE, BUNNY_GO_ON},
      {GO_DOWN, BKS_UNKNOWN, BUNNY_GO_ON},
      {GO_DOWN, static_cast<e_bunny_keysym>(BKS_LAST + 3), BUNNY_GO_ON},
  };
  for (const KeyCase &c : cases)
    EXPECT_EQ(orb::key(c.state, c.key, nullptr), c.expected) << c.state << " " << c.key;
}

} // namespace
