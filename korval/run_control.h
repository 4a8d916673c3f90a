#pragma once

#include <string_view>

#include "korval/run_state.h"
#include "platform/pc_colours.h"

// The PC speaker's warning: 900 Hz for 350 ms.
constexpr int kWarningHertz = 900;
constexpr int kWarningMilliseconds = 350;

// Sets the invisible cursor shape.
void HideCursor(Console& console, RunState& state);
// Sets the visible shape of the start-up video mode: scan lines 6-7 for 80x25 colour text,
// 12-13 for every other mode. It does not remember the shape before HideCursor.
void RestoreCursor(Console& console, RunState& state);

// Six rows of 47 characters from the cursor: the program's name and its purpose in a frame.
void ShowStartBanner(Console& console);

// White text, cursor to column 1 of row 12, below the progress rows, for the command prompt.
void EndRun(Console& console);

// A settings file that cannot be opened: the message in light magenta, the warning tone, light
// grey again, the cursor restored when it was hidden, and the run ends with the DOS error number
// of the failed open as exit code (2 missing, 3, 5), so a scheduler sees the failure.
[[noreturn]] void FatalStop(KorvalSeams& seams, RunState& state, std::string_view message, int dos_error);

// The exit code of a bad command line.
constexpr int kExitParameterError = 1;

// A bad command line: the two-line form of the fatal stop, exit code kExitParameterError.
[[noreturn]] void ParameterError(KorvalSeams& seams, std::string_view message);
