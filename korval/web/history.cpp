/*
 * Records what each run saw of its log and keeps the history small. AddRun is the way in:
 * SameLogGrown decides whether the log is the one the last run read, ActivityBetween turns the
 * log's running totals into a gain, and FoldHistory moves old runs into nights and old nights into
 * months. RunNights supplies nights that never go backwards, which the folding relies on. Folding
 * keeps the sums of activity but drops a run's own log figures.
 */
#include "korval/web/history.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "korval/web/calendar_days.h"

namespace {

void AddActivity(Activity& sum, const Activity& more) {
  sum.Lines += more.Lines;
  for (int k = 1; k <= kKeywordCount; ++k) sum.Counts[static_cast<size_t>(k)] += more.Counts[static_cast<size_t>(k)];
}

std::string Formatted(const LocalTime& time, const char* format) {
  // The sign is printed apart from the size: -90 minutes split directly would give -1 and -30,
  // while here it gives '-', 1 and 30.
  const int offset = std::abs(time.OffsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, format, time.Date.Year, time.Date.Month, time.Date.Day, time.Hour, time.Minute,
                time.Second, time.OffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}

}  // namespace

uint64_t Fingerprint(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (char byte : bytes) {
    // Where char is signed, a byte above 0x7f would otherwise be sign-extended and disturb the
    // upper bits of the hash.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3u;
  }
  return hash;
}

HistoryRun RunOfLog(const StatTable& table, const LocalTime& time, bool append_run) {
  HistoryRun run;
  run.Time = time;
  run.AppendRun = append_run;
  run.LogLines = table.LineCount;
  run.LogBytes = table.Log.Bytes;
  // The length goes with the hash so that the next run can hash exactly as many bytes of its own
  // log.
  run.FingerprintBytes = static_cast<int>(table.Log.Start.size());
  run.Fingerprint = Fingerprint(table.Log.Start);
  run.LogCounts = table.Counts;
  run.LogCounts[0] = 0;
  return run;
}

bool SameLogGrown(const HistoryRun& before, const HistoryRun& now, std::string_view log_start) {
  // A start shorter than the stretch hashed before cannot be the same log grown, and substr below
  // would hash fewer bytes than the record says.
  if (before.FingerprintBytes < 0 || static_cast<size_t>(before.FingerprintBytes) > log_start.size()) return false;
  return Fingerprint(log_start.substr(0, static_cast<size_t>(before.FingerprintBytes))) == before.Fingerprint &&
         now.LogLines >= before.LogLines && now.LogBytes >= before.LogBytes;
}

Activity ActivityBetween(const HistoryRun& before, const HistoryRun& now, bool same_log) {
  Activity activity;
  // With 120 lines before and 150 now, the same log gained 30; a new log counts all 150.
  activity.Lines = std::max<int64_t>(0, now.LogLines - (same_log ? before.LogLines : 0));
  for (int k = 1; k <= kKeywordCount; ++k) {
    const size_t i = static_cast<size_t>(k);
    // Only the local-logon count may shrink in a grown log: when the local-logon rule changed.
    activity.Counts[i] = std::max<int64_t>(0, now.LogCounts[i] - (same_log ? before.LogCounts[i] : 0));
  }
  return activity;
}

void AddRun(History& history, HistoryRun run, std::string_view log_start) {
  if (!history.Runs.empty()) {
    // This refers into history.Runs, so it must be done with before push_back, which may move the
    // elements.
    const HistoryRun& before = history.Runs.back();
    const bool same_log = SameLogGrown(before, run, log_start);
    run.NewLog = !same_log;
    run.SinceLastRun = ActivityBetween(before, run, same_log);
  }
  history.Runs.push_back(std::move(run));
  FoldHistory(history);
}

std::vector<CalendarDate> RunNights(const History& history) {
  std::vector<CalendarDate> nights;
  int64_t floor = INT64_MIN;
  // A folded month no longer has its days, so its first day is the only bound it can give.
  if (!history.Months.empty()) floor = DayNumber({history.Months.back().Year, history.Months.back().Month, 1});
  if (!history.Nights.empty()) floor = std::max(floor, DayNumber(history.Nights.back().Night));
  for (const HistoryRun& run : history.Runs) {
    // The floor only rises: runs dated December 3, November 20 and December 4 belong to the nights
    // of December 3, 3 and 4.
    floor = std::max(floor, DayNumber(run.Time.Date));
    nights.push_back(DateOfDay(floor));
  }
  return nights;
}

void FoldHistory(History& history) {
  if (history.Runs.empty()) return;
  // Worked out before anything moves, since the floor depends on the lists that folding changes.
  const std::vector<CalendarDate> nights = RunNights(history);
  const int64_t newest = DayNumber(nights.back());
  // Index of the first run that stays, and so the number to fold: 103 runs start it at 3, and the
  // loop raises it past runs that are too old. The loop's bound spares the newest run.
  size_t kept = history.Runs.size() > kRunsKept ? history.Runs.size() - kRunsKept : 0;
  while (kept + 1 < history.Runs.size() && DayNumber(nights[kept]) <= newest - kNightsKept) ++kept;
  for (size_t i = 0; i < kept; ++i) {
    const HistoryRun& run = history.Runs[i];
    // Nights never decrease, so comparing with the last entry is enough to find one for this
    // night, even one left by an earlier fold.
    if (history.Nights.empty() || DayNumber(history.Nights.back().Night) != DayNumber(nights[i])) {
      history.Nights.push_back(HistoryNight{nights[i], 0, Activity{}});
    }
    HistoryNight& night = history.Nights.back();
    ++night.Runs;
    // A run whose activity is unknown still counts as a run but adds nothing to the sum.
    if (run.SinceLastRun) AddActivity(night.Sum, *run.SinceLastRun);
  }
  history.Runs.erase(history.Runs.begin(), history.Runs.begin() + static_cast<std::ptrdiff_t>(kept));

  // Comes after the runs are folded, so a night just made from them can go on into its month in
  // the same call.
  size_t old_nights = 0;
  while (old_nights < history.Nights.size() && DayNumber(history.Nights[old_nights].Night) <= newest - kNightsKept) {
    const HistoryNight& night = history.Nights[old_nights++];
    if (history.Months.empty() || MonthNumber(history.Months.back().Year, history.Months.back().Month) !=
                                      MonthNumber(night.Night.Year, night.Night.Month)) {
      history.Months.push_back(HistoryMonth{night.Night.Year, night.Night.Month, 0, Activity{}});
    }
    HistoryMonth& month = history.Months.back();
    month.Runs += night.Runs;
    AddActivity(month.Sum, night.Sum);
  }
  history.Nights.erase(history.Nights.begin(), history.Nights.begin() + static_cast<std::ptrdiff_t>(old_nights));
}

std::string IsoTime(const LocalTime& time) { return Formatted(time, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d"); }

std::string ShownTime(const LocalTime& time) {
  // The seconds are left out.
  const int offset = std::abs(time.OffsetMinutes);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d %c%02d%02d", time.Date.Year, time.Date.Month,
                time.Date.Day, time.Hour, time.Minute, time.OffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
  return text;
}
