#include "platform/windows/windows_clock.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace {

// Seconds since 1601 of a SYSTEMTIME, as the system counts them.
int64_t Seconds(const SYSTEMTIME& time) {
  FILETIME file{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
  return static_cast<int64_t>((static_cast<uint64_t>(file.dwHighDateTime) << 32 | file.dwLowDateTime) / 10000000);
}

TEST(WindowsClock, NowIsTheLocalTimeWithTheZonesOffset) {
  WindowsClock clock;
  SYSTEMTIME utc_before{};
  GetSystemTime(&utc_before);
  const LocalTime now = clock.Now();
  SYSTEMTIME utc_after{};
  GetSystemTime(&utc_after);
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(now.Date.Year);
  local.wMonth = static_cast<WORD>(now.Date.Month);
  local.wDay = static_cast<WORD>(now.Date.Day);
  local.wHour = static_cast<WORD>(now.Hour);
  local.wMinute = static_cast<WORD>(now.Minute);
  local.wSecond = static_cast<WORD>(now.Second);
  // The local time less its offset is the UTC time between the two readings.
  const int64_t utc = Seconds(local) - static_cast<int64_t>(now.OffsetMinutes) * 60;
  EXPECT_GE(utc, Seconds(utc_before) - 1);
  EXPECT_LE(utc, Seconds(utc_after) + 1);
  EXPECT_GE(now.OffsetMinutes, -12 * 60);
  EXPECT_LE(now.OffsetMinutes, 14 * 60);
}

}  // namespace
