#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "korval/scan/keyword_matcher.h"
#include "korval/scan/log_blocks.h"
#include "korval/scan/stat_table.h"
#include "platform/file_system.h"

// Where the lane beside the caller's reads and takes its blocks.
enum class LaneRun {
  kOnThread,  // on a thread of its own (started with the run's signals blocked) where one can run
              // beside the caller's, more than one processor being there; else inline
  kInline,    // on the caller's thread, when it comes to take the lane's block
};

// The callers log read and taken block by block behind one call. A plain file
// (InputFile::IsPlainFile) is read in lanes: block n, at n times the block size, by lane n modulo
// the lanes, lane 0 being the caller. Each lane reads its blocks at their offsets (ReadAt), into a
// buffer of its own, and takes their inner lines (TakeInnerLines) where it read them, in its own
// processor's cache; the caller takes the rest of every block in order (TakeBlockAround). A
// device or a pipe is read by the caller alone, one read at a time, each taken as it comes.
class LogReader {
 public:
  // `before_waiting` runs on the caller's thread before it waits for a read (a disk still to be
  // read, a pipe with no bytes yet): one of its own, or the lane's read of a block it comes to take.
  LogReader(std::unique_ptr<InputFile> file, MatchPath path, std::function<void()> before_waiting,
            LaneRun run = LaneRun::kOnThread, size_t block_size = kCallersLogBlockSize);
  // Waits for the lane's block under way and begins none that was asked; puts back the file's
  // earlier CallBeforeWaiting call.
  ~LogReader();
  LogReader(const LogReader&) = delete;
  LogReader& operator=(const LogReader&) = delete;

  // Reads and takes the next block; `more` turns false where the log ends (its last byte, a
  // Ctrl-Z), its last line then counted. A read that failed is told once every block before it is
  // taken: its DOS error, or what it threw is thrown. Reads are asked only within this call (one
  // asked and not begun when the reader goes is never begun), so a caller that acts on signals
  // between two calls ends before another read is asked.
  [[nodiscard]] int TakeNext(bool& more);

  // The lines and keywords taken so far, and whether a line goes on past its searched part.
  const LogBlocks& Blocks() const { return Taken; }
  // The bytes taken so far as the log (NoteLogBytes on each block, in the log's order).
  const LogExtent& Extent() const { return Seen; }

  // Ends the lane as the destructor does, then closes the file: InputFile::Close's error.
  [[nodiscard]] int Close();

 private:
  class Lane;

  [[nodiscard]] int TakeRead(bool& ends);
  [[nodiscard]] int TakePlainBlock(bool& ends);
  void AskFreeLanes();
  void EndLanes();

  std::unique_ptr<InputFile> File;
  const bool Plain;
  const LaneRun Run;
  const std::function<void()> BeforeWaiting;
  std::function<void()> EarlierCall;  // a stream's call before this reader's, put back at the end
  bool CallToPutBack = false;
  LogBlocks Taken;
  LogExtent Seen;
  uint64_t Next = 0;  // the block to take next
  // Declared last, so destroyed first: a lane's read writes into Taken's buffers.
  std::vector<std::unique_ptr<Lane>> Lanes;
};

// The whole log text read as a plain file in blocks of `block_size` bytes, by a LogReader, and
// taken as the scan takes a file's blocks.
KeywordTally TallyLogText(std::string_view log, MatchPath path, size_t block_size = kCallersLogBlockSize,
                          LaneRun run = LaneRun::kInline);
