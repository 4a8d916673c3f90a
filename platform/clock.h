#pragma once

#include <cstdint>

struct CalendarDate {
  int Year = 0;   // four digits
  int Month = 0;  // 1 to 12
  int Day = 0;    // 1 to 31
};

// The local date and time of day, and how far the local time zone then stood from UTC.
struct LocalTime {
  CalendarDate Date;
  int Hour = 0;           // 0 to 23
  int Minute = 0;         // 0 to 59
  int Second = 0;         // 0 to 59 (60 in a leap second)
  int OffsetMinutes = 0;  // local time minus UTC: 60 for +01:00, -300 for -05:00
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date from the system clock.
  virtual CalendarDate Today() = 0;
  // The local date and time with the time zone's offset then (summer time included).
  virtual LocalTime Now() = 0;
  // A count of milliseconds that only grows, for pacing screen frames.
  virtual int64_t MonotonicMilliseconds() = 0;
};
