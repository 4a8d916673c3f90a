#include "korval/fatal_stop.h"

#include "korval/cursor.h"
#include "platform/console.h"
#include "platform/pc_colours.h"
#include "platform/run_stop.h"
#include "platform/speaker.h"

void FatalStop(KorvalSeams& seams, RunState& state, std::string_view message) {
  seams.Display.SetColour(kLightMagenta);
  seams.Display.Write(message);
  seams.Display.LineBreak();
  seams.Sound.Tone(kWarningHertz, kWarningMilliseconds);
  seams.Display.SetColour(kLightGrey);
  if (state.CursorHidden) RestoreCursor(seams.Display, state);
  throw RunStop{0};
}

void ParameterError(KorvalSeams& seams, std::string_view message) {
  seams.Display.SetColour(kLightMagenta);
  seams.Display.Write("  \xfe Paramater Error, Halting The Program!");
  seams.Display.LineBreak();
  seams.Display.SetColour(kWhite);
  seams.Display.Write(message);
  seams.Display.LineBreak();
  seams.Sound.Tone(kWarningHertz, kWarningMilliseconds);
  throw RunStop{0};
}
