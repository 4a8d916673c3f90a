#pragma once

#include <array>
#include <cstdint>

#include "korval/scan/keyword_table.h"

struct RunConfig;

// Everything the scan of the callers log yields. Counters are 64-bit so that no figure wraps.
struct StatTable {
  int64_t LineCount = 0;
  // Counts[k] counts the lines holding keyword number k (1 to 84); Counts[0] is unused.
  std::array<int64_t, kKeywordCount + 1> Counts{};
  int64_t CdRomRequests = 0;  // keywords 30 to 37
  int64_t DoorTotal = 0;      // keywords 60 to 83
  char BusiestDoor = '\0';    // a door letter, or NUL when no door was chosen
};

// Applies the local-logon switch and forms the two sums; called once the log is closed.
void FinishStatTable(const RunConfig& config, StatTable& table);

// Chooses the busiest door by comparing neighbouring door counters, A-B to Y-Z.
void PickBusiestDoor(StatTable& table);
