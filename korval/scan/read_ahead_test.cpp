/*
 * Drives ReadAhead over a file whose reads the test can hold back, slow down, fail or make throw,
 * and checks the bytes, the Ctrl-Z flag and the waiting call that come out. Tests that take a
 * block go through AskAndTake, which pairs one Ask with one Take; the test of the ending asks,
 * then destroys the reader without taking. DrivenFile keeps its position between reads, and its
 * gate starts open, so a read blocks only where a test has shut it.
 */
#include "korval/scan/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_error.h"

namespace {

// A file the test drives. Each read says first that it waits when Waits is set, then waits until
// the gate is open; ReadError fails the read with that number, ReadThrows throws.
class DrivenFile : public InputFile {
 public:
  explicit DrivenFile(std::string content, bool plain = true) : Content(std::move(content)), Plain(plain) {}

  int Read(char* buffer, size_t capacity, size_t& got) override {
    // Set before anything can go wrong, so a read that fails or throws reports no bytes.
    got = 0;
    if (Waits && BeforeWaiting) BeforeWaiting();
    {
      std::unique_lock<std::mutex> hold(Lock);
      GateChanged.wait(hold, [this] { return GateOpen; });
    }
    if (ReadThrows) throw std::runtime_error("the disk went away");
    if (ReadError != kDosOk) return ReadError;
    if (Delay.count() > 0) std::this_thread::sleep_for(Delay);
    // At the end of the content this gives 0 with kDosOk, which tells the end of the file: 36
    // bytes asked for ten at a time come as 10, 10, 10, 6 and 0.
    got = std::min(capacity, Content.size() - Position);
    std::copy_n(Content.data() + Position, got, buffer);
    Position += got;
    // Counted once the bytes are copied, so a read that failed or threw changes neither this nor
    // Position.
    ++Reads;
    return kDosOk;
  }
  int Close() override { return kDosOk; }
  void CallBeforeWaiting(std::function<void()> call) override { BeforeWaiting = std::move(call); }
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

// One read through the reader, into `space`.
int AskAndTake(ReadAhead& ahead, std::vector<char>& space, size_t& got, bool& ctrl_z,
               const std::function<void()>& before_waiting = nullptr) {
  ahead.Ask(space.data(), space.size());
  return ahead.Take(got, ctrl_z, before_waiting);
}

TEST(ReadAhead, GivesTheFileBlockByBlockAndTellsTheBlockWithACtrlZ) {
  // The Ctrl-Z is byte 25 counted from 0, so of the blocks 0-9, 10-19, 20-29 and 30-35 the third
  // holds it. The bytes after it are still given.
  const std::string text = std::string(25, 'a') + "\x1a" + std::string(10, 'b');
  DrivenFile file(text);
  ReadAhead ahead(file);
  std::vector<char> space(10);
  std::string read;
  std::vector<bool> ctrl_z_seen;
  for (;;) {
    size_t got = 0;
    // Starts as true so that a flag left unwritten shows in the first block.
    bool ctrl_z = true;
    ASSERT_EQ(AskAndTake(ahead, space, got, ctrl_z), kDosOk);
    if (got == 0) break;
    read.append(space.data(), got);
    ctrl_z_seen.push_back(ctrl_z);
  }
  EXPECT_EQ(read, text);
  EXPECT_EQ(ctrl_z_seen, (std::vector<bool>{false, false, true, false}));
}

TEST(ReadAhead, CallsBeforeWaitingOnlyWhenTheReadWaits) {
  for (bool waits : {false, true}) {
    SCOPED_TRACE(waits ? "the read waits" : "the bytes are at hand");
    DrivenFile file("CALLER\r\n");
    file.Waits = waits;
    ReadAhead ahead(file);
    // A read that says it waits goes on only once the frame is presented.
    if (waits) file.CloseGate();
    int presents = 0;
    std::vector<char> space(64);
    size_t got = 0;
    bool ctrl_z = false;
    // While the gate is shut the read can end only through this call, so a reader that never makes
    // it hangs here.
    ASSERT_EQ(AskAndTake(ahead, space, got, ctrl_z,
                         [&] {
                           ++presents;
                           file.OpenGate();
                         }),
              kDosOk);
    EXPECT_EQ(got, 8u);
    EXPECT_EQ(presents, waits ? 1 : 0);
  }
}

TEST(ReadAhead, PassesOnWhatTheReadGivesOrThrows) {
  DrivenFile file("CALLER\r\n");
  ReadAhead ahead(file);
  std::vector<char> space(64);
  // Starts at 1 so that the 0 expected after the failure must have been written.
  size_t got = 1;
  bool ctrl_z = false;
  file.ReadError = kDosHardwareFailure;
  EXPECT_EQ(AskAndTake(ahead, space, got, ctrl_z), kDosHardwareFailure);
  EXPECT_EQ(got, 0u);
  file.ReadError = kDosOk;
  file.ReadThrows = true;
  EXPECT_THROW((void)AskAndTake(ahead, space, got, ctrl_z), std::runtime_error);
  // The reader goes on after a read that failed or threw.
  file.ReadThrows = false;
  // Neither bad read moved the file's position, so all 8 bytes are still to come.
  EXPECT_EQ(AskAndTake(ahead, space, got, ctrl_z), kDosOk);
  EXPECT_EQ(got, 8u);
}

TEST(ReadAhead, EndsOnlyAfterTheReadUnderWay) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    DrivenFile file(std::string(100, 'x'));
    file.Delay = std::chrono::milliseconds(round % 2 == 0 ? 20 : 0);
    std::vector<char> space(100, '\0');
    {
      ReadAhead ahead(file);
      // No Take follows: the reader must end properly with a block asked for and not taken.
      ahead.Ask(space.data(), space.size());
      // Half the rounds end while the read is under way.
      if (round % 4 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::string left(space.begin(), space.end());
    const int reads = file.Reads;
    // The read was made whole or not at all, and nothing comes after.
    EXPECT_EQ(left, std::string(100, reads == 1 ? 'x' : '\0'));
    // Longer than the 20 ms delay, so a read that outlived the reader would show in the buffer or
    // in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(std::string(space.begin(), space.end()), left);
    EXPECT_EQ(file.Reads, reads);
    // The file outlives the reader here, so a call left behind could reach a reader that is gone.
    EXPECT_FALSE(file.BeforeWaiting) << "the reader's call is taken back";
  }
}

TEST(StartReadAhead, OnlyForAPlainFile) {
  DrivenFile device("CALLER\r\n", /*plain=*/false);
  EXPECT_EQ(StartReadAhead(device), nullptr);
  DrivenFile plain("CALLER\r\n");
  std::unique_ptr<ReadAhead> ahead = StartReadAhead(plain);
  EXPECT_EQ(ahead != nullptr, std::thread::hardware_concurrency() >= 2);
}

}  // namespace
