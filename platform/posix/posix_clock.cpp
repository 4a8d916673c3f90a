/*
 * Takes date, time and offset from a single clock reading, so they cannot disagree across
 * midnight.
 */
#include "platform/posix/posix_clock.h"

#include <time.h>

CalendarDate PosixClock::Today() { return Now().Date; }

LocalTime PosixClock::Now() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // tm_gmtoff is in seconds east of UTC: 19800 gives 330.
  return LocalTime{CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour, local.tm_min,
                   local.tm_sec, static_cast<int>(local.tm_gmtoff / 60)};
}

int64_t PosixClock::MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
