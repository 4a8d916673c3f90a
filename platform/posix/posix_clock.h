#pragma once

#include "platform/clock.h"

// The system clock: the local date, and CLOCK_MONOTONIC for the millisecond count.
class PosixClock : public Clock {
 public:
  CalendarDate Today() override;
  int64_t MonotonicMilliseconds() override;
};
