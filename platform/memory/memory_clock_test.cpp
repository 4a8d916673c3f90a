/*
 * Sets each calendar and time field of a MemoryClock to a value other than its default, then
 * checks that Now returns them together and that Today gives the same day.
 */
#include "platform/memory/memory_clock.h"

#include <gtest/gtest.h>

namespace {

TEST(MemoryClock, NowIsTheSetDateAndTime) {
  MemoryClock clock;
  clock.Date = CalendarDate{2027, 1, 3};
  clock.Hour = 23;
  clock.Minute = 59;
  clock.Second = 58;
  clock.OffsetMinutes = -300;
  const LocalTime now = clock.Now();
  EXPECT_EQ(now.Date.Year, 2027);
  EXPECT_EQ(now.Date.Month, 1);
  EXPECT_EQ(now.Date.Day, 3);
  EXPECT_EQ(now.Hour, 23);
  EXPECT_EQ(now.Minute, 59);
  EXPECT_EQ(now.Second, 58);
  EXPECT_EQ(now.OffsetMinutes, -300);
  EXPECT_EQ(clock.Today().Day, 3);
}

}  // namespace
