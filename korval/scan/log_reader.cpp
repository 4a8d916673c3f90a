#include "korval/scan/log_reader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/dos_error.h"
#include "platform/environment.h"
#include "platform/side_thread.h"
#include "platform/usable_processors.h"

namespace {

// How long the caller or a lane waits awake for the other before it sleeps: each is most often
// about to hand over, and a thread woken from its sleep took 20 to 40 us to go on here. (1 GiB,
// four lanes: 0.91 times the time of sleeping at once, the same processor time.)
constexpr auto kAwakeWait = std::chrono::microseconds(50);

// A pause in a wait that spins: the processor's hint that another thread runs beside it.
inline void PauseInSpin() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Reads the block at `offset` whole: `capacity` bytes, fewer only where the file ends or after a
// read short of the block that brought a Ctrl-Z (`ctrl_z`), past which nothing belongs to the log.
// (A Ctrl-Z in the read that fills the block is found by the walk of its lines.)
int ReadBlockAt(InputFile& file, uint64_t offset, char* space, size_t capacity, size_t& got, bool& ctrl_z,
                const std::function<void()>& before_waiting) {
  got = 0;
  ctrl_z = false;
  while (got < capacity && !ctrl_z) {
    size_t piece = 0;
    if (int error = file.ReadAt(offset + got, space + got, capacity - got, piece, before_waiting); error != kDosOk) {
      return error;
    }
    if (piece == 0) break;
    ctrl_z = got + piece < capacity && HoldsCtrlZ(space + got, piece);
    got += piece;
  }
  SetPaddingAfter(space, got);
  return kDosOk;
}

// A block as a lane read it and took its inner lines.
struct LaneBlock {
  int Error = kDosOk;
  std::exception_ptr Thrown;  // what the read threw
  size_t Got = 0;
  bool CtrlZ = false;  // a read short of the block brought a Ctrl-Z (a block's Ctrl-Z: Lines.CtrlZ)
  InnerLines Lines;
};

// Whether a log that begins as `first` does costs so little to scan that lanes win on it only from
// kLeastCheapLaneLog on: a whole block without a line end, or of lines under 4 bytes (blank ones).
bool CheapToScan(const LaneBlock& first) {
  if (first.Lines.CtrlZ || first.Got < kBlockAlignment) return false;
  return first.Lines.NoLineEnd || static_cast<uint64_t>(first.Lines.Tally.Lines) * 4 > first.Got;
}

LaneBlock ReadAndTakeInnerLines(InputFile& file, MatchPath path, uint64_t offset, char* space, size_t capacity,
                                const std::function<void()>& before_waiting) {
  LaneBlock block;
  try {
    block.Error = ReadBlockAt(file, offset, space, capacity, block.Got, block.CtrlZ, before_waiting);
  } catch (...) {
    block.Thrown = std::current_exception();
  }
  if (block.Error == kDosOk && !block.Thrown) block.Lines = TakeInnerLines(path, space, block.Got, block.CtrlZ);
  return block;
}

// A callers log held in memory, read as a plain file.
class TextFile : public InputFile {
 public:
  explicit TextFile(std::string_view text) : Text(text) {}

  int Read(char* buffer, size_t capacity, size_t& got) override {
    (void)ReadAt(Position, buffer, capacity, got, BeforeWaiting);
    Position += got;
    return kDosOk;
  }
  int ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& got, const std::function<void()>&) override {
    got = offset < Text.size() ? std::min<size_t>(capacity, Text.size() - static_cast<size_t>(offset)) : 0;
    if (got > 0) std::memcpy(buffer, Text.data() + offset, got);
    return kDosOk;
  }
  int Close() override { return kDosOk; }
  std::function<void()> CallBeforeWaiting(std::function<void()> call) override {
    return std::exchange(BeforeWaiting, std::move(call));
  }
  bool IsPlainFile() const override { return true; }
  int Size(uint64_t& size) override {
    size = Text.size();
    return kDosOk;
  }

 private:
  std::string_view Text;
  size_t Position = 0;
  std::function<void()> BeforeWaiting;
};

}  // namespace

// A lane beside the caller's. On a thread, it reads and takes each block it is asked for while the
// caller goes on; inline, the caller's Take does that work.
class LogReader::Lane {
 public:
  // Throws std::system_error when a thread is asked for and none can be started.
  Lane(InputFile& file, MatchPath path, uint64_t first_block, bool on_thread)
      : NextBlock(first_block), File(file), Path(path) {
    if (on_thread) Thread = StartSideThread([this] { ReadWhenAsked(); });
  }

  ~Lane() {
    if (!Thread.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(Lock);
      Quit = true;
      Tell();
    }
    Changed.notify_all();
    Thread.join();
  }

  Lane(const Lane&) = delete;
  Lane& operator=(const Lane&) = delete;

  // Starts on the `capacity` bytes at `offset`, into `space`; the block before was taken.
  void Ask(uint64_t offset, char* space, size_t capacity) {
    {
      std::lock_guard<std::mutex> hold(Lock);
      Offset = offset;
      Space = space;
      Capacity = capacity;
      Begin = true;
      Waits = false;
      Done = false;
      Tell();
    }
    Changed.notify_all();
  }

  // The block asked, once read and its inner lines taken. `before_waiting` runs here, on the
  // caller's thread, when the lane's read waits meanwhile. What the read threw is thrown here.
  LaneBlock Take(const std::function<void()>& before_waiting) {
    LaneBlock block;
    if (!Thread.joinable()) {
      Begin = false;
      block = ReadAndTakeInnerLines(File, Path, Offset, Space, Capacity, before_waiting);
    } else {
      std::unique_lock<std::mutex> hold(Lock);
      Await(hold, [this] { return Done || Waits; });
      if (!Done) {
        Waits = false;
        hold.unlock();
        if (before_waiting) before_waiting();
        hold.lock();
        Changed.wait(hold, [this] { return Done; });
      }
      Done = false;
      block = std::move(Block);
    }
    if (block.Thrown) std::rethrow_exception(block.Thrown);
    return block;
  }

  // The caller's alone: the block this lane reads next, and whether one asked is yet to be taken.
  uint64_t NextBlock;
  bool Asked = false;

 private:
  void ReadWhenAsked() {
    // The lane's read only tells the caller that it waits; the caller acts on it (Take).
    const std::function<void()> tell_waits = [this] {
      {
        std::lock_guard<std::mutex> hold(Lock);
        Waits = true;
        Tell();
      }
      Changed.notify_all();
    };
    std::unique_lock<std::mutex> hold(Lock);
    for (;;) {
      Await(hold, [this] { return Begin || Quit; });
      if (Quit) return;
      Begin = false;
      const uint64_t offset = Offset;
      char* space = Space;
      const size_t capacity = Capacity;
      hold.unlock();
      LaneBlock block = ReadAndTakeInnerLines(File, Path, offset, space, capacity, tell_waits);
      hold.lock();
      Block = std::move(block);
      Done = true;
      Tell();
      hold.unlock();
      Changed.notify_all();
      hold.lock();
    }
  }

  // Waits with `hold` until `ready` holds: awake for kAwakeWait, then asleep.
  template <class Ready>
  void Await(std::unique_lock<std::mutex>& hold, Ready ready) {
    if (ready()) return;
    const unsigned seen = Changes.load(std::memory_order_acquire);
    hold.unlock();
    const auto until = std::chrono::steady_clock::now() + kAwakeWait;
    while (Changes.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until) PauseInSpin();
    hold.lock();
    Changed.wait(hold, ready);
  }

  // With Lock held, after a change that a waiter may wait for, before the notification.
  void Tell() { Changes.fetch_add(1, std::memory_order_release); }

  InputFile& File;
  const MatchPath Path;
  std::mutex Lock;
  std::condition_variable Changed;
  std::atomic<unsigned> Changes{0};  // counts the changes of the fields below, for Await's spin
  // Guarded by Lock (inline, the caller's alone):
  uint64_t Offset = 0;
  char* Space = nullptr;
  size_t Capacity = 0;
  bool Begin = false;  // a block is asked and not begun
  bool Waits = false;  // the read under way waits
  bool Done = false;   // Block is the block asked
  bool Quit = false;   // begin no other block
  LaneBlock Block;
  // Started last, once the members it uses are there; none when inline.
  std::thread Thread;
};

size_t LanesForLog(uint64_t size, int processors) {
  if (size < kLeastLaneLog || processors < 2) return 1;
  return std::min(kMostLanes, static_cast<size_t>(processors));
}

size_t ChosenScanLanes(Environment& environment) {
  const std::optional<std::string> lanes = environment.Variable("KORVAL_SCAN_LANES");
  if (!lanes || lanes->size() != 1 || (*lanes)[0] < '1' || static_cast<size_t>((*lanes)[0] - '0') > kMostLanes) {
    return 0;
  }
  return static_cast<size_t>((*lanes)[0] - '0');
}

size_t BlockSizeForLog(uint64_t size, size_t lanes, size_t most) {
  size_t block = most;
  if (lanes <= 1) {
    block = std::min(most, kOneLaneBlockSize);
  } else if (size < kBigLaneLog) {
    block = std::min(most, kLaneBlockSize);
  }
  if (size >= block) return block;
  const uint64_t whole = (size + 1 + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
  return static_cast<size_t>(std::min<uint64_t>(whole, block));
}

LogReader::LogReader(std::unique_ptr<InputFile> file, MatchPath path, std::function<void()> before_waiting,
                     LaneChoice lanes, size_t block_size)
    : File(std::move(file)), Plain(File->IsPlainFile()), Run(lanes.Run), BeforeWaiting(std::move(before_waiting)) {
  if (Plain) {
    // A size that cannot be told is taken as a big log's.
    uint64_t size = 0;
    if (File->Size(size) != kDosOk) size = UINT64_MAX;
    if (lanes.Lanes > 0) {
      Lanes = std::min(lanes.Lanes, kMostLanes);
    } else {
      Lanes = LanesForLog(size, size < kLeastLaneLog ? 1 : UsableProcessors());
      ByShape = Lanes > 1 && size < kLeastCheapLaneLog;
    }
    block_size = BlockSizeForLog(size, Lanes, block_size);
    ManyBlocks = size > block_size && size != UINT64_MAX;
  }
  Taken = StartLogBlocks(path, block_size, Lanes);
  // A stream is read with Read, which makes the file's own call before it waits.
  if (!Plain) EarlierCall = File->CallBeforeWaiting(BeforeWaiting);
  CallToPutBack = !Plain;
}

LogReader::~LogReader() { EndLanes(); }

void LogReader::EndLanes() {
  Beside.clear();
  if (CallToPutBack) {
    (void)File->CallBeforeWaiting(std::move(EarlierCall));
    CallToPutBack = false;
  }
}

int LogReader::Close() {
  EndLanes();
  return File->Close();
}

int LogReader::TakeNext(bool& more) {
  more = false;
  if (Taken.Ended) return kDosOk;
  bool ends = false;
  if (int error = Plain ? TakePlainBlock(ends) : TakeRead(ends); error != kDosOk) return error;
  if (ends) EndLogBlocks(Taken);
  more = !ends;
  return kDosOk;
}

int LogReader::TakeRead(bool& ends) {
  size_t got = 0;
  if (int error = File->Read(BlockSpace(Taken, 0), BlockCapacity(Taken), got); error != kDosOk) return error;
  NoteLogBytes(Seen, BlockSpace(Taken, 0), got);
  TakeBlock(Taken, got, 0);
  ends = got == 0 || Taken.Ended;
  return kDosOk;
}

int LogReader::TakePlainBlock(bool& ends) {
  const uint64_t number = Next++;
  const size_t lane = static_cast<size_t>(number % Lanes);
  // The lanes are asked for blocks before the caller's own read, so that all run at once: once the
  // first block was whole (a log of one block is read by the caller alone), or with the first when
  // the log's size tells of more; but after it, when the first block may keep the log in one lane.
  if (Lanes > 1 && (number > 0 || (ManyBlocks && !ByShape))) AskFreeLanes();
  size_t capacity = BlockCapacity(Taken);
  const uint64_t offset = NextOffset;
  NextOffset += capacity;
  char* space = BlockSpace(Taken, static_cast<int>(lane));
  LaneBlock block;
  if (lane == 0 && number == 0 && ByShape) {
    // The log's shape told by one lane's first block, read alone: where it keeps the log in one
    // lane, that lane goes on in its own blocks, and no more pages of the lanes' block are touched
    // than one lane touches (a page's first touch costs about 1.4 us: a 64 MiB log without CR took
    // 1.04 to 1.07 times one lane's time when its first block was the lanes' 1 MiB).
    const size_t probe = std::min(capacity, BlockSizeForLog(UINT64_MAX, 1, capacity));
    if (int error = ReadBlockAt(*File, offset, space, probe, block.Got, block.CtrlZ, BeforeWaiting); error != kDosOk) {
      return error;
    }
    block.Lines = TakeInnerLines(Taken.Path, space, block.Got, block.CtrlZ);
    if (CheapToScan(block) || block.Got < probe || block.Lines.CtrlZ) {
      Lanes = 1;
      Taken.BlockSize = probe;
      capacity = probe;
      NextOffset = offset + probe;
    } else {
      // The rest of the lanes' first block after it, and its inner lines taken again whole.
      size_t rest = 0;
      bool ctrl_z = false;
      if (int error = ReadBlockAt(*File, offset + probe, space + probe, capacity - probe, rest, ctrl_z, BeforeWaiting);
          error != kDosOk) {
        return error;
      }
      block.Got += rest;
      block.CtrlZ = ctrl_z;
      block.Lines = TakeInnerLines(Taken.Path, space, block.Got, block.CtrlZ);
      AskFreeLanes();
    }
  } else if (lane == 0) {
    if (int error = ReadBlockAt(*File, offset, space, capacity, block.Got, block.CtrlZ, BeforeWaiting);
        error != kDosOk) {
      return error;
    }
    block.Lines = TakeInnerLines(Taken.Path, space, block.Got, block.CtrlZ);
  } else {
    Lane& beside = *Beside[lane - 1];
    block = beside.Take(BeforeWaiting);
    beside.Asked = false;
    if (block.Error != kDosOk) return block.Error;
  }
  // The walk of its lines looked for a Ctrl-Z already: a block without one is noted without
  // another look.
  NoteLogBytes(Seen, space, block.Got, block.Lines.CtrlZ);
  TakeBlockAround(Taken, static_cast<int>(lane), block.Lines);
  ends = block.Got < capacity || block.Lines.CtrlZ;
  return kDosOk;
}

void LogReader::AskFreeLanes() {
  if (Beside.empty()) {
    for (size_t lane = 1; lane < Lanes; ++lane) {
      try {
        Beside.push_back(std::make_unique<Lane>(*File, Taken.Path, lane, Run == LaneRun::kOnThread));
      } catch (const std::system_error&) {
        Beside.push_back(std::make_unique<Lane>(*File, Taken.Path, lane, false));
      }
    }
  }
  const size_t capacity = BlockCapacity(Taken);
  for (size_t lane = 1; lane < Lanes; ++lane) {
    Lane& beside = *Beside[lane - 1];
    if (beside.Asked) continue;
    beside.Ask(beside.NextBlock * capacity, BlockSpace(Taken, static_cast<int>(lane)), capacity);
    beside.Asked = true;
    beside.NextBlock += Lanes;
  }
}

KeywordTally TallyLogText(std::string_view log, MatchPath path, size_t block_size, LaneChoice lanes) {
  LogReader reader(std::make_unique<TextFile>(log), path, nullptr, lanes, block_size);
  // A text in memory is read without a failure.
  for (bool more = true; more;) {
    if (reader.TakeNext(more) != kDosOk) break;
  }
  return reader.Blocks().Tally;
}
