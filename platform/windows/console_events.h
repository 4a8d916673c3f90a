#pragma once

#include <windows.h>

// Ctrl-C, Ctrl-Break, closing the console window, logging off and shutting down only raise a
// flag here, on the thread Windows starts for them; the next console call or key wait acts on it.
// For Ctrl-C and Ctrl-Break the handler returns at once and the run goes on to that call. For the
// other three Windows ends the process as soon as the handler returns, so the handler waits
// (kCloseGraceMilliseconds, within the five seconds Windows allows) while the main thread stops
// the run: its temporary file is erased, the console restored, and the process ends with the
// stop's exit code before the wait is over.
constexpr DWORD kCloseGraceMilliseconds = 4000;

// The exit codes of the events, as the POSIX programs end on the matching signals: Ctrl-C and
// Ctrl-Break 255, a closed console 129 (hang-up), logging off or shutting down 143 (termination).
constexpr int kExitConsoleClosed = 129;
constexpr int kExitSessionEnding = 143;

// Installs the handler; the flags start cleared.
void InstallConsoleEventHandler();

// Notes an event as the handler does, without its wait; returns whether the event is handled.
bool NoteConsoleEvent(DWORD event);

// The exit code the pending event asks for, 0 for none. An event that ends the session comes
// before a break: the run ends anyway.
int PendingStopCode();

// Forgets every event noted so far.
void ClearConsoleEvents();

// An event object set whenever an event is noted, for waits that must end on one. Manual reset:
// ClearConsoleEvents resets it.
HANDLE ConsoleEventWakeup();
