#pragma once

#include <string_view>

#include "korval/run_state.h"

// The PC speaker's warning: 900 Hz for 350 ms.
constexpr int kWarningHertz = 900;
constexpr int kWarningMilliseconds = 350;

// A tested failure: the message in light magenta, the warning tone, light grey again, the cursor
// restored when it was hidden, and the run ends with exit code 0 (throws RunStop).
[[noreturn]] void FatalStop(KorvalSeams& seams, RunState& state, std::string_view message);

// A bad command line: the two-line form of the fatal stop, exit code 0.
[[noreturn]] void ParameterError(KorvalSeams& seams, std::string_view message);
