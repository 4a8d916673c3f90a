#include "korval/scan/scan_callers_log.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "korval/node_info.h"
#include "korval/scan/log_blocks.h"
#include "korval/scan/log_reader.h"
#include "korval/scan/stat_table.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/pc_colours.h"
#include "platform/run_stop.h"

namespace {

constexpr int kProgressRow = 7;
constexpr int kSearchesRow = 8;
constexpr int kLineNumberColumn = 41;

// How long a line goes on between two turns of the mark, and before the first. The turns go by
// the clock and each is shown at once: turns counted in blocks, shown by the frames' pace, showed
// the same glyph in every frame where four turns (or eight) fell between two frames.
constexpr int64_t kTurnMilliseconds = 125;
constexpr std::string_view kTurningMark = "|/-\\";

// The line number on the progress row, and a turning mark after it while one line goes on for
// block after block (a log that never ends, such as a device that gives only zeros).
struct ProgressFigure {
  int64_t Shown = 0;
  int MarkColumn = 0;      // 0: no mark shown
  int64_t LastChange = 0;  // when the number was written or the mark turned (MonotonicMilliseconds)
  size_t Turns = 0;
};

void EraseMark(Console& console, ProgressFigure& figure) {
  if (figure.MarkColumn == 0) return;
  console.MoveTo(figure.MarkColumn, kProgressRow);
  console.Write(" ");
  figure.MarkColumn = 0;
}

// The figure only grows, so each write covers the one before; it is written once per block.
void ShowLineNumber(Console& console, int64_t lines, int64_t now, ProgressFigure& figure) {
  if (lines == figure.Shown) return;
  EraseMark(console, figure);
  const std::string digits = std::to_string(lines);
  console.MoveTo(kLineNumberColumn, kProgressRow);
  console.Write(digits);
  figure.Shown = lines;
  figure.LastChange = now;
}

void TurnMark(Console& console, int64_t now, ProgressFigure& figure) {
  if (now - figure.LastChange < kTurnMilliseconds) return;
  figure.MarkColumn = kLineNumberColumn + static_cast<int>(std::to_string(figure.Shown).size()) + 1;
  console.MoveTo(figure.MarkColumn, kProgressRow);
  console.Write(kTurningMark.substr(figure.Turns++ % kTurningMark.size(), 1));
  console.PresentBeforeWait();
  figure.LastChange = now;
}

// Once per block: the line number when it grew, else the mark while a line goes on.
void ShowProgress(Console& console, Clock& clock, const LogBlocks& blocks, ProgressFigure& figure) {
  const int64_t now = clock.MonotonicMilliseconds();
  if (blocks.Tally.Lines == figure.Shown && blocks.PassingOver) {
    TurnMark(console, now, figure);
  } else {
    ShowLineNumber(console, blocks.Tally.Lines, now, figure);
  }
}

}  // namespace

void ScanCallersLog(Console& console, FileSystem& files, Clock& clock, const RunConfig& config, const NodeInfo& node,
                    StatTable& table, int wait_seconds, MatchPath match_path, size_t lanes) {
  std::string path = node.LogDirectory + std::string(kCallersLogName);
  std::unique_ptr<InputFile> log;
  std::string remark;
  // The host may hand the log over a pipe or a device, so it may come slowly or never end.
  if (int error = files.OpenStreamForReading(path, wait_seconds, log, remark); error != kDosOk) {
    StopOnIoError(console, error, "opening", PathWithRemark(path, remark));
  }
  // What was read so far is on the screen while the log waits.
  auto present = [&console] { console.PresentBeforeWait(); };
  // A pipe or a device that waits for its bytes: how long it may stay silent, said once (on
  // standard error only: the screen's rows stay as they are).
  bool wait_said = false;
  auto present_stream = [&] {
    if (!wait_said && wait_seconds > 0) {
      console.Note("Waiting up to " + std::to_string(wait_seconds) + " seconds for " + path + ", which sends nothing");
      wait_said = true;
    }
    present();
  };

  console.SetColour(kLightCyan);
  console.MoveTo(2, kProgressRow);
  console.Write("\xfe Please Hold... Scanning Line Number: ");
  console.SetColour(kWhite);
  table.LineCount = 0;

  const bool plain = log->IsPlainFile();
  LogReader reader(std::move(log), match_path, plain ? std::function<void()>(present) : present_stream,
                   LaneChoice{lanes, LaneRun::kOnThread});
  ProgressFigure figure;
  figure.LastChange = clock.MonotonicMilliseconds();
  for (bool more = true; more;) {
    if (int error = reader.TakeNext(more); error != kDosOk) {
      const std::string silent =
          ": it sent nothing for " + std::to_string(wait_seconds) + " seconds (KORVAL_LOCK_WAIT)";
      StopOnIoError(console, error, "reading", error == kDosDeviceReadFault ? path + silent : path);
    }
    ShowProgress(console, clock, reader.Blocks(), figure);
    // As every console call, this acts first on a signal that waits (Ctrl-Break, a request to end
    // the run), so the run ends here, before another block is asked and read; the colour stays.
    if (more) console.SetColour(kWhite);
  }
  EraseMark(console, figure);
  const KeywordTally& tally = reader.Blocks().Tally;
  ShowLineNumber(console, tally.Lines, 0, figure);
  if (int error = reader.Close(); error != kDosOk) StopOnIoError(console, error, "closing", path);

  table.LineCount = tally.Lines;
  table.Log = reader.Extent();
  for (int k = 1; k <= kKeywordCount; ++k) table.Counts[static_cast<size_t>(k)] += tally.Counts[static_cast<size_t>(k)];
  FinishStatTable(config, table);

  console.MoveTo(2, kSearchesRow);
  console.SetColour(kLightMagenta);
  console.Write("\xfe There Were " + std::to_string(table.LineCount * kKeywordCount) + " Calculations Made!");
  console.LineBreak();
}
