#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/file_system.h"

// Reads the callers log, when it is a plain file (see InputFile::IsPlainFile), on a thread of its
// own one block ahead of the scan: the copy of the next block out of the disk cache and the scan of
// the block before take place at the same time, each on its own processor.
//
// One read is under way at a time, and the file is not touched by the caller while it is.
// Destroying the reader waits for the read under way (a plain file's read ends by itself) and
// makes none that was asked but not begun, so nothing writes into the caller's buffer afterwards.
class ReadAhead {
 public:
  // Throws std::system_error when no thread can be started.
  explicit ReadAhead(InputFile& file);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading up to `capacity` bytes into `space`; the read before it was taken.
  void Ask(char* space, size_t capacity);

  // The outcome of the read asked last, as InputFile::Read gives it, once it is done, and whether
  // the bytes read hold a Ctrl-Z (the log ends there: no more is to be asked). While it is not
  // done, `before_waiting` runs once the file says it must wait (for the disk, say), as
  // InputFile::CallBeforeWaiting's call would. What the read threw is thrown here.
  [[nodiscard]] int Take(size_t& got, bool& ctrl_z, const std::function<void()>& before_waiting);

 private:
  void ReadWhenAsked();

  InputFile& File;
  std::mutex Lock;
  std::condition_variable Changed;
  char* Space = nullptr;
  size_t Capacity = 0;
  bool Asked = false;  // a read is to be made or under way
  bool Waits = false;  // the read under way waits
  bool Quit = false;
  size_t Got = 0;
  int Error = 0;
  bool CtrlZ = false;
  std::exception_ptr Thrown;
  std::thread Reader;
};

// A reader for `file` when it is a plain file and a thread of its own can run beside the caller's
// (more than one processor, a thread to be had); nullptr otherwise: the caller reads it itself.
std::unique_ptr<ReadAhead> StartReadAhead(InputFile& file);
