/*
 * Converts between calendar dates and a running day count with integer arithmetic alone, so
 * stepping through days or measuring a span becomes plain addition and subtraction. DayNumber and
 * DateOfDay undo each other for real dates. Neither checks its input; IsCalendarDate does that,
 * with DaysInMonth for the length of the month.
 */
#include "korval/web/calendar_days.h"

// The civil-from-days and days-from-civil algorithms: eras of 400 years, years from March.
int64_t DayNumber(const CalendarDate& date) {
  const int64_t year = date.Month <= 2 ? date.Year - 1 : date.Year;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t month = date.Month;
  // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: April has m =
  // 1, which gives 31.
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + date.Day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CalendarDate DateOfDay(int64_t day) {
  day += 719468;
  // Division truncates toward zero, so a negative day is lowered first to round down: -1 falls in
  // era -1, as its last day 146096.
  const int64_t era = (day >= 0 ? day : day - 146096) / 146097;
  const int64_t day_of_era = day - era * 146097;
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  const int day_of_month = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int year = static_cast<int>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  return CalendarDate{year, month, day_of_month};
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool IsCalendarDate(const CalendarDate& date) {
  return date.Year >= 1 && date.Year <= 9999 && date.Month >= 1 && date.Month <= 12 && date.Day >= 1 &&
         date.Day <= DaysInMonth(date.Year, date.Month);
}
