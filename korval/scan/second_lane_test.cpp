/*
 * Drives a SecondLane over an in-memory file whose reads can be held at a gate, delayed, made to
 * fail or made to throw. The tests play the scan's part: they ask for a block, take the read's
 * outcome, then take its inner lines before asking again. Results are compared with a direct
 * TakeInnerLines call on the same bytes. The file is declared before the lane throughout, so the
 * lane, which keeps a reference to it, is destroyed first.
 */
#include "korval/scan/second_lane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "korval/scan/keyword_matcher.h"
#include "platform/dos_error.h"

namespace {

// A file the test drives. Each read says first that it waits when Waits is set, then waits until
// the gate is open; ReadError fails the read with that number, ReadThrows throws.
class DrivenFile : public InputFile {
 public:
  explicit DrivenFile(std::string content, bool plain = true) : Content(std::move(content)), Plain(plain) {}

  // The wait call runs before Lock is taken because a test's callback opens the gate, which takes
  // the same non-recursive mutex; calling it under the lock would deadlock. The error exits come
  // before the copy, so a failed or throwing read leaves the buffer and Position alone and got at
  // 0.
  int Read(char* buffer, size_t capacity, size_t& got) override {
    got = 0;
    if (Waits && BeforeWaiting) BeforeWaiting();
    {
      std::unique_lock<std::mutex> hold(Lock);
      GateChanged.wait(hold, [this] { return GateOpen; });
    }
    if (ReadThrows) throw std::runtime_error("the disk went away");
    if (ReadError != kDosOk) return ReadError;
    if (Delay.count() > 0) std::this_thread::sleep_for(Delay);
    // At the end of Content this gives 0 with kDosOk, which is how the read loop below learns that
    // the file is over.
    got = std::min(capacity, Content.size() - Position);
    std::copy_n(Content.data() + Position, got, buffer);
    Position += got;
    ++Reads;
    return kDosOk;
  }
  // Fails on purpose: the lane has to read in sequence through Read, and one that used offsets
  // would show up as an error.
  int ReadAt(uint64_t, char*, size_t, size_t& got, const std::function<void()>&) override {
    got = 0;
    return kDosInvalidHandle;
  }
  int Close() override { return kDosOk; }
  // Hands back the call that was set before, so whoever installs one can restore it afterwards.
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

  // These plain fields have no lock of their own, so a test changes them only while no read is
  // under way. Reads is atomic, and counts only reads that ran to their end.
  std::string Content;
  size_t Position = 0;
  bool Plain;
  bool Waits = false;
  bool ReadThrows = false;
  int ReadError = kDosOk;
  std::chrono::milliseconds Delay{0};
  std::atomic<int> Reads{0};
  std::function<void()> BeforeWaiting;

 private:
  std::mutex Lock;
  std::condition_variable GateChanged;
  bool GateOpen = true;
};

// One block read on the lane into `space`.
int AskAndTakeRead(SecondLane& lane, std::vector<char>& space, size_t capacity, size_t& got, bool& ctrl_z) {
  // Leaves the block's lines untaken: the caller must call TakeLines before the next Ask.
  lane.Ask(space.data(), capacity);
  return lane.TakeRead(got, ctrl_z);
}

TEST(SecondLane, ReadsTheFileBlockByBlockAndTakesTheirInnerLines) {
  std::string text;
  // Fourteen lines of 13 bytes and 26 of 2 make 234 bytes, so the Ctrl-Z sits at offset 234, in
  // the fourth 64-byte block (192 to 255). With the 30 letters after it the text has 265 bytes,
  // and a fifth block of 9 is still read: the lane reports a Ctrl-Z but does not stop at it.
  for (int n = 0; n < 40; ++n) text += n % 3 == 0 ? "ANSI CALLER\r\n" : "x\r";
  text += "\x1a" + std::string(30, 'b');
  DrivenFile file(text);
  SecondLane lane(file, FastestMatchPath(), nullptr);
  // Room for a kept line start before each block and padding after it, as a block buffer has.
  std::vector<char> space(kSearchedColumns + 64 + kTextPadding);
  std::string read;
  int ctrl_z_blocks = 0;
  for (;;) {
    size_t got = 0;
    // Starts true so that a lane that never wrote the flag would fail on the first block, which
    // has no Ctrl-Z.
    bool ctrl_z = true;
    ASSERT_EQ(AskAndTakeRead(lane, space, 64, got, ctrl_z), kDosOk);
    const InnerLines lines = lane.TakeLines();
    if (got == 0) break;
    SCOPED_TRACE(read.size());
    const std::string block(space.data(), got);
    read += block;
    EXPECT_EQ(ctrl_z, block.find('\x1a') != std::string::npos);
    ctrl_z_blocks += ctrl_z ? 1 : 0;
    const InnerLines expected = TakeInnerLines(FastestMatchPath(), space.data(), got, ctrl_z);
    EXPECT_EQ(lines.Got, got);
    EXPECT_EQ(lines.Start, expected.Start);
    EXPECT_EQ(lines.End, expected.End);
    EXPECT_EQ(lines.Tally.Lines, expected.Tally.Lines);
    EXPECT_EQ(lines.Tally.Counts, expected.Tally.Counts);
  }
  EXPECT_EQ(read, text);
  EXPECT_EQ(ctrl_z_blocks, 1);
}

TEST(SecondLane, CallsBeforeWaitingOnTheScansThreadOnlyWhenAReadWaits) {
  struct Case {
    const char* name;
    bool on_lane;  // the lane reads, else the scan itself
    bool waits;
  };
  const Case cases[] = {
      {"the lane's read has its bytes at hand", true, false},
      {"the lane's read waits", true, true},
      {"the scan's own read has its bytes at hand", false, false},
      {"the scan's own read waits", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DrivenFile file("CALLER\r\n");
    file.Waits = c.waits;
    int presents = 0;
    bool elsewhere = false;
    const std::thread::id scan = std::this_thread::get_id();
    SecondLane lane(file, FastestMatchPath(), [&] {
      ++presents;
      elsewhere = elsewhere || std::this_thread::get_id() != scan;
      // The only thing that reopens the gate: if the lane's wait were not passed on to TakeRead,
      // the read would never finish and the test would hang.
      file.OpenGate();
    });
    // A read that says it waits goes on only once the frame is presented.
    if (c.waits) file.CloseGate();
    std::vector<char> space(64);
    size_t got = 0;
    bool ctrl_z = false;
    if (c.on_lane) {
      ASSERT_EQ(AskAndTakeRead(lane, space, space.size(), got, ctrl_z), kDosOk);
      (void)lane.TakeLines();
    } else {
      // The lane is idle here; its constructor alone must have put the call into the file for this
      // read to get past a closed gate.
      ASSERT_EQ(file.Read(space.data(), space.size(), got), kDosOk);
    }
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(presents, c.waits ? 1 : 0);
    EXPECT_FALSE(elsewhere) << "the frame is presented by the scan's thread";
  }
}

TEST(SecondLane, PassesOnWhatTheReadGivesOrThrows) {
  DrivenFile file("CALLER\r\n");
  SecondLane lane(file, FastestMatchPath(), nullptr);
  std::vector<char> space(64 + kTextPadding);
  // Starts at 1 so that the 0 expected after the failure proves that TakeRead wrote it.
  size_t got = 1;
  bool ctrl_z = false;
  file.ReadError = kDosHardwareFailure;
  EXPECT_EQ(AskAndTakeRead(lane, space, 64, got, ctrl_z), kDosHardwareFailure);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(lane.TakeLines().Tally.Lines, 0);
  file.ReadError = kDosOk;
  file.ReadThrows = true;
  EXPECT_THROW((void)AskAndTakeRead(lane, space, 64, got, ctrl_z), std::runtime_error);
  (void)lane.TakeLines();
  // The lane goes on after a read that failed or threw.
  file.ReadThrows = false;
  EXPECT_EQ(AskAndTakeRead(lane, space, 64, got, ctrl_z), kDosOk);
  // All eight bytes arrive because neither earlier attempt moved Position.
  EXPECT_EQ(got, 8u);
  EXPECT_EQ(lane.TakeLines().Got, 8u);
}

TEST(SecondLane, EndsOnlyAfterTheBlockUnderWay) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    DrivenFile file(std::string(100, 'x'));
    // Round 0 sleeps 5 ms into a 20 ms read, so the lane usually ends in mid-read; round 2 ends it
    // right after Ask, perhaps before the read began; odd rounds have no delay. Scheduling decides
    // the outcome, so the checks accept either a whole read or none.
    file.Delay = std::chrono::milliseconds(round % 2 == 0 ? 20 : 0);
    std::vector<char> space(100 + kTextPadding, '\0');
    {
      SecondLane lane(file, FastestMatchPath(), nullptr);
      lane.Ask(space.data(), 100);
      // Half the rounds end while the read is under way.
      if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string left(space.begin(), space.begin() + 100);
    const int reads = file.Reads;
    // The read was made whole or not at all, and nothing comes after.
    EXPECT_EQ(left, std::string(100, reads == 1 ? 'x' : '\0'));
    // Longer than the 20 ms delay, so a read that outlived the lane would have time to change the
    // buffer or the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(std::string(space.begin(), space.begin() + 100), left);
    EXPECT_EQ(file.Reads, reads);
    EXPECT_FALSE(file.BeforeWaiting) << "the lane's call is taken back";
  }
}

TEST(StartSecondLane, OnlyForAPlainFile) {
  DrivenFile device("CALLER\r\n", /*plain=*/false);
  EXPECT_EQ(StartSecondLane(device, FastestMatchPath(), nullptr), nullptr);
  DrivenFile plain("CALLER\r\n");
  std::unique_ptr<SecondLane> lane = StartSecondLane(plain, FastestMatchPath(), nullptr);
  // hardware_concurrency may return 0 when the number is unknown; like a single processor, that
  // expects no lane.
  EXPECT_EQ(lane != nullptr, std::thread::hardware_concurrency() >= 2);
}

}  // namespace
