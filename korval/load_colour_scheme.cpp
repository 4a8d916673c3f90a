#include "korval/load_colour_scheme.h"

#include <string>

#include "korval/fatal_stop.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

void LoadColourScheme(KorvalSeams& seams, RunState& state) {
  int error = kDosOk;
  std::string operation;
  if (LoadColourFile(seams.Files, state.Colours, error, operation) == ColourFileResult::kNotFound) {
    FatalStop(seams, state, " \xfe Sorry... STATCOL.CFG File Was Not Found", error);
  }
  if (error != kDosOk) StopOnIoError(seams.Console, error, operation, kColourFileName);
}
