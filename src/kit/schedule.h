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

  using Step = std::function<t_bunny_response()>;

  // frequency must be at least 1 (ticks per second).
  LoopSchedule(LoopClock &clock, unsigned int frequency);

  std::int64_t period() const { return period_; }

  // Runs ticks and displays until one of them answers below BUNNY_GO_ON; returns that answer.
  // A batch of catch-up ticks is cut after one second's worth, so that a machine too slow for
  // the frequency still shows a frame now and then; the lost time is caught up afterwards.
  t_bunny_response run(const Step &tick, const Step &display);

 private:
  LoopClock &clock_;
  std::int64_t period_;
  std::int64_t maxBatch_;
};

} // namespace kit
