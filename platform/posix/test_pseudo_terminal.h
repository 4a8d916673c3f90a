#pragma once

// For the tests of the POSIX console and keyboard: a pseudo-terminal whose master side is read
// all the time, so no write to the slave side ever blocks.

#include <sys/types.h>
#include <termios.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

class PseudoTerminal {
 public:
  // A window of `columns` by `rows`; throws std::runtime_error when no pseudo-terminal opens.
  explicit PseudoTerminal(int columns = 80, int rows = 25);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // StartTestChild with the reader thread stopped while the process forks: a fork taken while the
  // thread holds an allocator lock (AddressSanitizer's has no fork handler) leaves the child stuck.
  pid_t StartChild(const std::function<int()>& body);

  // Everything the slave side was sent since the last call, up to a marker written now: the
  // pty keeps the order, so nothing sent before the call is missed.
  std::string TakeOutput();

  // Everything the slave side was sent up to and including `text`, once it has come (up to ten
  // seconds); fails the test and returns what came when it does not.
  std::string TakeOutputThrough(std::string_view text);

  // The slave side's modes; modes that cannot be read fail the test.
  termios Modes() const;
  // Their local part (key echo, line editing, signal keys).
  tcflag_t LocalModes() const { return Modes().c_lflag; }

  int Master = -1;
  int Slave = -1;

 private:
  void ReadMaster();
  void StartReader();
  void StopReader();

  std::thread Reader;
  std::atomic<bool> Stop = false;
  std::mutex Guard;
  std::condition_variable Arrived;
  std::string Data;
  int Marks = 0;
};
