/*
 * Records console control events as two atomic flags and a wake-up event; Windows' handler thread
 * raises them, and the run reads them through PendingStopCode or waits on the event.
 */
#include "platform/windows/console_events.h"

#include <atomic>

#include "platform/run_stop.h"

namespace {

std::atomic<int> break_requested{0};
std::atomic<int> session_stop_code{0};

HANDLE Wakeup() {
  // Created once, on the first call from either side, and starts unset.
  static const HANDLE wakeup = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return wakeup;
}

BOOL WINAPI HandleConsoleEvent(DWORD event) {
  // FALSE passes an event not noted here on to the next handler.
  if (!NoteConsoleEvent(event)) return FALSE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // Returning lets Windows end the process at once; the main thread ends it first.
  Sleep(kCloseGraceMilliseconds);
  return TRUE;
}

}  // namespace

void InstallConsoleEventHandler() {
  ClearConsoleEvents();
  SetConsoleCtrlHandler(HandleConsoleEvent, TRUE);
}

bool NoteConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: break_requested = 1; break;
    case CTRL_CLOSE_EVENT: session_stop_code = kExitConsoleClosed; break;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: session_stop_code = kExitSessionEnding; break;
    default: return false;
  }
  // Set after the flag is stored, so a waiter that wakes finds the flag already raised.
  SetEvent(Wakeup());
  return true;
}

int PendingStopCode() {
  if (const int code = session_stop_code; code != 0) return code;
  return break_requested != 0 ? kExitBreak : 0;
}

void ClearConsoleEvents() {
  break_requested = 0;
  session_stop_code = 0;
  ResetEvent(Wakeup());
}

HANDLE ConsoleEventWakeup() { return Wakeup(); }
