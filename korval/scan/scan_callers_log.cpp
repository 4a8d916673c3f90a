#include "korval/scan/scan_callers_log.h"

#include <memory>
#include <string>

#include "korval/scan/log_blocks.h"
#include "korval/node_info.h"
#include "korval/run_control.h"
#include "korval/scan/stat_table.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

namespace {

constexpr int kProgressRow = 7;
constexpr int kSearchesRow = 8;
constexpr int kLineNumberColumn = 41;

// The figure only grows, so each write covers the one before; it is written once per block.
void ShowLineNumber(Console& console, int64_t lines, int64_t& shown) {
  if (lines == shown) return;
  console.MoveTo(kLineNumberColumn, kProgressRow);
  console.Write(std::to_string(lines));
  shown = lines;
}

}  // namespace

void ScanCallersLog(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                    StatTable& table, MatchPath match_path) {
  std::string path = node.LogDirectory + std::string(kCallersLogName);
  std::unique_ptr<InputFile> log;
  if (int error = files.OpenForReading(path, log); error != kDosOk) StopOnIoError(console, error, "opening", path);

  console.SetColour(kLightCyan);
  console.MoveTo(2, kProgressRow);
  console.Write("\xfe Please Hold... Scanning Line Number: ");
  console.SetColour(kWhite);
  table.LineCount = 0;

  CallersLogScan scan = StartCallersLogScan(match_path);
  int64_t shown = 0;
  while (!scan.Ended) {
    size_t got = 0;
    if (int error = log->Read(BlockSpace(scan), BlockCapacity(scan), got); error != kDosOk) {
      StopOnIoError(console, error, "reading", path);
    }
    if (got == 0) break;
    TakeBlock(scan, got);
    ShowLineNumber(console, scan.Tally.Lines, shown);
  }
  EndCallersLogScan(scan);
  ShowLineNumber(console, scan.Tally.Lines, shown);
  if (int error = log->Close(); error != kDosOk) StopOnIoError(console, error, "closing", path);

  table.LineCount = scan.Tally.Lines;
  for (int k = 1; k <= kKeywordCount; ++k) table.Counts[static_cast<size_t>(k)] += scan.Tally.Counts[static_cast<size_t>(k)];
  FinishStatTable(config, table);

  console.MoveTo(2, kSearchesRow);
  console.SetColour(kLightMagenta);
  console.Write("\xfe There Were " + std::to_string(table.LineCount * kKeywordCount) + " Calculations Made!");
  console.LineBreak();
}
