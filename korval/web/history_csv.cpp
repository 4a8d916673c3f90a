/*
 * Writes the history as one CSV table, oldest first: months, nights, then single runs. Each row
 * has seven leading fields, a count per keyword, four fields about the log and a second count per
 * keyword. The header, AppendFolded and the loop over the runs each spell out this layout, so a
 * new column has to go into all three.
 */
#include "korval/web/history_csv.h"

#include <cstdio>

#include "platform/cp437.h"

namespace {

// A text field: quoted, a quote inside doubled.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

void AppendCounts(std::string& out, const KeywordCounts& counts) {
  // Each count brings its own comma in front, so a field must already stand before the first.
  for (int k = 1; k <= kKeywordCount; ++k) out += "," + std::to_string(counts[static_cast<size_t>(k)]);
}

// The row of a folded night or month: no run of its own, so no log.
void AppendFolded(std::string& out, std::string_view record, const std::string& when, int64_t runs,
                  const Activity& sum) {
  // The three commas leave "kind" and "new_log" empty.
  out += Quoted(record) + "," + Quoted(when) + "," + std::to_string(runs) + ",,,\"yes\"," + std::to_string(sum.Lines);
  AppendCounts(out, sum.Counts);
  // Five commas open the four log fields and the first log count, the rest the remaining counts,
  // all empty.
  out += ",,,,," + std::string(static_cast<size_t>(kKeywordCount - 1), ',') + "\r\n";
}

}  // namespace

std::string HistoryCsv(const History& history) {
  std::string out = "\"record\",\"when\",\"runs\",\"kind\",\"new_log\",\"activity known\",\"lines\"";
  // Keywords are numbered from 1 but the table is indexed from 0.
  for (int k = 1; k <= kKeywordCount; ++k) out += "," + Quoted(Cp437ToUtf8(kKeywordTable[static_cast<size_t>(k - 1)]));
  out += ",\"log lines\",\"log bytes\",\"log fingerprint\",\"log fingerprint bytes\"";
  for (int k = 1; k <= kKeywordCount; ++k) {
    out += "," + Quoted("log " + Cp437ToUtf8(kKeywordTable[static_cast<size_t>(k - 1)]));
  }
  out += "\r\n";
  char text[32];
  for (const HistoryMonth& month : history.Months) {
    std::snprintf(text, sizeof text, "%04d-%02d", month.Year, month.Month);
    AppendFolded(out, "month", text, month.Runs, month.Sum);
  }
  for (const HistoryNight& night : history.Nights) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", night.Night.Year, night.Night.Month, night.Night.Day);
    AppendFolded(out, "night", text, night.Runs, night.Sum);
  }
  for (const HistoryRun& run : history.Runs) {
    out += "\"run\"," + Quoted(IsoTime(run.Time)) + ",1," + Quoted(run.AppendRun ? "append" : "normal") + ",";
    out += run.NewLog ? "\"yes\"" : "\"no\"";
    out += run.SinceLastRun ? ",\"yes\"," : ",\"no\",";
    // Stands in for an unknown activity, so the row shows zeros; only the "activity known" field
    // tells them from a real gain of nothing.
    const Activity none;
    const Activity& activity = run.SinceLastRun ? *run.SinceLastRun : none;
    out += std::to_string(activity.Lines);
    AppendCounts(out, activity.Counts);
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(run.Fingerprint));
    out += "," + std::to_string(run.LogLines) + "," + std::to_string(run.LogBytes) + "," + Quoted(text) + "," +
           std::to_string(run.FingerprintBytes);
    AppendCounts(out, run.LogCounts);
    out += "\r\n";
  }
  return out;
}
