#pragma once

#include <cstdint>
#include <string>

// Makes callers logs that look like a busy multi-node board's: date, time, node and one event per
// line, in the host's mixed case, with every keyword turning up at the rate a board sees it and
// some lines longer than the 79 characters the scan reads. The same seed gives the same log.
// The lines a generator makes.
enum class LogShape {
  kBoard,  // a board's events, as above
  kShort,  // 0 to 13 characters, a third of them blank, the others a word or two, some keywords
  kBlank,  // empty lines alone
};

struct CallersLogGenerator {
  uint64_t State = 0;
  bool CrLf = true;  // false: lines end in LF alone, so the whole log is one DOS line
  LogShape Shape = LogShape::kBoard;
  int Day = 1;
  int Minute = 0;
};

CallersLogGenerator MakeCallersLogGenerator(uint64_t seed, bool cr_lf = true, LogShape shape = LogShape::kBoard);

// Appends one line with its line end.
void AppendCallersLogLine(CallersLogGenerator& generator, std::string& out);
