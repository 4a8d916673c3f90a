/*
 * Hands korcolor's name, version and usage text to the shared AnswerVersionOrHelp and returns its
 * answer unchanged.
 */
#include "korcolor/version_and_help.h"

#include "common/version_and_help.h"

namespace {

constexpr const char* kUsage =
    "Usage: korcolor\n"
    "Draws a sample bulletin and lets you choose the colours of its eight elements\n"
    "in turn: + and - step the colour (the first of either gives 1, blue), Enter\n"
    "accepts it. After the eighth the colours are saved to STATCOL.CFG in the\n"
    "current directory; Ctrl-C breaks off and leaves the old file as it was.\n"
    "Every element starts at white (15), whatever STATCOL.CFG holds: Enter alone\n"
    "saves white, so to change one colour, choose the other seven again as well.\n";

}  // namespace

std::optional<int> AnswerKorcolorVersionOrHelp(int argc, char** argv) {
  // The name and KORVAL_VERSION are joined at compile time, so the macro must expand to a string
  // literal.
  return AnswerVersionOrHelp(argc, argv, "korcolor " KORVAL_VERSION, kUsage);
}
