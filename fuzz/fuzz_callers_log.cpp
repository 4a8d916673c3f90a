// The callers-log scan on any bytes, every matcher path and block sizes taken from the input (one
// of them about the matcher's stride of 64 bytes), read by the scan's LogReader in every number of
// lanes, inline and on threads, against a plain rule: split the log the DOS way, upper-case each
// line's first 79 characters and look for each keyword with a plain search. Line and keyword
// counts must be equal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "korval/scan/keyword_matcher.h"
#include "korval/scan/keyword_table.h"
#include "korval/scan/log_blocks.h"
#include "korval/scan/log_reader.h"
#include "platform/ascii.h"

namespace {

KeywordTally PlainTally(std::string_view log) {
  KeywordTally tally;
  size_t i = 0;
  auto take_line = [&tally](std::string window) {
    ++tally.Lines;
    for (size_t k = 0; k < kKeywordTable.size(); ++k) {
      if (window.find(kKeywordTable[k]) != std::string::npos) ++tally.Counts[k + 1];
    }
  };
  while (i < log.size() && log[i] != '\x1a') {
    std::string window;
    while (i < log.size() && log[i] != '\r' && log[i] != '\x1a') {
      if (window.size() < 79) window.push_back(AsciiUpper(log[i]));
      ++i;
    }
    take_line(window);
    if (i < log.size() && log[i] == '\r') {
      ++i;
      if (i < log.size() && log[i] == '\n') ++i;
    }
  }
  return tally;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t block_size = 1 + data[0] % 97;
  // The rest taken up to eight times over, so that one block holds more found keywords than the
  // matcher notes at a time, and lines run across many strides of 64 bytes.
  std::string log;
  for (int copies = 1 + data[1] % 8; copies > 0; --copies)
    log.append(reinterpret_cast<const char*>(data) + 2, size - 2);
  const KeywordTally expected = PlainTally(log);
  for (MatchPath path : kMatchPaths) {
    if (!MatchPathSupported(path)) continue;
    for (size_t block : {block_size, size_t{63} + data[0] % 3, kCallersLogBlockSize}) {
      // A log this short fits in one such block, which the caller reads alone whatever the lanes.
      const size_t most_lanes = block == kCallersLogBlockSize ? 1 : kMostLanes;
      for (size_t lanes = 1; lanes <= most_lanes; ++lanes) {
        KeywordTally tally = TallyLogText(log, path, block, {lanes, LaneRun::kInline});
        if (tally.Lines != expected.Lines || tally.Counts != expected.Counts) __builtin_trap();
      }
    }
  }
  // The lanes' hand-offs as the scan of a file makes them, on threads beside this one: two to four
  // of them, by the input.
  const size_t lanes = 2 + data[1] / 8 % (kMostLanes - 1);
  KeywordTally tally = TallyLogText(log, FastestMatchPath(), size_t{63} + data[0] % 3, {lanes, LaneRun::kOnThread});
  if (tally.Lines != expected.Lines || tally.Counts != expected.Counts) __builtin_trap();
  return 0;
}
