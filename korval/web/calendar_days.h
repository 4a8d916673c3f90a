#pragma once

#include <cstdint>

#include "platform/clock.h"

// Days counted on the proleptic Gregorian calendar, day 0 being 1970-01-01.
int64_t DayNumber(const CalendarDate& date);
CalendarDate DateOfDay(int64_t day);

int DaysInMonth(int year, int month);
// A date of the years 1 to 9999 that the calendar has.
bool IsCalendarDate(const CalendarDate& date);

// A month counted from year 0 (year * 12 + month - 1), so that months follow each other by one.
inline int MonthNumber(int year, int month) { return year * 12 + month - 1; }
