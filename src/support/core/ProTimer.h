#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace trovix {

/// The readings a stopwatch takes: a high-resolution counter and a millisecond tick count.
class ProTimerClock {
 public:
  virtual ~ProTimerClock() = default;
  /// Counts per second of the high-resolution counter; 0 when the machine has none.
  virtual std::int64_t Frequency() const = 0;
  /// The high-resolution counter's current count.
  virtual std::int64_t Counter() const = 0;
  /// Milliseconds since some fixed moment, as a 32-bit value that wraps around.
  virtual std::int32_t TickCount() const = 0;
};

/// The machine's clock: std::chrono::steady_clock as the high-resolution counter.
const ProTimerClock& SystemProTimerClock();

/// The decimal separator of the current C locale (LC_NUMERIC), "." when it has none.
std::string LocaleDecimalPoint();

/// Formats seconds as "000.000": at least three integer digits, exactly three decimals
/// (rounded), with decimalPoint between them.
std::string FormatSeconds(double seconds, std::string_view decimalPoint);

/// A stopwatch that measures a run, leaving out the time it spends paused.
class ProTimer {
 public:
  /// A stopped stopwatch reading 0. It uses the high-resolution counter when the clock
  /// reports a frequency, otherwise the tick count, for its whole life.
  explicit ProTimer(const ProTimerClock& clock = SystemProTimerClock(),
                    std::string decimalPoint = LocaleDecimalPoint());

  /// Stopped: begins a new measurement from 0. Paused: resumes, keeping the total.
  /// Running: nothing changes.
  void Start();

  /// Closes the running segment, adds it to the total and pauses. Returns the segment's
  /// length in seconds, rounded to three decimals.
  double Pause();

  /// Closes the running segment, adds it to the total and stops. On a paused or stopped
  /// stopwatch it adds nothing: the total is already closed.
  void StopTime();

  /// Milliseconds: the current segment while running, otherwise the closed total.
  double Elapsed() const;

  /// Elapsed as seconds in the form "012.345 seconds".
  std::string ElapsedString() const;

  /// True when the high-resolution counter is in use.
  bool IsHiTimer() const { return frequency_ != 0; }

 private:
  enum class TimerState { Stopped, Running, Paused };

  std::int64_t Reading() const;
  double ElapsedSinceStart() const;

  const ProTimerClock& clock_;
  std::string decimalPoint_;
  TimerState state_ = TimerState::Stopped;
  std::int64_t startCount_ = 0;
  double accumulatedMs_ = 0.0;
  std::int64_t frequency_ = 0;
};

}  // namespace trovix
