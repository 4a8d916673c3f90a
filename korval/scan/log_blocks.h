#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "korval/scan/keyword_matcher.h"

// Bytes read from the callers log at a time. (With the two lanes, 1 MiB took 0.32 s on a 1 GiB log
// where 256 KiB took 0.43: the lanes meet once per block.)
constexpr size_t kCallersLogBlockSize = 1024 * 1024;

// The most bytes of a line start kept for the next block: one less than its searched part.
constexpr size_t kMostKept = kSearchedColumns - 1;

// Where every block starts in its buffer: on a boundary of this many bytes (a page of x86 and of
// most arm64 kernels). The kernel's copy of a read into a buffer that began 1 to 31 bytes into a
// page took 3.7 times as long as into one on a page boundary (a 1 GiB log from the page cache).
constexpr size_t kBlockAlignment = 4096;

// A block buffer's bytes: kBlockAlignment of them before the block (the kept line start goes at
// their end), the block, kTextPadding after it. Allocated on a kBlockAlignment boundary and not
// filled: the reads fill the block, so a page is touched only when a read or a kept start
// reaches it.
struct BlockBuffer {
  struct Free {
    void operator()(char* bytes) const;
  };
  std::unique_ptr<char, Free> Bytes;
  size_t Size = 0;
};

// The callers log taken block by block, in reused buffers, one for each lane that reads blocks
// (see LogReader), so that the next blocks can be read while one is taken. Lines run across
// blocks: the start of a line whose searched part is not complete yet is kept (at most 78 bytes)
// and put in front of the next block, and the state says what that block's first bytes mean.
struct LogBlocks {
  MatchPath Path = MatchPath::kPortable;
  size_t BlockSize = 0;
  std::vector<BlockBuffer> Buffers;
  std::array<char, kMostKept> KeptText{};
  size_t Kept = 0;
  bool AfterCr = false;      // the last byte taken was a CR: an LF next still belongs to it
  bool PassingOver = false;  // the current line is counted; the rest of it up to its CR is not searched
  bool Ended = false;        // a Ctrl-Z was read: nothing after it belongs to the log
  KeywordTally Tally;
};

LogBlocks StartLogBlocks(MatchPath path, size_t block_size = kCallersLogBlockSize, size_t buffers = 2);

// Where a block goes in one of the buffers (on a kBlockAlignment boundary), and how many bytes it
// may have.
char* BlockSpace(LogBlocks& blocks, int buffer = 0);
size_t BlockCapacity(const LogBlocks& blocks);

// Sets the kTextPadding bytes after the `got` bytes just read at `block` (a BlockSpace), which the
// line walk reads past its text: in a buffer not filled yet they would be undefined.
void SetPaddingAfter(char* block, size_t got);

// Takes the `got` bytes just read into that buffer's BlockSpace (its padding set here): counts every
// line that ends in them and keeps what belongs to the next block. After a Ctrl-Z, Ended is set and no more bytes
// are taken.
void TakeBlock(LogBlocks& blocks, size_t got, int buffer = 0);

// A line end not looked for (InnerLines.FirstEnd).
constexpr size_t kEndNotLookedFor = ~size_t{0};

// The complete lines of a block that follow its first line end, taken apart from the rest (by
// another thread, say): the bytes Start to End. Taking the rest in order (TakeBlockAround) and
// adding the tally of these lines gives what TakeBlock would.
struct InnerLines {
  size_t Got = 0;  // the block's bytes
  size_t Start = 0;
  size_t End = 0;
  bool CtrlZ = false;                  // the block holds a Ctrl-Z: the log ends in it
  size_t FirstEnd = kEndNotLookedFor;  // the offset of its first CR or Ctrl-Z (Got: none)
  KeywordTally Tally;
  bool NoLineEnd = false;  // the block holds neither a CR nor a Ctrl-Z: all of it is inside one line
};

// Whether the `got` bytes at `block` hold a Ctrl-Z: the log ends there. For a read that left
// part of a block to read; the block read whole, its inner lines say it (CtrlZ).
bool HoldsCtrlZ(const char* block, size_t got);

// The inner lines of the `got` bytes at `block`, and whether the block holds a Ctrl-Z, found
// with them (the lines after it are not taken); none when `ctrl_z`, a Ctrl-Z known to be there,
// and all of the block is taken in order. Reads up to kTextPadding bytes after them.
InnerLines TakeInnerLines(MatchPath path, const char* block, size_t got, bool ctrl_z);

// Takes the block just read into that buffer whose inner lines were taken: the bytes before and
// after them as TakeBlock would, and their tally.
void TakeBlockAround(LogBlocks& blocks, int buffer, const InnerLines& inner);

// Counts the last line when the log ends without a CR after it.
void EndLogBlocks(LogBlocks& blocks);
