#pragma once

#include "platform/clock.h"

// The system clock: the local date and time (GetLocalTime) with the time zone's offset
// (GetTimeZoneInformation, summer time included), and GetTickCount64 for the millisecond count.
class WindowsClock : public Clock {
 public:
  CalendarDate Today() override;
  LocalTime Now() override;
  int64_t MonotonicMilliseconds() override;
};
