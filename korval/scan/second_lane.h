#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "korval/scan/log_blocks.h"
#include "platform/file_system.h"

// A second lane for the scan of a callers log that is a plain file (see InputFile::IsPlainFile): a
// thread of its own that reads every other block and takes its inner lines (TakeInnerLines) where
// it read them, in its own processor's cache, while the scan reads and takes the blocks between;
// the scan takes the rest of each block in order (TakeBlockAround).
//
// The file is read by one of the two at a time, in the order of its blocks: the scan reads its
// next block once the lane's read is done (TakeRead), and takes the lane's block once its inner
// lines are (TakeLines). Destroying the lane waits for the block under way (a plain file's read
// ends by itself) and begins none that was asked, so nothing writes into the buffer afterwards.
class SecondLane {
 public:
  // `before_waiting` runs on the scan's thread before a read waits (for the disk, say), as
  // InputFile::CallBeforeWaiting's call would: at once for a read by the scan, in TakeRead for one
  // on the lane. Throws std::system_error when no thread can be started.
  SecondLane(InputFile& file, MatchPath path, std::function<void()> before_waiting);
  ~SecondLane();
  SecondLane(const SecondLane&) = delete;
  SecondLane& operator=(const SecondLane&) = delete;

  // Starts reading the next up to `capacity` bytes into `space`, then taking their inner lines;
  // the block before was taken.
  void Ask(char* space, size_t capacity);

  // Once the read asked last is done: its outcome, as InputFile::Read gives it, and whether the
  // bytes hold a Ctrl-Z (the log ends there). What the read threw is thrown here.
  [[nodiscard]] int TakeRead(size_t& got, bool& ctrl_z);

  // Once the inner lines of the block read are taken (after TakeRead gave no error).
  InnerLines TakeLines();

 private:
  void ReadWhenAsked();

  InputFile& File;
  const MatchPath Path;
  const std::function<void()> BeforeWaiting;
  std::mutex Lock;
  std::condition_variable Changed;
  char* Space = nullptr;
  size_t Capacity = 0;
  bool Asked = false;     // a block is to be read and taken, or is under way
  bool ReadDone = false;  // its read is done: the file may be read again
  bool Waits = false;     // its read waits
  bool Quit = false;
  size_t Got = 0;
  int Error = 0;
  bool CtrlZ = false;
  std::exception_ptr Thrown;
  InnerLines Lines;
  std::thread Lane;
};

// A second lane for `file` when it is a plain file and a thread of its own can run beside the
// caller's (more than one processor, a thread to be had); nullptr otherwise: the scan reads and
// takes every block itself.
std::unique_ptr<SecondLane> StartSecondLane(InputFile& file, MatchPath path, std::function<void()> before_waiting);
