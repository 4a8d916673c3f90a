/*
 * Checks PosixClock against the real system clocks, so the tests allow for time passing between
 * reads.
 */
#include "platform/posix/posix_clock.h"

#include <gtest/gtest.h>
#include <time.h>

namespace {

CalendarDate LocalDate() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

bool operator==(const CalendarDate& a, const CalendarDate& b) {
  return a.Year == b.Year && a.Month == b.Month && a.Day == b.Day;
}

TEST(PosixClock, TodayIsTheLocalDate) {
  PosixClock clock;
  // Midnight may pass between the reads, so the date is taken on both sides and either may match.
  const CalendarDate before = LocalDate();
  const CalendarDate today = clock.Today();
  const CalendarDate after = LocalDate();
  EXPECT_TRUE(today == before || today == after) << today.Year << "-" << today.Month << "-" << today.Day;
  EXPECT_GE(today.Year, 2000);
}

TEST(PosixClock, MillisecondsFollowTheMonotonicClock) {
  PosixClock clock;
  const int64_t first = clock.MonotonicMilliseconds();
  timespec pause{0, 20 * 1000000L};
  nanosleep(&pause, nullptr);
  const int64_t second = clock.MonotonicMilliseconds();
  EXPECT_GE(second - first, 20);
  // The upper bound is loose because a busy machine can stretch the pause well past 20 ms.
  EXPECT_LT(second - first, 10000);
}

}  // namespace
