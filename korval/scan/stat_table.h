#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "korval/scan/keyword_table.h"

struct RunConfig;

// The most bytes of the log's beginning the scan keeps, for a later run to tell the same log grown
// from a log started anew.
constexpr size_t kLogStartBytes = 512;

// What the scan read as the log: its bytes up to its end or the Ctrl-Z that ends it, and the first
// kLogStartBytes of them.
struct LogExtent {
  int64_t Bytes = 0;
  std::string Start;
  bool Ended = false;  // a Ctrl-Z was met: no byte after it belongs to the log
};

// Everything the scan of the callers log yields. Counters are 64-bit so that no figure wraps.
struct StatTable {
  int64_t LineCount = 0;
  // Counts[k] counts the lines holding keyword number k (1 to 84); Counts[0] is unused.
  std::array<int64_t, kKeywordCount + 1> Counts{};
  int64_t CdRomRequests = 0;  // keywords 30 to 37
  int64_t DoorTotal = 0;      // keywords 60 to 83
  char BusiestDoor = '\0';    // a door letter, or NUL when no door was chosen
  LogExtent Log;
};

// Adds `got` bytes just read from the log, in the order of the log, to its extent. Without
// `may_hold_ctrl_z` (their read looked for one and found none) they are not looked through.
void NoteLogBytes(LogExtent& log, const char* bytes, size_t got, bool may_hold_ctrl_z = true);

// Applies the local-logon switch and forms the two sums; called once the log is closed.
void FinishStatTable(const RunConfig& config, StatTable& table);

// Chooses the busiest door by comparing neighbouring door counters, A-B to Y-Z.
void PickBusiestDoor(StatTable& table);
