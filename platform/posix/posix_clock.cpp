/*
 * Answers each call from the system clocks, keeping no state.
 */
#include "platform/posix/posix_clock.h"

#include <time.h>

CalendarDate PosixClock::Today() {
  const time_t now = time(nullptr);
  tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
  return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int64_t PosixClock::MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
