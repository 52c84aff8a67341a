#include <deque>
#include <string>

#include <gtest/gtest.h>

#include "kit/events.h"
#include "kit/schedule.h"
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

class Clock : public kit::LoopClock
{
 public:
  std::int64_t now = 0;
  std::int64_t nowMicros() override { return now; }
  void sleepUntil(std::int64_t micros) override { now = std::max(now, micros); }
};

// The kit loop with scripted key events: each tick dispatches the events of its turn, then
// runs the loop function (here, a count).
TEST(Callbacks, EscapeReleasedGoesOnEscapePressedEndsTheLoop)
{
  bunny_set_key_response(orb::key);
  std::deque<std::deque<kit::Event>> script = {
      {},
      {{kit::EventType::Key, GO_UP, BKS_ESCAPE, 0, 0}},
      {{kit::EventType::Key, GO_DOWN, BKS_A, 0, 0}, {kit::EventType::Key, GO_UP, BKS_A, 0, 0}},
      {{kit::EventType::Key, GO_DOWN, BKS_ESCAPE, 0, 0},
       {kit::EventType::Key, GO_DOWN, BKS_B, 0, 0}},
      {},
  };
  Clock clock;
  kit::LoopSchedule schedule(clock, 60);
  std::string log;
  t_bunny_response result = schedule.run(
      [&]()
      {
        std::deque<kit::Event> events = script.front();
        script.pop_front();
        for (const kit::Event &e : events)
          if (t_bunny_response answer = kit::dispatch(e, nullptr); answer < BUNNY_GO_ON)
            return answer;
        log += 'T';
        return BUNNY_GO_ON;
      },
      [&]()
      {
        log += 'D';
        return BUNNY_GO_ON;
      });
  bunny_set_key_response(nullptr);
  EXPECT_EQ(result, BUNNY_EXIT_ON_SUCCESS);
  EXPECT_EQ(log, "TDTDTD") << "the fourth tick ends at the Escape press";
  EXPECT_FALSE(bunny_get_keyboard()[BKS_B]) << "events after the Escape press are not run";
  EXPECT_EQ(script.size(), 1u);
}

} // namespace
