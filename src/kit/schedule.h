// The fixed-step schedule behind bunny_loop, apart from any window so that catching up,
// skipping displays and stopping can be driven tick by tick by a fake clock.
#pragma once

#include <cstdint>
#include <functional>

#include "kit/window.h"

namespace kit
{

class LoopClock
{
 public:
  virtual ~LoopClock() = default;
  virtual std::int64_t nowMicros() = 0;
  virtual void sleepUntil(std::int64_t micros) = 0;
};

// The steady clock of the machine.
class SteadyClock : public LoopClock
{
 public:
  std::int64_t nowMicros() override;
  void sleepUntil(std::int64_t micros) override;
};

class LoopSchedule
{
 public:
  // Displays skipped in a row before one is shown anyway.
  static constexpr int maxSkippedDisplays = 21;

  // The most time owed that is caught up, in microseconds: a slow frame is made up tick for
  // tick, but after a stall far longer than a frame (the process suspended, a debugger) the
  // time beyond this is dropped, so the game does not fast-forward through what nobody saw.
  static constexpr std::int64_t maxDebtMicros = 250000;

  using Step = std::function<t_bunny_response()>;

  // frequency must be at least 1 (ticks per second).
  LoopSchedule(LoopClock &clock, unsigned int frequency);

  std::int64_t period() const { return period_; }

  // Runs ticks and displays until one of them answers below BUNNY_GO_ON; returns that answer.
  // A batch of catch-up ticks is cut after one second's worth, so that a machine too slow for
  // the frequency still shows a frame now and then.
  t_bunny_response run(const Step &tick, const Step &display);

 private:
  // The time owed, bounded: moves `last` forward so that at most maxDebt_ is owed at `now`.
  void dropStall(std::int64_t &last, std::int64_t now) const;

  LoopClock &clock_;
  std::int64_t period_;
  std::int64_t maxBatch_;
  std::int64_t maxDebt_;
};

} // namespace kit
