#pragma once

#include "platform/clock.h"

// The system clock: the local date (GetLocalTime), and GetTickCount64 for the millisecond count.
class WindowsClock : public Clock {
 public:
  CalendarDate Today() override;
  int64_t MonotonicMilliseconds() override;
};
