/*
 * Runs one file read at a time on a second thread and hands its outcome back. Ask posts a request
 * by setting Asked, the reader clears it once the results are stored, and Take waits for that. One
 * lock guards these fields and one condition signals both directions, so each wait tests its own
 * flags.
 */
#include "korval/scan/read_ahead.h"

#include <cstring>
#include <system_error>
#include <utility>

#include "platform/ascii.h"
#include "platform/side_thread.h"

// Reader is the last member, so the lock and flags exist before its thread starts. The thread
// leaves the file alone until Ask, by when the hook is set.
ReadAhead::ReadAhead(InputFile& file) : File(file), Reader(StartSideThread([this] { ReadWhenAsked(); })) {
  // Runs on the reader's thread: only tells the scan, which presents its frame on its own.
  File.CallBeforeWaiting([this] {
    {
      std::lock_guard<std::mutex> hold(Lock);
      Waits = true;
    }
    Changed.notify_all();
  });
}

ReadAhead::~ReadAhead() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Quit = true;
  }
  Changed.notify_all();
  Reader.join();
  // Only after the join, since a read under way may still call the hook.
  File.CallBeforeWaiting(nullptr);
}

void ReadAhead::Ask(char* space, size_t capacity) {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Space = space;
    Capacity = capacity;
    Asked = true;
    Waits = false;
  }
  Changed.notify_all();
}

int ReadAhead::Take(size_t& got, bool& ctrl_z, const std::function<void()>& before_waiting) {
  std::unique_lock<std::mutex> hold(Lock);
  Changed.wait(hold, [this] { return !Asked || Waits; });
  if (Asked) {
    Waits = false;
    // The reader needs the lock to store its result, so it is not held during the callback.
    hold.unlock();
    if (before_waiting) before_waiting();
    hold.lock();
    Changed.wait(hold, [this] { return !Asked; });
  }
  got = Got;
  ctrl_z = CtrlZ;
  // Emptied as it is thrown, so a failure is reported once.
  if (Thrown) std::rethrow_exception(std::exchange(Thrown, nullptr));
  return Error;
}

void ReadAhead::ReadWhenAsked() {
  std::unique_lock<std::mutex> hold(Lock);
  for (;;) {
    Changed.wait(hold, [this] { return Asked || Quit; });
    if (Quit) return;
    char* space = Space;
    const size_t capacity = Capacity;
    hold.unlock();
    size_t got = 0;
    int error = 0;
    std::exception_ptr thrown;
    try {
      error = File.Read(space, capacity, got);
    } catch (...) {
      thrown = std::current_exception();
    }
    const bool ctrl_z = std::memchr(space, kCtrlZ, got) != nullptr;
    hold.lock();
    Got = got;
    Error = error;
    CtrlZ = ctrl_z;
    Thrown = thrown;
    Asked = false;
    hold.unlock();
    Changed.notify_all();
    hold.lock();
  }
}

std::unique_ptr<ReadAhead> StartReadAhead(InputFile& file) {
  // An unknown processor count is reported as 0 and also means no reader.
  if (!file.IsPlainFile() || std::thread::hardware_concurrency() < 2) return nullptr;
  try {
    return std::make_unique<ReadAhead>(file);
  } catch (const std::system_error&) {
    return nullptr;
  }
}
