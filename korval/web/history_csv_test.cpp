/*
 * Checks the text of HistoryCsv by reading it back: Rows splits it into fields again, and the test
 * looks figures up in them by position or by column name. The one history it builds has a month, a
 * night and two runs, the first run without known activity and the second with it, so both ways of
 * filling a run's row are covered.
 */
#include "korval/web/history_csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "korval/web/calendar_days.h"

namespace {

// The rows of a CSV text, each its fields with the quotes taken off.
std::vector<std::vector<std::string>> Rows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  // A row starts with one empty field, so row.back() can be written to before any comma is seen.
  std::vector<std::string> row(1);
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one quote character; a single one ends the quoted
      // part. This test comes first, or the pair would close the field.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        row.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        row.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      row.emplace_back();
    } else if (c == '\r') {
      EXPECT_EQ(text[i + 1], '\n');
      ++i;
      rows.push_back(row);
      row.assign(1, "");
    } else {
      row.back() += c;
    }
  }
  // Each CR LF resets the row to one empty field, so anything else left here is a row without its
  // line end.
  EXPECT_EQ(row, std::vector<std::string>(1)) << "the last row ends in CR LF";
  return rows;
}

TEST(HistoryCsv, OneRowForEachMonthNightAndRunWithTheSameFigures) {
  History history;
  history.Months.push_back(HistoryMonth{2026, 11, 30, {}});
  history.Months.back().Sum.Lines = 3000;
  history.Months.back().Sum.Counts[kKeywordCaller] = 300;
  history.Nights.push_back(HistoryNight{CalendarDate{2026, 12, 31}, 2, {}});
  history.Nights.back().Sum.Lines = 101;
  HistoryRun first;
  first.Time = LocalTime{{2027, 1, 2}, 4, 15, 0, 60};
  first.LogLines = 50;
  first.LogBytes = 2500;
  first.FingerprintBytes = 512;
  first.Fingerprint = 0xabc;
  first.LogCounts[kKeywordCaller] = 5;
  // The copy is taken before SinceLastRun is set, so only the second run has known activity.
  HistoryRun second = first;
  second.Time.Date.Day = 3;
  second.AppendRun = true;
  second.NewLog = true;
  second.SinceLastRun = Activity{};
  second.SinceLastRun->Lines = 50;
  second.SinceLastRun->Counts[kKeywordCaller] = 5;
  second.SinceLastRun->Counts[kKeywordCount] = 9;
  history.Runs = {first, second};

  const std::vector<std::vector<std::string>> rows = Rows(HistoryCsv(history));
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::string>& header = rows[0];
  // Seven leading columns, the 84 keywords, four log columns and the 84 keywords of the log make
  // 179.
  ASSERT_EQ(header.size(), 7u + kKeywordCount + 4 + kKeywordCount);
  for (const std::vector<std::string>& row : rows) EXPECT_EQ(row.size(), header.size());
  EXPECT_EQ(header[0], "record");
  EXPECT_EQ(header[6], "lines");
  EXPECT_EQ(header[7], "LOCAL LOG ON");
  // Keyword number k stands in column 7 + k - 1, so offset 29 is keyword 30.
  EXPECT_EQ(header[7 + 29], "REQUESTED D:\\");
  EXPECT_EQ(header[7 + 52], " PUBLIC");
  EXPECT_EQ(header[7 + kKeywordCount], "log lines");
  EXPECT_EQ(header.back(), "log IMPROPER");
  auto column = [&](const std::string& name) {
    for (size_t i = 0; i < header.size(); ++i) {
      if (header[i] == name) return i;
    }
    // Column 0 is returned after the failure so that the caller still has a valid index.
    ADD_FAILURE() << name;
    return size_t{0};
  };
  EXPECT_EQ(rows[1][0], "month");
  EXPECT_EQ(rows[1][1], "2026-11");
  EXPECT_EQ(rows[1][column("runs")], "30");
  EXPECT_EQ(rows[1][column("lines")], "3000");
  EXPECT_EQ(rows[1][column("CALLER")], "300");
  EXPECT_EQ(rows[1][column("log lines")], "");
  EXPECT_EQ(rows[2][1], "2026-12-31");
  EXPECT_EQ(rows[2][column("lines")], "101");
  EXPECT_EQ(rows[3][0], "run");
  EXPECT_EQ(rows[3][1], "2027-01-02T04:15:00+01:00");
  EXPECT_EQ(rows[3][column("activity known")], "no");
  EXPECT_EQ(rows[3][column("log CALLER")], "5");
  EXPECT_EQ(rows[3][column("log fingerprint")], "0000000000000abc");
  EXPECT_EQ(rows[4][column("kind")], "append");
  EXPECT_EQ(rows[4][column("new_log")], "yes");
  EXPECT_EQ(rows[4][column("activity known")], "yes");
  EXPECT_EQ(rows[4][column("lines")], "50");
  EXPECT_EQ(rows[4][column("IMPROPER")], "9");
  EXPECT_EQ(rows[4][column("log bytes")], "2500");
}

}  // namespace
