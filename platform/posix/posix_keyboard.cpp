#include "platform/posix/posix_keyboard.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <ctime>

#include "platform/key_decoder.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/signal_flags.h"

namespace {

void SetAttributes(int fd, const termios& settings) {
  while (tcsetattr(fd, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

}  // namespace

PosixKeyboard::PosixKeyboard(int input_fd, PosixConsole& console) : InputFd(input_fd), Console(console) {
  termios started{};
  if (isatty(InputFd) != 1 || tcgetattr(InputFd, &started) != 0) return;
  // A process in the background of its terminal leaves the settings alone.
  const pid_t foreground = tcgetpgrp(InputFd);
  if (foreground != -1 && foreground != getpgrp()) return;
  termios keys = started;
  keys.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL);
  keys.c_lflag |= ISIG;
  keys.c_cc[VMIN] = 1;
  keys.c_cc[VTIME] = 0;
  SetAttributes(InputFd, keys);
  Console.AddRestoreStep([fd = InputFd, started] { SetAttributes(fd, started); },
                         [fd = InputFd, keys] { SetAttributes(fd, keys); });
}

int PosixKeyboard::ReadKey() {
  for (;;) {
    if (!Pending.empty()) {
      DecodedKey key = DecodeKey(Pending, !Ended);
      if (key.Length == 0) {
        const Input more = ReadMore(kEscapeSequenceMilliseconds);
        if (more == Input::kInterrupted) return KeyAfterSignal();
        if (more == Input::kArrived) continue;
        key = DecodeKey(Pending, /*more_may_follow=*/false);
      }
      Pending.erase(0, key.Length);
      return key.Key;
    }
    if (Ended) return kKeyBreak;
    Console.Present();
    if (ReadMore(-1) == Input::kInterrupted) return KeyAfterSignal();
  }
}

PosixKeyboard::Input PosixKeyboard::ReadMore(int timeout_milliseconds) {
  // The signals stay blocked from the look at the flags until the wait has begun, so one that
  // comes in between still ends the wait.
  const sigset_t signals = FlaggedSignals();
  sigset_t previous;
  for (;;) {
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    const int pending = PendingSignal();
    if (pending != 0) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      if (pending != SIGTSTP) return Input::kInterrupted;
      // A suspended wait goes on once the run is continued; the screen is drawn again by then.
      Console.Suspend();
      continue;
    }
    if (ResizePending()) {
      pthread_sigmask(SIG_SETMASK, &previous, nullptr);
      // The window shows the whole frame at its new size; the caller may want to say more.
      Console.FollowResize();
      return Input::kInterrupted;
    }
    pollfd input{InputFd, POLLIN, 0};
    timespec timeout{timeout_milliseconds / 1000, (timeout_milliseconds % 1000) * 1000000L};
    const int ready = ppoll(&input, 1, timeout_milliseconds < 0 ? nullptr : &timeout, &previous);
    const int wait_error = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (ready == 0) return Input::kTimedOut;
    if (ready < 0 && wait_error == EINTR) continue;
    if (ready < 0) break;

    char buffer[256];
    const ssize_t got = read(InputFd, buffer, sizeof buffer);
    if (got > 0) {
      Pending.append(buffer, static_cast<size_t>(got));
      return Input::kArrived;
    }
    if (got < 0 && errno == EINTR) continue;
    // A descriptor set to non-blocking may have nothing after all.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Input::kArrived;
    break;
  }
  Ended = true;
  return Input::kEnded;
}

int PosixKeyboard::KeyAfterSignal() {
  if (PendingSignal() != SIGINT) return kKeyNoCharacter;
  // The break is handled here: the console must not write a second "^C" for it.
  ClearSignalFlags();
  return kKeyBreak;
}
