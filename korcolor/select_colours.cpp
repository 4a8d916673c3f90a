#include "korcolor/select_colours.h"

#include "common/replacement_file.h"
#include "korcolor/draw_preview.h"
#include "korcolor/window_size_notice.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/dos_error.h"
#include "platform/keyboard.h"
#include "platform/pc_colours.h"
#include "platform/run_stop.h"

namespace {

constexpr int kPromptColour = kWhite;

[[noreturn]] void StopOnBreak(Console& console) {
  // The cursor stands after the prompt; "^C" goes on a line of its own below it.
  console.LineBreak();
  console.Write("^C");
  console.LineBreak();
  throw RunStop{kExitBreak};
}

bool IsSelectionKey(int key) { return key == '+' || key == '-' || key == kKeyEnter; }

// The eight accepted colour numbers, one decimal line each, as the bulletin program reads them.
std::string ColourFileText(const ColourChoice& choice) {
  std::string text;
  // std::to_string takes the int8_t as an int, so 15 becomes the text "15" and not a control
  // character.
  for (int8_t colour : choice.RoleColours) {
    text += std::to_string(colour);
    text += kDosLineEnd;
  }
  return text;
}

void SaveColourFile(Console& console, const ColourChoice& choice, ReplacementFile& colour_file) {
  WriteReplacementOrStop(console, colour_file, ColourFileText(choice));
  CommitReplacementOrStop(console, colour_file);
}

}  // namespace

std::string RolePrompt(ColourRole role) {
  std::string prompt(ColourRoleLabel(role));
  prompt += "  Press +/- To Change Color - Press \"ENTER\" When Correct";
  return prompt;
}

uint8_t StepColourNumber(uint8_t working, int key) {
  if (key == '+') ++working;
  if (key == '-') --working;
  // The order of the two tests matters: 0 - 1 is 255, which is above 15, so it gives 1.
  if (working > 15) working = 1;
  if (working < 1) working = 15;
  return working;
}

void SelectColours(Console& console, Keyboard& keyboard, ColourChoice& choice, ReplacementFile& colour_file) {
  bool size_notice = false;
  for (int role = 0; role < kColourRoleCount; ++role) {
    // Each role starts at 0, outside the range 1 to 15, so "+" and "-" both give 1 first and Enter
    // alone gives 15.
    uint8_t working = 0;
    int key = 0;
    do {
      size_notice = FollowWindowSize(console, choice, size_notice);
      console.SetColour(kPromptColour);
      console.MoveTo(1, kPromptRow);
      console.Write(RolePrompt(static_cast<ColourRole>(role)));
      console.PresentBeforeWait();
      key = keyboard.ReadKey();
      if (key == kKeyBreak) StopOnBreak(console);
      // In a do-while, continue goes on to the test at the bottom; the key is not Enter there, so
      // the same role prompts again without a redraw.
      if (!IsSelectionKey(key)) continue;
      working = StepColourNumber(working, key);
      choice.RoleColours[static_cast<size_t>(role)] = static_cast<int8_t>(working);
      DrawPreview(console, choice);
    } while (key != kKeyEnter);
  }
  SaveColourFile(console, choice, colour_file);
}
