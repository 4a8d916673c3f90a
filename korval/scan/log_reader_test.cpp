#include "korval/scan/log_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "korval/scan/keyword_matcher.h"
#include "platform/dos_error.h"
#include "platform/memory/memory_environment.h"
#include "platform/usable_processors.h"

namespace {

constexpr size_t kBlock = 64;

// A file the test drives, read at offsets from any thread. A read at an offset in WaitsAt first
// says that it waits, then waits until the gate is open; one at FailsAt fails with kDosHardwareFailure
// (ThrowsAt: throws); every read sleeps Delay. Each read is noted: where, and on which thread.
class DrivenFile : public InputFile {
 public:
  explicit DrivenFile(std::string content, bool plain = true)
      : Content(std::move(content)), Plain(plain), SaidSize(Content.size()) {}

  int Read(char* buffer, size_t capacity, size_t& got) override {
    const int error = ReadAt(Position, buffer, capacity, got, BeforeWaiting);
    Position += got;
    return error;
  }
  int ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& got,
             const std::function<void()>& before_waiting) override {
    got = 0;
    {
      std::lock_guard<std::mutex> hold(Lock);
      Reads.push_back(Noted{offset, std::this_thread::get_id(), reinterpret_cast<uintptr_t>(buffer), capacity});
    }
    ++Begun;
    if (std::find(WaitsAt.begin(), WaitsAt.end(), offset) != WaitsAt.end()) {
      if (before_waiting) before_waiting();
      std::unique_lock<std::mutex> hold(Lock);
      GateChanged.wait(hold, [this] { return GateOpen; });
    }
    if (Delay.count() > 0) std::this_thread::sleep_for(Delay);
    ++Ended;
    if (offset == ThrowsAt) throw std::runtime_error("the disk went away");
    if (offset == FailsAt) return kDosHardwareFailure;
    if (offset < Content.size()) got = std::min<size_t>(capacity, Content.size() - offset);
    std::copy_n(Content.data() + std::min<size_t>(offset, Content.size()), got, buffer);
    return kDosOk;
  }
  int Close() override { return kDosOk; }
  std::function<void()> CallBeforeWaiting(std::function<void()> call) override {
    return std::exchange(BeforeWaiting, std::move(call));
  }
  bool IsPlainFile() const override { return Plain; }
  int Size(uint64_t& size) override {
    size = SaidSize.value_or(0);
    if (!Plain || !SaidSize) return kDosInvalidHandle;
    return kDosOk;
  }

  void CloseGate() {
    std::lock_guard<std::mutex> hold(Lock);
    GateOpen = false;
  }
  void OpenGate() {
    {
      std::lock_guard<std::mutex> hold(Lock);
      GateOpen = true;
    }
    GateChanged.notify_all();
  }

  struct Noted {
    uint64_t Offset;
    std::thread::id Thread;
    uintptr_t Buffer;  // where the bytes went
    size_t Capacity;
  };
  std::vector<Noted> NotedReads() {
    std::lock_guard<std::mutex> hold(Lock);
    return Reads;
  }

  const std::string Content;
  const bool Plain;
  std::optional<uint64_t> SaidSize;  // what Size tells: none fails
  std::vector<uint64_t> WaitsAt;
  std::optional<uint64_t> FailsAt;
  std::optional<uint64_t> ThrowsAt;
  std::chrono::milliseconds Delay{0};
  std::atomic<int> Begun{0};
  std::atomic<int> Ended{0};
  std::function<void()> BeforeWaiting;

 private:
  size_t Position = 0;
  std::mutex Lock;
  std::condition_variable GateChanged;
  bool GateOpen = true;
  std::vector<Noted> Reads;
};

// The driven file as the reader's own, while the test keeps it to look at afterwards.
class FileView : public InputFile {
 public:
  explicit FileView(DrivenFile& file) : File(file) {}
  int Read(char* buffer, size_t capacity, size_t& got) override { return File.Read(buffer, capacity, got); }
  int ReadAt(uint64_t offset, char* buffer, size_t capacity, size_t& got,
             const std::function<void()>& before_waiting) override {
    return File.ReadAt(offset, buffer, capacity, got, before_waiting);
  }
  int Close() override { return File.Close(); }
  std::function<void()> CallBeforeWaiting(std::function<void()> call) override {
    return File.CallBeforeWaiting(std::move(call));
  }
  bool IsPlainFile() const override { return File.IsPlainFile(); }
  int Size(uint64_t& size) override { return File.Size(size); }

 private:
  DrivenFile& File;
};

// `count` blocks of kBlock bytes, each of four lines of 16 bytes; the first line of each holds
// CALLER and NODE 1.
std::string Blocks(int count) {
  std::string text;
  for (int n = 0; n < count * 4; ++n) text += n % 4 == 0 ? "CALLER  node 1\r\n" : "..............\r\n";
  return text;
}

// The lines of a log of CR LF, CR and LF-only lines, without Ctrl-Z.
int64_t ReferenceLines(const std::string& text) {
  int64_t lines = 0;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r') continue;
    ++lines;
    if (at + 1 < text.size() && text[at + 1] == '\n') ++at;
  }
  return lines + (text.empty() || text.back() == '\r' || text.substr(text.size() - 2) == "\r\n" ? 0 : 1);
}

// Takes blocks until the log ends or `limit` blocks are taken; the outcome of the last TakeNext.
int TakeAll(LogReader& reader, int limit = 1000) {
  bool more = true;
  for (int n = 0; n < limit && more; ++n) {
    if (int error = reader.TakeNext(more); error != kDosOk) return error;
  }
  return kDosOk;
}

// Every lane count with the lanes inline and on threads.
std::vector<LaneChoice> EveryLaneChoice(size_t least = 1) {
  std::vector<LaneChoice> choices;
  for (size_t lanes = least; lanes <= kMostLanes; ++lanes) {
    for (LaneRun run : {LaneRun::kInline, LaneRun::kOnThread}) choices.push_back({lanes, run});
  }
  return choices;
}

std::string Named(LaneChoice choice) {
  return std::to_string(choice.Lanes) + (choice.Run == LaneRun::kInline ? " lanes inline" : " lanes on threads");
}

TEST(LogReader, CountsAsTheRuleInEveryLaneCount) {
  const std::string text = Blocks(9) + "ANSI, no CR at the end";
  for (LaneChoice choice : EveryLaneChoice()) {
    for (size_t block : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{64}, text.size(), text.size() + 1}) {
      SCOPED_TRACE(Named(choice) + ", block " + std::to_string(block));
      DrivenFile file(text);
      LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, choice, block);
      ASSERT_EQ(TakeAll(reader), kDosOk);
      EXPECT_EQ(reader.LaneCount(), choice.Lanes);
      EXPECT_EQ(reader.Blocks().Tally.Lines, 37);
      EXPECT_EQ(reader.Blocks().Tally.Counts[12], 9);  // CALLER
      EXPECT_EQ(reader.Blocks().Tally.Counts[14], 1);  // ANSI
      EXPECT_EQ(reader.Blocks().Tally.Counts[17], 9);  // NODE 1
    }
  }
}

TEST(LogReader, EachLaneReadsItsOwnBlocksAndALogOfOneBlockOnlyTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  for (size_t lanes = 2; lanes <= kMostLanes; ++lanes) {
    SCOPED_TRACE(std::to_string(lanes) + " lanes, six blocks");
    DrivenFile file(Blocks(6));
    LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, {lanes, LaneRun::kOnThread},
                     kBlock);
    ASSERT_EQ(TakeAll(reader), kDosOk);
    std::vector<uint64_t> blocks;
    std::vector<std::thread::id> threads(lanes);
    for (const DrivenFile::Noted& read : file.NotedReads()) {
      ASSERT_EQ(read.Offset % kBlock, 0u);
      const uint64_t block = read.Offset / kBlock;
      blocks.push_back(block);
      const size_t lane = static_cast<size_t>(block % lanes);
      EXPECT_EQ(read.Thread == caller, lane == 0) << block;
      if (threads[lane] == std::thread::id()) threads[lane] = read.Thread;
      EXPECT_EQ(read.Thread, threads[lane]) << "block " << block << ": each lane on a thread of its own";
    }
    for (size_t a = 1; a < lanes; ++a) {
      for (size_t b = a + 1; b < lanes; ++b) EXPECT_NE(threads[a], threads[b]) << a << " " << b;
    }
    // The file ends with block 5, which only the read of block 6 tells (0 bytes); the lanes asked
    // for the blocks after it read them if they began before the reader was done.
    std::sort(blocks.begin(), blocks.end());
    ASSERT_GE(blocks.size(), 7u);
    EXPECT_EQ(std::vector<uint64_t>(blocks.begin(), blocks.begin() + 7), (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_LE(blocks.back(), 6 + lanes - 1);
    EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end()) << "no block read twice";
  }
  for (size_t lanes = 1; lanes <= kMostLanes; ++lanes) {
    SCOPED_TRACE(std::to_string(lanes) + " lanes, one block");
    DrivenFile file(Blocks(1).substr(0, kBlock - 1));
    LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, {lanes, LaneRun::kOnThread},
                     kBlock);
    ASSERT_EQ(TakeAll(reader), kDosOk);
    const std::vector<DrivenFile::Noted> reads = file.NotedReads();
    ASSERT_EQ(reads.size(), 2u);  // its bytes, then the end
    for (const DrivenFile::Noted& read : reads) EXPECT_EQ(read.Thread, caller);
  }
}

TEST(LogReader, BlocksAreSizedByWhatTheFileToldAndStartOnAPage) {
  struct Case {
    const char* name;
    size_t content;
    std::optional<uint64_t> said;  // the size the file tells, if any
  };
  const Case cases[] = {
      {"empty", 0, 0},
      {"a line", 10, 10},
      {"a page exactly", kBlockAlignment, kBlockAlignment},
      {"a block of one lane and a bit", kOneLaneBlockSize + 10, kOneLaneBlockSize + 10},
      {"three blocks of the lanes", 3 * kLaneBlockSize, 3 * kLaneBlockSize},
      {"no size told", 10, std::nullopt},
      {"grown since its size was told", 5 * kBlockAlignment + 7, 10},
  };
  for (const Case& c : cases) {
    for (size_t lanes : {size_t{1}, size_t{4}}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(lanes) + " lanes");
      const size_t block = BlockSizeForLog(c.said.value_or(UINT64_MAX), lanes, kCallersLogBlockSize);
      std::string text;
      while (text.size() < c.content) text += "CALLER\r\n";
      text.resize(c.content);
      DrivenFile file(text);
      file.SaidSize = c.said;
      LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, {lanes, LaneRun::kOnThread});
      EXPECT_EQ(BlockCapacity(reader.Blocks()), block);
      ASSERT_EQ(TakeAll(reader), kDosOk);
      EXPECT_EQ(reader.Blocks().Tally.Counts[12], static_cast<int64_t>((c.content + 2) / 8));
      EXPECT_EQ(reader.Blocks().Buffers.size(), lanes);
      // Every read that brings bytes begins a block (the one after it, at the end of the log, sees
      // that it ends).
      for (const DrivenFile::Noted& read : file.NotedReads()) {
        if (read.Offset >= file.Content.size()) continue;
        EXPECT_EQ(read.Offset % block, 0u) << read.Offset;
        EXPECT_EQ(read.Buffer % kBlockAlignment, 0u) << read.Offset;
      }
    }
  }
}

TEST(LogReader, ChoosesItsLanesByTheLogAndTheProcessors) {
  struct Case {
    const char* name;
    size_t content;
    size_t lanes;  // asked: 0 chooses
    size_t chosen;
  };
  const Case cases[] = {
      {"a small log: the caller alone", 1000, 0, 1},
      {"forced", 1000, 3, 3},
      {"forced past the most", 1000, 9, kMostLanes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivenFile file(std::string(c.content, 'x'));
    LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, {c.lanes, LaneRun::kOnThread});
    EXPECT_EQ(reader.LaneCount(), c.chosen);
  }
  // A big log: as LanesForLog says for the processors this run may use.
  DrivenFile big(std::string(kLeastLaneLog, 'x'));
  LogReader reader(std::make_unique<FileView>(big), FastestMatchPath(), nullptr);
  EXPECT_EQ(reader.LaneCount(), LanesForLog(kLeastLaneLog, UsableProcessors()));
}

TEST(LogReader, ALogThatCostsLittleToScanStaysInOneLaneUnderTheLeastCheapLog) {
  if (LanesForLog(kLeastLaneLog, UsableProcessors()) < 2) GTEST_SKIP() << "this run may use one processor only";
  struct Case {
    const char* name;
    std::string line;  // the log's lines, over and over
    bool one_lane;
  };
  const Case cases[] = {
      {"no line end", std::string(100, 'x') + "\n", true},
      {"blank lines", "\r\n", true},
      {"short lines", "ANSI ok\r\n", false},
      {"a board's lines", "12/01/96 08:13  NODE 8  Caller: TOM at 16800 bps\r\n", false},
  };
  const std::thread::id caller = std::this_thread::get_id();
  for (const Case& c : cases) {
    for (bool forced : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (forced ? ", lanes forced" : ""));
      std::string text;
      while (text.size() < kLeastLaneLog) text += c.line;
      DrivenFile file(text);
      const size_t asked = forced ? kMostLanes : 0;
      LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, {asked, LaneRun::kOnThread});
      ASSERT_EQ(TakeAll(reader, 1 << 20), kDosOk);
      const bool one_lane = c.one_lane && !forced;
      EXPECT_EQ(reader.LaneCount() == 1, one_lane) << reader.LaneCount();
      EXPECT_EQ(reader.Blocks().Tally.Lines, ReferenceLines(text));
      const std::vector<DrivenFile::Noted> reads = file.NotedReads();
      bool elsewhere = false;
      for (const DrivenFile::Noted& read : reads) elsewhere = elsewhere || read.Thread != caller;
      EXPECT_EQ(elsewhere, !one_lane);
      // One lane reads in its own blocks from the first on, at multiples of them, so that its buffer
      // touches no page more than one lane's would; lanes read their own blocks whole.
      ASSERT_GE(reads.size(), 3u);
      for (const DrivenFile::Noted& read : reads) {
        if (read.Offset == text.size()) continue;  // the read that finds the end
        if (one_lane) {
          EXPECT_LE(read.Capacity, kOneLaneBlockSize) << "at " << read.Offset;
          EXPECT_EQ(read.Offset % kOneLaneBlockSize, 0u);
        } else if (read.Offset >= kLaneBlockSize) {
          EXPECT_EQ(read.Offset % kLaneBlockSize, 0u);
        }
      }
      EXPECT_EQ(reader.Blocks().Tally.Counts,
                TallyLogText(text, FastestMatchPath(), kOneLaneBlockSize, {1, LaneRun::kInline}).Counts);
      EXPECT_TRUE(std::any_of(reads.begin(), reads.end(), [&](const DrivenFile::Noted& read) {
        return read.Offset == text.size();
      })) << "read to the end";
    }
  }
}

// The lanes a log is read in, chosen (LanesForLog) or forced, and the block they read it in.
TEST(LanesForLog, OneBelowTheLeastLogOrOnOneProcessorElseAProcessorEachAndTheirBlocks) {
  struct Case {
    const char* name;
    uint64_t size;
    int processors;
    size_t forced;  // KORVAL_SCAN_LANES; 0 chooses
    size_t lanes;
    size_t block;
  };
  constexpr uint64_t kMiB = 1 << 20;
  // clang-format off
  const Case cases[] = {
      {"empty: a page", 0, 8, 0, 1, kBlockAlignment},
      {"a line, forced lanes", 10, 8, 4, 4, kBlockAlignment},
      {"a page exactly: one more to see its end", kBlockAlignment, 8, 0, 1, 2 * kBlockAlignment},
      {"just under one lane's block", kOneLaneBlockSize - 1, 8, 0, 1, kOneLaneBlockSize},
      {"just below the least log", kLeastLaneLog - 1, 8, 0, 1, kOneLaneBlockSize},
      {"the least log", kLeastLaneLog, 8, 0, kMostLanes, kLaneBlockSize},
      {"forced lanes, just under their block", kLaneBlockSize - 1, 8, 2, 2, kLaneBlockSize},
      {"just below a big log", kBigLaneLog - 1, 2, 0, 2, kLaneBlockSize},
      {"a big log", kBigLaneLog, 16, 0, kMostLanes, kCallersLogBlockSize},
      {"one processor", 1024 * kMiB, 1, 0, 1, kOneLaneBlockSize},
      {"three processors", 1024 * kMiB, 3, 0, 3, kCallersLogBlockSize},
      {"no processor told", 1024 * kMiB, 0, 0, 1, kOneLaneBlockSize},
      {"no size told", UINT64_MAX, 4, 0, 4, kCallersLogBlockSize},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t lanes = c.forced > 0 ? c.forced : LanesForLog(c.size, c.processors);
    EXPECT_EQ(lanes, c.lanes);
    EXPECT_EQ(BlockSizeForLog(c.size, lanes, kCallersLogBlockSize), c.block);
  }
  EXPECT_EQ(BlockSizeForLog(1000, 1, 64), 64u) << "at most the block asked";
  EXPECT_EQ(BlockSizeForLog(kBigLaneLog, 4, 64), 64u);
}

TEST(ChosenScanLanes, VariableForcesOneToTheMost) {
  // The variable's text (none: unset) and the lanes it forces (0: none).
  const std::pair<std::optional<std::string>, size_t> cases[] = {
      {std::nullopt, 0}, {"1", 1}, {"4", 4}, {"0", 0}, {"5", 0}, {"two", 0}, {"", 0}, {"2 ", 0},
  };
  for (const auto& [value, lanes] : cases) {
    SCOPED_TRACE(value.value_or("(unset)"));
    MemoryEnvironment environment;
    if (value) environment.Variables.emplace_back("KORVAL_SCAN_LANES", *value);
    EXPECT_EQ(ChosenScanLanes(environment), lanes);
  }
}

TEST(LogReader, PresentsOnTheCallersThreadOnlyBeforeAReadThatWaits) {
  struct Case {
    const char* name;
    std::vector<uint64_t> waits_at;
    int presents;
  };
  const Case cases[] = {
      {"no read waits", {}, 0},
      {"the caller's own read waits", {4 * kBlock}, 1},
      {"a lane's read waits", {3 * kBlock}, 1},
  };
  for (size_t lanes : {size_t{2}, size_t{4}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(lanes) + " lanes");
      DrivenFile file(Blocks(6));
      file.WaitsAt = c.waits_at;
      // A read that says it waits goes on only once the frame is presented.
      if (!c.waits_at.empty()) file.CloseGate();
      int presents = 0;
      bool elsewhere = false;
      const std::thread::id caller = std::this_thread::get_id();
      LogReader reader(
          std::make_unique<FileView>(file), FastestMatchPath(),
          [&] {
            ++presents;
            elsewhere = elsewhere || std::this_thread::get_id() != caller;
            file.OpenGate();
          },
          {lanes, LaneRun::kOnThread}, kBlock);
      ASSERT_EQ(TakeAll(reader), kDosOk);
      EXPECT_EQ(reader.Blocks().Tally.Lines, 24);
      EXPECT_EQ(presents, c.presents);
      EXPECT_FALSE(elsewhere) << "the frame is presented by the caller's thread";
    }
  }
}

TEST(LogReader, TellsAFailedReadOnceTheBlocksBeforeItAreTaken) {
  struct Case {
    const char* name;
    uint64_t block;  // the block whose read fails
    bool throws;
  };
  const Case cases[] = {
      {"the first block, the caller's", 0, false},
      {"block 3", 3, false},
      {"block 4", 4, false},
      {"block 1 throws", 1, true},
      {"block 2 throws", 2, true},
  };
  for (LaneChoice choice : EveryLaneChoice(2)) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + Named(choice));
      DrivenFile file(Blocks(8));
      (c.throws ? file.ThrowsAt : file.FailsAt) = c.block * kBlock;
      LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, choice, kBlock);
      bool more = true;
      for (uint64_t n = 0; n < c.block; ++n) {
        ASSERT_EQ(reader.TakeNext(more), kDosOk) << n;
        ASSERT_TRUE(more);
      }
      EXPECT_EQ(reader.Blocks().Tally.Lines, static_cast<int64_t>(4 * c.block));
      if (c.throws) {
        EXPECT_THROW((void)reader.TakeNext(more), std::runtime_error);
      } else {
        EXPECT_EQ(reader.TakeNext(more), kDosHardwareFailure);
      }
      EXPECT_EQ(reader.Blocks().Tally.Lines, static_cast<int64_t>(4 * c.block));
    }
  }
}

// The last block a reader of `lanes` lanes has asked for once it takes block `taken` of a log
// whose size tells of more blocks: the lanes beside the caller's are asked for the blocks after it
// that are theirs, up to one each.
uint64_t LastAsked(uint64_t taken, size_t lanes) {
  uint64_t last = taken;
  for (uint64_t block = taken; block < taken + lanes; ++block) {
    if (block % lanes != 0) last = block;
  }
  return last;
}

TEST(LogReader, BlockWithACtrlZAsksForNoMoreReads) {
  // The Ctrl-Z in the first block, the caller's or a lane's: nothing is read past the blocks that
  // were under way beside it, and nothing after it is taken.
  for (size_t lanes = 2; lanes <= kMostLanes; ++lanes) {
    for (uint64_t block = 0; block < 2 * lanes; ++block) {
      SCOPED_TRACE("block " + std::to_string(block) + ", " + std::to_string(lanes) + " lanes");
      std::string text = Blocks(12);
      text[block * kBlock + 20] = '\x1a';
      DrivenFile file(text);
      LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, {lanes, LaneRun::kOnThread},
                       kBlock);
      ASSERT_EQ(TakeAll(reader), kDosOk);
      EXPECT_EQ(reader.Blocks().Tally.Lines, static_cast<int64_t>(4 * block + 2));
      uint64_t last = 0;
      for (const DrivenFile::Noted& read : file.NotedReads()) last = std::max(last, read.Offset / kBlock);
      EXPECT_GE(last, block);
      EXPECT_LE(last, LastAsked(block, lanes));
    }
  }
}

TEST(LogReader, DestroyedWaitsForTheBlocksUnderWayAndBeginsNoOther) {
  for (size_t lanes = 2; lanes <= kMostLanes; ++lanes) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(std::to_string(lanes) + " lanes, round " + std::to_string(round));
      DrivenFile file(Blocks(12));
      file.Delay = std::chrono::milliseconds(round % 2 == 0 ? 20 : 0);
      {
        LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, {lanes, LaneRun::kOnThread},
                         kBlock);
        bool more = true;
        // Blocks 0 to 2 taken; the lanes are asked for the blocks up to LastAsked(2).
        for (int n = 0; n < 3; ++n) ASSERT_EQ(reader.TakeNext(more), kDosOk);
        if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_LE(file.Begun, static_cast<int>(LastAsked(2, lanes) + 1));
      }
      EXPECT_EQ(file.Ended.load(), file.Begun.load()) << "the reads under way ended before the reader";
      const int reads = file.Begun;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      EXPECT_EQ(file.Begun, reads) << "no read begins after the reader";
    }
  }
}

TEST(LogReader, ReadsAStreamOnTheCallersThreadAloneAndPutsBackItsCall) {
  DrivenFile file(Blocks(3), /*plain=*/false);
  int earlier_calls = 0;
  (void)file.CallBeforeWaiting([&] { ++earlier_calls; });
  file.WaitsAt = {0};
  int presents = 0;
  {
    LogReader reader(
        std::make_unique<FileView>(file), FastestMatchPath(), [&] { ++presents; }, {2, LaneRun::kOnThread}, kBlock);
    ASSERT_EQ(TakeAll(reader), kDosOk);
    EXPECT_EQ(reader.LaneCount(), 1u);
    EXPECT_EQ(reader.Blocks().Tally.Lines, 12);
    for (const DrivenFile::Noted& read : file.NotedReads()) EXPECT_EQ(read.Thread, std::this_thread::get_id());
    EXPECT_EQ(presents, 1);
    ASSERT_EQ(reader.Close(), kDosOk);
    ASSERT_TRUE(file.BeforeWaiting) << "the earlier call is put back";
    file.BeforeWaiting();
    EXPECT_EQ(earlier_calls, 1);
    EXPECT_EQ(presents, 1);
  }
}

}  // namespace
