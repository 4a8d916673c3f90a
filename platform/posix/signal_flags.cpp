/*
 * Turns signals into flags that ordinary code polls. The handler only stores 1 in the flag of its
 * signal, so several arrivals before a look count as one. PendingSignal and EndRequested read
 * without clearing; a flag stays up until a clearing call or, for the window size, TakeResize
 * lowers it. The flags belong to the process, so all callers share them.
 */
#include "platform/posix/signal_flags.h"

#include <initializer_list>

namespace {

// A handler may store to a sig_atomic_t without the value being torn, and volatile makes each look
// read memory afresh.
volatile sig_atomic_t interrupt_received = 0;
volatile sig_atomic_t terminate_received = 0;
volatile sig_atomic_t hang_up_received = 0;
volatile sig_atomic_t quit_received = 0;
volatile sig_atomic_t suspend_received = 0;
volatile sig_atomic_t resize_received = 0;

void NoteSignal(int signal_number) {
  switch (signal_number) {
    case SIGINT: interrupt_received = 1; break;
    case SIGTERM: terminate_received = 1; break;
    case SIGHUP: hang_up_received = 1; break;
    case SIGQUIT: quit_received = 1; break;
    case SIGTSTP: suspend_received = 1; break;
    case SIGWINCH: resize_received = 1; break;
    default: break;
  }
}

}  // namespace

void InstallSignalFlags() {
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGWINCH}) sigaction(signal_number, &action, nullptr);
  // A program started with the suspend key ignored (by a launcher that cannot take a stopped
  // job back) keeps it ignored.
  struct sigaction suspend {};
  if (sigaction(SIGTSTP, nullptr, &suspend) == 0 && suspend.sa_handler != SIG_IGN) {
    sigaction(SIGTSTP, &action, nullptr);
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

int PendingSignal() {
  if (terminate_received) return SIGTERM;
  if (hang_up_received) return SIGHUP;
  if (quit_received) return SIGQUIT;
  if (interrupt_received) return SIGINT;
  if (suspend_received) return SIGTSTP;
  return 0;
}

bool EndRequested() {
  const int pending = PendingSignal();
  // A change of size never gets here, as PendingSignal leaves it out, so SIGTSTP is the one signal
  // to exclude.
  return pending != 0 && pending != SIGTSTP;
}

void ClearSignalFlags() {
  interrupt_received = 0;
  terminate_received = 0;
  hang_up_received = 0;
  quit_received = 0;
  suspend_received = 0;
  resize_received = 0;
}

void ClearSuspendRequest() { suspend_received = 0; }

bool TakeResize() {
  if (!resize_received) return false;
  // Lowered before the caller acts, so a resize that arrives while this one is handled raises the
  // flag again.
  resize_received = 0;
  return true;
}

bool ResizePending() { return resize_received != 0; }

sigset_t FlaggedSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH}) sigaddset(&signals, signal_number);
  return signals;
}
