#include "platform/side_thread.h"

#include <pthread.h>

#include "platform/posix/signal_flags.h"

// A new thread starts with the signal mask of the thread that starts it.
std::thread StartSideThread(std::function<void()> work) {
  struct MaskBack {
    sigset_t Previous;
    ~MaskBack() { pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }
  } back{};
  const sigset_t signals = FlaggedSignals();
  pthread_sigmask(SIG_BLOCK, &signals, &back.Previous);
  return std::thread(std::move(work));
}
