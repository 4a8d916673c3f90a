/*
 * Turns the stored history into the figures of the page's charts. Months, nights and runs are
 * first summed into one map by day and one by month; a night or a run feeds both, a folded month
 * only the second. The charts are then read from these maps as windows of fixed length that end at
 * the newest night or month, with 0 where nothing was recorded. Nodes and doors share one sum over
 * the recent nights.
 */
#include "korval/web/history_charts.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "korval/web/calendar_days.h"

namespace {

void Add(Activity& sum, const Activity& more) {
  sum.Lines += more.Lines;
  for (size_t k = 0; k < sum.Counts.size(); ++k) sum.Counts[k] += more.Counts[k];
}

std::string DateLabel(const CalendarDate& date) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.Year, date.Month, date.Day);
  return text;
}

std::string MonthLabel(int month_number) {
  char text[16];
  // Undoes MonthNumber: 24324 / 12 is 2027 and the remainder 0 is January, so the label is
  // "2027-01".
  std::snprintf(text, sizeof text, "%04d-%02d", month_number / 12, month_number % 12 + 1);
  return text;
}

}  // namespace

std::string SpeedLabel(int i) {
  static constexpr const char* kSpeeds[kSpeedCount] = {"2400",  "9600",  "12000", "14400", "16800",
                                                       "19200", "21600", "24000", "26400", "28800"};
  // The index must be from 0 to kSpeedCount - 1, and the list must keep the order of the speed
  // keywords, as entry i is counted under kKeywordFirstSpeed + i.
  return kSpeeds[i];
}

HistoryCharts ChartsOfHistory(const History& history) {
  HistoryCharts charts;
  // Activity by day number and by month number.
  std::map<int64_t, Activity> by_night;
  std::map<int, Activity> by_month;
  std::map<int64_t, bool> new_log;
  for (const HistoryMonth& month : history.Months) {
    Add(by_month[MonthNumber(month.Year, month.Month)], month.Sum);
    charts.Runs += month.Runs;
    charts.Nights += month.Runs;
  }
  for (const HistoryNight& night : history.Nights) {
    Add(by_night[DayNumber(night.Night)], night.Sum);
    Add(by_month[MonthNumber(night.Night.Year, night.Night.Month)], night.Sum);
    charts.Runs += night.Runs;
  }
  const std::vector<CalendarDate> nights = RunNights(history);
  for (size_t i = 0; i < history.Runs.size(); ++i) {
    const HistoryRun& run = history.Runs[i];
    const int64_t day = DayNumber(nights[i]);
    // Looking up the entry creates it, so a night whose runs have no known activity is still
    // counted in by_night.size() below.
    Activity& night = by_night[day];
    Activity& month = by_month[MonthNumber(nights[i].Year, nights[i].Month)];
    ++charts.Runs;
    if (run.NewLog) new_log[day] = true;
    if (!run.SinceLastRun) continue;
    Add(night, *run.SinceLastRun);
    Add(month, *run.SinceLastRun);
  }
  // A folded night and a kept run of the same date share one key and count as one night.
  charts.Nights += static_cast<int64_t>(by_night.size());
  // Past this point at least one of the three lists has an entry, which the choice of the newest
  // date needs.
  if (charts.Runs == 0) return charts;

  CalendarDate newest;
  if (!nights.empty()) {
    newest = nights.back();
  } else if (!history.Nights.empty()) {
    newest = history.Nights.back().Night;
  } else {
    // With only months left the day is lost, so the window ends on the last day of the newest
    // month.
    newest = CalendarDate{history.Months.back().Year, history.Months.back().Month,
                          DaysInMonth(history.Months.back().Year, history.Months.back().Month)};
  }
  const int64_t last_day = DayNumber(newest);
  const int last_month = MonthNumber(newest.Year, newest.Month);
  const auto activity_of = [](const auto& map, auto key) {
    // Uses find because operator[] would add empty entries to the map.
    auto it = map.find(key);
    return it == map.end() ? Activity{} : it->second;
  };

  // Both ends are included: 31 nights up to December 3 begin on November 3.
  for (int64_t day = last_day - kChartNights + 1; day <= last_day; ++day) {
    charts.CallsPerNight.push_back(
        ChartBar{DateLabel(DateOfDay(day)), activity_of(by_night, day).Counts[kKeywordCaller]});
    if (new_log.count(day) != 0) charts.NewLogNights.push_back(DateLabel(DateOfDay(day)));
  }
  for (int month = last_month - kChartMonths + 1; month <= last_month; ++month) {
    charts.CallsPerMonth.push_back(ChartBar{MonthLabel(month), activity_of(by_month, month).Counts[kKeywordCaller]});
  }
  for (int month = last_month - kSpeedMonths + 1; month <= last_month; ++month) {
    SpeedMonth& speeds = charts.SpeedsByMonth.emplace_back();
    speeds.Month = MonthLabel(month);
    const Activity activity = activity_of(by_month, month);
    for (int i = 0; i < kSpeedCount; ++i)
      speeds.Counts[static_cast<size_t>(i)] = activity.Counts[static_cast<size_t>(kKeywordFirstSpeed + i)];
  }

  Activity recent;
  // The first of 30 nights is last_day - 29.
  for (auto it = by_night.lower_bound(last_day - kRecentNights + 1); it != by_night.end(); ++it)
    Add(recent, it->second);
  for (int k = kKeywordFirstNode; k <= kKeywordLastNode; ++k) {
    charts.NodeLines.push_back(
        ChartBar{"Node " + std::to_string(k - kKeywordFirstNode + 1), recent.Counts[static_cast<size_t>(k)]});
  }
  for (int k = kKeywordFirstDoor; k <= kKeywordLastDoor; ++k) {
    const int64_t runs = recent.Counts[static_cast<size_t>(k)];
    // Doors not run are left out, whereas each node keeps its bar even at 0.
    if (runs > 0)
      charts.DoorsPlayed.push_back(
          ChartBar{std::string("Door ") + kDoorLetters[static_cast<size_t>(k - kKeywordFirstDoor)], runs});
  }
  // A stable sort keeps doors with equal counts in keyword order, and it must come before the cut
  // so that the doors dropped are the least played.
  std::stable_sort(charts.DoorsPlayed.begin(), charts.DoorsPlayed.end(),
                   [](const ChartBar& a, const ChartBar& b) { return a.Value > b.Value; });
  if (charts.DoorsPlayed.size() > kDoorsShown) charts.DoorsPlayed.resize(kDoorsShown);
  return charts;
}
