#include "korval/fatal_stop.h"

#include "korval/cursor.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/pc_colours.h"
#include "platform/run_stop.h"
#include "platform/speaker.h"

void FatalStop(KorvalSeams& seams, RunState& state, std::string_view message, int dos_error, std::string_view path,
               std::string_view remark) {
  seams.Console.SetColour(kLightMagenta);
  // On its row, as any failure report: where no one watches the screen, on standard error too.
  seams.Console.ReportFailure(message);
  seams.Speaker.Tone(kWarningHertz, kWarningMilliseconds);
  seams.Console.SetColour(kLightGrey);
  // The message says "Was Not Found" whatever the cause; a file that is there is told the truth.
  if (dos_error != kDosFileNotFound && dos_error != kDosPathNotFound) {
    seams.Console.ReportFailure(IoErrorReport(dos_error, "opening", PathWithRemark(path, remark)));
  }
  if (state.CursorHidden) RestoreCursor(seams.Console, state);
  throw RunStop{dos_error};
}

void ParameterError(KorvalSeams& seams, std::string_view message) {
  seams.Console.SetColour(kLightMagenta);
  seams.Console.ReportFailure("  \xfe Paramater Error, Halting The Program!");
  seams.Console.SetColour(kWhite);
  seams.Console.ReportFailure(message);
  seams.Speaker.Tone(kWarningHertz, kWarningMilliseconds);
  throw RunStop{kExitParameterError};
}
