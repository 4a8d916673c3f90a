#include "korval/scan_callers_log.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "korval/keyword_table.h"
#include "korval/node_info.h"
#include "korval/run_config.h"
#include "korval/stat_table.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/file_system.h"
#include "platform/run_stop.h"

namespace {

constexpr size_t kBlockSize = 256 * 1024;
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kCtrlZ = 26;

// Counts the keywords of one line's searched part (already upper-cased), each once.
void CountLine(std::string_view window, StatTable& table) {
  for (size_t k = 0; k < kKeywordTable.size(); ++k) {
    if (window.find(kKeywordTable[k]) != std::string_view::npos) ++table.Counts[k + 1];
  }
}

void ShowLineNumber(Console& console, int64_t line_count) {
  console.MoveTo(41, 7);
  console.Write(std::to_string(line_count));
}

}  // namespace

void ScanCallersLog(Console& console, FileSystem& files, const RunConfig& config, const NodeInfo& node,
                    StatTable& table) {
  const std::string path = node.LogDirectory + std::string(kCallersLogName);
  std::unique_ptr<InputFile> log;
  if (int error = files.OpenForReading(path, log); error != kDosOk) StopOnIoError(console, error, "opening", path);

  console.SetColour(11);
  console.MoveTo(2, 7);
  console.Write("\xfe Please Hold... Scanning Line Number: ");
  console.SetColour(15);
  table.LineCount = 0;

  std::vector<char> block(kBlockSize);
  std::string window;            // the searched part of the current line
  bool in_line = false;          // a line has begun and its CR has not been read
  bool skip_lf = false;          // the previous byte was a CR: an LF now belongs to the line end
  bool ended = false;            // a Ctrl-Z was read
  int64_t shown = 0;
  while (!ended) {
    size_t got = 0;
    if (int error = log->Read(block.data(), block.size(), got); error != kDosOk) {
      StopOnIoError(console, error, "reading", path);
    }
    if (got == 0) break;
    for (size_t i = 0; i < got; ++i) {
      char c = block[i];
      if (c == kCtrlZ) {
        ended = true;
        break;
      }
      if (skip_lf) {
        skip_lf = false;
        if (c == kLf) continue;
      }
      if (!in_line) {
        in_line = true;
        window.clear();
        ++table.LineCount;
      }
      if (c == kCr) {
        CountLine(window, table);
        in_line = false;
        skip_lf = true;
      } else if (window.size() < static_cast<size_t>(kSearchedColumns)) {
        window.push_back(AsciiUpper(c));
      }
    }
    // The terminal is shown the line count once per block; it only grows and ends exact.
    if (table.LineCount != shown) {
      ShowLineNumber(console, table.LineCount);
      shown = table.LineCount;
    }
  }
  if (in_line) CountLine(window, table);
  if (table.LineCount != shown) ShowLineNumber(console, table.LineCount);
  if (int error = log->Close(); error != kDosOk) StopOnIoError(console, error, "closing", path);

  FinishStatTable(config, table);
  console.MoveTo(2, 8);
  console.SetColour(13);
  console.Write("\xfe There Were " + std::to_string(table.LineCount * kKeywordCount) + " Calculations Made!");
  console.LineBreak();
}
