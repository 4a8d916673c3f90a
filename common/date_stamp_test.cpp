/*
 * Checks the date text against a clock set by hand, with one separator per case.
 */
#include "common/date_stamp.h"

#include <gtest/gtest.h>

#include "platform/memory/memory_clock.h"

namespace {

TEST(BuildDateStamp, MonthDayTwoDigitYear) {
  struct Case {
    CalendarDate date;
    char separator;
    const char* expected;
  };
  // The cases cover padding of one-digit months and days, and years such as 2000 and 2005, whose
  // last two digits must keep their zero.
  const Case cases[] = {
      {{1996, 3, 5}, '-', "03-05-96"},   {{1999, 12, 31}, '-', "12-31-99"}, {{2000, 1, 1}, '-', "01-01-00"},
      {{2001, 10, 10}, '-', "10-10-01"}, {{2005, 7, 9}, '-', "07-09-05"},   {{2026, 12, 24}, '/', "12/24/26"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    MemoryClock clock;
    clock.Date = c.date;
    DateStamp stamp;
    BuildDateStamp(clock, c.separator, stamp);
    EXPECT_EQ(stamp.DateText, c.expected);
  }
}

}  // namespace
