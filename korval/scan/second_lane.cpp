/*
 * Hands blocks between the scan's thread and the lane's through one mutex, one condition variable
 * and a few flags. Ask sets Asked and clears ReadDone; the lane reads with the lock released,
 * stores the outcome and sets ReadDone, then takes the inner lines and clears Asked. For each
 * block the scan calls Ask, TakeRead and TakeLines in that order, and TakeLines must return before
 * the next Ask.
 */
#include "korval/scan/second_lane.h"

#include <system_error>
#include <utility>

#include "platform/side_thread.h"

// Lane is the last member declared, so the lock and the flags exist before the thread starts to
// use them.
SecondLane::SecondLane(InputFile& file, MatchPath path, std::function<void()> before_waiting)
    : File(file), Path(path), BeforeWaiting(std::move(before_waiting)),
      Lane(StartSideThread([this] { ReadWhenAsked(); })) {
  // A read by the scan itself calls the scan's call at once; one on the lane only tells the scan,
  // which makes the call on its own thread (TakeRead).
  const std::thread::id lane = Lane.get_id();
  File.CallBeforeWaiting([this, lane] {
    if (std::this_thread::get_id() != lane) {
      if (BeforeWaiting) BeforeWaiting();
      return;
    }
    {
      std::lock_guard<std::mutex> hold(Lock);
      Waits = true;
    }
    Changed.notify_all();
  });
}

SecondLane::~SecondLane() {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Quit = true;
  }
  Changed.notify_all();
  Lane.join();
  // Taken back after the join, since a read still under way may make this call, which uses the
  // members.
  File.CallBeforeWaiting(nullptr);
}

void SecondLane::Ask(char* space, size_t capacity) {
  {
    std::lock_guard<std::mutex> hold(Lock);
    Space = space;
    Capacity = capacity;
    Asked = true;
    ReadDone = false;
    Waits = false;
  }
  Changed.notify_all();
}

int SecondLane::TakeRead(size_t& got, bool& ctrl_z) {
  std::unique_lock<std::mutex> hold(Lock);
  Changed.wait(hold, [this] { return ReadDone || Waits; });
  if (!ReadDone) {
    Waits = false;
    // Released during the call, so the lane can store its outcome meanwhile.
    hold.unlock();
    if (BeforeWaiting) BeforeWaiting();
    hold.lock();
    Changed.wait(hold, [this] { return ReadDone; });
  }
  got = Got;
  ctrl_z = CtrlZ;
  // Emptied as it is thrown, so the lane keeps no hold on the exception.
  if (Thrown) std::rethrow_exception(std::exchange(Thrown, nullptr));
  return Error;
}

InnerLines SecondLane::TakeLines() {
  std::unique_lock<std::mutex> hold(Lock);
  Changed.wait(hold, [this] { return !Asked; });
  return Lines;
}

void SecondLane::ReadWhenAsked() {
  std::unique_lock<std::mutex> hold(Lock);
  for (;;) {
    Changed.wait(hold, [this] { return Asked || Quit; });
    // Looked at before Asked, so a block asked for but not begun is dropped.
    if (Quit) return;
    char* space = Space;
    const size_t capacity = Capacity;
    // The read may make the waiting call, which takes this lock on the same thread.
    hold.unlock();
    size_t got = 0;
    int error = 0;
    std::exception_ptr thrown;
    try {
      error = File.Read(space, capacity, got);
    } catch (...) {
      thrown = std::current_exception();
    }
    const bool ctrl_z = HoldsCtrlZ(space, got);
    hold.lock();
    Got = got;
    Error = error;
    CtrlZ = ctrl_z;
    Thrown = thrown;
    ReadDone = true;
    hold.unlock();
    Changed.notify_all();
    InnerLines lines;
    if (error == 0 && !thrown) lines = TakeInnerLines(Path, space, got, ctrl_z);
    hold.lock();
    Lines = lines;
    Asked = false;
    hold.unlock();
    Changed.notify_all();
    hold.lock();
  }
}

std::unique_ptr<SecondLane> StartSecondLane(InputFile& file, MatchPath path, std::function<void()> before_waiting) {
  // hardware_concurrency gives 0 when the number is unknown, which counts as too few.
  if (!file.IsPlainFile() || std::thread::hardware_concurrency() < 2) return nullptr;
  try {
    return std::make_unique<SecondLane>(file, path, std::move(before_waiting));
  } catch (const std::system_error&) {
    return nullptr;
  }
}
