#include "korval/run_control.h"

#include <string>

#include "platform/console.h"
#include "platform/run_stop.h"
#include "platform/speaker.h"

namespace {

constexpr int kBannerInnerWidth = 45;

std::string Repeat(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

}  // namespace

void HideCursor(Console& console, RunState& state) {
  console.SetCursorShape(CursorShape::kHidden);
  state.CursorHidden = true;
}

void RestoreCursor(Console& console, RunState& state) {
  console.SetCursorShape(console.StartupVideoMode() == kVideoModeColourText ? CursorShape::kLines6To7
                                                                             : CursorShape::kLines12To13);
  state.CursorHidden = false;
}

void ShowStartBanner(Console& console) {
  const std::string rule = Repeat("\xcd", kBannerInnerWidth);
  const std::string blanks(kBannerInnerWidth, ' ');
  console.SetColour(kYellow);
  console.Write("\xd5" + rule + "\xb8");
  console.LineBreak();
  console.Write("\xb3 ");
  console.SetColour(kLightBlue);
  console.Write("KORVAL v2.6" + std::string(33, ' '));
  console.SetColour(kYellow);
  console.Write("\xb3");
  console.LineBreak();
  console.Write("\xb3" + blanks + "\xb3");
  console.LineBreak();
  console.Write("\xb3 ");
  console.SetColour(kWhite);
  std::string purpose = "Callers Log Statistics Bulletin Generator";
  purpose.resize(44, ' ');
  console.Write(purpose);
  console.SetColour(kYellow);
  console.Write("\xb3");
  console.LineBreak();
  console.Write("\xb3" + blanks + "\xb3");
  console.LineBreak();
  console.Write("\xd4" + rule + "\xbe");
  console.LineBreak();
}

void EndRun(Console& console) {
  console.SetColour(kWhite);
  console.MoveTo(1, 12);
}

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
