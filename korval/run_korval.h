#pragma once

#include "korval/run_state.h"

// One KORVAL run from the cleared screen to the cursor on row 12, step by step in its fixed
// order. Every stop (help, fatal stop, I/O failure, Ctrl-Break) throws RunStop.
void RunKorval(KorvalSeams& seams, RunState& state);

// Runs KORVAL on fresh state and returns the exit code: 0 for a complete run, the help screen and
// every tested failure, the DOS error number after an I/O failure, 255 after Ctrl-Break. The
// cursor shape is restored on every stop and the console finished on every way out, an
// unexpected exception included, which is then passed on.
int RunKorvalProgram(KorvalSeams& seams);
