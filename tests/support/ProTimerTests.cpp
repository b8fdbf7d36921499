/*
 * Exercises ProTimer against FakeProTimerClock, whose counter runs at 10 MHz (or reports no
 * frequency when built with false) and whose tick count moves in whole milliseconds. Each test
 * starts, pauses and stops the timer while moving the fake clock by hand, then checks Elapsed in
 * milliseconds, Pause in seconds and ElapsedString in seconds. FormatSeconds and
 * LocaleDecimalPoint are checked on their own, and the last test reads the real system clock.
 */
#include "FakeProTimerClock.h"
#include "support/core/ProTimer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace trovix {
namespace {

using test::FakeProTimerClock;

TEST(ProTimerTest, NewStopwatchReadsZero) {
  FakeProTimerClock clock;
  ProTimer timer(clock, ".");
  EXPECT_TRUE(timer.IsHiTimer());
  EXPECT_EQ(timer.Elapsed(), 0.0);
  EXPECT_EQ(timer.ElapsedString(), "000.000 seconds");
}

struct FormatCase {
  double seconds;
  const char* decimalPoint;
  const char* expected;
};

TEST(ProTimerTest, FormatsSecondsWithThreeDecimals) {
  // Each value is rounded to three decimals and padded to at least three integer digits; rounding
  // can widen it, as 999.9996 becomes 1000.000, while 0.0004 rounds down to 000.000.
  const FormatCase cases[] = {
      {2.5, ".", "002.500"},     {1234.5678, ".", "1234.568"}, {0.0004, ".", "000.000"}, {0.0, ".", "000.000"},
      {12.3456, ".", "012.346"}, {999.9996, ".", "1000.000"},  {2.5, ",", "002,500"},    {1234.5678, ",", "1234,568"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(FormatSeconds(c.seconds, c.decimalPoint), c.expected) << c.seconds;
  }
}

TEST(ProTimerTest, ElapsedStringUsesTheGivenDecimalSeparator) {
  FakeProTimerClock clock;
  ProTimer timer(clock, ",");
  timer.Start();
  clock.Advance(2.5);
  timer.StopTime();
  EXPECT_EQ(timer.ElapsedString(), "002,500 seconds");
}

TEST(ProTimerTest, LocaleDecimalPointFollowsTheCLocale) {
  // Test programs run in the "C" locale unless they change it.
  EXPECT_EQ(LocaleDecimalPoint(), ".");
}

TEST(ProTimerTest, PausedTimeIsNotCounted) {
  FakeProTimerClock clock;
  ProTimer timer(clock, ".");
  timer.Start();
  clock.Advance(1.25);
  // Pause returns seconds while Elapsed returns milliseconds: 1.25 s is 12,500,000 counts, read
  // back as 1250.0 ms, and the 30 s that pass while paused are not added.
  EXPECT_DOUBLE_EQ(timer.Pause(), 1.25);
  clock.Advance(30.0);
  EXPECT_DOUBLE_EQ(timer.Elapsed(), 1250.0);
  timer.Start();
  clock.Advance(2.0);
  timer.StopTime();
  EXPECT_DOUBLE_EQ(timer.Elapsed(), 3250.0);
  EXPECT_EQ(timer.ElapsedString(), "003.250 seconds");
}

TEST(ProTimerTest, PauseReturnsTheSegmentRoundedToMilliseconds) {
  FakeProTimerClock clock;
  ProTimer timer(clock, ",");
  timer.Start();
  clock.Advance(1.23456);
  // 1.23456 s gives 12,345,600 counts; Pause rounds the segment to 1.235 s, yet Elapsed keeps the
  // unrounded 1234.56 ms.
  EXPECT_DOUBLE_EQ(timer.Pause(), 1.235);
  EXPECT_NEAR(timer.Elapsed(), 1234.56, 1e-6);
}

TEST(ProTimerTest, WhileRunningAfterAResumeOnlyTheNewSegmentIsReported) {
  FakeProTimerClock clock;
  ProTimer timer(clock, ".");
  timer.Start();
  clock.Advance(5.0);
  timer.Pause();
  timer.Start();
  clock.Advance(0.5);
  // While running, the 5 s segment ended by Pause is left out; only StopTime adds the segments
  // together, as the paused-time test shows.
  EXPECT_DOUBLE_EQ(timer.Elapsed(), 500.0);
  EXPECT_EQ(timer.ElapsedString(), "000.500 seconds");
}

TEST(ProTimerTest, StartWhileRunningKeepsTheSegment) {
  FakeProTimerClock clock;
  ProTimer timer(clock, ".");
  timer.Start();
  clock.Advance(1.0);
  timer.Start();
  clock.Advance(1.0);
  EXPECT_DOUBLE_EQ(timer.Elapsed(), 2000.0);
}

TEST(ProTimerTest, StartAfterStopTimeBeginsFromZero) {
  FakeProTimerClock clock;
  ProTimer timer(clock, ".");
  timer.Start();
  clock.Advance(4.0);
  timer.StopTime();
  timer.Start();
  // StopTime ended the previous run, so this Start discards its 4 s total.
  EXPECT_EQ(timer.Elapsed(), 0.0);
  clock.Advance(1.0);
  timer.Pause();
  EXPECT_DOUBLE_EQ(timer.Elapsed(), 1000.0);
}

TEST(ProTimerTest, StopTimeOnAPausedStopwatchAddsNothing) {
  FakeProTimerClock clock;
  ProTimer timer(clock, ".");
  timer.Start();
  clock.Advance(2.0);
  timer.Pause();
  clock.Advance(7.0);
  timer.StopTime();
  // The 7 s between Pause and StopTime are not counted.
  EXPECT_DOUBLE_EQ(timer.Elapsed(), 2000.0);
  EXPECT_EQ(timer.ElapsedString(), "002.000 seconds");
}

TEST(ProTimerTest, WithoutAHighResolutionCounterReadsWholeMilliseconds) {
  FakeProTimerClock clock(false);
  ProTimer timer(clock, ".");
  EXPECT_FALSE(timer.IsHiTimer());
  timer.Start();
  clock.Advance(1.2347);
  const double running = timer.Elapsed();
  // With no counter frequency the timer falls back to TickCount: 1.2347 s moves the tick by the
  // truncated 1234 ms, so the reading is whole milliseconds.
  EXPECT_EQ(running, std::floor(running));
  EXPECT_EQ(running, 1234.0);
  timer.StopTime();
  EXPECT_EQ(timer.ElapsedString(), "001.234 seconds");
}

TEST(ProTimerTest, TickCountWrapAroundIsMeasuredAcross) {
  FakeProTimerClock clock(false);
  ProTimer timer(clock, ".");
  // Starting 499 below the int32 maximum, a 1.5 s advance pushes the tick past it to a negative
  // value; the difference still comes out as 1500 ms. From -10 the next run crosses zero and
  // measures 20 ms.
  clock.SetTick(std::numeric_limits<std::int32_t>::max() - 499);
  timer.Start();
  clock.Advance(1.5);
  timer.StopTime();
  EXPECT_EQ(timer.Elapsed(), 1500.0);

  clock.SetTick(-10);
  timer.Start();
  clock.Advance(0.02);
  timer.StopTime();
  EXPECT_EQ(timer.Elapsed(), 20.0);
}

TEST(ProTimerTest, SystemClockHasAHighResolutionCounterThatNeverGoesBack) {
  const ProTimerClock& clock = SystemProTimerClock();
  EXPECT_GT(clock.Frequency(), 0);
  const std::int64_t first = clock.Counter();
  EXPECT_GE(clock.Counter(), first);
  // Default-constructed, the timer is expected to find a high-resolution counter on the real
  // clock.
  ProTimer timer;
  EXPECT_TRUE(timer.IsHiTimer());
  timer.Start();
  timer.StopTime();
  EXPECT_GE(timer.Elapsed(), 0.0);
}

}  // namespace
}  // namespace trovix
