#pragma once

#include "support/core/ProTimer.h"

#include <cstdint>

namespace trovix::test {

/// A clock the test moves by hand. Counts run at 10 MHz when high-resolution.
class FakeProTimerClock final : public ProTimerClock {
 public:
  explicit FakeProTimerClock(bool hiRes = true) : hiRes_(hiRes) {}

  std::int64_t Frequency() const override { return hiRes_ ? CountsPerSecond : 0; }
  std::int64_t Counter() const override { return counter_; }
  std::int32_t TickCount() const override { return tick_; }

  /// Moves both readings on by the given seconds.
  void Advance(double seconds) {
    counter_ += static_cast<std::int64_t>(seconds * CountsPerSecond);
    tick_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(tick_) +
                                      static_cast<std::uint32_t>(static_cast<std::int64_t>(seconds * 1000.0)));
  }
  void SetTick(std::int32_t tick) { tick_ = tick; }
  void SetCounter(std::int64_t counter) { counter_ = counter; }

  static constexpr std::int64_t CountsPerSecond = 10'000'000;

 private:
  bool hiRes_;
  std::int64_t counter_ = 123'456'789;
  std::int32_t tick_ = 1'000;
};

}  // namespace trovix::test
