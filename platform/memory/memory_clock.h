#pragma once

#include "platform/clock.h"

// A clock that shows a set date and time; every reading of the millisecond count advances it by
// Step.
class MemoryClock : public Clock {
 public:
  CalendarDate Today() override { return Date; }
  LocalTime Now() override { return LocalTime{Date, Hour, Minute, Second, OffsetMinutes}; }
  int64_t MonotonicMilliseconds() override { return Milliseconds += Step; }

  CalendarDate Date{1996, 3, 5};
  int Hour = 4;
  int Minute = 15;
  int Second = 0;
  int OffsetMinutes = 60;
  int64_t Milliseconds = 0;
  int64_t Step = 0;
};
