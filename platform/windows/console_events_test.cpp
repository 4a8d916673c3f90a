/*
 * Checks the flags and the wake-up event by calling NoteConsoleEvent directly, so the handler's
 * wait is not involved.
 */
#include "platform/windows/console_events.h"

#include <gtest/gtest.h>

namespace {

// A zero timeout only polls, and a manual-reset event stays set after the poll.
bool WakeupSet() { return WaitForSingleObject(ConsoleEventWakeup(), 0) == WAIT_OBJECT_0; }

TEST(NoteConsoleEvent, EachEventAsksForItsExitCode) {
  struct Case {
    const char* name;
    DWORD event;
    int code;
  };
  const Case cases[] = {
      {"Ctrl-C", CTRL_C_EVENT, 255},
      {"Ctrl-Break", CTRL_BREAK_EVENT, 255},
      {"console closed", CTRL_CLOSE_EVENT, 129},
      {"logging off", CTRL_LOGOFF_EVENT, 143},
      {"shutting down", CTRL_SHUTDOWN_EVENT, 143},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearConsoleEvents();
    EXPECT_EQ(PendingStopCode(), 0);
    EXPECT_FALSE(WakeupSet());
    EXPECT_TRUE(NoteConsoleEvent(c.event));
    EXPECT_EQ(PendingStopCode(), c.code);
    EXPECT_TRUE(WakeupSet());
  }
  ClearConsoleEvents();
  // 77 is none of the five handled events, so it must leave no code pending.
  EXPECT_FALSE(NoteConsoleEvent(77));
  EXPECT_EQ(PendingStopCode(), 0);
}

TEST(PendingStopCode, AnEndingSessionComesBeforeABreak) {
  ClearConsoleEvents();
  NoteConsoleEvent(CTRL_C_EVENT);
  NoteConsoleEvent(CTRL_CLOSE_EVENT);
  // Both flags are set here: the session's 129 is returned over the break's 255.
  EXPECT_EQ(PendingStopCode(), kExitConsoleClosed);
  ClearConsoleEvents();
  EXPECT_EQ(PendingStopCode(), 0);
  EXPECT_FALSE(WakeupSet());
}

}  // namespace
