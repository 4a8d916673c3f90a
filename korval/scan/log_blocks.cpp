#include "korval/scan/log_blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace {

constexpr size_t kMostKept = kSearchedColumns - 1;

}  // namespace

CallersLogScan StartCallersLogScan(MatchPath path, size_t block_size) {
  CallersLogScan scan;
  scan.Path = path;
  scan.BlockSize = std::max<size_t>(block_size, 1);
  scan.Buffer.resize(kMostKept + scan.BlockSize + kTextPadding);
  return scan;
}

char* BlockSpace(CallersLogScan& scan) { return scan.Buffer.data() + scan.Kept; }

size_t BlockCapacity(const CallersLogScan& scan) { return scan.BlockSize; }

void TakeBlock(CallersLogScan& scan, size_t got) {
  if (scan.Ended || got == 0) return;
  char* text = scan.Buffer.data();
  const void* ctrl_z = std::memchr(text + scan.Kept, kCtrlZ, got);
  size_t taken = ctrl_z == nullptr ? got : static_cast<size_t>(static_cast<const char*>(ctrl_z) - (text + scan.Kept));
  scan.Ended = taken < got;
  size_t length = scan.Kept + taken;
  scan.Kept = 0;
  size_t start = 0;
  if (scan.AfterCr && length > 0) {
    scan.AfterCr = false;
    if (text[0] == kLf) start = 1;
  }
  if (scan.PassingOver) {
    const void* cr = std::memchr(text + start, kCr, length - start);
    if (cr == nullptr) return;
    scan.PassingOver = false;
    start = static_cast<size_t>(static_cast<const char*>(cr) - text) + 1;
    if (start == length) {
      scan.AfterCr = true;
      return;
    }
    if (text[start] == kLf) ++start;
  }
  start += TallyCompleteLines(scan.Path, text + start, length - start, scan.Tally);

  // What is left is one line: ended by a CR as the last byte, or not ended yet.
  std::string_view rest(text + start, length - start);
  if (rest.empty()) return;
  if (size_t cr = rest.find(kCr); cr != std::string_view::npos) {
    TallyLine(scan.Path, rest.substr(0, cr), scan.Tally);
    scan.AfterCr = true;
  } else if (rest.size() > kMostKept) {
    TallyLine(scan.Path, rest, scan.Tally);
    scan.PassingOver = true;
  } else {
    std::memmove(text, rest.data(), rest.size());
    scan.Kept = rest.size();
  }
}

void EndCallersLogScan(CallersLogScan& scan) {
  if (scan.Kept > 0) TallyLine(scan.Path, std::string_view(scan.Buffer.data(), scan.Kept), scan.Tally);
  scan.Kept = 0;
  scan.Ended = true;
}

KeywordTally ScanCallersLogText(std::string_view log, MatchPath path, size_t block_size) {
  CallersLogScan scan = StartCallersLogScan(path, block_size);
  for (size_t at = 0; at < log.size() && !scan.Ended; at += block_size) {
    size_t got = std::min(block_size, log.size() - at);
    std::memcpy(BlockSpace(scan), log.data() + at, got);
    TakeBlock(scan, got);
  }
  EndCallersLogScan(scan);
  return scan.Tally;
}
