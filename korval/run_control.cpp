/*
 * Sets the console's cursor, banner and closing position for a run, and ends a run early by
 * throwing RunStop. The cursor pair keeps RunState::CursorHidden in step with the screen, and the
 * exit paths read that flag to learn whether a restore is still due. The two stops finish their
 * messages and tone before they throw.
 */
#include "korval/run_control.h"

#include <string>

#include "platform/console.h"
#include "platform/cp437_glyphs.h"
#include "platform/run_stop.h"
#include "platform/speaker.h"

namespace {

constexpr int kBannerInnerWidth = 45;

}  // namespace

void HideCursor(Console& console, RunState& state) {
  console.SetCursorShape(CursorShape::kHidden);
  state.CursorHidden = true;
}

void RestoreCursor(Console& console, RunState& state) {
  console.SetCursorShape(console.StartupVideoMode() == kVideoModeColourText ? CursorShape::kLines6To7
                                                                            : CursorShape::kLines12To13);
  // Cleared only after the console call: if Ctrl-Break throws out of that call, the flag stays
  // true and LeaveConsole tries the restore again.
  state.CursorHidden = false;
}

void ShowStartBanner(Console& console) {
  const std::string rule(kBannerInnerWidth, kDoubleHorizontal);
  const std::string edge(1, kVertical);
  const std::string blanks(kBannerInnerWidth, ' ');
  console.SetColour(kYellow);
  console.Write(kDoubleTopLeft + rule + kDoubleTopRight);
  console.LineBreak();
  console.Write(edge + " ");
  console.SetColour(kLightBlue);
  // 11 characters and 33 blanks make 44, which with the blank after the edge fill
  // kBannerInnerWidth.
  console.Write("KORVAL v2.6" + std::string(33, ' '));
  console.SetColour(kYellow);
  console.Write(edge);
  console.LineBreak();
  console.Write(edge + blanks + edge);
  console.LineBreak();
  console.Write(edge + " ");
  console.SetColour(kWhite);
  std::string purpose = "Callers Log Statistics Bulletin Generator";
  // Pads the 41 characters to 44, so the right edge lines up with the row above.
  purpose.resize(44, ' ');
  console.Write(purpose);
  console.SetColour(kYellow);
  console.Write(edge);
  console.LineBreak();
  console.Write(edge + blanks + edge);
  console.LineBreak();
  console.Write(kDoubleBottomLeft + rule + kDoubleBottomRight);
  console.LineBreak();
}

void EndRun(Console& console) {
  console.SetColour(kWhite);
  console.MoveTo(1, 12);
}

void FatalStop(KorvalSeams& seams, RunState& state, std::string_view message, int dos_error) {
  seams.Display.SetColour(kLightMagenta);
  seams.Display.Write(message);
  seams.Display.LineBreak();
  seams.Sound.Tone(kWarningHertz, kWarningMilliseconds);
  seams.Display.SetColour(kLightGrey);
  // This also clears the flag, so LeaveConsole does not restore a second time.
  if (state.CursorHidden) RestoreCursor(seams.Display, state);
  throw RunStop{dos_error};
}

void ParameterError(KorvalSeams& seams, std::string_view message) {
  seams.Display.SetColour(kLightMagenta);
  seams.Display.Write("  \xfe Paramater Error, Halting The Program!");
  seams.Display.LineBreak();
  seams.Display.SetColour(kWhite);
  seams.Display.Write(message);
  seams.Display.LineBreak();
  seams.Sound.Tone(kWarningHertz, kWarningMilliseconds);
  // There is no RunState here, so a hidden cursor is left to LeaveConsole.
  throw RunStop{kExitParameterError};
}
