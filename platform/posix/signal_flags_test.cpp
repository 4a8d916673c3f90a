/*
 * Raises real signals in the test process and checks what the flags report. An unblocked signal's
 * handler has run by the time raise returns, so a flag can be looked at on the next line without
 * waiting. Handlers and flags are shared by the whole process, so the tests that first set their
 * own action for SIGTSTP hold it in a scoped object that puts the old one back.
 */
#include "platform/posix/signal_flags.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <vector>

namespace {

// The disposition of SIGTSTP for the life of the object, put back afterwards.
class ScopedSuspendAction {
 public:
  explicit ScopedSuspendAction(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTSTP, &action, &Saved);
  }
  ~ScopedSuspendAction() {
    sigaction(SIGTSTP, &Saved, nullptr);
    // The flags outlive the handler, so one still raised would show up in the next test.
    ClearSignalFlags();
  }

 private:
  struct sigaction Saved {};
};

bool SuspendKeyIsFlagged() {
  struct sigaction action {};
  sigaction(SIGTSTP, nullptr, &action);
  return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN && (action.sa_flags & SA_RESTART) == 0;
}

TEST(SignalFlags, SuspendRequestComesAfterEveryEndOfTheRun) {
  // The default action is set first because InstallSignalFlags leaves an ignored SIGTSTP alone; a
  // test run started with it ignored would get no handler.
  ScopedSuspendAction as_started(SIG_DFL);
  InstallSignalFlags();
  // Without the flag handler the signal below would stop the test itself.
  ASSERT_TRUE(SuspendKeyIsFlagged());
  struct Case {
    const char* name;
    std::vector<int> signals;
    int pending;
  };
  const Case cases[] = {
      {"suspend alone", {SIGTSTP}, SIGTSTP},
      {"interrupt first", {SIGTSTP, SIGINT}, SIGINT},
      {"termination first", {SIGTSTP, SIGTERM}, SIGTERM},
      {"hang-up first", {SIGHUP, SIGTSTP}, SIGHUP},
      {"quit before an interrupt", {SIGINT, SIGQUIT, SIGTSTP}, SIGQUIT},
      {"a new window size is no signal", {SIGWINCH}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearSignalFlags();
    for (int signal_number : c.signals) raise(signal_number);
    EXPECT_EQ(PendingSignal(), c.pending);
    ClearSuspendRequest();
    // With SIGTSTP and SIGINT raised, SIGINT is pending before and after the clear; with SIGTSTP
    // alone the answer falls to 0.
    EXPECT_EQ(PendingSignal(), c.pending == SIGTSTP ? 0 : c.pending) << "only the suspend is forgotten";
    ClearSignalFlags();
    EXPECT_EQ(PendingSignal(), 0);
  }
}

TEST(SignalFlags, SuspendKeyIgnoredAtStartStaysIgnored) {
  ScopedSuspendAction ignored(SIG_IGN);
  InstallSignalFlags();
  struct sigaction action {};
  sigaction(SIGTSTP, nullptr, &action);
  EXPECT_EQ(action.sa_handler, SIG_IGN);
}

TEST(SignalFlags, NewWindowSizeIsTakenOnceAndEndsNoRun) {
  InstallSignalFlags();
  ClearSignalFlags();
  EXPECT_FALSE(TakeResize());
  raise(SIGWINCH);
  EXPECT_TRUE(ResizePending());
  EXPECT_FALSE(EndRequested());
  EXPECT_TRUE(TakeResize());
  EXPECT_FALSE(TakeResize());
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    raise(signal_number);
    EXPECT_TRUE(EndRequested());
    ClearSignalFlags();
  }
}

}  // namespace
