#pragma once

#include <string>

#include "platform/keyboard.h"

class PosixConsole;

// How long the rest of an escape sequence may take after its Esc before the Esc counts as the
// Esc key on its own. Terminals send a sequence in one write, so a few milliseconds are plenty
// even over a slow link.
constexpr int kEscapeSequenceMilliseconds = 50;

// The keyboard of a POSIX terminal. On a terminal it turns off line editing and echo (the
// interrupt key stays live: it is Ctrl-Break) and leaves the undoing to the console's restore
// steps, which also give the terminal back while the run is suspended. Each read shows the
// console's last changes before it waits. An interrupt while waiting gives kKeyBreak, the suspend
// key suspends the run and the wait goes on once it is continued, another signal gives
// kKeyNoCharacter (the next console call acts on it), and so does a new window size once the whole
// frame is drawn at that size; the end of the input or a failed read gives kKeyBreak, as no key
// can come any more. The quit key (Ctrl-\) stays live, as the interrupt key does.
class PosixKeyboard : public Keyboard {
 public:
  PosixKeyboard(int input_fd, PosixConsole& console);

  int ReadKey() override;

 private:
  enum class Input { kArrived, kTimedOut, kInterrupted, kEnded };
  // Waits for input (timeout -1: for ever) and appends what arrived to Pending; a suspend while
  // waiting is made here and the wait starts again.
  Input ReadMore(int timeout_milliseconds);
  int KeyAfterSignal();

  int InputFd;
  PosixConsole& Console;
  std::string Pending;  // bytes read and not yet taken as keys
  bool Ended = false;
};
