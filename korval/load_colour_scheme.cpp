#include "korval/load_colour_scheme.h"

#include <string>

#include "korval/run_control.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

void LoadColourScheme(KorvalSeams& seams, RunState& state) {
  int error = kDosOk;
  std::string operation;
  if (LoadColourFile(seams.Disk, state.Colours, error, operation) == ColourFileResult::kNotFound) {
    FatalStop(seams, state, " \xfe Sorry... STATCOL.CFG File Was Not Found", error);
  }
  if (error != kDosOk) StopOnIoError(seams.Display, error, operation, kColourFileName);
}
