/*
 * Measures the log while it is read, then derives totals and a door letter from the finished
 * keyword counts. FinishStatTable and PickBusiestDoor work on the same Counts array, so both need
 * the whole log counted first.
 */
#include "korval/scan/stat_table.h"

#include <algorithm>
#include <cstring>

#include "korval/run_config.h"
#include "korval/scan/keyword_table.h"

void NoteLogBytes(LogExtent& log, const char* bytes, size_t got, bool may_hold_ctrl_z) {
  if (log.Ended) return;
  if (const void* ctrl_z = may_hold_ctrl_z ? std::memchr(bytes, '\x1a', got) : nullptr; ctrl_z != nullptr) {
    // The Ctrl-Z itself is not counted: found at offset 5, it leaves got at 5.
    got = static_cast<size_t>(static_cast<const char*>(ctrl_z) - bytes);
    log.Ended = true;
  }
  log.Bytes += static_cast<int64_t>(got);
  // With 500 bytes kept and 100 arriving, only 12 are appended.
  if (log.Start.size() < kLogStartBytes) log.Start.append(bytes, std::min(got, kLogStartBytes - log.Start.size()));
}

void FinishStatTable(const RunConfig& config, StatTable& table) {
  if (config.LocalLogons == "N") table.Counts[kKeywordLocalLogOn] = 0;
  table.CdRomRequests = 0;
  for (int k = kKeywordFirstCdRom; k <= kKeywordLastCdRom; ++k) table.CdRomRequests += table.Counts[k];
  table.DoorTotal = 0;
  for (int k = kKeywordFirstDoor; k <= kKeywordLastDoor; ++k) table.DoorTotal += table.Counts[k];
}

void PickBusiestDoor(StatTable& table) {
  // A door wins only against a neighbour with a lower count, and replaces an earlier pick only
  // with a strictly higher count; neighbours with equal counts tell nothing.
  int64_t best = 0;
  int chosen = 0;
  for (int left = kKeywordFirstDoor; left < kKeywordLastDoor; ++left) {
    int64_t l = table.Counts[left];
    int64_t r = table.Counts[left + 1];
    // Counts 5, 5, 3 pass the tie, then choose the middle door from the pair 5, 3.
    if (l < r && r > best) {
      best = r;
      chosen = left + 1;
    } else if (l > r && l > best) {
      best = l;
      chosen = left;
    }
  }
  if (chosen != 0) table.BusiestDoor = kDoorLetters[static_cast<size_t>(chosen - kKeywordFirstDoor)];
}
