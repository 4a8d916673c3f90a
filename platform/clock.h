#pragma once

#include <cstdint>

struct CalendarDate {
  int Year = 0;   // four digits
  int Month = 0;  // 1 to 12
  int Day = 0;    // 1 to 31
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date from the system clock.
  virtual CalendarDate Today() = 0;
  // A count of milliseconds that only grows, for pacing screen frames.
  virtual int64_t MonotonicMilliseconds() = 0;
};
