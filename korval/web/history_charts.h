#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "korval/web/history.h"

// The figures the page's charts of the history show, each chart's bars in order, each bar its
// label as the table shows it and its value.
struct ChartBar {
  std::string Label;
  int64_t Value = 0;
};

constexpr int kChartNights = 31;   // calls per night
constexpr int kChartMonths = 24;   // calls per month
constexpr int kRecentNights = 30;  // the nodes' shares and the doors played most
constexpr int kSpeedMonths = 12;   // modem speeds by month
constexpr size_t kDoorsShown = 10;
constexpr int kSpeedCount = kKeywordLastSpeed - kKeywordFirstSpeed + 1;

struct SpeedMonth {
  std::string Month;  // "2027-01"
  std::array<int64_t, kSpeedCount> Counts{};
};

struct HistoryCharts {
  int64_t Runs = 0;                     // every run the history has seen, folded ones included
  int64_t Nights = 0;                   // the nights those runs belong to (a month folded counts its runs)
  std::vector<ChartBar> CallsPerNight;  // the last kChartNights nights up to the newest run's
  std::vector<ChartBar> CallsPerMonth;  // the last kChartMonths months up to the newest run's
  std::vector<ChartBar> NodeLines;      // nodes 1 to 8: lines naming each, the last kRecentNights nights
  std::vector<SpeedMonth> SpeedsByMonth;
  std::vector<ChartBar> DoorsPlayed;      // at most kDoorsShown doors run in the last kRecentNights nights, most first
  std::vector<std::string> NewLogNights;  // nights of CallsPerNight whose run found the log started anew
};

// The charts' figures from the history's runs, nights and months, each night's activity counted
// on the night of the run that found it (RunNights).
HistoryCharts ChartsOfHistory(const History& history);

// The modem speed of entry i of SpeedMonth::Counts, as "2400".
std::string SpeedLabel(int i);
