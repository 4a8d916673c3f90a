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

namespace {

constexpr size_t kBlock = 64;

// A file the test drives, read at offsets from any thread. A read at an offset in WaitsAt first
// says that it waits, then waits until the gate is open; one at FailsAt fails with kDosHardwareFailure
// (ThrowsAt: throws); every read sleeps Delay. Each read is noted: where, and on which thread.
class DrivenFile : public InputFile {
 public:
  explicit DrivenFile(std::string content, bool plain = true) : Content(std::move(content)), Plain(plain) {}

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
      Reads.push_back(Noted{offset, std::this_thread::get_id()});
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
  };
  std::vector<Noted> NotedReads() {
    std::lock_guard<std::mutex> hold(Lock);
    return Reads;
  }

  const std::string Content;
  const bool Plain;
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

// Takes blocks until the log ends or `limit` blocks are taken; the outcome of the last TakeNext.
int TakeAll(LogReader& reader, int limit = 1000) {
  bool more = true;
  for (int n = 0; n < limit && more; ++n) {
    if (int error = reader.TakeNext(more); error != kDosOk) return error;
  }
  return kDosOk;
}

TEST(LogReader, CountsAsTheRuleOnEitherLaneRun) {
  const std::string text = Blocks(9) + "ANSI, no CR at the end";
  for (LaneRun run : {LaneRun::kInline, LaneRun::kOnThread}) {
    for (size_t block : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{64}, text.size(), text.size() + 1}) {
      SCOPED_TRACE(std::to_string(block) + (run == LaneRun::kInline ? " inline" : " on a thread"));
      DrivenFile file(text);
      LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, run, block);
      ASSERT_EQ(TakeAll(reader), kDosOk);
      EXPECT_EQ(reader.Blocks().Tally.Lines, 37);
      EXPECT_EQ(reader.Blocks().Tally.Counts[12], 9);  // CALLER
      EXPECT_EQ(reader.Blocks().Tally.Counts[14], 1);  // ANSI
      EXPECT_EQ(reader.Blocks().Tally.Counts[17], 9);  // NODE 1
    }
  }
}

TEST(LogReader, EachLaneReadsItsOwnBlocksAndALogOfOneBlockOnlyTheCaller) {
  const std::thread::id caller = std::this_thread::get_id();
  {
    SCOPED_TRACE("six blocks");
    DrivenFile file(Blocks(6));
    LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, LaneRun::kOnThread, kBlock);
    ASSERT_EQ(TakeAll(reader), kDosOk);
    std::vector<uint64_t> blocks;
    for (const DrivenFile::Noted& read : file.NotedReads()) {
      blocks.push_back(read.Offset / kBlock);
      const bool even = read.Offset / kBlock % 2 == 0;
      if (even || std::thread::hardware_concurrency() >= 2) {
        EXPECT_EQ(read.Thread == caller, even) << read.Offset;
      }
      EXPECT_EQ(read.Offset % kBlock, 0u);
    }
    std::sort(blocks.begin(), blocks.end());
    // The file ends with block 5, which only the read of block 6 tells (0 bytes); block 7, asked
    // of the lane beside it, is read if the lane began it before the reader was done.
    if (blocks.size() == 7) blocks.push_back(7);
    EXPECT_EQ(blocks, (std::vector<uint64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
  }
  {
    SCOPED_TRACE("one block");
    DrivenFile file(Blocks(1).substr(0, kBlock - 1));
    LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, LaneRun::kOnThread, kBlock);
    ASSERT_EQ(TakeAll(reader), kDosOk);
    const std::vector<DrivenFile::Noted> reads = file.NotedReads();
    ASSERT_EQ(reads.size(), 2u);  // its bytes, then the end
    for (const DrivenFile::Noted& read : reads) EXPECT_EQ(read.Thread, caller);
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
      {"the caller's own read waits", {2 * kBlock}, 1},
      {"the lane's read waits", {3 * kBlock}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivenFile file(Blocks(4));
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
        LaneRun::kOnThread, kBlock);
    ASSERT_EQ(TakeAll(reader), kDosOk);
    EXPECT_EQ(reader.Blocks().Tally.Lines, 16);
    EXPECT_EQ(presents, c.presents);
    EXPECT_FALSE(elsewhere) << "the frame is presented by the caller's thread";
  }
}

TEST(LogReader, TellsAFailedReadOnceTheBlocksBeforeItAreTaken) {
  struct Case {
    const char* name;
    uint64_t block;  // the block whose read fails
    bool throws;
  };
  const Case cases[] = {
      {"the first block, the caller's", 0, false}, {"a block of the lane", 3, false},
      {"a later block of the caller", 4, false},   {"the lane's read throws", 1, true},
      {"the caller's read throws", 2, true},
  };
  for (LaneRun run : {LaneRun::kInline, LaneRun::kOnThread}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (run == LaneRun::kInline ? ", inline" : ", on a thread"));
      DrivenFile file(Blocks(8));
      (c.throws ? file.ThrowsAt : file.FailsAt) = c.block * kBlock;
      LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, run, kBlock);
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

TEST(LogReader, BlockWithACtrlZAsksForNoMoreReads) {
  // The Ctrl-Z in block 0, 2 (the caller's) or 3 (the lane's): nothing is read past the blocks
  // that were under way beside it, and nothing after it is taken.
  for (uint64_t block : {uint64_t{0}, uint64_t{2}, uint64_t{3}}) {
    SCOPED_TRACE(block);
    std::string text = Blocks(10);
    text[block * kBlock + 20] = '\x1a';
    DrivenFile file(text);
    LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, LaneRun::kOnThread, kBlock);
    ASSERT_EQ(TakeAll(reader), kDosOk);
    EXPECT_EQ(reader.Blocks().Tally.Lines, static_cast<int64_t>(4 * block + 2));
    uint64_t last = 0;
    for (const DrivenFile::Noted& read : file.NotedReads()) last = std::max(last, read.Offset / kBlock);
    EXPECT_GE(last, block);
    // Beside a block of the caller's but the first, the lane's next may have begun.
    EXPECT_LE(last, block % 2 == 0 && block > 0 ? block + 1 : block);
  }
}

TEST(LogReader, DestroyedWaitsForTheBlockUnderWayAndBeginsNoOther) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    DrivenFile file(Blocks(8));
    file.Delay = std::chrono::milliseconds(round % 2 == 0 ? 20 : 0);
    {
      LogReader reader(std::make_unique<FileView>(file), FastestMatchPath(), nullptr, LaneRun::kOnThread, kBlock);
      bool more = true;
      // Blocks 0 to 2 taken; block 3 is asked of the lane beside block 2.
      for (int n = 0; n < 3; ++n) ASSERT_EQ(reader.TakeNext(more), kDosOk);
      if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_LE(file.Begun, 4);
    }
    EXPECT_EQ(file.Ended.load(), file.Begun.load()) << "the read under way ended before the reader";
    const int reads = file.Begun;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(file.Begun, reads) << "no read begins after the reader";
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
        std::make_unique<FileView>(file), FastestMatchPath(), [&] { ++presents; }, LaneRun::kOnThread, kBlock);
    ASSERT_EQ(TakeAll(reader), kDosOk);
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
