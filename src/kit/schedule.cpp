#include "kit/schedule.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace kit
{

std::int64_t SteadyClock::nowMicros()
{
  auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

void SteadyClock::sleepUntil(std::int64_t micros)
{
  std::int64_t left = micros - nowMicros();
  if (left > 0)
    std::this_thread::sleep_for(std::chrono::microseconds(left));
}

LoopSchedule::LoopSchedule(LoopClock &clock, unsigned int frequency)
    : clock_(clock), period_(1000000 / static_cast<std::int64_t>(frequency == 0 ? 1 : frequency)),
      maxBatch_(frequency == 0 ? 1 : frequency)
{
  if (period_ == 0)
    period_ = 1;
  // At low frequencies a quarter of a second is less than a period: keep room for one tick
  // owed besides the one due.
  maxDebt_ = std::max(maxDebtMicros, 2 * period_);
}

void LoopSchedule::dropStall(std::int64_t &last, std::int64_t now) const
{
  if (now - last > maxDebt_)
    last = now - maxDebt_;
}

t_bunny_response LoopSchedule::run(const Step &tick, const Step &display)
{
  std::int64_t last = clock_.nowMicros();
  int skipped = 0;

  for (;;)
  {
    // Due once strictly more than a period has passed since the last tick.
    clock_.sleepUntil(last + period_ + 1);
    std::int64_t now = clock_.nowMicros();
    dropStall(last, now);
    std::int64_t ticks = 0;
    for (; now - last > period_ && ticks < maxBatch_; ++ticks)
    {
      t_bunny_response answer = tick();
      if (answer < BUNNY_GO_ON)
        return answer;
      last += period_;
      now = clock_.nowMicros();
      dropStall(last, now);
    }
    // With 5 % of a period or less left before the next tick, showing a frame would make that
    // tick late; skip it, but never more than maxSkippedDisplays times in a row.
    std::int64_t left = last + period_ - now;
    bool cut = ticks == maxBatch_;
    if (!cut && left * 20 <= period_ && skipped < maxSkippedDisplays)
    {
      ++skipped;
      continue;
    }
    skipped = 0;
    t_bunny_response answer = display();
    if (answer < BUNNY_GO_ON)
      return answer;
  }
}

} // namespace kit
