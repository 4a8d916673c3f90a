#include "platform/windows/windows_clock.h"

#include <windows.h>

CalendarDate WindowsClock::Today() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return CalendarDate{now.wYear, now.wMonth, now.wDay};
}

LocalTime WindowsClock::Now() {
  // The zone is read on both sides of the time, so that a switch to or from summer time between
  // the two calls is seen and the time read again.
  for (;;) {
    TIME_ZONE_INFORMATION zone{};
    const DWORD before = GetTimeZoneInformation(&zone);
    SYSTEMTIME now{};
    GetLocalTime(&now);
    TIME_ZONE_INFORMATION again{};
    if (GetTimeZoneInformation(&again) != before) continue;
    // Bias is UTC minus local time, in minutes; the standard or daylight bias adds to it.
    LONG bias = zone.Bias;
    if (before == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
    if (before == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
    return LocalTime{CalendarDate{now.wYear, now.wMonth, now.wDay}, now.wHour, now.wMinute, now.wSecond,
                     static_cast<int>(-bias)};
  }
}

int64_t WindowsClock::MonotonicMilliseconds() { return static_cast<int64_t>(GetTickCount64()); }
