#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "korval/scan/keyword_table.h"
#include "korval/testing/callers_log_generator.h"
#include "korval/testing/korval_fixture.h"
#include "korval/web/calendar_days.h"
#include "korval/web/history.h"
#include "korval/web/history_json.h"

// A year of nightly runs of the whole program on a callers log that grows every night and is
// started anew on the first of each month (and once replaced mid-month by a longer log), with nights
// without a run, nights with two runs and a
// clock set back once: what history.json says the log gained adds up to what was written to it
// between the runs that saw it.

namespace {

// What the lines hold by an independent count: each CR LF line's first 79 characters, upper-cased,
// searched for every keyword.
Activity CountLines(const std::string& lines) {
  Activity counted;
  size_t start = 0;
  for (size_t end; (end = lines.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = lines.substr(start, std::min<size_t>(end - start, 79));
    for (char& c : line) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    ++counted.Lines;
    for (int k = 1; k <= kKeywordCount; ++k) {
      if (line.find(kKeywordTable[static_cast<size_t>(k - 1)]) != std::string::npos) {
        ++counted.Counts[static_cast<size_t>(k)];
      }
    }
  }
  return counted;
}

void Add(Activity& sum, const Activity& more) {
  sum.Lines += more.Lines;
  for (size_t k = 0; k < sum.Counts.size(); ++k) sum.Counts[k] += more.Counts[k];
}

struct Year {
  KorvalFixture Run;
  CallersLogGenerator Generator = MakeCallersLogGenerator(1);
  std::string Pending;  // written to the current log since the last run that saw it
  Activity Expected;    // what the runs after the first can know
  Activity Lost;        // written to a log after its last run, before it was started anew
  int Runs = 0;

  Year() {
    // The local logons are counted, so every keyword's figure can be compared.
    Run.Files.Files["/bbs/KORVAL.CFG"] = "Y\r\nMODEM\r\nGENERAL\r\nMESSAGE\r\nDOORS\r\n";
    Run.Environment.Arguments = {"--web", "/www"};
  }

  void Write(int lines) {
    std::string more;
    for (int i = 0; i < lines; ++i) AppendCallersLogLine(Generator, more);
    Run.Files.Files["/logs/Callers.Log"] += more;
    Pending += more;
  }

  void StartNewLog(uint64_t seed) {
    Add(Lost, CountLines(Pending));
    Pending.clear();
    Generator = MakeCallersLogGenerator(seed);
    Run.Files.Files["/logs/Callers.Log"] = "";
  }

  void RunAt(const CalendarDate& date, int hour, int minute) {
    Run.Clock.Date = date;
    Run.Clock.Hour = hour;
    Run.Clock.Minute = minute;
    const size_t reports = Run.Console.Reports.size();
    ASSERT_EQ(Run.Run(), 0);
    ASSERT_EQ(Run.Console.Reports.size(), reports);
    if (Runs++ > 0) Add(Expected, CountLines(Pending));
    Pending.clear();
  }
};

TEST(RunKorvalProgram, AYearOfNightlyRunsAddsUpToWhatTheLogGained) {
  Year year;
  const int64_t first = DayNumber({2026, 1, 1});
  // Nights without a run (the last before a new log among them: its lines are lost), nights with
  // two runs, and the night the clock is three days behind.
  const std::set<int> without_run = {40, 41, 100, 180};
  const std::set<int> two_runs = {50, 200, 300, 301};
  const int clock_set_back = 250;
  const int log_replaced = 227;
  for (int night = 0; night < 365; ++night) {
    SCOPED_TRACE("night " + std::to_string(night));
    const CalendarDate date = DateOfDay(first + night);
    if (date.Day == 1) year.StartNewLog(static_cast<uint64_t>(1000 + date.Month));
    if (night == log_replaced) {
      // Another log put in its place, already longer than the old one: only its beginning tells.
      year.StartNewLog(99);
      year.Write(5000);
    }
    year.Write(150 + night * 37 % 100);
    if (without_run.count(night) != 0) continue;
    const CalendarDate shown = night == clock_set_back ? DateOfDay(first + night - 3) : date;
    year.RunAt(shown, 4, 15);
    if (two_runs.count(night) != 0) {
      year.Write(25);
      year.RunAt(shown, 9, 30);
    }
  }
  ASSERT_EQ(year.Runs, 365);

  const std::string& text = year.Run.Files.Files.at("/www/history.json");
  History history;
  HistoryProblem problem;
  ASSERT_TRUE(ReadHistoryJson(text, history, problem)) << HistoryProblemText(problem);
  Activity summed;
  int64_t runs = 0;
  int new_logs = 0;
  bool negative = false;
  auto take = [&](const Activity& activity) {
    Add(summed, activity);
    negative = negative || activity.Lines < 0;
    for (int64_t count : activity.Counts) negative = negative || count < 0;
  };
  for (const HistoryMonth& month : history.Months) {
    take(month.Sum);
    runs += month.Runs;
  }
  for (const HistoryNight& night : history.Nights) {
    take(night.Sum);
    runs += night.Runs;
  }
  for (const HistoryRun& run : history.Runs) {
    if (run.SinceLastRun) take(*run.SinceLastRun);
    new_logs += run.NewLog ? 1 : 0;
    ++runs;
  }
  EXPECT_EQ(runs, 365);
  EXPECT_FALSE(negative);
  EXPECT_EQ(summed.Lines, year.Expected.Lines);
  for (int k = 1; k <= kKeywordCount; ++k) {
    EXPECT_EQ(summed.Counts[static_cast<size_t>(k)], year.Expected.Counts[static_cast<size_t>(k)])
        << kKeywordTable[static_cast<size_t>(k - 1)];
  }
  EXPECT_GT(year.Lost.Lines, 0);  // the night before July without a run
  EXPECT_LT(text.size(), size_t{2} << 20);
  // The runs of the last two months stay whole; the months before are folded.
  EXPECT_EQ(history.Months.size(), 10u);
  EXPECT_LE(history.Runs.size(), kRunsKept);
  EXPECT_EQ(history.Runs.back().Time.Date.Month, 12);
  std::printf(
      "a year of runs: %lld runs, %lld lines and %lld calls summed from history.json (%lld lines written "
      "between runs, %lld lost at a new log), %d new logs among the runs kept, %zu bytes\n",
      static_cast<long long>(runs), static_cast<long long>(summed.Lines),
      static_cast<long long>(summed.Counts[kKeywordCaller]), static_cast<long long>(year.Expected.Lines),
      static_cast<long long>(year.Lost.Lines), new_logs, text.size());
}

}  // namespace
