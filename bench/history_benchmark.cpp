// The history's size and the time it adds to a run, after years of nightly runs (one run a night,
// 500 to 1,000 new log lines each, a new log every month), and after a year of a run every ten
// minutes: prints the size of history.json and of history.csv, and the median and fastest of
// repeated reads (ReadHistoryJson), and of the whole history step of a run (read, add the run,
// write history.json, history.csv and the page's section). Prints figures; asserts nothing.
//   history_benchmark [--smoke] [--repeats N]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "korval/web/calendar_days.h"
#include "korval/web/history.h"
#include "korval/web/history_csv.h"
#include "korval/web/history_json.h"
#include "korval/web/history_section.h"

namespace {

// `nights` nights of `runs_a_night` runs, each on a log that grew since the run before.
History MadeHistory(int nights, int runs_a_night) {
  History history;
  StatTable table;
  std::string start(kLogStartBytes, 'a');
  const int64_t first = DayNumber({2017, 1, 1});
  for (int night = 0; night < nights; ++night) {
    const CalendarDate date = DateOfDay(first + night);
    for (int run = 0; run < runs_a_night; ++run) {
      if (date.Day == 1 && run == 0) {
        table = StatTable{};
        start[0] = static_cast<char>('a' + date.Month);
      }
      const int64_t lines = (500 + night * 37 % 500) / runs_a_night;
      table.LineCount += lines;
      table.Log.Bytes += lines * 60;
      table.Log.Start = start;
      for (int k = 1; k <= kKeywordCount; ++k) table.Counts[static_cast<size_t>(k)] += lines * (k % 7) / 20;
      AddRun(history, RunOfLog(table, LocalTime{date, run / 6, run % 6 * 10, 0, 60}, false), start);
    }
  }
  return history;
}

struct Timing {
  double Median = 0;
  double Fastest = 0;
};

template <typename Step>
Timing Time(int repeats, Step step) {
  std::vector<double> milliseconds;
  for (int i = 0; i < repeats; ++i) {
    const auto begin = std::chrono::steady_clock::now();
    step();
    const auto end = std::chrono::steady_clock::now();
    milliseconds.push_back(std::chrono::duration<double, std::milli>(end - begin).count());
  }
  std::sort(milliseconds.begin(), milliseconds.end());
  return Timing{milliseconds[milliseconds.size() / 2], milliseconds.front()};
}

void Measure(const char* name, int nights, int runs_a_night, int repeats) {
  const History history = MadeHistory(nights, runs_a_night);
  const std::string json = HistoryJson(history);
  const std::string csv = HistoryCsv(history);
  const ColourScheme colours{{1, 14, 9, 15, 11, 13, 7, 12}, {}};
  const Timing read = Time(repeats, [&] {
    History read_back;
    HistoryProblem problem;
    if (!ReadHistoryJson(json, read_back, problem)) std::fprintf(stderr, "%s\n", HistoryProblemText(problem).c_str());
  });
  size_t written = 0;
  const Timing step = Time(repeats, [&] {
    History next;
    HistoryProblem problem;
    if (!ReadHistoryJson(json, next, problem)) return;
    HistoryRun run = next.Runs.back();
    run.Time.Date = DateOfDay(DayNumber(run.Time.Date) + 1);
    AddRun(next, run, std::string(kLogStartBytes, 'a'));
    written = HistoryJson(next).size() + HistoryCsv(next).size() + HistorySection(next, colours).size();
  });
  std::printf(
      "%-36s history.json %7.1f KiB (%zu runs, %zu nights, %zu months), history.csv %7.1f KiB; "
      "read %6.2f ms (fastest %6.2f), the run's whole history step %6.2f ms (fastest %6.2f, %zu bytes "
      "written)\n",
      name, static_cast<double>(json.size()) / 1024, history.Runs.size(), history.Nights.size(), history.Months.size(),
      static_cast<double>(csv.size()) / 1024, read.Median, read.Fastest, step.Median, step.Fastest, written);
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  int repeats = 31;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--smoke") == 0) {
      smoke = true;
    } else if (std::strcmp(argv[i], "--repeats") == 0 && i + 1 < argc) {
      repeats = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--smoke] [--repeats N]\n", argv[0]);
      return 2;
    }
  }
  std::printf("targets: history.json under 2 MiB after ten years of nightly runs; reading it under 20 ms\n");
  if (smoke) {
    Measure("a month of nightly runs", 31, 1, 3);
    return 0;
  }
  Measure("a year of nightly runs", 365, 1, repeats);
  Measure("ten years of nightly runs", 3650, 1, repeats);
  Measure("a year of runs every ten minutes", 365, 144, repeats);
  return 0;
}
