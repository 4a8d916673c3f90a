/*
 * Checks the day count against fixed dates on both sides of 1970 and at the ends of the accepted
 * years, then the round trip for each day from 1900 to 2299, and the validity check around leap
 * days and range limits.
 */
#include "korval/web/calendar_days.h"

#include <gtest/gtest.h>

namespace {

TEST(DayNumber, CountsFrom1970AndComesBack) {
  struct Case {
    CalendarDate date;
    int64_t day;
  };
  const Case cases[] = {
      {{1970, 1, 1}, 0},     {{1969, 12, 31}, -1},   {{2000, 2, 29}, 11016}, {{2000, 3, 1}, 11017},
      {{2027, 1, 3}, 20821}, {{1900, 3, 1}, -25508}, {{1, 1, 1}, -719162},   {{9999, 12, 31}, 2932896},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.date.Year) + "-" + std::to_string(c.date.Month) + "-" + std::to_string(c.date.Day));
    EXPECT_EQ(DayNumber(c.date), c.day);
    const CalendarDate back = DateOfDay(c.day);
    EXPECT_EQ(back.Year, c.date.Year);
    EXPECT_EQ(back.Month, c.date.Month);
    EXPECT_EQ(back.Day, c.date.Day);
  }
  // Every day of four centuries follows the one before.
  for (int64_t day = DayNumber({1900, 1, 1}); day < DayNumber({2300, 1, 1}); ++day) {
    const CalendarDate date = DateOfDay(day);
    // ASSERT stops at the first wrong day, where EXPECT could report up to 146097 failures.
    ASSERT_TRUE(IsCalendarDate(date)) << day;
    ASSERT_EQ(DayNumber(date), day);
  }
}

TEST(IsCalendarDate, KnowsTheLengthOfEveryMonth) {
  EXPECT_TRUE(IsCalendarDate({2024, 2, 29}));
  EXPECT_FALSE(IsCalendarDate({2023, 2, 29}));
  // 1900 divides by 100 but not by 400, so it has no February 29; 2000 divides by 400 and has one.
  EXPECT_FALSE(IsCalendarDate({1900, 2, 29}));
  EXPECT_TRUE(IsCalendarDate({2000, 2, 29}));
  EXPECT_FALSE(IsCalendarDate({2026, 4, 31}));
  EXPECT_FALSE(IsCalendarDate({2026, 13, 1}));
  EXPECT_FALSE(IsCalendarDate({2026, 0, 1}));
  EXPECT_FALSE(IsCalendarDate({2026, 1, 0}));
  EXPECT_FALSE(IsCalendarDate({0, 1, 1}));
  EXPECT_FALSE(IsCalendarDate({10000, 1, 1}));
}

}  // namespace
