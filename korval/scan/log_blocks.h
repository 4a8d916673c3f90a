#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "korval/scan/keyword_matcher.h"

// Bytes read from the callers log at a time.
constexpr size_t kCallersLogBlockSize = 256 * 1024;

// The callers log taken block by block, in one reused buffer. Lines run across blocks: the start
// of a line whose searched part is not complete yet is kept at the front of the buffer (at most
// 78 bytes), and the state says what the next block's first bytes mean.
struct LogBlocks {
  MatchPath Path = MatchPath::kPortable;
  size_t BlockSize = 0;
  std::vector<char> Buffer;  // kept line start, the block just read, padding
  size_t Kept = 0;
  bool AfterCr = false;      // the last byte taken was a CR: an LF next still belongs to it
  bool PassingOver = false;  // the current line is counted; the rest of it up to its CR is not searched
  bool Ended = false;        // a Ctrl-Z was read: nothing after it belongs to the log
  KeywordTally Tally;
};

LogBlocks StartLogBlocks(MatchPath path, size_t block_size = kCallersLogBlockSize);

// Where the next block goes and how many bytes it may have.
char* BlockSpace(LogBlocks& blocks);
size_t BlockCapacity(const LogBlocks& blocks);

// Takes the `got` bytes just read into BlockSpace: counts every line that ends in them and keeps
// what belongs to the next block. After a Ctrl-Z, Ended is set and no more bytes are taken.
void TakeBlock(LogBlocks& blocks, size_t got);

// Counts the last line when the log ends without a CR after it.
void EndLogBlocks(LogBlocks& blocks);

// The whole log text fed in blocks of `block_size` bytes.
KeywordTally TallyLogText(std::string_view log, MatchPath path, size_t block_size = kCallersLogBlockSize);
