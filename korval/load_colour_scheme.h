#pragma once

#include "korval/run_state.h"

// Fills state.Colours from STATCOL.CFG in the current directory. A file that cannot be opened
// is a fatal stop (with the I/O report when it is there but refused); a word that is no integer stops the run with I/O
// error 106.
void LoadColourScheme(KorvalSeams& seams, RunState& state);
