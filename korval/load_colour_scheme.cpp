/*
 * Fills the run's colours from the colour file and ends the run when that cannot be done.
 */
#include "korval/load_colour_scheme.h"

#include <string>

#include "korval/fatal_stop.h"
#include "platform/dos_error.h"
#include "platform/run_stop.h"

void LoadColourScheme(KorvalSeams& seams, RunState& state) {
  int error = kDosOk;
  std::string operation;
  std::string remark;
  if (LoadColourFile(seams.Files, state.Colours, error, operation, remark) == ColourFileResult::kNotFound) {
    FatalStop(seams, state, " \xfe Sorry... STATCOL.CFG File Was Not Found", error, kColourFileName, remark);
  }
  // Here the file did open; operation names the step that failed.
  if (error != kDosOk) StopOnIoError(seams.Console, error, operation, kColourFileName);
}
