#pragma once

// The board's history, kept across runs in the web directory (history.json): each run's figures
// of its log, what the log gained since the run before, and older runs folded into nights and
// months so that the file stays small.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korval/scan/keyword_table.h"
#include "korval/scan/stat_table.h"
#include "platform/clock.h"

constexpr std::string_view kHistoryFileName = "history.json";
constexpr std::string_view kHistoryCsvName = "history.csv";

// The version of history.json's layout; docs/history.schema.json describes it. A file of another
// version is not read (and not replaced).
constexpr int kHistorySchemaVersion = 1;

// Keyword numbers the history's charts show.
constexpr int kKeywordFirstSpeed = 2;  // "2400 BPS" to "28800 BPS"
constexpr int kKeywordLastSpeed = 11;
constexpr int kKeywordCaller = 12;
constexpr int kKeywordFirstNode = 17;  // "NODE 1" to "NODE 8"
constexpr int kKeywordLastNode = 24;

// Counts by keyword number, as StatTable::Counts (entry 0 unused).
using KeywordCounts = std::array<int64_t, kKeywordCount + 1>;

// What the log gained between two runs: lines and the lines holding each keyword, never negative.
struct Activity {
  int64_t Lines = 0;
  KeywordCounts Counts{};
};

// One run as history.json keeps it.
struct HistoryRun {
  LocalTime Time;  // as the clock said; the order of the runs is their order in the file
  bool AppendRun = false;
  // The log as this run read it: its figures after the local-logon rule, its size and a
  // fingerprint (FNV-1a, 64 bits) of its first FingerprintBytes bytes.
  int64_t LogLines = 0;
  int64_t LogBytes = 0;
  uint64_t Fingerprint = 0;
  int FingerprintBytes = 0;
  KeywordCounts LogCounts{};
  // The log was not the previous run's log grown: the activity is the new log's figures.
  bool NewLog = false;
  std::optional<Activity> SinceLastRun;  // none for the first run of a history
};

// Runs folded into the night they belong to (see RunNights), and nights into their month.
struct HistoryNight {
  CalendarDate Night;
  int64_t Runs = 0;
  Activity Sum;
};
struct HistoryMonth {
  int Year = 0;
  int Month = 0;
  int64_t Runs = 0;
  Activity Sum;
};

// Oldest first in each list; the months come before the nights, the nights before the runs.
struct History {
  std::vector<HistoryMonth> Months;
  std::vector<HistoryNight> Nights;
  std::vector<HistoryRun> Runs;
};

// FNV-1a, 64 bits, of the bytes.
uint64_t Fingerprint(std::string_view bytes);

// This run's record of its log, before the activity is known.
HistoryRun RunOfLog(const StatTable& table, const LocalTime& time, bool append_run);

// Whether `now` is the log of `before` grown: the same first bytes as far as `before` had them, no
// fewer lines and no fewer bytes. `log_start` is the beginning of the log `now` read.
bool SameLogGrown(const HistoryRun& before, const HistoryRun& now, std::string_view log_start);

// What the log gained from `before` to `now`: the difference of the figures while it is the same
// log grown, otherwise the new log's figures; each figure at least 0.
Activity ActivityBetween(const HistoryRun& before, const HistoryRun& now, bool same_log);

// Adds this run to the history: its activity since the history's last run (none when it has no
// run), then folds what has grown old (FoldHistory).
void AddRun(History& history, HistoryRun run, std::string_view log_start);

// The night each run belongs to: its date, but never before the night of the run or the folded
// night or month before it, so that a clock set back keeps the order of the runs.
std::vector<CalendarDate> RunNights(const History& history);

// The runs kept whole: the newest kRunsKept whose nights lie within kNightsKept nights of the
// newest run's. Older runs are folded into their nights, nights older than kNightsKept nights into
// their months; the newest run always stays.
constexpr size_t kRunsKept = 100;
constexpr int kNightsKept = 62;
void FoldHistory(History& history);

// The time as history.json writes it, "2027-01-03T04:15:00+01:00", and as the page shows it,
// "2027-01-03 04:15 +0100".
std::string IsoTime(const LocalTime& time);
std::string ShownTime(const LocalTime& time);
