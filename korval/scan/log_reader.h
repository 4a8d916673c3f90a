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

class Environment;

// Where the lanes beside the caller's read and take their blocks.
enum class LaneRun {
  kOnThread,  // each on a thread of its own (started with the run's signals blocked); inline where
              // no thread can be started
  kInline,    // on the caller's thread, when it comes to take the lane's block
};

// The most lanes a plain file is read in. Each lane's positional read runs on its own; four take
// a big log from the page cache in about the time of its copy (see the benchmark).
constexpr size_t kMostLanes = 4;

// The least log worth a second lane: below it the lanes' threads, and the pages of their buffers,
// cost about what they win. Whole runs on a board's generated log, four processors, two and four
// lanes against one: 4 MiB 1.02 to 1.04 times one lane's time, 6 MiB 0.97 to 0.98, 8 MiB 0.89 to
// 0.98, 16 MiB 0.75 to 0.91, 64 MiB 0.60 to 0.89.
constexpr uint64_t kLeastLaneLog = 8 * kCallersLogBlockSize;

// The least log worth a second lane when its first block costs little to scan: no line end in it
// (a log without CR), or blank lines. Such logs took up to 1.25 times one lane's time in lanes from
// 16 to 48 MiB, 0.71 to 0.91 times at 64 MiB.
constexpr uint64_t kLeastCheapLaneLog = 64 * kCallersLogBlockSize;

// The block of a log read by the caller alone. A page of a new buffer costs more than scanning
// its bytes (about 1.4 us a page, a fault and its zeroing): a 1 MiB log took 0.21 ms to scan in
// blocks of 64 KiB and 0.60 ms in one of 1 MiB; a 1 GiB log took as long in either.
constexpr size_t kOneLaneBlockSize = 64 * 1024;

// The block of the lanes for a log under kBigLaneLog: fewer pages for each lane's buffer (16 MiB,
// four lanes: 0.93 times the time of 1 MiB blocks). From kBigLaneLog on, the lanes read
// kCallersLogBlockSize: they meet once a block (1 GiB, four lanes: 0.81 times the time of 256 KiB
// blocks; 64 MiB without CR 0.92).
constexpr size_t kLaneBlockSize = 256 * 1024;
constexpr uint64_t kBigLaneLog = 32 * kCallersLogBlockSize;

// How a plain file is read: in how many lanes, and where the lanes beside the caller's run.
struct LaneChoice {
  size_t Lanes = 0;  // 1 to kMostLanes (more: kMostLanes); 0: LanesForLog's, by the log's size
  LaneRun Run = LaneRun::kOnThread;
};

// The lanes for a plain file of `size` bytes with `processors` processors to run them
// (UsableProcessors): one below kLeastLaneLog or on one processor, else one for each processor up
// to kMostLanes. (Under kLeastCheapLaneLog the reader takes them back to one when the first block
// costs little to scan.)
size_t LanesForLog(uint64_t size, int processors);

// The lanes the variable KORVAL_SCAN_LANES forces (1 to kMostLanes), for measuring; 0 (chosen by
// the log and the processors) when it is unset or holds anything else.
size_t ChosenScanLanes(Environment& environment);

// The block size for a plain file of `size` bytes read in `lanes` lanes, at most `most`: for one
// lane kOneLaneBlockSize, for more kLaneBlockSize or, from kBigLaneLog on, `most`; for a log
// smaller than that the log rounded up to kBlockAlignment (one byte more, so that one read sees
// it whole and its end), which its buffers then take.
size_t BlockSizeForLog(uint64_t size, size_t lanes, size_t most);

// The callers log read and taken block by block behind one call. A plain file
// (InputFile::IsPlainFile) is read in lanes: block n, at n times the block size, by lane n modulo
// the lanes, lane 0 being the caller. Each lane reads its blocks at their offsets (ReadAt), into a
// buffer of its own, and takes their inner lines (TakeInnerLines) where it read them, in its own
// processor's cache; the caller takes the rest of every block in order (TakeBlockAround). The
// lanes beside the caller's begin with the first block when the log's size tells of more, else
// once the first was whole: a log of one block is read by the caller alone. A device or a pipe is
// read by the caller alone, one read at a time, each taken as it comes. The blocks of a plain file
// are sized to it (BlockSizeForLog, InputFile::Size).
class LogReader {
 public:
  // `before_waiting` runs on the caller's thread before it waits for a read (a disk still to be
  // read, a pipe with no bytes yet): one of its own, or a lane's read of a block it comes to take.
  // A choice of 0 lanes calls UsableProcessors for a log of kLeastLaneLog or more.
  LogReader(std::unique_ptr<InputFile> file, MatchPath path, std::function<void()> before_waiting,
            LaneChoice lanes = {}, size_t block_size = kCallersLogBlockSize);
  // Waits for the lanes' blocks under way and begins none that was asked; puts back the file's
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
  // The lanes the log is read in: 1 for a stream.
  size_t LaneCount() const { return Lanes; }

  // Ends the lanes as the destructor does, then closes the file: InputFile::Close's error.
  [[nodiscard]] int Close();

 private:
  class Lane;

  [[nodiscard]] int TakeRead(bool& ends);
  [[nodiscard]] int TakePlainBlock(bool& ends);
  void AskFreeLanes();
  void EndLanes();

  std::unique_ptr<InputFile> File;
  const bool Plain;
  size_t Lanes = 1;
  bool ManyBlocks = false;  // the log's size tells of more than one block
  bool ByShape = false;     // lanes chosen by size alone, which the first block may take back
  const LaneRun Run;
  const std::function<void()> BeforeWaiting;
  std::function<void()> EarlierCall;  // a stream's call before this reader's, put back at the end
  bool CallToPutBack = false;
  LogBlocks Taken;
  LogExtent Seen;
  uint64_t Next = 0;        // the block to take next
  uint64_t NextOffset = 0;  // and where it begins
  // Declared last, so destroyed first: a lane's read writes into Taken's buffers.
  std::vector<std::unique_ptr<Lane>> Beside;
};

// The whole log text read as a plain file in blocks of `block_size` bytes, by a LogReader, and
// taken as the scan takes a file's blocks.
KeywordTally TallyLogText(std::string_view log, MatchPath path, size_t block_size = kCallersLogBlockSize,
                          LaneChoice lanes = {2, LaneRun::kInline});
