/*
 * Checks the wall clock by bracketing: the clock is read between two reference readings, so a tick
 * or midnight passing meanwhile cannot fail a test. The monotonic count is checked against a known
 * pause.
 */
#include "platform/posix/posix_clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include "platform/posix/test_scoped_variable.h"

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
  const CalendarDate before = LocalDate();
  const CalendarDate today = clock.Today();
  const CalendarDate after = LocalDate();
  EXPECT_TRUE(today == before || today == after) << today.Year << "-" << today.Month << "-" << today.Day;
  EXPECT_GE(today.Year, 2000);
}

TEST(PosixClock, NowIsTheLocalTimeWithTheZonesOffset) {
  struct Case {
    const char* name;
    const char* zone;
    int offset_minutes;
  };
  // A POSIX TZ string counts hours west of Greenwich as positive, so its sign is the reverse of
  // the offset's.
  const Case cases[] = {
      {"UTC", "UTC0", 0},
      {"east, half an hour", "<+0530>-5:30", 330},
      {"west", "<-03>3", -180},
      {"far east", "<+14>-14", 14 * 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedVariable zone("TZ", c.zone);
    // localtime_r need not look at TZ again by itself.
    tzset();
    PosixClock clock;
    const time_t before = time(nullptr);
    const LocalTime now = clock.Now();
    const time_t after = time(nullptr);
    EXPECT_EQ(now.OffsetMinutes, c.offset_minutes);
    // The time read back as UTC lies between the two readings.
    tm fields{};
    fields.tm_year = now.Date.Year - 1900;
    fields.tm_mon = now.Date.Month - 1;
    fields.tm_mday = now.Date.Day;
    fields.tm_hour = now.Hour;
    fields.tm_min = now.Minute;
    fields.tm_sec = now.Second;
    // timegm takes the fields as UTC, so the offset comes off: 05:30 at 330 minutes is 00:00 UTC.
    const time_t utc = timegm(&fields) - static_cast<time_t>(now.OffsetMinutes) * 60;
    EXPECT_GE(utc, before);
    EXPECT_LE(utc, after);
  }
  // The last case's variable is out of scope by now; this drops its zone.
  tzset();
}

TEST(PosixClock, MillisecondsFollowTheMonotonicClock) {
  PosixClock clock;
  const int64_t first = clock.MonotonicMilliseconds();
  timespec pause{0, 20 * 1000000L};
  nanosleep(&pause, nullptr);
  const int64_t second = clock.MonotonicMilliseconds();
  // Rounding both readings down loses nothing here: 0.9 and 20.9 ms give 0 and 20.
  EXPECT_GE(second - first, 20);
  EXPECT_LT(second - first, 10000);
}

}  // namespace
