#pragma once

#include "platform/clock.h"

// A clock that shows a set date; every reading of the millisecond count advances it by Step.
class MemoryClock : public Clock {
 public:
  CalendarDate Today() override { return Date; }
  int64_t MonotonicMilliseconds() override { return Milliseconds += Step; }

  CalendarDate Date{1996, 3, 5};
  int64_t Milliseconds = 0;
  int64_t Step = 0;
};
