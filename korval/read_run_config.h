#pragma once

#include "korval/run_state.h"

constexpr std::string_view kRunConfigFileName = "KORVAL.CFG";

// Decides the run's mode from the command line, reads KORVAL.CFG (five lines) unless the run is
// an append run, checks the parameters and fills state.Config. Ends the run (throws RunStop) after
// the help screen, with a fatal stop for a missing KORVAL.CFG, with a parameter error, or through
// StopOnIoError when reading or closing the file fails.
void ReadRunConfig(KorvalSeams& seams, RunState& state);

// Draws the command-line help and ends the run with exit code 0.
[[noreturn]] void ShowHelp(KorvalSeams& seams, RunState& state);
