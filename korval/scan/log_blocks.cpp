#include "korval/scan/log_blocks.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"

namespace {

constexpr size_t kMostKept = kSearchedColumns - 1;

}  // namespace

LogBlocks StartLogBlocks(MatchPath path, size_t block_size) {
  LogBlocks blocks;
  blocks.Path = path;
  blocks.BlockSize = std::max<size_t>(block_size, 1);
  blocks.Buffer.resize(kMostKept + blocks.BlockSize + kTextPadding);
  return blocks;
}

char* BlockSpace(LogBlocks& blocks) { return blocks.Buffer.data() + blocks.Kept; }

size_t BlockCapacity(const LogBlocks& blocks) { return blocks.BlockSize; }

void TakeBlock(LogBlocks& blocks, size_t got) {
  if (blocks.Ended || got == 0) return;
  char* text = blocks.Buffer.data();
  const void* ctrl_z = std::memchr(text + blocks.Kept, kCtrlZ, got);
  size_t taken = ctrl_z == nullptr ? got : static_cast<size_t>(static_cast<const char*>(ctrl_z) - (text + blocks.Kept));
  blocks.Ended = taken < got;
  size_t length = blocks.Kept + taken;
  blocks.Kept = 0;
  size_t start = 0;
  if (blocks.AfterCr && length > 0) {
    blocks.AfterCr = false;
    if (text[0] == kLf) start = 1;
  }
  if (blocks.PassingOver) {
    const void* cr = std::memchr(text + start, kCr, length - start);
    if (cr == nullptr) return;
    blocks.PassingOver = false;
    start = static_cast<size_t>(static_cast<const char*>(cr) - text) + 1;
    if (start == length) {
      blocks.AfterCr = true;
      return;
    }
    if (text[start] == kLf) ++start;
  }
  start += TallyCompleteLines(blocks.Path, text + start, length - start, blocks.Tally);

  // What is left is one line: ended by a CR as the last byte, or not ended yet.
  std::string_view rest(text + start, length - start);
  if (rest.empty()) return;
  if (size_t cr = rest.find(kCr); cr != std::string_view::npos) {
    TallyLine(blocks.Path, rest.substr(0, cr), blocks.Tally);
    blocks.AfterCr = true;
  } else if (rest.size() > kMostKept) {
    TallyLine(blocks.Path, rest, blocks.Tally);
    blocks.PassingOver = true;
  } else {
    std::memmove(text, rest.data(), rest.size());
    blocks.Kept = rest.size();
  }
}

void EndLogBlocks(LogBlocks& blocks) {
  if (blocks.Kept > 0) TallyLine(blocks.Path, std::string_view(blocks.Buffer.data(), blocks.Kept), blocks.Tally);
  blocks.Kept = 0;
  blocks.Ended = true;
}

KeywordTally TallyLogText(std::string_view log, MatchPath path, size_t block_size) {
  LogBlocks blocks = StartLogBlocks(path, block_size);
  for (size_t at = 0; at < log.size() && !blocks.Ended; at += block_size) {
    size_t got = std::min(block_size, log.size() - at);
    std::memcpy(BlockSpace(blocks), log.data() + at, got);
    TakeBlock(blocks, got);
  }
  EndLogBlocks(blocks);
  return blocks.Tally;
}
