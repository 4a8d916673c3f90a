#include "korval/scan/log_blocks.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "platform/ascii.h"

static_assert(kBlockAlignment >= kMostKept, "the kept line start fits before the block");

void BlockBuffer::Free::operator()(char* bytes) const { ::operator delete (bytes, std::align_val_t{kBlockAlignment}); }

LogBlocks StartLogBlocks(MatchPath path, size_t block_size, size_t buffers) {
  LogBlocks blocks;
  blocks.Path = path;
  blocks.BlockSize = std::max<size_t>(block_size, 1);
  blocks.Buffers.resize(std::max<size_t>(buffers, 1));
  for (BlockBuffer& buffer : blocks.Buffers) {
    buffer.Size = kBlockAlignment + blocks.BlockSize + kTextPadding;
    buffer.Bytes.reset(static_cast<char*>(::operator new (buffer.Size, std::align_val_t{kBlockAlignment})));
    // The padding after a whole block, which no read writes.
    SetPaddingAfter(buffer.Bytes.get() + kBlockAlignment, blocks.BlockSize);
  }
  return blocks;
}

char* BlockSpace(LogBlocks& blocks, int buffer) {
  return blocks.Buffers[static_cast<size_t>(buffer)].Bytes.get() + kBlockAlignment;
}

size_t BlockCapacity(const LogBlocks& blocks) { return blocks.BlockSize; }

void SetPaddingAfter(char* block, size_t got) { std::memset(block + got, 0, kTextPadding); }

namespace {

// Takes the `got` bytes at `piece`, which has room for a kept line start before it and padding, or
// more bytes, after it; `first_end`, where known, is the offset of its first CR or Ctrl-Z (`got`
// when it holds none). The matcher's walk and its search for a line's end meet a Ctrl-Z where
// they meet a CR.
void TakePiece(LogBlocks& blocks, char* piece, size_t got, size_t first_end = kEndNotLookedFor) {
  if (blocks.Ended || got == 0) return;
  char* text = piece - blocks.Kept;
  std::memcpy(text, blocks.KeptText.data(), blocks.Kept);
  size_t length = blocks.Kept + got;
  blocks.Kept = 0;
  size_t start = 0;
  if (blocks.AfterCr) {
    blocks.AfterCr = false;
    if (text[0] == kLf) start = 1;
  }
  if (blocks.PassingOver) {
    // Passing over, nothing is kept: the text is the piece. (An LF skipped is no line end.)
    size_t end =
        first_end != kEndNotLookedFor ? first_end : start + FindLineEnd(blocks.Path, text + start, length - start);
    if (end == length) return;
    if (text[end] == kCtrlZ) {
      blocks.Ended = true;
      return;
    }
    blocks.PassingOver = false;
    start = end + 1;
    if (start == length) {
      blocks.AfterCr = true;
      return;
    }
    if (text[start] == kLf) ++start;
  }
  start += TallyCompleteLines(blocks.Path, text + start, length - start, blocks.Tally);

  // What is left is one line: ended by a CR as the last byte or by a Ctrl-Z, or not ended yet.
  std::string_view rest(text + start, length - start);
  if (rest.empty()) return;
  const size_t end = FindLineEnd(blocks.Path, rest.data(), rest.size());
  if (end < rest.size()) {
    // Empty before a Ctrl-Z, it is no line.
    if (rest[end] == kCr || end > 0) TallyLine(blocks.Path, rest.substr(0, end), blocks.Tally);
    blocks.AfterCr = rest[end] == kCr;
    blocks.Ended = rest[end] == kCtrlZ;
  } else if (rest.size() > kMostKept) {
    TallyLine(blocks.Path, rest, blocks.Tally);
    blocks.PassingOver = true;
  } else {
    std::memcpy(blocks.KeptText.data(), rest.data(), rest.size());
    blocks.Kept = rest.size();
  }
}

// Takes the `got` bytes at `piece`, which hold no CR and no Ctrl-Z, as TakePiece would without
// looking through them: the line they are in goes on, and only its searched part is looked at.
void TakeLineMiddle(LogBlocks& blocks, char* piece, size_t got) {
  if (blocks.Ended || got == 0) return;
  size_t start = 0;
  if (blocks.AfterCr) {
    blocks.AfterCr = false;
    if (piece[0] == kLf) start = 1;
  }
  if (blocks.PassingOver) return;
  const size_t length = blocks.Kept + got - start;
  if (length <= kMostKept) {
    std::memcpy(blocks.KeptText.data() + blocks.Kept, piece + start, got - start);
    blocks.Kept = length;
    return;
  }
  char* text = piece + start - blocks.Kept;
  std::memcpy(text, blocks.KeptText.data(), blocks.Kept);
  blocks.Kept = 0;
  TallyLine(blocks.Path, std::string_view(text, length), blocks.Tally);
  blocks.PassingOver = true;
}

}  // namespace

void TakeBlock(LogBlocks& blocks, size_t got, int buffer) {
  char* block = BlockSpace(blocks, buffer);
  SetPaddingAfter(block, got);
  TakePiece(blocks, block, got);
}

bool HoldsCtrlZ(const char* block, size_t got) { return std::memchr(block, kCtrlZ, got) != nullptr; }

InnerLines TakeInnerLines(MatchPath path, const char* block, size_t got, bool ctrl_z) {
  InnerLines inner;
  inner.Got = inner.Start = inner.End = got;
  inner.CtrlZ = ctrl_z;
  if (ctrl_z) return inner;
  const size_t first = FindLineEnd(path, block, got);
  inner.FirstEnd = first;
  if (first == got || block[first] == kCtrlZ) {
    inner.CtrlZ = first < got;
    inner.NoLineEnd = first == got;
    return inner;
  }
  size_t start = first + 1;
  if (start < got && block[start] == kLf) ++start;
  inner.Start = start;
  inner.End = start + TallyCompleteLines(path, block + start, got - start, inner.Tally);
  // From the end of the inner lines on, the first line end is that of the line not taken (or of
  // the block), or the Ctrl-Z that ended them.
  const size_t end = inner.End + FindLineEnd(path, block + inner.End, got - inner.End);
  inner.CtrlZ = end < got && block[end] == kCtrlZ;
  return inner;
}

void TakeBlockAround(LogBlocks& blocks, int buffer, const InnerLines& inner) {
  char* block = BlockSpace(blocks, buffer);
  if (inner.NoLineEnd) {
    TakeLineMiddle(blocks, block, inner.Got);
    return;
  }
  // Up to the first line end: what ran over from the block before and ends here.
  TakePiece(blocks, block, inner.Start, inner.FirstEnd);
  if (inner.End > inner.Start) {
    // The inner lines began with a byte that no LF of a CR LF can be.
    blocks.AfterCr = false;
    blocks.Tally.Lines += inner.Tally.Lines;
    for (size_t k = 1; k < inner.Tally.Counts.size(); ++k) blocks.Tally.Counts[k] += inner.Tally.Counts[k];
  }
  // The line that runs into the next block, if any.
  TakePiece(blocks, block + inner.End, inner.Got - inner.End);
}

void EndLogBlocks(LogBlocks& blocks) {
  if (blocks.Kept > 0) TallyLine(blocks.Path, std::string_view(blocks.KeptText.data(), blocks.Kept), blocks.Tally);
  blocks.Kept = 0;
  blocks.Ended = true;
}
