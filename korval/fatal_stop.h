#pragma once

#include <string_view>

#include "korval/run_state.h"

// The PC speaker's warning: 900 Hz for 350 ms.
constexpr int kWarningHertz = 900;
constexpr int kWarningMilliseconds = 350;

// A settings file that cannot be opened: the message in light magenta, the warning tone, light
// grey again, the cursor restored when it was hidden, and the run ends with the DOS error number
// of the failed open as exit code (2 missing, 3, 5), so a scheduler sees the failure. A cause other
// than a missing file (2, 3) is told on the row below the message: the I/O report of opening
// `path`, with the file system's `remark` after it. The message and the report are failure reports
// (Console::ReportFailure): off a terminal they go to standard error too.
[[noreturn]] void FatalStop(KorvalSeams& seams, RunState& state, std::string_view message, int dos_error,
                            std::string_view path, std::string_view remark);

// The exit code of a bad command line.
constexpr int kExitParameterError = 1;

// A bad command line: the two-line form of the fatal stop, exit code kExitParameterError; both
// lines are failure reports, as the fatal stop's message.
[[noreturn]] void ParameterError(KorvalSeams& seams, std::string_view message);
