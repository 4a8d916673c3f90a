/*
 * Checks that a side thread starts with the run's signals blocked while the thread that starts it
 * gets its own mask back.
 */
#include "platform/side_thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <vector>

namespace {

const std::vector<int> kRunSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGWINCH};

sigset_t ThisThreadsMask() {
  sigset_t mask;
  // With a null new set the call only reads the mask, and SIG_SETMASK has no effect.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  return mask;
}

TEST(StartSideThread, TheSideThreadTakesNoneOfTheRunsSignalsAndTheCallerKeepsItsMask) {
  const sigset_t before = ThisThreadsMask();
  ASSERT_EQ(sigismember(&before, SIGTERM), 0);
  sigset_t side{};
  std::thread thread = StartSideThread([&side] { side = ThisThreadsMask(); });
  // Joined before side is read, so the two threads never touch it at once.
  thread.join();
  for (int signal_number : kRunSignals) {
    SCOPED_TRACE(signal_number);
    EXPECT_EQ(sigismember(&side, signal_number), 1);
    const sigset_t after = ThisThreadsMask();
    EXPECT_EQ(sigismember(&after, signal_number), sigismember(&before, signal_number));
  }
}

}  // namespace
