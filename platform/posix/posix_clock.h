#pragma once

#include "platform/clock.h"

// The system clock: the local date and time (localtime_r, whose tm_gmtoff gives the offset), and
// CLOCK_MONOTONIC for the millisecond count.
class PosixClock : public Clock {
 public:
  CalendarDate Today() override;
  LocalTime Now() override;
  int64_t MonotonicMilliseconds() override;
};
