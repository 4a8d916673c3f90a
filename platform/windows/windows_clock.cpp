/*
 * Reads the local date, and an uptime count that wall-clock changes do not move.
 */
#include "platform/windows/windows_clock.h"

#include <windows.h>

CalendarDate WindowsClock::Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return CalendarDate{now.wYear, now.wMonth, now.wDay};
}

int64_t WindowsClock::MonotonicMilliseconds() { return static_cast<int64_t>(GetTickCount64()); }
