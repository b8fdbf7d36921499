/*
 * Implements a pausable stopwatch over an exchangeable clock, plus the fixed-width seconds text it
 * shows. At construction ProTimer picks one source of readings: the high-resolution counter when
 * the clock reports a positive frequency, otherwise the 32-bit millisecond tick count. Start
 * stores a reading in startCount_; Pause and StopTime add the time since that reading to
 * accumulatedMs_. Elapsed gives the open segment while running and the closed total otherwise, and
 * ElapsedString formats it with the decimal point captured at construction. The system clock
 * adapts std::chrono::steady_clock to the clock interface.
 */
#include "support/core/ProTimer.h"

#include <charconv>
#include <chrono>
#include <clocale>
#include <cmath>
#include <utility>

namespace trovix {

namespace {

class SteadyClock final : public ProTimerClock {
 public:
  std::int64_t Frequency() const override {
    using Period = std::chrono::steady_clock::period;
    // A period of 1/den seconds means den counts per second, such as 1000000000 for nanoseconds;
    // any other period gives 0, so ProTimer falls back to the tick count.
    return Period::num == 1 ? static_cast<std::int64_t>(Period::den) : 0;
  }
  std::int64_t Counter() const override {
    return static_cast<std::int64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  }
  std::int32_t TickCount() const override {
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    // Going through uint32 keeps only the low 32 bits, so the value wraps the way a 32-bit tick
    // count does.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(ms.count()));
  }
};

constexpr std::string_view SecondsSuffix = " seconds";

}  // namespace

const ProTimerClock& SystemProTimerClock() {
  static const SteadyClock clock;
  return clock;
}

std::string LocaleDecimalPoint() {
  const std::lconv* conv = std::localeconv();
  // A missing or empty separator falls back to a point, so the text never loses its separator.
  if (conv == nullptr || conv->decimal_point == nullptr || conv->decimal_point[0] == '\0') {
    return ".";
  }
  return conv->decimal_point;
}

std::string FormatSeconds(double seconds, std::string_view decimalPoint) {
  if (!std::isfinite(seconds)) {
    seconds = 0.0;
  }
  // 400 characters hold the largest finite double in fixed notation, about 309 integer digits,
  // plus three decimals.
  char digits[400];
  // The magnitude is formatted and the sign added below, so padding zeros go after the minus sign.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, std::fabs(seconds), std::chars_format::fixed, 3);
  if (ec != std::errc{}) {
    return "000" + std::string(decimalPoint) + "000";
  }
  std::string_view text(digits, static_cast<std::size_t>(end - digits));
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  const std::string_view fraction = text.substr(point + 1);

  std::string result;
  // A minus sign is written only when a nonzero digit survives rounding: -0.0004 rounds to "0.000"
  // and comes out as "000.000".
  if (std::signbit(seconds) && text.find_first_not_of("0.") != std::string_view::npos) {
    result += '-';
  }
  // For example, 1.5 formats as "1.500", so the whole part "1" is padded to "001", giving
  // "001.500".
  if (whole.size() < 3) {
    result.append(3 - whole.size(), '0');
  }
  result += whole;
  result += decimalPoint;
  result += fraction;
  return result;
}

ProTimer::ProTimer(const ProTimerClock& clock, std::string decimalPoint)
    : clock_(clock), decimalPoint_(std::move(decimalPoint)) {
  const std::int64_t frequency = clock_.Frequency();
  // A negative frequency is treated like none, selecting the tick count for the timer's whole
  // life.
  frequency_ = frequency > 0 ? frequency : 0;
}

std::int64_t ProTimer::Reading() const {
  return frequency_ != 0 ? clock_.Counter() : static_cast<std::int64_t>(clock_.TickCount());
}

double ProTimer::ElapsedSinceStart() const {
  if (frequency_ != 0) {
    // Unsigned arithmetic keeps the difference exact even if the counter wrapped.
    const auto difference = static_cast<std::int64_t>(static_cast<std::uint64_t>(clock_.Counter()) -
                                                      static_cast<std::uint64_t>(startCount_));
    // For example, at a frequency of 1000000000, a difference of 2500000000 counts is 2500 ms.
    return static_cast<double>(difference) / static_cast<double>(frequency_) * 1000.0;
  }
  // The tick count wraps every 49.7 days; modulo-2^32 subtraction measures across the wrap.
  const std::uint32_t difference =
      static_cast<std::uint32_t>(clock_.TickCount()) - static_cast<std::uint32_t>(startCount_);
  return static_cast<double>(difference);
}

void ProTimer::Start() {
  switch (state_) {
    case TimerState::Stopped:
      // Only a start from Stopped clears the total; resuming from Paused keeps it.
      accumulatedMs_ = 0.0;
      state_ = TimerState::Running;
      startCount_ = Reading();
      break;
    case TimerState::Paused:
      state_ = TimerState::Running;
      startCount_ = Reading();
      break;
    case TimerState::Running:
      break;
  }
}

double ProTimer::Pause() {
  // A paused or stopped timer is left unchanged and reports an empty segment.
  if (state_ != TimerState::Running) {
    return 0.0;
  }
  accumulatedMs_ += ElapsedSinceStart();
  state_ = TimerState::Paused;
  // The segment's length is rounded exactly as ElapsedString would show it.
  std::string text = FormatSeconds(ElapsedSinceStart() / 1000.0, ".");
  double seconds = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), seconds);
  return seconds;
}

void ProTimer::StopTime() {
  if (state_ == TimerState::Running) {
    accumulatedMs_ += ElapsedSinceStart();
  }
  state_ = TimerState::Stopped;
}

double ProTimer::Elapsed() const { return state_ == TimerState::Running ? ElapsedSinceStart() : accumulatedMs_; }

std::string ProTimer::ElapsedString() const {
  return FormatSeconds(Elapsed() / 1000.0, decimalPoint_) + std::string(SecondsSuffix);
}

}  // namespace trovix
