/*
 * Checks how runs over a log turn into activity, how runs are listed as nights, how old runs fold
 * into nights and months, and how a time is written. The helpers form a chain: At gives a time, a
 * Log describes a log, TableOf counts it and RunOf makes the run that the tests compare or hand to
 * AddRun. SameLogGrown and AddRun also need the first kLogStartBytes bytes of the log as it is
 * now, so the tests cut those from the same text the run was built from.
 */
#include "korval/web/history.h"

#include <gtest/gtest.h>

#include <string>

#include "korval/web/calendar_days.h"

namespace {

LocalTime At(int year, int month, int day, int hour = 4, int minute = 15) {
  return LocalTime{CalendarDate{year, month, day}, hour, minute, 0, 60};
}

// A log as a run reads it: `lines` lines, CALLER on every other one, beginning with `start`.
struct Log {
  // Its size goes into the byte count of the table but not into Lines, so the two can be set apart
  // from each other.
  std::string Start;
  int64_t Lines = 0;
};

StatTable TableOf(const Log& log) {
  StatTable table;
  table.LineCount = log.Lines;
  table.Log.Start = log.Start.substr(0, kLogStartBytes);
  // Each line counts as 40 bytes, so a log with more lines also has more bytes: a start of 600 and
  // 100 lines give 4600, and 130 lines give 5800.
  table.Log.Bytes = static_cast<int64_t>(log.Start.size()) + log.Lines * 40;
  // Both counts are whole divisions: 130 lines give 65 callers and 13 local logons, 7 lines give 3
  // and 0.
  table.Counts[kKeywordCaller] = log.Lines / 2;
  table.Counts[kKeywordLocalLogOn] = log.Lines / 10;
  return table;
}

HistoryRun RunOf(const Log& log, const LocalTime& time = At(2027, 1, 3)) { return RunOfLog(TableOf(log), time, false); }

TEST(ActivityBetween, SameLogGrownGivesTheDifferenceElseTheNewLog) {
  const std::string start(600, 'a');
  // When same_log is true, lines and callers are differences: 130 - 100 = 30 lines and 65 - 50 =
  // 15 callers. When it is false they are the whole of the new log: 40 lines and 20 callers.
  struct Case {
    const char* name;
    Log before;
    Log now;
    bool same_log;
    int64_t lines;
    int64_t callers;
  };
  const Case cases[] = {
      {"the log grown", {start, 100}, {start, 130}, true, 30, 15},
      {"the log as it was", {start, 100}, {start, 100}, true, 0, 0},
      {"fewer lines: started anew", {start, 100}, {start, 40}, false, 40, 20},
      {"another beginning: started anew", {start, 100}, {std::string(600, 'b'), 130}, false, 130, 65},
      {"a short log grown past the kept start", {"abc", 2}, {"abc" + start, 50}, true, 48, 24},
      {"a short log replaced by a longer one", {"abc", 2}, {"abd" + start, 50}, false, 50, 25},
      {"an empty log grown", {"", 0}, {start, 12}, true, 12, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HistoryRun before = RunOf(c.before);
    const HistoryRun now = RunOf(c.now);
    // The beginning handed over is that of the log now, since the earlier run may have kept less.
    // With "abc" kept, a log beginning "abc" is the same one and "abd" is another; an empty start
    // fits whatever follows.
    const bool same = SameLogGrown(before, now, c.now.Start.substr(0, kLogStartBytes));
    EXPECT_EQ(same, c.same_log);
    const Activity activity = ActivityBetween(before, now, same);
    EXPECT_EQ(activity.Lines, c.lines);
    EXPECT_EQ(activity.Counts[kKeywordCaller], c.callers);
  }
}

TEST(ActivityBetween, NoFigureIsNegative) {
  // The local-logon rule switched on between the runs: the count fell to 0 in the same log.
  const std::string start(600, 'a');
  HistoryRun before = RunOf({start, 100});
  HistoryRun now = RunOf({start, 120});
  // The table of 100 lines gives 10 local logons, so a plain difference would be 0 - 10 = -10. The
  // line count still grows from 100 to 120, which keeps this the same log.
  now.LogCounts[kKeywordLocalLogOn] = 0;
  // Without a count above 0 before, the drop would not happen and the test would prove nothing.
  ASSERT_GT(before.LogCounts[kKeywordLocalLogOn], 0);
  const Activity activity = ActivityBetween(before, now, SameLogGrown(before, now, start.substr(0, kLogStartBytes)));
  EXPECT_EQ(activity.Counts[kKeywordLocalLogOn], 0);
  for (int64_t count : activity.Counts) EXPECT_GE(count, 0);
}

TEST(AddRun, FirstRunHasNoActivityAndASecondRunOnlyTheGain) {
  const std::string start(600, 'a');
  History history;
  AddRun(history, RunOf({start, 100}, At(2027, 1, 3, 4)), start.substr(0, kLogStartBytes));
  ASSERT_EQ(history.Runs.size(), 1u);
  // The first run has no earlier one to compare with, so its 100 lines are no activity, and a log
  // seen for the first time is not marked as new.
  EXPECT_FALSE(history.Runs[0].SinceLastRun.has_value());
  EXPECT_FALSE(history.Runs[0].NewLog);
  AddRun(history, RunOf({start, 104}, At(2027, 1, 3, 9)), start.substr(0, kLogStartBytes));
  // The log has not grown since the run before, which must give an activity of 0 lines, not a
  // missing one.
  AddRun(history, RunOf({start, 104}, At(2027, 1, 3, 10)), start.substr(0, kLogStartBytes));
  ASSERT_EQ(history.Runs.size(), 3u);
  EXPECT_EQ(history.Runs[1].SinceLastRun->Lines, 4);
  EXPECT_EQ(history.Runs[2].SinceLastRun->Lines, 0);
  EXPECT_FALSE(history.Runs[2].NewLog);
  // Another beginning and fewer lines: the run is marked NewLog and all 7 lines count as gained.
  AddRun(history, RunOf({std::string(600, 'b'), 7}, At(2027, 1, 4)), std::string(kLogStartBytes, 'b'));
  EXPECT_TRUE(history.Runs[3].NewLog);
  EXPECT_EQ(history.Runs[3].SinceLastRun->Lines, 7);
}

TEST(RunNights, AClockSetBackKeepsTheOrderOfTheRuns) {
  History history;
  // 30 December 2026 comes after 4 January 2027, as when the clock was set back. The list below
  // expects 4 January twice, so the nights never run backwards.
  for (const LocalTime& time : {At(2027, 1, 3), At(2027, 1, 4), At(2026, 12, 30), At(2027, 1, 5), At(2027, 1, 7)}) {
    history.Runs.push_back(RunOf({"a", 1}, time));
  }
  std::vector<std::string> nights;
  for (const CalendarDate& night : RunNights(history)) {
    nights.push_back(std::to_string(night.Year) + "-" + std::to_string(night.Month) + "-" + std::to_string(night.Day));
  }
  EXPECT_EQ(nights, (std::vector<std::string>{"2027-1-3", "2027-1-4", "2027-1-4", "2027-1-5", "2027-1-7"}));
  // Folded nights and months before the runs count as well.
  history.Nights.push_back(HistoryNight{CalendarDate{2027, 1, 6}, 1, {}});
  // The folded night of 6 January comes before the kept runs in the list, although the first of
  // them is dated 3 January.
  EXPECT_EQ(RunNights(history).front().Day, 6);
  history.Nights.clear();
  history.Months.push_back(HistoryMonth{2027, 2, 1, {}});
  // The last run is dated 7 January, yet the last night falls in February: the folded month comes
  // first, and later dates may not go back before it.
  EXPECT_EQ(RunNights(history).back().Month, 2);
}

// The activity of every run, kept or folded, added up.
Activity TotalActivity(const History& history) {
  Activity total;
  auto add = [&](const Activity& a) {
    total.Lines += a.Lines;
    for (size_t k = 0; k < a.Counts.size(); ++k) total.Counts[k] += a.Counts[k];
  };
  for (const HistoryMonth& month : history.Months) add(month.Sum);
  for (const HistoryNight& night : history.Nights) add(night.Sum);
  for (const HistoryRun& run : history.Runs) {
    // A first run has no activity and adds nothing here, though TotalRuns counts it.
    if (run.SinceLastRun) add(*run.SinceLastRun);
  }
  return total;
}

// A kept run counts as one, while a folded night or month carries the number of runs it took in.
int64_t TotalRuns(const History& history) {
  int64_t runs = static_cast<int64_t>(history.Runs.size());
  for (const HistoryMonth& month : history.Months) runs += month.Runs;
  for (const HistoryNight& night : history.Nights) runs += night.Runs;
  return runs;
}

TEST(FoldHistory, OldRunsBecomeNightsAndMonthsAndNothingIsLost) {
  struct Case {
    const char* name;
    int nights;
    int runs_a_night;
    size_t runs;    // kept whole at the end
    size_t folded;  // nights kept as nights
    size_t months;
  };
  // The counts follow from the calendar. 3650 nights from 1 January 2017 end on 29 December 2026:
  // the last 62 stay as runs, and the 3588 before them end in October 2026, the 118th month. In
  // the third case the 62 nights reach from 31 October to 31 December 2017, and the months from
  // January to October make 10.
  const Case cases[] = {
      {"a month of nightly runs", 30, 1, 30, 0, 0},
      {"ten years of nightly runs", 3650, 1, 62, 0, 118},
      {"a run every ten minutes for a year", 365, 144, 100, 62, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    History history;
    const std::string start(600, 'a');
    int64_t lines = 0;
    int64_t expected_lines = 0;
    const int64_t first_day = DayNumber({2017, 1, 1});
    for (int night = 0; night < c.nights; ++night) {
      for (int run = 0; run < c.runs_a_night; ++run) {
        // The first run of all has no activity, so its 7 lines stay out: 30 nightly runs give 29 *
        // 7 = 203.
        if (night + run > 0) expected_lines += 7;
        lines += 7;
        // Runs are ten minutes apart: run 0 is at 00:00, run 7 at 01:10 and run 143 at 23:50, so
        // 144 runs fill a day without passing into the next.
        LocalTime time{DateOfDay(first_day + night), run / 6, run % 6 * 10, 0, 60};
        AddRun(history, RunOf({start, lines}, time), start.substr(0, kLogStartBytes));
        // Checked after every run, since AddRun itself has to fold and the limit must hold at each
        // step, not just at the end.
        ASSERT_LE(history.Runs.size(), kRunsKept);
      }
    }
    EXPECT_EQ(history.Runs.size(), c.runs);
    EXPECT_EQ(history.Nights.size(), c.folded);
    EXPECT_EQ(history.Months.size(), c.months);
    EXPECT_EQ(TotalRuns(history), static_cast<int64_t>(c.nights) * c.runs_a_night);
    const Activity total = TotalActivity(history);
    EXPECT_EQ(total.Lines, expected_lines);
    EXPECT_EQ(history.Runs.back().LogLines, lines);
    // Each month must follow the one before it, over the end of a year too, so no month is missing
    // or listed twice. With no months the loop does not run.
    for (size_t i = 1; i < history.Months.size(); ++i) {
      EXPECT_EQ(MonthNumber(history.Months[i].Year, history.Months[i].Month),
                MonthNumber(history.Months[i - 1].Year, history.Months[i - 1].Month) + 1);
    }
  }
}

TEST(IsoTime, WritesTheOffsetAsTheZoneHasIt) {
  struct Case {
    LocalTime time;
    const char* iso;
    const char* shown;
  };
  // The last number is the offset from UTC in minutes. -150 must give -02:30, which rounding down
  // to whole hours would turn into -03. The shown form drops the seconds and the colon in the
  // offset.
  const Case cases[] = {
      {{{2027, 1, 3}, 4, 15, 9, 60}, "2027-01-03T04:15:09+01:00", "2027-01-03 04:15 +0100"},
      {{{2026, 7, 1}, 23, 5, 0, -300}, "2026-07-01T23:05:00-05:00", "2026-07-01 23:05 -0500"},
      {{{2026, 7, 1}, 0, 0, 0, 330}, "2026-07-01T00:00:00+05:30", "2026-07-01 00:00 +0530"},
      {{{2026, 7, 1}, 12, 0, 0, -150}, "2026-07-01T12:00:00-02:30", "2026-07-01 12:00 -0230"},
      {{{2026, 7, 1}, 12, 0, 0, 0}, "2026-07-01T12:00:00+00:00", "2026-07-01 12:00 +0000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.iso);
    EXPECT_EQ(IsoTime(c.time), c.iso);
    EXPECT_EQ(ShownTime(c.time), c.shown);
  }
}

}  // namespace
