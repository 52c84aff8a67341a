// The loop schedule, driven tick by tick by a clock that only moves when told to.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/schedule.h"

namespace
{

class FakeClock : public kit::LoopClock
{
 public:
  std::int64_t now = 1000;
  std::vector<std::int64_t> sleeps;

  std::int64_t nowMicros() override { return now; }
  void sleepUntil(std::int64_t micros) override
  {
    sleeps.push_back(micros);
    now = std::max(now, micros);
  }
};

constexpr std::int64_t P = 16666; // the period at 60 ticks per second

// Runs a schedule at 60 Hz whose ticks cost costs[i] microseconds (the last cost repeats) and
// which stops on tick `stopAt`; returns the log of ticks (T) and displays (D).
struct Outcome
{
  std::string log;
  t_bunny_response result;
};

Outcome run(const std::vector<std::int64_t> &costs, int stopAt,
            t_bunny_response stopWith = BUNNY_EXIT_ON_SUCCESS, int displayStopAt = -1)
{
  FakeClock clock;
  kit::LoopSchedule schedule(clock, 60);
  Outcome out{"", BUNNY_GO_ON};
  int ticks = 0;
  int displays = 0;
  out.result = schedule.run(
      [&]()
      {
        out.log += 'T';
        clock.now += costs[std::min<std::size_t>(ticks, costs.size() - 1)];
        return ++ticks == stopAt ? stopWith : BUNNY_GO_ON;
      },
      [&]()
      {
        out.log += 'D';
        return ++displays == displayStopAt ? BUNNY_EXIT_ON_ERROR : BUNNY_GO_ON;
      });
  return out;
}

TEST(LoopSchedule, PeriodIsWholeMicroseconds)
{
  FakeClock clock;
  EXPECT_EQ(kit::LoopSchedule(clock, 60).period(), 16666);
  EXPECT_EQ(kit::LoopSchedule(clock, 1).period(), 1000000);
  EXPECT_EQ(kit::LoopSchedule(clock, 3000000).period(), 1);
}

TEST(LoopSchedule, FirstTickIsDueStrictlyAfterOnePeriod)
{
  FakeClock clock;
  kit::LoopSchedule schedule(clock, 60);
  std::int64_t start = clock.now;
  std::int64_t firstTick = -1;
  schedule.run(
      [&]()
      {
        firstTick = clock.now;
        return BUNNY_EXIT_ON_SUCCESS;
      },
      [] { return BUNNY_GO_ON; });
  ASSERT_FALSE(clock.sleeps.empty());
  EXPECT_EQ(clock.sleeps.front(), start + P + 1);
  EXPECT_EQ(firstTick, start + P + 1);
}

struct Case
{
  const char *name;
  std::vector<std::int64_t> costs;
  int stopAt;
  std::string log;
};

class Schedule : public testing::TestWithParam<Case>
{
};

TEST_P(Schedule, TicksAndDisplaysInOrder)
{
  const Case &c = GetParam();
  Outcome r = run(c.costs, c.stopAt);
  EXPECT_EQ(r.log, c.log);
  EXPECT_EQ(r.result, BUNNY_EXIT_ON_SUCCESS);
}

// A tick that costs 3.5 periods leaves three more due: four ticks in a row, then the frame.
// With 833 us (5 % of the period) or less left before the next tick, the frame is skipped; with
// 834 it is shown.
INSTANTIATE_TEST_SUITE_P(
    Cases, Schedule,
    testing::Values(Case{"on_time", {0}, 4, "TDTDTDT"},
                    Case{"late_by_several_periods", {P * 7 / 2, 0}, 6, "TTTTDTDT"},
                    Case{"late_by_one_period", {P + 100, 0}, 4, "TTDTDT"},
                    Case{"five_percent_left_skips", {P - 1 - 833, 0}, 3, "TTDT"},
                    Case{"more_than_five_percent_left_shows", {P - 1 - 834, 0}, 3, "TDTDT"},
                    Case{"stop_in_the_middle_of_a_catch_up", {P * 7 / 2, 0}, 2, "TT"},
                    // A fifth of a second owed is made up in full: twelve ticks after the slow one.
                    Case{"stall_under_a_quarter_second_caught_up",
                         {200000, 0},
                         15,
                         std::string(13, 'T') + "DTDT"},
                    // Ten seconds owed: only the last quarter of a second is made up (fifteen
                    // ticks), not six hundred.
                    Case{"stall_of_ten_seconds_drops_the_rest",
                         {10000000, 0},
                         18,
                         std::string(16, 'T') + "DTDT"}),
    [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

TEST(LoopSchedule, StallWhileWaitingDropsAllButAQuarterSecond)
{
  // The process is suspended for ten seconds while it waits for its second tick.
  class StallingClock : public FakeClock
  {
   public:
    void sleepUntil(std::int64_t micros) override
    {
      FakeClock::sleepUntil(micros);
      if (sleeps.size() == 2)
        now += 10000000;
    }
  } clock;
  kit::LoopSchedule schedule(clock, 60);
  std::string log;
  int ticks = 0;
  schedule.run(
      [&]()
      {
        log += 'T';
        return ++ticks == 17 ? BUNNY_EXIT_ON_SUCCESS : BUNNY_GO_ON;
      },
      [&]()
      {
        log += 'D';
        return BUNNY_GO_ON;
      });
  EXPECT_EQ(log, "TD" + std::string(15, 'T') + "DT");
}

TEST(LoopSchedule, NoMoreThan21DisplaysSkippedInARow)
{
  // Every tick leaves 4 % of a period: each batch would skip its frame.
  Outcome r = run({P * 96 / 100}, 70);
  std::string expected;
  for (int frame = 0; frame < 3; ++frame)
    expected += std::string(22, 'T') + "D";
  expected += std::string(70 - 66, 'T');
  EXPECT_EQ(r.log, expected);
}

TEST(LoopSchedule, AnswerBelowGoOnIsReturned)
{
  for (t_bunny_response answer : {BUNNY_EXIT_ON_ERROR, BUNNY_EXIT_ON_CLOSE, BUNNY_EXIT_ON_SUCCESS,
                                  static_cast<t_bunny_response>(4)})
    EXPECT_EQ(run({0}, 2, answer).result, answer);
}

TEST(LoopSchedule, DisplayAnswerEndsTheLoop)
{
  Outcome r = run({0}, 100, BUNNY_EXIT_ON_SUCCESS, 2);
  EXPECT_EQ(r.log, "TDTD");
  EXPECT_EQ(r.result, BUNNY_EXIT_ON_ERROR);
}

TEST(LoopSchedule, MachineTooSlowStillShowsFrames)
{
  // Every tick costs two periods, so the loop never catches up; a batch is cut after one
  // second's worth of ticks and a frame is shown.
  Outcome r = run({2 * P}, 130);
  EXPECT_EQ(r.log, std::string(60, 'T') + "D" + std::string(60, 'T') + "D" + std::string(10, 'T'));
}

} // namespace
